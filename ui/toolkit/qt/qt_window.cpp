#include "ui/toolkit/qt/qt_window.h"

#include <QtCore/QThread>
#include <QtGui/QAccessible>
#include <QtGui/QBackingStore>
#include <QtGui/QClipboard>
#include <QtGui/QGuiApplication>
#include <QtGui/QIcon>
#include <QtGui/QInputMethod>
#include <QtGui/QInputMethodEvent>
#include <QtGui/QInputMethodQueryEvent>
#include <QtGui/QKeyEvent>
#include <QtGui/QImage>
#include <QtGui/QPaintEngine>
#include <QtGui/QPainter>
#include <QtGui/QScreen>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <utility>

#include "ui/toolkit/qt/qt_accessible.h"

namespace mirevox::ui::qt {

namespace {

std::vector<QtWindowBackend*>& live_windows() {
    static std::vector<QtWindowBackend*> windows;
    return windows;
}

constexpr int kMaxWindowSize = 16777215;  // Qt's largest window size
constexpr int kMostGrouped = 32;          // the most rectangles of a region grouped for painting
constexpr qint64 kFewPixels = 128 * 128;  // what a pass of its own costs more than painting again

int window_length(float v, int fallback) {
    if (!(v > 0)) return fallback;
    return v >= static_cast<float>(kMaxWindowSize) ? kMaxWindowSize : static_cast<int>(std::ceil(v));
}

// The screen a new window must fit on, or null. Offscreen's stand-in screen (unnamed, of a size
// nobody chose) limits nothing, so that offscreen frames are laid out at the size asked; a screen
// given in its configuration (offscreen:configfile=...) is a screen like any other.
const QScreen* limiting_screen(const QWindow& window) {
    const QScreen* screen = window.screen();
    if (screen == nullptr) return nullptr;
    if (QGuiApplication::platformName() == QLatin1String("offscreen") && screen->name().isEmpty()) return nullptr;
    return screen;
}

qint64 pixels(const QRect& r) { return qint64{r.width()} * r.height(); }

// The pixels a region covers.
qint64 pixels(const QRegion& region) {
    qint64 n = 0;
    for (const QRect& r : region) n += pixels(r);
    return n;
}

// The region a repaint covers: the rectangles it paints.
QRegion paint_region(const QRegion& region) {
    QRegion covered;
    for (const QRect& r : paint_rects(region)) covered += r;
    return covered;
}

// Where the pixels of `region` are after those in `area` moved by `delta`: what moved out of the
// area is gone, and what was outside it stays.
QRegion moved_by(const QRegion& region, const QRect& area, QPoint delta) {
    return (region - area) + ((region & area).translated(delta) & area);
}

bool same_item(const WeakItem& a, const WeakItem& b) { return a.tree.same_tree(b.tree) && a.index == b.index; }

// Byte offsets of the code point before and after `at` in UTF-8 text.
int previous_code_point(const std::string& s, int at) {
    if (at <= 0) return 0;
    --at;
    while (at > 0 && (static_cast<unsigned char>(s[static_cast<std::size_t>(at)]) & 0xC0) == 0x80) --at;
    return at;
}
int next_code_point(const std::string& s, int at) {
    const int n = static_cast<int>(s.size());
    if (at >= n) return n;
    ++at;
    while (at < n && (static_cast<unsigned char>(s[static_cast<std::size_t>(at)]) & 0xC0) == 0x80) ++at;
    return at;
}

// With MIREVOX_FIRST_FRAME_CLOCK set, the first painted frame writes the monotonic clock (in
// nanoseconds) to standard error once, so start-up can be timed from outside the process.
void report_first_frame() {
    static bool reported = false;
    if (reported) return;
    reported = true;
    if (!qEnvironmentVariableIsSet("MIREVOX_FIRST_FRAME_CLOCK")) return;
    const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(
        std::chrono::steady_clock::now().time_since_epoch());
    std::fprintf(stderr, "first-frame %lld\n", static_cast<long long>(ns.count()));
    std::fflush(stderr);
}

bool is_interactive(const SceneEntry& e) {
    if (e.item.is(ItemKind::PointerArea)) return e.item.as<PointerAreaItem>()->enabled.get_untracked();
    if (e.item.is(ItemKind::TextInput)) return e.item.as<TextInputItem>()->enabled.get_untracked();
    return false;
}

// Moves a scroll area's content by `by` (down or right positive) as far as it goes, and answers how
// far it went. The viewport's offset runs from 0 (start) down to the area's size minus the content's.
qreal scroll_by(Property<float>& offset, float content, qreal visible, qreal by) {
    const float lowest = std::min(0.0f, static_cast<float>(visible) - (std::isfinite(content) ? content : 0.0f));
    const float now = std::isfinite(offset.get_untracked()) ? offset.get_untracked() : 0.0f;
    const float moved = std::clamp(now + static_cast<float>(by), lowest, 0.0f);
    offset.set(moved);
    return qreal{moved - now};
}

// The event loop level of the batch of posted closures running on the UI thread, or -1.
int g_batch_level = -1;

// Whether a batch runs right here, not in an event loop run inside it.
bool in_batch() { return g_batch_level >= 0 && g_batch_level == QThread::currentThread()->loopLevel(); }

}  // namespace

std::vector<QRect> paint_rects(const QRegion& region) {
    if (region.rectCount() > kMostGrouped) return {region.boundingRect()};
    struct Group {
        QRect bounds;
        qint64 held;  // the region's pixels in it
    };
    std::vector<Group> groups;
    groups.reserve(static_cast<std::size_t>(region.rectCount()));
    for (const QRect& r : region) groups.push_back({r, qint64{r.width()} * r.height()});
    for (bool merged = true; merged;) {
        merged = false;
        for (std::size_t i = 0; i < groups.size() && !merged; ++i)
            for (std::size_t j = i + 1; j < groups.size() && !merged; ++j) {
                const QRect both = groups[i].bounds | groups[j].bounds;
                const qint64 held = groups[i].held + groups[j].held;
                const qint64 area = qint64{both.width()} * both.height();
                // What painting the two as one adds to painting each alone.
                const qint64 added = area - pixels(groups[i].bounds) - pixels(groups[j].bounds);
                if (area > 2 * held ||
                    added > std::max(std::min(pixels(groups[i].bounds), pixels(groups[j].bounds)), kFewPixels))
                    continue;
                groups[i] = {both, held};
                groups.erase(groups.begin() + static_cast<std::ptrdiff_t>(j));
                merged = true;
            }
    }
    std::vector<QRect> rects;
    rects.reserve(groups.size());
    for (const Group& g : groups) rects.push_back(g.bounds);
    return rects;
}

// The window: a raster surface (Qt's backing store) that the backend paints. A repaint the window's
// check finds is painted there and then, not through Qt's update request: that would come back as
// an event of its own, one more wake-up of the UI thread for every frame.
class SurfaceWindow : public QWindow {
public:
    explicit SurfaceWindow(QtWindowBackend& backend) : backend_(backend), store_(this) {
        setSurfaceType(QSurface::RasterSurface);
    }

    // Paints `region` (logical pixels) and what was asked for before into the surface and shows it.
    void present(const QRegion& region) {
        QRegion area = (region + std::exchange(asked_, QRegion())) & QRect(QPoint(0, 0), size());
        if (area.isEmpty() || !isExposed()) return;
        if (store_.size() != size()) store_.resize(size());
        const auto began = std::chrono::steady_clock::now();
        store_.beginPaint(area);
        {
            QPainter p(store_.paintDevice());
            backend_.paint(p, size(), devicePixelRatio(), area);
        }
        store_.endPaint();
        store_.flush(area);
        backend_.frame_painted(std::chrono::steady_clock::now() - began);
        report_first_frame();
    }
    // Asks for `region` to be painted when the event loop comes to it.
    void ask(const QRegion& region) {
        asked_ += region;
        requestUpdate();
    }
    void ask_whole() { ask(QRect(QPoint(0, 0), size())); }

protected:
    // The window system's paint (after an expose: Qt sends one for every expose where the platform
    // sends none of its own) paints the whole window, as its region is not always in the window's
    // coordinates.
    void paintEvent(QPaintEvent*) override { present(QRect(QPoint(0, 0), size())); }
    void resizeEvent(QResizeEvent* e) override {
        store_.resize(e->size());
        backend_.resized(e->size());
    }
    void mousePressEvent(QMouseEvent* e) override {
        if (e->button() == Qt::LeftButton) backend_.pointer_press(e->position());
    }
    void mouseReleaseEvent(QMouseEvent* e) override {
        if (e->button() == Qt::LeftButton) backend_.pointer_release(e->position());
    }
    void mouseMoveEvent(QMouseEvent* e) override {
        backend_.pointer_move(e->position(), (e->buttons() & Qt::LeftButton) != 0);
    }
    void wheelEvent(QWheelEvent* e) override {
        QPointF delta = e->pixelDelta().isNull() ? QPointF(e->angleDelta()) / 120.0 * 48.0 : QPointF(e->pixelDelta());
        backend_.wheel(e->position(), delta);
    }
    void keyPressEvent(QKeyEvent* e) override {
        if (!backend_.key_press(*e)) e->ignore();
    }
    // Assistive technology finds the window's items through this root (the bridge's window
    // interface); without it the application would show no window at all.
    QAccessibleInterface* accessibleRoot() const override {
        return QAccessible::queryAccessibleInterface(const_cast<SurfaceWindow*>(this));
    }
    bool event(QEvent* e) override {
        switch (e->type()) {
            case QEvent::Leave: backend_.pointer_leave(); break;
            case QEvent::WindowActivate:
            case QEvent::WindowDeactivate: {
                if (!backend_.accessibility_listening()) break;
                QAccessible::State changed;
                changed.active = true;
                QAccessibleStateChangeEvent active(this, changed);
                QAccessible::updateAccessibility(&active);
                break;
            }
            case QEvent::InputMethodQuery:
                backend_.input_method_query(*static_cast<QInputMethodQueryEvent*>(e));
                return true;
            case QEvent::InputMethod:
                backend_.input_method(*static_cast<QInputMethodEvent*>(e));
                return true;
            case QEvent::UpdateRequest:
                present(QRegion());
                return true;
            default: break;
        }
        return QWindow::event(e);
    }

private:
    QtWindowBackend& backend_;
    QBackingStore store_;
    QRegion asked_;  // asked for, not painted yet
};

KeyEvent key_event_from(const QKeyEvent& e) {
    KeyEvent k;
    const Qt::KeyboardModifiers m = e.modifiers();
    k.modifiers = KeyModifiers{(m & Qt::ShiftModifier) != 0, (m & Qt::ControlModifier) != 0,
                               (m & Qt::AltModifier) != 0, (m & Qt::MetaModifier) != 0};
    const int key = e.key();
    switch (key) {
        case Qt::Key_Return:
        case Qt::Key_Enter: k.text = "\n"; return k;
        case Qt::Key_Tab:
        case Qt::Key_Backtab: k.text = "\t"; return k;
        case Qt::Key_Escape: k.text = "\x1b"; return k;
        case Qt::Key_Backspace: k.text = "\b"; return k;
        case Qt::Key_Delete: k.text = "\x7f"; return k;
        default: break;
    }
    const QString typed = e.text();
    if (!typed.isEmpty() && typed.front().isPrint() && !k.modifiers.control) {
        k.text = typed.toStdString();
    } else if (key >= Qt::Key_A && key <= Qt::Key_Z) {
        char c = static_cast<char>((k.modifiers.shift ? 'A' : 'a') + (key - Qt::Key_A));
        k.text = std::string(1, c);
    } else if (key >= Qt::Key_0 && key <= Qt::Key_9) {
        k.text = std::string(1, static_cast<char>('0' + (key - Qt::Key_0)));
    } else if (!typed.isEmpty() && typed.front().isPrint()) {
        k.text = typed.toStdString();
    }
    return k;
}

QtWindowBackend::QtWindowBackend() : window_(std::make_unique<SurfaceWindow>(*this)) {
    live_windows().push_back(this);
    tracker_.set_hook([](void* self) { static_cast<QtWindowBackend*>(self)->post_refresh(); }, this);
}

QtWindowBackend::~QtWindowBackend() {
    std::erase(live_windows(), this);
    std::vector<Popup> closing = std::move(popups_);
    popups_.clear();
}

QWindow& QtWindowBackend::window() { return *window_; }

void QtWindowBackend::attach_root(const TreeHandle& root) {
    root_ = root.downgrade();
    dynamic_outdated_ = true;
    TreeObject* t = root.get();
    const LayoutConstraints h = root.table()->layout_constraints(t, 0);
    const LayoutConstraints v = root.table()->layout_constraints(t, 1);
    const QSize min(window_length(h.min, 1), window_length(v.min, 1));
    const QSize max(window_length(h.max, kMaxWindowSize), window_length(v.max, kMaxWindowSize));
    const QSize preferred = QSize(window_length(h.preferred, 800), window_length(v.preferred, 600)).expandedTo(min).boundedTo(max);
    window_->setMinimumSize(min);
    window_->setMaximumSize(max.expandedTo(min));
    window_->resize(preferred);
    set_window_size(preferred);
    fit_on_screen();
}

WindowPlacement place_window(QSize minimum, QSize preferred, const QRect& available, const QMargins& frame) {
    const QSize around(frame.left() + frame.right(), frame.top() + frame.bottom());
    const QSize room = (available.size() - around).expandedTo(QSize(1, 1));
    WindowPlacement p;
    p.minimum = minimum.boundedTo(room);
    p.size = preferred.boundedTo(room).expandedTo(p.minimum);
    const QSize spare = (available.size() - p.size - around).expandedTo(QSize(0, 0));
    p.frame_position = available.topLeft() + QPoint(spare.width() / 2, spare.height() / 2);
    return p;
}

// Makes the window no larger than its screen's free area with its frame around it, and centres
// it there.
void QtWindowBackend::fit_on_screen() {
    const QScreen* screen = limiting_screen(*window_);
    if (screen == nullptr) return;
    const WindowPlacement p =
        place_window(window_->minimumSize(), window_->size(), screen->availableGeometry(), window_->frameMargins());
    window_->setMinimumSize(p.minimum);
    window_->setFramePosition(p.frame_position);
    if (p.size == window_->size()) return;
    window_->resize(p.size);
    set_window_size(p.size);
}

std::string QtWindowBackend::default_font_family() const {
    if (TreeObject* t = root_.peek()) {
        ItemPointer it = t->table()->item_at(t, 0);
        if (it.is(ItemKind::Window)) {
            const std::string& family = it.as<WindowItem>()->default_font_family.get();
            if (!family.empty()) return family;
        }
    }
    return "Pretendard";
}

std::uint64_t QtWindowBackend::show_popup(PopupRequest request) {
    const std::uint64_t id = ++last_popup_id_;
    popups_.push_back(Popup{id, std::move(request.instance), std::move(request.relative_to), std::move(request.position),
                            request.policy});
    frame_stale_ = true;
    dynamic_outdated_ = true;
    window_->ask_whole();
    return id;
}

void QtWindowBackend::close_popup(std::uint64_t id) {
    auto it = std::find_if(popups_.begin(), popups_.end(), [&](const Popup& p) { return p.id == id; });
    if (it == popups_.end()) return;
    Popup closing = std::move(*it);
    popups_.erase(it);
    closing.instance.reset();  // the popup's tree goes with it
    frame_stale_ = true;
    dynamic_outdated_ = true;
    window_->ask_whole();
}

void QtWindowBackend::close_all_popups() {
    while (!popups_.empty()) close_popup(popups_.back().id);
}

void QtWindowBackend::show() {
    // The frame around the window is known once the platform window exists: the first showing
    // fits the window again with it.
    if (window_->handle() == nullptr) {
        window_->create();
        fit_on_screen();
    }
    sync();
    window_->show();
}

void QtWindowBackend::hide() { window_->hide(); }

void QtWindowBackend::release_tree_resources(const ItemTreeTable*, TreeObject* tree) {
    frame_stale_ = true;
    // The tree's items are about to go: their watches go first (what they drew is repainted by
    // the next frame, which no longer finds them).
    std::erase_if(watches_, [&](const auto& w) { return w.first.tree == tree; });
    // Images and shadows are cached by what they show, not by tree; focus, hover and press hold
    // weak handles that simply expire.
}

void QtWindowBackend::set_window_size(QSize size) {
    size_ = size;
    if (scroll_) pending_ += std::exchange(scroll_, std::nullopt)->area;
    frame_stale_ = true;
    if (TreeObject* t = root_.peek()) {
        ItemPointer it = t->table()->item_at(t, 0);
        if (it.is(ItemKind::Window)) {
            it.as<WindowItem>()->width.set(static_cast<float>(size.width()));
            it.as<WindowItem>()->height.set(static_cast<float>(size.height()));
        }
    }
}

void QtWindowBackend::resized(QSize size) {
    const QSize bounded = size.expandedTo(window_->minimumSize()).boundedTo(window_->maximumSize());
    if (bounded != size) {
        window_->resize(bounded);
        size = bounded;
    }
    set_window_size(size);
    sync();
}

void QtWindowBackend::sync() { sync(false); }

void QtWindowBackend::sync(bool when_outdated) {
    TreeHandle root = root_.upgrade();
    if (!root) return;
    const bool outer_update = std::exchange(updating_, true);
    if (!when_outdated || !dynamic_current()) {
        dynamic_outdated_ = false;
        dynamic_reads_.record([&] {
            root.table()->update_dynamic_nodes(root.get());
            for (std::size_t i = 0; i < popups_.size(); ++i) {
                TreeHandle popup = popups_[i].instance;
                popup.table()->update_dynamic_nodes(popup.get());
            }
        });
    }
    updating_ = outer_update;
    ItemPointer it = root.table()->item_at(root.get(), 0);
    if (it.is(ItemKind::Window)) {
        const auto* w = it.as<WindowItem>();
        if (const std::string& title = w->title.get_untracked(); title != applied_title_) {
            applied_title_ = title;
            window_->setTitle(QString::fromStdString(title));
        }
        if (const std::string& icon = w->icon.get_untracked().source; icon != applied_icon_) {
            applied_icon_ = icon;
            window_->setIcon(QIcon(QString::fromStdString(icon)));
        }
    }
    // Last, once the window is up to date: assistive technology asks back as it hears.
    publish_accessible(false);
}

std::vector<int> changed_labels(const std::vector<std::string>& before, const std::vector<std::string>& now) {
    if (before.size() != now.size()) return {-1};
    std::vector<int> changed;
    for (std::size_t i = 0; i < now.size(); ++i)
        if (before[i] != now[i]) changed.push_back(static_cast<int>(i));
    return changed;
}

namespace {

// Whether assistive technology listens, as Qt last announced: asking Qt goes through the platform
// integration every time, and the window asks at every update.
class AccessibilityActivity : public QAccessible::ActivationObserver {
public:
    AccessibilityActivity() : active_(QAccessible::isActive()) { QAccessible::installActivationObserver(this); }
    void accessibilityActiveChanged(bool active) override { active_ = active; }
    bool active() const { return active_; }

private:
    bool active_;
};

bool accessibility_active() {
    static auto* activity = new AccessibilityActivity();  // Qt keeps it for the whole run
    return activity->active();
}

}  // namespace

bool QtWindowBackend::accessibility_listening() const { return painted_ && accessibility_active(); }

void QtWindowBackend::frame_painted(std::chrono::nanoseconds took) {
    last_paint_time_ = took;
    if (!painted_) {
        painted_ = true;
        // Once this frame has reached the screen, the accessibility bridge starts and assistive
        // technology hears of the window's items and of the one that takes the keys.
        QMetaObject::invokeMethod(
            window_.get(),
            [this] {
                start_accessibility_bridge();
                publish_accessible(true);
                run_after_first_frame();
            },
            Qt::QueuedConnection);
    }
    if (frame_painted_callback_) frame_painted_callback_();
}

void QtWindowBackend::after_first_frame(std::function<void()> work) {
    if (first_frame_done_) {
        work();
        return;
    }
    after_first_frame_.push_back(std::move(work));
    if (after_first_frame_.size() > 1) return;
    QMetaObject::invokeMethod(
        window_.get(),
        [this] {
            if (!window_->isVisible()) run_after_first_frame();
        },
        Qt::QueuedConnection);
}

void QtWindowBackend::run_after_first_frame() {
    first_frame_done_ = true;
    std::vector<std::function<void()>> work;
    work.swap(after_first_frame_);
    for (auto& w : work) w();
}

// Each notice makes the listener ask back (the item a notice names, the window's children for items
// that came or went), and it is answered from `accessible_`: so those are collected first and the
// labels remembered as heard before the first notice goes out, and nothing here runs while notices
// go out or the dynamic nodes are being brought up to date. A change meanwhile is told after.
void QtWindowBackend::publish_accessible(bool focus_moved) {
    focus_unannounced_ = focus_unannounced_ || focus_moved;
    if (updating_) return;  // the update publishes when it is done
    if (announcing_) {
        if (!std::exchange(republish_posted_, true))
            QMetaObject::invokeMethod(
                window_.get(),
                [this] {
                    republish_posted_ = false;
                    publish_accessible(false);
                },
                Qt::QueuedConnection);
        return;
    }
    if (!accessibility_listening()) {
        // Nobody hears: the items are collected only when somebody asks.
        accessible_kept_ = false;
        focus_unannounced_ = false;
        return;
    }
    accessible_ = collect_accessible();
    accessible_kept_ = true;
    std::vector<std::string> labels;
    labels.reserve(accessible_.size());
    for (const AccessibleNode& n : accessible_) labels.push_back(n.label);
    const std::vector<int> changed = changed_labels(announced_labels_, labels);
    announced_labels_ = std::move(labels);
    int focused = -1;
    if (std::exchange(focus_unannounced_, false))
        for (std::size_t i = 0; i < accessible_.size() && focused < 0; ++i)
            if (accessible_[i].focused) focused = static_cast<int>(i);
    if (changed.empty() && focused < 0) return;
    announcing_ = true;
    for (int i : changed) {
        QAccessibleEvent e(window_.get(), i < 0 ? QAccessible::ObjectReorder : QAccessible::NameChanged);
        if (i >= 0) e.setChild(i);
        QAccessible::updateAccessibility(&e);
    }
    if (focused >= 0) {
        QAccessibleEvent focus(window_.get(), QAccessible::Focus);
        focus.setChild(focused);
        QAccessible::updateAccessibility(&focus);
    }
    announcing_ = false;
}

Scene QtWindowBackend::build_scene() {
    Scene scene;
    TreeHandle root = root_.upgrade();
    if (!root) return scene;
    if (frame_) scene.entries.reserve(frame_->scene.entries.size() + 64);  // frames mostly keep their size
    const QRectF whole(0, 0, size_.width(), size_.height());
    scene.add_tree(root.get(), QPointF(0, 0), whole, 0);
    for (const Popup& p : popups_) {
        QPointF origin;
        if (int i = scene.find(p.relative_to.tree.peek(), p.relative_to.index); i >= 0)
            origin = scene.entries[static_cast<std::size_t>(i)].rect.topLeft();
        if (p.position) {
            auto [x, y] = p.position();
            origin += QPointF(std::isfinite(x) ? x : 0.0f, std::isfinite(y) ? y : 0.0f);
        }
        // A popup near the right or bottom edge is moved in so that all of it shows; one larger
        // than the window keeps its top-left corner inside.
        TreeObject* t = p.instance.get();
        const ItemRect r = t->table()->item_rect(t, 0);
        const qreal w = std::isfinite(r.width) && r.width > 0 ? r.width : 0;
        const qreal h = std::isfinite(r.height) && r.height > 0 ? r.height : 0;
        origin.setX(std::max<qreal>(0, std::min<qreal>(origin.x(), size_.width() - w - r.x)));
        origin.setY(std::max<qreal>(0, std::min<qreal>(origin.y(), size_.height() - h - r.y)));
        scene.add_tree(t, origin, whole, p.id);
    }
    return scene;
}

QtWindowBackend::Frame QtWindowBackend::build_frame() {
    Frame f;
    f.scene = build_scene();
    f.bounds.reserve(f.scene.entries.size());
    for (const SceneEntry& e : f.scene.entries) {
        f.bounds.push_back(draws(e) ? paint_bounds(e) : QRectF());
        if (e.item.is(ItemKind::ScrollArea))
            f.scrolls.push_back({PaintKey{e.tree, e.node}, e.rect.intersected(e.clip), scroll_offset(*e.item.as<ScrollAreaItem>())});
    }
    f.background = Qt::white;
    if (TreeObject* t = root_.peek()) {
        ItemPointer it = t->table()->item_at(t, 0);
        if (it.is(ItemKind::Window))
            if (Brush b = it.as<WindowItem>()->background.get()) f.background = QColor::fromRgba(b->argb);
    }
    f.font_family = default_font_family();
    f.focused = focused_input(f.scene);
    return f;
}

const QtWindowBackend::Frame& QtWindowBackend::take_frame(bool whole) {
    // A read that only may have changed (a binding whose own reads changed) is brought up to date
    // first: a word that leaves every line's height as it was moves nothing, and the walk and its
    // comparison are skipped.
    if (!whole && !tracker_.settle()) {
        if (!frame_ || frame_stale_) {
            frame_ = build_frame();
            frame_stale_ = false;
        } else {
            frame_->focused = focused_input(frame_->scene);  // not a read of the walk: a move dirties it
        }
        return *frame_;
    }
    Frame f = tracker_.record([&] { return build_frame(); });
    const QRectF window_area(0, 0, size_.width(), size_.height());
    if (!whole && (f.background != drawn_background_ || f.font_family != drawn_font_family_)) mark_outdated(window_area);
    drawn_background_ = f.background;
    drawn_font_family_ = f.font_family;
    // What is drawn now, in scene order. A frame mostly draws what the last one drew, in the same
    // order: the two lists are compared side by side, and by key only from the first difference.
    std::vector<std::pair<PaintKey, Drawn>> now;
    now.reserve(f.scene.entries.size());
    for (std::size_t i = 0; i < f.scene.entries.size(); ++i) {
        if (f.bounds[i].isEmpty()) continue;
        const SceneEntry& e = f.scene.entries[i];
        now.push_back({PaintKey{e.tree, e.node},
                       Drawn{f.bounds[i], e.opacity, static_cast<int>(i) == f.focused, e.rect, e.clip, static_cast<int>(i)}});
    }
    // Where a scroll area's content moved by whole pixels, the surface's pixels move with it: what
    // moved with them stays as drawn, and what did not (the strip the move uncovers, what lies over
    // the content or changed with the move) is painted.
    const std::optional<ScrollPlan> plan = whole ? std::nullopt : plan_scroll(f);
    QPoint moved;    // where the last frame's pixels in the scroll area go
    QRect kept_area;  // where they are kept (moved)
    if (plan) {
        moved = plan->scroll.delta;
        const QRect area = plan->scroll.area;
        kept_area = area.intersected(area.translated(moved));
        // What was out of date moves with the pixels.
        pending_ = moved_by(pending_, area, moved);
        if (scroll_)
            scroll_->delta += moved;
        else
            scroll_ = plan->scroll;
        // The strip the move uncovers, and the visible part's edge pixels, which the content
        // covers only in part.
        const QRectF visible = plan->visible;
        const QRect outer = visible.toAlignedRect();
        for (const QRect& r : QRegion(outer) - QRegion(kept_area)) mark_outdated(QRectF(r));
        // What lies over the content, or under it above the fill that hides the rest, stays put.
        for (std::size_t j = static_cast<std::size_t>(plan->cover) + 1; j < f.scene.entries.size(); ++j) {
            if (static_cast<int>(j) == plan->entry) j = static_cast<std::size_t>(plan->end);
            if (j >= f.scene.entries.size()) break;
            if (!f.bounds[j].intersects(visible) || plain_over(f.scene.entries[j], outer, false)) continue;
            mark_outdated(f.bounds[j].intersected(visible));
            mark_outdated(f.bounds[j].intersected(visible), moved);
        }
    }
    const auto in_content = [&](const Drawn& d) { return plan && d.entry > plan->entry && d.entry < plan->end; };
    // Whether an entry of the scrolled content moved with it and changed in nothing else: its
    // pixels, moved, are the ones it draws now (within the kept part).
    const auto moved_along = [&](const Drawn& was, const Drawn& d) {
        const QPointF by(moved);
        const QRectF kept(kept_area);
        return d.rect == was.rect.translated(by) && d.opacity == was.opacity && d.focused == was.focused &&
               d.clip.intersected(kept) == was.clip.translated(by).intersected(kept);
    };
    // An entry of the scrolled content that did not move with it is out of date where it was
    // (and where its old pixels move to) and where it is.
    const auto compare = [&](const Drawn& was, const Drawn& d) {
        if (whole) return;
        if (in_content(d) ? moved_along(was, d) : was == d) return;
        // A rectangle that only grew or shrank in width changed at its right end alone.
        if (!in_content(d) && d.opacity == was.opacity && d.focused == was.focused && d.clip == was.clip)
            if (const std::optional<QRectF> area = resized_area(f.scene.entries[static_cast<std::size_t>(d.entry)], was.rect)) {
                const QRectF changed = area->intersected(was.bounds.united(d.bounds));
                mark_outdated(changed, moved);
                mark_outdated(changed);
                return;
            }
        mark_outdated(was.bounds, moved);
        mark_outdated(d.bounds);
    };
    std::size_t same = 0;
    while (same < now.size() && same < drawn_.size() && now[same].first == drawn_[same].first) {
        compare(drawn_[same].second, now[same].second);
        ++same;
    }
    if (same < now.size() || same < drawn_.size()) {
        std::unordered_map<PaintKey, const Drawn*, PaintKeyHash> before;
        before.reserve(drawn_.size() - same);
        for (std::size_t i = same; i < drawn_.size(); ++i) before.emplace(drawn_[i].first, &drawn_[i].second);
        for (std::size_t i = same; i < now.size(); ++i) {
            const Drawn& d = now[i].second;
            auto was = before.find(now[i].first);
            if (was == before.end()) {
                if (!whole) mark_outdated(d.bounds);
                continue;
            }
            compare(*was->second, d);
            before.erase(was);
        }
        // What is left was drawn last time and is not now.
        if (!whole)
            for (const auto& [key, d] : before) mark_outdated(d->bounds, moved);
        // Watches of items no longer drawn go.
        std::unordered_set<PaintKey, PaintKeyHash> kept;
        kept.reserve(now.size());
        for (const auto& [key, d] : now) kept.insert(key);
        std::erase_if(watches_, [&](const auto& w) { return !kept.contains(w.first); });
    }
    // The watches of what moved with the content follow it: a later change of theirs is out of
    // date where they are now.
    if (plan)
        for (const auto& [key, d] : now)
            if (in_content(d))
                if (auto w = watches_.find(key); w != watches_.end()) {
                    w->second->bounds = d.bounds;
                    w->second->rect = d.rect;
                }
    drawn_ = std::move(now);
    drawn_scrolls_ = f.scrolls;
    frame_ = std::move(f);
    frame_stale_ = false;
    return *frame_;
}

void QtWindowBackend::mark_outdated(const QRectF& area, QPoint shift) {
    const QRect r = area.toAlignedRect().intersected(QRect(QPoint(0, 0), size_));
    if (r.isEmpty()) return;
    pending_ += scroll_ && !shift.isNull() ? moved_by(r, scroll_->area, shift) : QRegion(r);
    post_refresh();
}

void QtWindowBackend::mark_watched(const QRectF& bounds) {
    mark_outdated(bounds);
    if (scroll_) mark_outdated(bounds, scroll_->delta);
}

std::optional<QtWindowBackend::ScrollPlan> QtWindowBackend::plan_scroll(const Frame& f) const {
    if (drawn_scrolls_.empty() || f.scrolls.empty()) return std::nullopt;
    const qreal dpr = window_->devicePixelRatio();
    if (dpr != std::floor(dpr)) return std::nullopt;
    std::optional<ScrollPlan> best;
    for (const ScrollSpot& spot : f.scrolls) {
        auto was = std::find_if(drawn_scrolls_.begin(), drawn_scrolls_.end(),
                                [&](const ScrollSpot& w) { return w.key == spot.key; });
        if (was == drawn_scrolls_.end() || was->visible != spot.visible || was->offset == spot.offset) continue;
        const QPointF by = spot.offset - was->offset;
        const QPoint delta(static_cast<int>(by.x()), static_cast<int>(by.y()));
        if (QPointF(delta) != by) continue;
        // The whole pixels of the visible part; those at its edges show the content in part.
        const QRectF v = spot.visible;
        const QRect area = whole_pixels_in(v);
        if (area.isEmpty() || std::abs(delta.x()) >= area.width() || std::abs(delta.y()) >= area.height()) continue;
        if (scroll_ && scroll_->area != area) continue;  // the surface's pixels move in another area already
        if (best && qint64{best->scroll.area.width()} * best->scroll.area.height() >= qint64{area.width()} * area.height())
            continue;
        const int entry = f.scene.find(spot.key.tree, spot.key.node);
        if (entry < 0) continue;
        // The scroll area's items follow it in the scene, each after its parent.
        const auto& entries = f.scene.entries;
        std::size_t end = static_cast<std::size_t>(entry) + 1;
        while (end < entries.size() && entries[end].parent >= entry) ++end;
        // An opaque fill under the content hides whatever lies under it; without one, the window's
        // background lies under all.
        const QRect outer = v.toAlignedRect();
        int cover = entry;
        while (--cover >= 0)
            if (!f.bounds[static_cast<std::size_t>(cover)].isEmpty() &&
                plain_over(entries[static_cast<std::size_t>(cover)], outer, true))
                break;
        best = ScrollPlan{Scroll{area, delta}, entry, static_cast<int>(end), cover, v};
    }
    return best;
}

bool QtWindowBackend::move_pixels(QPainter& painter, const Scroll& scroll, const std::vector<QRect>& repainted) {
    QPaintEngine* engine = painter.paintEngine();
    QPaintDevice* device = engine != nullptr ? engine->paintDevice() : nullptr;
    if (device == nullptr || device->devType() != QInternal::Image) return false;
    auto& image = *static_cast<QImage*>(device);
    const QTransform& to_device = painter.deviceTransform();
    if (to_device.type() > QTransform::TxScale) return false;
    const QRectF mapped = to_device.mapRect(QRectF(scroll.area));
    const QPointF by(scroll.delta.x() * to_device.m11(), scroll.delta.y() * to_device.m22());
    const QRect area = mapped.toRect();
    const QPoint delta = by.toPoint();
    if (QRectF(area) != mapped || QPointF(delta) != by || !image.rect().contains(area) || image.depth() % 8 != 0)
        return false;
    const QRect to = area.intersected(area.translated(delta));
    if (to.isEmpty()) return true;
    const int bytes = image.depth() / 8;
    uchar* bits = image.bits();
    const qsizetype line = image.bytesPerLine();
    const auto move_row = [&](int y) {
        std::memmove(bits + y * line + qsizetype{to.left()} * bytes,
                     bits + (y - delta.y()) * line + qsizetype{to.left() - delta.x()} * bytes,
                     static_cast<std::size_t>(to.width() * bytes));
    };
    // A row that is painted whole after the move need not be moved: the paint sets every pixel of
    // it. Leaving a row unwritten changes nothing another row reads, as each is read before it
    // would be written over.
    std::vector<std::pair<int, int>> painted_rows;  // from, to (exclusive)
    for (const QRect& r : repainted) {
        const QRectF m = to_device.mapRect(QRectF(r));
        if (m.left() <= to.left() && m.left() + m.width() >= to.left() + to.width())
            painted_rows.emplace_back(static_cast<int>(std::ceil(m.top())), static_cast<int>(std::floor(m.top() + m.height())));
    }
    const auto move_unless_painted = [&](int y) {
        for (const auto& [from, end] : painted_rows)
            if (y >= from && y < end) return;
        move_row(y);
    };
    // Rows are moved in the order that reads each before it is written over.
    if (delta.y() > 0)
        for (int y = to.bottom(); y >= to.top(); --y) move_unless_painted(y);
    else
        for (int y = to.top(); y <= to.bottom(); ++y) move_unless_painted(y);
    return true;
}

void QtWindowBackend::PaintWatch::on_dirty(Observer* o) {
    auto* w = static_cast<PaintWatch*>(o);
    if (!w->print) {
        w->backend.mark_watched(w->bounds);
        return;
    }
    // Judged before the next frame: a print reads properties, which a dirty hook must not do.
    w->backend.changed_watches_.push_back(w->key);
    w->backend.post_refresh();
}

void QtWindowBackend::settle_watches() {
    std::vector<PaintKey> changed;
    changed.swap(changed_watches_);
    for (const PaintKey& key : changed) {
        auto it = watches_.find(key);
        if (it == watches_.end()) continue;  // no longer drawn
        PaintWatch& w = *it->second;
        if (!w.print || !w.settle()) continue;  // its reads are back at the values it drew
        // The print reads everything the item's painting reads, so the watch goes on watching.
        std::optional<PaintPrint> now = w.record([&] { return paint_print(w.item); });
        if (now == w.print) continue;
        // A text that changed only in its words is out of date from the word that changed on (a
        // line that grows by a word, ten times a second while a meeting runs).
        std::optional<std::vector<QRectF>> areas;
        if (now && w.item.is_text() && now->values == w.print->values && frame_)
            areas = text_change_areas(*w.item.as<TextItem>(), w.item.kind->kind == ItemKind::WrappingText, w.rect,
                                      w.print->text, now->text, frame_->font_family, &measurer_);
        w.print.reset();  // repainted, and printed again, by the next paint
        if (!areas) {
            mark_watched(w.bounds);
            continue;
        }
        for (const QRectF& area : *areas) mark_watched(area.intersected(w.bounds));
    }
}

void QtWindowBackend::run_later(std::function<void()> fn) {
    QMetaObject::invokeMethod(window_.get(), std::move(fn), Qt::QueuedConnection);
}

void QtWindowBackend::post_refresh() {
    if (in_batch()) {
        refresh_waits_ = true;
        return;
    }
    if (refresh_posted_) return;
    refresh_posted_ = true;
    QMetaObject::invokeMethod(window_.get(), [this] { refresh(); }, Qt::QueuedConnection);
}

void QtWindowBackend::refresh(bool synced) {
    refresh_posted_ = true;  // what the check marks goes into its own update
    // A window that is not on screen is drawn whole when it shows.
    if (!window_->isExposed()) {
        refresh_posted_ = false;
        return;
    }
    // What the check marks goes into this update, without a second check posted for it; a print
    // that changed meanwhile is judged by a check of its own.
    collect_repaint(synced);
    refresh_posted_ = false;
    if (!pending_.isEmpty()) window_->present(paint_region(repaint_region()));
    if (!changed_watches_.empty()) post_refresh();
}

void QtWindowBackend::collect_repaint(bool synced) {
    if (!synced) sync();
    settle_watches();
    if (tracker_.dirty()) take_frame(false);
}

void QtWindowBackend::paint(QPainter& painter, QSize size, qreal dpr, const QRegion& region) {
    if (size != size_) set_window_size(size);
    // A paint right after the repaint check (the frame of a batch) finds the window as that check
    // left it: going over every conditional part and list again would cost as much as a small
    // frame. Anything the last update read that changed since, or a tree or popup that came or
    // went, brings it up to date.
    if (!dynamic_current()) sync();
    settle_watches();
    const bool whole = (QRegion(0, 0, size.width(), size.height()) - region).isEmpty();
    const Frame& f = take_frame(whole);
    // The pixels of scrolled content move first; then only what is out of date is painted. A paint
    // that does not cover the area they move in (or a surface whose pixels cannot be moved) paints
    // the area instead, and so does one that would paint most of the area after the move anyway:
    // moving pixels reads and writes each of them, which costs more than painting it again.
    std::vector<QRect> rects;  // what the passes paint
    bool moved = false;
    if (std::optional<Scroll> s = std::exchange(scroll_, std::nullopt); s && !whole) {
        if ((QRegion(s->area) - region).isEmpty() && 2 * pixels(pending_ & s->area) <= pixels(QRegion(s->area))) {
            rects = paint_rects(region - (QRegion(s->area) - pending_));
            moved = move_pixels(painter, *s, rects);
        }
        if (!moved) pending_ += s->area;
    }
    if (!moved) rects = paint_rects(region);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    PaintContext ctx{f.font_family, dpr, f.focused >= 0 ? &f.scene.entries[static_cast<std::size_t>(f.focused)] : nullptr, {},
                     &measurer_};
    for (const QRect& area : rects) {
        painter.setClipRect(area);
        ctx.area = area;
        // Where an opaque rectangle covers the whole area, what lies under it is not painted.
        std::size_t first = 0;
        bool covered = false;
        if (dpr == std::floor(dpr))
            for (std::size_t i = f.scene.entries.size(); i-- > 0 && !covered;)
                if (!f.bounds[i].isEmpty() && covers_opaquely(f.scene.entries[i], area)) {
                    first = i;
                    covered = true;
                }
        if (!covered && dpr == std::floor(dpr)) {
            // The window's background is filled only where no opaque square rectangle hides it
            // (a page's side bar and content side by side): a whole page's fill is a few hundred
            // microseconds of a frame.
            QRegion bare(area);
            for (std::size_t i = 0; i < f.scene.entries.size() && !bare.isEmpty(); ++i)
                if (!f.bounds[i].isEmpty() && f.bounds[i].intersects(QRectF(area)))
                    if (const QRect hidden = opaque_pixels(f.scene.entries[i]); hidden.intersects(area)) bare -= hidden;
            for (const QRect& r : bare) painter.fillRect(r, f.background);
        } else if (!covered) {
            painter.fillRect(QRectF(0, 0, size.width(), size.height()), f.background);
        }
        for (std::size_t i = first; i < f.scene.entries.size(); ++i) {
            if (f.bounds[i].isEmpty() || !area.intersects(f.bounds[i].toAlignedRect())) continue;
            const SceneEntry& e = f.scene.entries[i];
            const PaintKey key{e.tree, e.node};
            std::unique_ptr<PaintWatch>& watch = watches_[key];
            if (!watch) watch = std::make_unique<PaintWatch>(*this, key);
            watch->bounds = f.bounds[i];
            watch->rect = e.rect;
            watch->item = e.item;
            watch->print = watch->record([&] {
                paint_entry(painter, e, ctx);
                return paint_print(e.item);
            });
        }
    }
    pending_ -= region;
    // Whatever this paint did not cover (a change while it ran, or a region Qt gave smaller
    // than asked) is asked for again.
    if (!pending_.isEmpty()) post_refresh();
}

QImage QtWindowBackend::render(QSize size, qreal dpr) {
    QImage image(QSize(static_cast<int>(std::ceil(size.width() * dpr)), static_cast<int>(std::ceil(size.height() * dpr))),
                 QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(dpr);
    {
        QPainter painter(&image);
        paint(painter, size, dpr, QRegion(0, 0, size.width(), size.height()));
    }
    // The frame went into the image, not the window: a window on screen is drawn whole again.
    if (window_->isExposed()) window_->ask_whole();
    return image;
}

std::optional<QRectF> QtWindowBackend::window_rect(const TreeObject* tree, std::uint32_t node) {
    sync();
    Scene scene = build_scene();
    const int i = scene.find(tree, node);
    if (i < 0) return std::nullopt;
    return scene.entries[static_cast<std::size_t>(i)].rect;
}

std::vector<AccessibleNode> QtWindowBackend::accessible_nodes() {
    sync();
    return kept_accessible();
}

int QtWindowBackend::accessible_count() { return static_cast<int>(kept_accessible().size()); }

std::optional<AccessibleNode> QtWindowBackend::accessible_item(int index) {
    const std::vector<AccessibleNode>& kept = kept_accessible();
    if (index < 0 || index >= static_cast<int>(kept.size())) return std::nullopt;
    AccessibleNode n = kept[static_cast<std::size_t>(index)];
    TreeHandle tree = n.item.tree.upgrade();
    if (!tree) return std::nullopt;
    describe_accessible(tree.get(), n.item.index, tree.table()->item_at(tree.get(), n.item.index), n);
    return n;
}

const std::vector<AccessibleNode>& QtWindowBackend::kept_accessible() {
    // Amid an update the trees are half brought up to date: what was kept answers meanwhile.
    if (!accessible_kept_ && !updating_) {
        accessible_ = collect_accessible();
        accessible_kept_ = true;
    }
    return accessible_;
}

std::vector<AccessibleNode> QtWindowBackend::collect_accessible() {
    std::vector<AccessibleNode> out;
    Scene scene = build_scene();
    for (const SceneEntry& e : scene.entries) {
        AccessibleNode n;
        n.item = weak_of(e);
        n.role = e.tree->table()->item_role(e.tree, e.node);
        if (n.role == ROLE_NONE) continue;
        n.rect = e.rect;
        describe_accessible(e.tree, e.node, e.item, n);
        out.push_back(std::move(n));
    }
    return out;
}

void QtWindowBackend::describe_accessible(TreeObject* tree, std::uint32_t node, ItemPointer item, AccessibleNode& n) const {
    const ItemTreeTable& table = *tree->table();
    n.label.clear();
    table.accessible_text(tree, node, LABEL, n.label);
    if (item.is(ItemKind::TextInput)) {
        const auto* input = item.as<TextInputItem>();
        n.password = input->password.get_untracked();
        n.enabled = input->enabled.get_untracked();
        n.cursor = input->cursor_position.get_untracked();
        n.anchor = input->anchor_position.get_untracked();
        // A password never leaves as text: whatever the tree answers, only its mask is heard.
        n.value.clear();
        if (n.password) n.value = shown_input_text(input->text.get_untracked(), true).toStdString();
        else if (!table.accessible_text(tree, node, ACCESSIBLE_VALUE, n.value)) n.value = input->text.get_untracked();
    }
    n.focused = same_item(n.item, focus_) && focus_.tree.alive();
}

QtWindowBackend::Held QtWindowBackend::hold(const WeakItem& w) {
    TreeHandle t = w.tree.upgrade();
    if (!t) return {};
    ItemPointer item = t.table()->item_at(t.get(), w.index);
    return Held{std::move(t), item};
}

WeakItem QtWindowBackend::weak_of(const SceneEntry& e) { return WeakItem{TreeWeak(e.tree->control_block()), e.node}; }

int QtWindowBackend::focused_input(const Scene& scene) const {
    const int i = focused_entry(scene);
    return i >= 0 && scene.entries[static_cast<std::size_t>(i)].item.is(ItemKind::TextInput) ? i : -1;
}

int QtWindowBackend::focused_entry(const Scene& scene) const {
    if (focus_.tree.alive())
        if (int i = scene.find(focus_.tree.peek(), focus_.index); i >= 0) return i;
    // Without a focused item the outermost key scope of the window's content takes the keys.
    for (std::size_t i = 0; i < scene.entries.size(); ++i) {
        const SceneEntry& e = scene.entries[i];
        if (e.popup == 0 && e.item.is(ItemKind::KeyScope) && e.item.as<KeyScopeItem>()->enabled.get_untracked())
            return static_cast<int>(i);
    }
    return -1;
}

void QtWindowBackend::set_focus(const WeakItem& item) { change_focus(item); }

void QtWindowBackend::change_focus(const WeakItem& item) {
    if (same_item(item, focus_) && focus_.tree.alive()) return;
    if (Held old = hold(focus_)) {
        if (old.item.is(ItemKind::TextInput)) {
            commit_preedit(*old.item.as<TextInputItem>());
            old.item.as<TextInputItem>()->has_focus.set(false);
        } else if (old.item.is(ItemKind::KeyScope)) {
            old.item.as<KeyScopeItem>()->has_focus.set(false);
        }
    }
    focus_ = item;
    if (Held now = hold(focus_)) {
        if (now.item.is(ItemKind::TextInput)) now.item.as<TextInputItem>()->has_focus.set(true);
        else if (now.item.is(ItemKind::KeyScope)) now.item.as<KeyScopeItem>()->has_focus.set(true);
    }
    update_input_method();
    publish_accessible(true);
    // Which input shows its caret is part of what the walk finds: the next comparison of the
    // items repaints the input that lost the focus and the one that took it, not the window.
    tracker_.set_dirty();
}

void QtWindowBackend::move_focus(bool backwards) {
    Scene scene = build_scene();
    std::vector<int> inputs;
    for (std::size_t i = 0; i < scene.entries.size(); ++i)
        if (scene.entries[i].item.is(ItemKind::TextInput) && is_interactive(scene.entries[i]))
            inputs.push_back(static_cast<int>(i));
    if (inputs.empty()) return;
    const int n = static_cast<int>(inputs.size());
    int current = -1;
    if (int f = focused_entry(scene); f >= 0)
        for (int k = 0; k < n; ++k)
            if (inputs[static_cast<std::size_t>(k)] == f) current = k;
    const int next = current < 0 ? (backwards ? n - 1 : 0) : (current + (backwards ? n - 1 : 1)) % n;
    const SceneEntry& to = scene.entries[static_cast<std::size_t>(inputs[static_cast<std::size_t>(next)])];
    change_focus(weak_of(to));
    bring_into_sight(scene, to);
}

// The keys moved the focus to an input: each scroll area around it, innermost first, scrolls the
// least that brings the input (as much of it as fits) into the area's sight.
void QtWindowBackend::bring_into_sight(const Scene& scene, const SceneEntry& input) {
    QRectF rect = input.rect;
    for (int p = input.parent; p >= 0; p = scene.entries[static_cast<std::size_t>(p)].parent) {
        const SceneEntry& e = scene.entries[static_cast<std::size_t>(p)];
        if (!e.item.is(ItemKind::ScrollArea)) continue;
        auto& area = *e.item.as<ScrollAreaItem>();
        const auto scroll = [](Property<float>& offset, float content, qreal start, qreal length, qreal from, qreal to) {
            // [from, to) lies in the area once the content moves by `by` (down or right positive).
            qreal by = 0;
            if (to - from > length || from < start) by = start - from;
            else if (to > start + length) by = start + length - to;
            return by == 0 ? qreal{0} : scroll_by(offset, content, length, by);
        };
        const qreal dy = scroll(area.viewport_y, area.viewport_height.get_untracked(), e.rect.top(), e.rect.height(),
                                rect.top(), rect.bottom());
        const qreal dx = scroll(area.viewport_x, area.viewport_width.get_untracked(), e.rect.left(), e.rect.width(),
                                rect.left(), rect.right());
        // Where the input now stands, for the areas further out.
        rect.translate(dx, dy);
    }
    sync();
}

void QtWindowBackend::update_input_method() {
    if (QGuiApplication::instance() != nullptr) QGuiApplication::inputMethod()->update(Qt::ImQueryAll);
}

void QtWindowBackend::set_input_text(TextInputItem& input, std::string text, int cursor, bool raise_edited) {
    input.text.set(text);
    input.cursor_position.set(cursor);
    input.anchor_position.set(cursor);
    if (raise_edited) input.edited.call(text);
    update_input_method();
}

void QtWindowBackend::commit_preedit(TextInputItem& input) {
    std::string pre = input.preedit.get_untracked();
    if (pre.empty()) return;
    input.preedit.set("");
    std::string text = input.text.get_untracked();
    const int n = static_cast<int>(text.size());
    const int c = std::clamp(input.cursor_position.get_untracked(), 0, n);
    const int a = std::clamp(input.anchor_position.get_untracked(), 0, n);
    const int lo = std::min(a, c), hi = std::max(a, c);
    text = text.substr(0, static_cast<std::size_t>(lo)) + pre + text.substr(static_cast<std::size_t>(hi));
    set_input_text(input, std::move(text), lo + static_cast<int>(pre.size()));
    if (QGuiApplication::instance() != nullptr) QGuiApplication::inputMethod()->reset();
}

bool QtWindowBackend::edit_key(const Held& held, const QKeyEvent& e, const KeyEvent& key) {
    TextInputItem& in = *held.item.as<TextInputItem>();
    std::string text = in.text.get_untracked();
    const int n = static_cast<int>(text.size());
    const int c = std::clamp(in.cursor_position.get_untracked(), 0, n);
    const int a = std::clamp(in.anchor_position.get_untracked(), 0, n);
    const int lo = std::min(a, c), hi = std::max(a, c);
    const bool shift = key.modifiers.shift, ctrl = key.modifiers.control;
    auto move = [&](int to) {
        in.cursor_position.set(to);
        if (!shift) in.anchor_position.set(to);
        update_input_method();
        return true;
    };
    auto replace = [&](int from, int to, const std::string& with) {
        std::string next = text.substr(0, static_cast<std::size_t>(from)) + with + text.substr(static_cast<std::size_t>(to));
        set_input_text(in, std::move(next), from + static_cast<int>(with.size()));
        return true;
    };
    switch (e.key()) {
        case Qt::Key_Return:
        case Qt::Key_Enter:
            // A composition in progress belongs to the text that is accepted.
            commit_preedit(in);
            in.accepted.call(in.text.get_untracked());
            return true;
        case Qt::Key_Backspace:
            if (lo < hi) return replace(lo, hi, "");
            return c > 0 ? replace(previous_code_point(text, c), c, "") : true;
        case Qt::Key_Delete:
            if (lo < hi) return replace(lo, hi, "");
            return c < n ? replace(c, next_code_point(text, c), "") : true;
        case Qt::Key_Left: return move(!shift && lo < hi ? lo : previous_code_point(text, c));
        case Qt::Key_Right: return move(!shift && lo < hi ? hi : next_code_point(text, c));
        case Qt::Key_Home: return move(0);
        case Qt::Key_End: return move(n);
        default: break;
    }
    if (ctrl && !key.modifiers.alt) {
        QClipboard* clipboard = QGuiApplication::clipboard();
        switch (e.key()) {
            case Qt::Key_A:
                in.anchor_position.set(0);
                in.cursor_position.set(n);
                update_input_method();
                return true;
            case Qt::Key_C:
            case Qt::Key_X:
                if (lo < hi && !in.password.get_untracked()) {
                    clipboard->setText(QString::fromStdString(text.substr(static_cast<std::size_t>(lo), static_cast<std::size_t>(hi - lo))));
                    if (e.key() == Qt::Key_X) replace(lo, hi, "");
                }
                return true;
            case Qt::Key_V: {
                QString pasted = clipboard->text();
                pasted.remove(QLatin1Char('\r'));
                pasted.replace(QLatin1Char('\n'), QLatin1Char(' '));  // one line only
                return pasted.isEmpty() ? true : replace(lo, hi, pasted.toStdString());
            }
            default: return false;
        }
    }
    const QString typed = e.text();
    if (!key.modifiers.alt && !key.modifiers.meta && !typed.isEmpty() && typed.front().isPrint())
        return replace(lo, hi, typed.toStdString());
    return false;
}

bool QtWindowBackend::key_press(const QKeyEvent& e) {
    sync();
    const KeyEvent key = key_event_from(e);
    if (e.key() == Qt::Key_Escape && !popups_.empty()) {
        close_popup(popups_.back().id);
        return true;
    }
    if ((e.key() == Qt::Key_Tab || e.key() == Qt::Key_Backtab) && !key.modifiers.control && !key.modifiers.alt) {
        move_focus(e.key() == Qt::Key_Backtab || key.modifiers.shift);
        return true;
    }
    // The focused item first, then every enclosing key scope, outwards.
    std::vector<WeakItem> chain;
    {
        Scene scene = build_scene();
        for (int i = focused_entry(scene); i >= 0; i = scene.entries[static_cast<std::size_t>(i)].parent) {
            const SceneEntry& entry = scene.entries[static_cast<std::size_t>(i)];
            if (entry.item.is(ItemKind::KeyScope) || (chain.empty() && entry.item.is(ItemKind::TextInput)))
                chain.push_back(weak_of(entry));
        }
    }
    bool accepted = false;
    for (const WeakItem& w : chain) {
        Held h = hold(w);
        if (!h) continue;
        if (h.item.is(ItemKind::TextInput)) {
            auto& in = *h.item.as<TextInputItem>();
            if (!in.enabled.get_untracked()) continue;
            accepted = in.key_pressed.call(key) == EventResult::Accept || edit_key(h, e, key);
        } else {
            auto& scope = *h.item.as<KeyScopeItem>();
            accepted = scope.enabled.get_untracked() && scope.key_pressed.call(key) == EventResult::Accept;
        }
        if (accepted) break;
    }
    sync();
    return accepted;
}

void QtWindowBackend::input_method(const QInputMethodEvent& e) {
    sync();
    Held h;
    {
        Scene scene = build_scene();
        int f = focused_entry(scene);
        if (f < 0 || !scene.entries[static_cast<std::size_t>(f)].item.is(ItemKind::TextInput)) return;
        h = hold(weak_of(scene.entries[static_cast<std::size_t>(f)]));
    }
    if (!h) return;
    TextInputItem& in = *h.item.as<TextInputItem>();
    if (!in.enabled.get_untracked()) return;
    if (!e.commitString().isEmpty() || e.replacementLength() > 0) {
        std::string text = in.text.get_untracked();
        const int n = static_cast<int>(text.size());
        const int c = std::clamp(in.cursor_position.get_untracked(), 0, n);
        const int a = std::clamp(in.anchor_position.get_untracked(), 0, n);
        int from = std::min(a, c), to = std::max(a, c);
        if (e.replacementLength() > 0 || e.replacementStart() != 0) {
            // The replacement range counts UTF-16 units from the caret.
            const int size16 = utf16_position(text, n);
            const int start16 = std::clamp(utf16_position(text, c) + e.replacementStart(), 0, size16);
            from = byte_offset(text, start16);
            to = byte_offset(text, std::clamp(start16 + e.replacementLength(), start16, size16));
        }
        const std::string commit = e.commitString().toStdString();
        text = text.substr(0, static_cast<std::size_t>(from)) + commit + text.substr(static_cast<std::size_t>(to));
        in.preedit.set("");
        set_input_text(in, std::move(text), from + static_cast<int>(commit.size()));
    }
    in.preedit.set(e.preeditString().toStdString());
    update_input_method();
    sync();
}

void QtWindowBackend::input_method_query(QInputMethodQueryEvent& q) {
    Scene scene = build_scene();
    const int f = focused_entry(scene);
    const SceneEntry* entry = f >= 0 ? &scene.entries[static_cast<std::size_t>(f)] : nullptr;
    const bool editing = entry != nullptr && entry->item.is(ItemKind::TextInput) && is_interactive(*entry);
    if (q.queries() & Qt::ImEnabled) q.setValue(Qt::ImEnabled, editing);
    if (editing) {
        const TextInputItem& in = *entry->item.as<TextInputItem>();
        const std::string text = in.password.get_untracked() ? std::string() : in.text.get_untracked();
        if (q.queries() & Qt::ImCursorRectangle)
            q.setValue(Qt::ImCursorRectangle, InputLine(in, default_font_family(), entry->rect).caret_rect());
        if (q.queries() & Qt::ImSurroundingText) q.setValue(Qt::ImSurroundingText, QString::fromStdString(text));
        if (q.queries() & Qt::ImCursorPosition)
            q.setValue(Qt::ImCursorPosition, utf16_position(text, in.cursor_position.get_untracked()));
        if (q.queries() & Qt::ImAnchorPosition)
            q.setValue(Qt::ImAnchorPosition, utf16_position(text, in.anchor_position.get_untracked()));
        if (q.queries() & Qt::ImHints)
            q.setValue(Qt::ImHints, in.password.get_untracked()
                                        ? static_cast<int>(Qt::ImhHiddenText | Qt::ImhSensitiveData | Qt::ImhNoPredictiveText)
                                        : static_cast<int>(Qt::ImhNone));
    }
    q.accept();
}

void QtWindowBackend::pointer_press(QPointF pos) {
    sync();
    popups_at_press_.clear();
    std::vector<std::uint64_t> outside;
    Scene scene = build_scene();
    for (const Popup& p : popups_) {
        if (p.policy == PopupClosePolicy::CloseOnClick) {
            popups_at_press_.push_back(p.id);
            continue;
        }
        auto root = std::find_if(scene.entries.begin(), scene.entries.end(), [&](const SceneEntry& e) { return e.popup == p.id; });
        if (root == scene.entries.end() || !root->rect.contains(pos)) outside.push_back(p.id);
    }
    if (!outside.empty()) {
        // A click outside such a popup only closes it.
        for (std::uint64_t id : outside) close_popup(id);
        sync();
        return;
    }
    const int hit = scene.topmost(pos, is_interactive);
    if (hit < 0) return;
    const SceneEntry& e = scene.entries[static_cast<std::size_t>(hit)];
    const WeakItem target = weak_of(e);
    if (e.item.is(ItemKind::PointerArea)) {
        pressed_ = target;
        e.item.as<PointerAreaItem>()->pressed.set(true);
    } else {
        const QRectF rect = e.rect;
        Held h = hold(target);
        change_focus(target);
        TextInputItem& in = *h.item.as<TextInputItem>();
        const int at = InputLine(in, default_font_family(), rect).byte_at(pos.x());
        in.cursor_position.set(at);
        in.anchor_position.set(at);
        selecting_ = target;
        update_input_method();
    }
    sync();
}

void QtWindowBackend::pointer_release(QPointF pos) {
    selecting_ = WeakItem{};
    const WeakItem pressed = std::exchange(pressed_, WeakItem{});
    if (Held h = hold(pressed); h && h.item.is(ItemKind::PointerArea)) {
        auto& area = *h.item.as<PointerAreaItem>();
        area.pressed.set(false);
        sync();
        Scene scene = build_scene();
        const int i = scene.find(h.tree.get(), pressed.index);
        const bool inside = i >= 0 && scene.entries[static_cast<std::size_t>(i)].rect.contains(pos) &&
                            scene.entries[static_cast<std::size_t>(i)].clip.contains(pos);
        if (inside && area.enabled.get_untracked()) area.clicked.call();
    }
    close_popups_after_click(std::exchange(popups_at_press_, {}));
    sync();
}

void QtWindowBackend::close_popups_after_click(const std::vector<std::uint64_t>& ids) {
    for (std::uint64_t id : ids) close_popup(id);
}

void QtWindowBackend::pointer_move(QPointF pos, bool button_down) {
    Scene scene = build_scene();
    if (button_down && !selecting_.tree.empty()) {
        if (int i = scene.find(selecting_.tree.peek(), selecting_.index); i >= 0) {
            const SceneEntry& e = scene.entries[static_cast<std::size_t>(i)];
            auto& in = *e.item.as<TextInputItem>();
            in.cursor_position.set(InputLine(in, default_font_family(), e.rect).byte_at(pos.x()));
            update_input_method();
        }
        return;
    }
    const int hit = scene.topmost(pos, is_interactive);
    Qt::CursorShape shape = Qt::ArrowCursor;
    WeakItem over;
    if (hit >= 0) {
        const SceneEntry& e = scene.entries[static_cast<std::size_t>(hit)];
        if (e.item.is(ItemKind::TextInput)) {
            shape = Qt::IBeamCursor;
        } else {
            over = weak_of(e);
            const CursorShape c = e.item.as<PointerAreaItem>()->cursor.get_untracked();
            shape = c == CursorShape::Pointer ? Qt::PointingHandCursor : c == CursorShape::Text ? Qt::IBeamCursor : Qt::ArrowCursor;
        }
    }
    window_->setCursor(shape);
    set_hover(over);
    sync();
}

void QtWindowBackend::pointer_leave() {
    set_hover(WeakItem{});
    sync();
}

void QtWindowBackend::set_hover(const WeakItem& item) {
    if (same_item(item, hover_) && hover_.tree.alive()) return;
    if (Held old = hold(hover_)) old.item.as<PointerAreaItem>()->has_hover.set(false);
    hover_ = item;
    if (Held now = hold(hover_)) now.item.as<PointerAreaItem>()->has_hover.set(true);
}

void QtWindowBackend::wheel(QPointF pos, QPointF delta) {
    sync();
    Scene scene = build_scene();
    const int hit = scene.topmost(pos, [](const SceneEntry& e) {
        return e.item.is(ItemKind::ScrollArea) && e.item.as<ScrollAreaItem>()->interactive.get_untracked();
    });
    if (hit < 0) return;
    const SceneEntry& e = scene.entries[static_cast<std::size_t>(hit)];
    auto& area = *e.item.as<ScrollAreaItem>();
    if (delta.y() != 0) scroll_by(area.viewport_y, area.viewport_height.get_untracked(), e.rect.height(), delta.y());
    if (delta.x() != 0) scroll_by(area.viewport_x, area.viewport_width.get_untracked(), e.rect.width(), delta.x());
    sync();
}

QtWindowBackend* backend_of(const QObject* window) {
    for (QtWindowBackend* b : live_windows())
        if (&b->window() == window) return b;
    return nullptr;
}

WindowBatch::WindowBatch() : outer_level_(std::exchange(g_batch_level, QThread::currentThread()->loopLevel())) {}

WindowBatch::~WindowBatch() {
    const auto alive = [](QtWindowBackend* w) {
        return std::find(live_windows().begin(), live_windows().end(), w) != live_windows().end();
    };
    std::vector<QtWindowBackend*> windows = live_windows();
    // A batch that changed nothing the dynamic nodes depend on (the level meter's) leaves them.
    for (QtWindowBackend* w : windows)
        if (alive(w)) w->sync(true);
    g_batch_level = outer_level_;
    // The checks that waited run now; one posted before the batch still runs later and finds the
    // window up to date.
    for (QtWindowBackend* w : windows)
        if (alive(w) && std::exchange(w->refresh_waits_, false)) w->refresh(true);
}

}  // namespace mirevox::ui::qt
