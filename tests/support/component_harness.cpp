/*
 * Hosts a component tree in a Qt-backed window for tests and records every app callback it fires.
 * The constructor builds the Qt context and shared globals, then installs a recording handler on
 * each AppState callback. open must come before anything that uses backend_: it attaches the root,
 * sizes the placement, fetches the backend, optionally installs a fake text measurer and syncs
 * once. Input helpers turn pointer, key and input-method actions into backend calls. count and
 * args_of query the recorded calls, while render, pixel and accessible inspect what was drawn.
 */
#include "tests/support/component_harness.h"

#include <QtCore/QCoreApplication>
#include <QtGui/QInputMethodEvent>
#include <QtGui/QKeyEvent>
#include <QtGui/QPainter>

#include <cmath>

#include "tools/snapshot/snapshot.h"
#include "ui/toolkit/qt/qt_platform.h"

namespace mirevox::ui::testing {

namespace {

// Supplies the text a real keyboard would attach to control keys, so key() can be called with only
// a key code; any other key yields empty text.
QString key_text(int key) {
    switch (key) {
        case Qt::Key_Return:
        case Qt::Key_Enter: return QStringLiteral("\r");
        case Qt::Key_Tab: return QStringLiteral("\t");
        case Qt::Key_Escape: return QStringLiteral("\x1b");
        case Qt::Key_Backspace: return QStringLiteral("\b");
        case Qt::Key_Delete: return QStringLiteral("\x7f");
        default: return {};
    }
}

}  // namespace

HarnessWindow::HarnessWindow(int width, int height) : width_(width), height_(height) {
    auto context = qt::make_context();
    if (!context) stop("component harness: " + context.error());
    globals_ = std::make_shared<UiSharedGlobals>();
    globals_->app_state = make_app_state();
    globals_->style = std::make_shared<StyleGlobal>();
    globals_->context = *context;
    // Handlers are installed at construction, so callbacks fired during the first sync in open are
    // already captured.
    record_callbacks();
}

HarnessWindow::~HarnessWindow() {
    // backend_ is only set by open, so a harness that was never opened has no popups to close.
    if (backend_) backend_->close_all_popups();
}

void HarnessWindow::open(TreeHandle root, Placement& place, Measure measure) {
    root_ = std::move(root);
    // The placement is sized before the backend is fetched and synced, so the first layout uses
    // the harness dimensions.
    place.width.set(static_cast<float>(width_));
    place.height.set(static_cast<float>(height_));
    auto backend = shared_window_handle(*globals_);
    if (!backend) stop("component harness: " + backend.error());
    backend_ = std::static_pointer_cast<qt::QtWindowBackend>(*backend);
    qt::register_embedded_fonts();
    // The fake measurer is installed before the first sync, so layout never uses real font metrics
    // in Fake mode.
    if (measure == Measure::Fake) backend_->use_measurer_for_tests(std::make_unique<FakeTextMeasurer>());
    backend_->sync();
}

void HarnessWindow::sync() { backend_->sync(); }

void HarnessWindow::finish_later_work(int turns) {
    for (int i = 0; i < turns; ++i) {
        // Each turn runs pending Qt events and then syncs, so work posted during one turn can be
        // picked up by the next.
        QCoreApplication::processEvents(QEventLoop::AllEvents);
        sync();
    }
}

void HarnessWindow::record_callbacks() {
    AppState& s = *globals_->app_state;
    // These factories make handlers that append the callback name and its arguments as strings;
    // integers are stored as decimal text.
    auto record = [this](const char* name) { return [this, name] { calls_.push_back({name, {}}); }; };
    auto record_text = [this](const char* name) {
        return [this, name](const std::string& a) { calls_.push_back({name, {a}}); };
    };
    auto record_int = [this](const char* name) {
        return [this, name](std::int32_t a) { calls_.push_back({name, {std::to_string(a)}}); };
    };
    s.ask.set_handler(record("ask"));
    s.cancel_login.set_handler(record("cancel_login"));
    s.email_login.set_handler([this](const std::string& e, const std::string& p) { calls_.push_back({"email_login", {e, p}}); });
    s.browser_login.set_handler(record_text("browser_login"));
    s.open_password_reset.set_handler(record("open_password_reset"));
    s.select_meeting.set_handler(record_int("select_meeting"));
    s.open_signup.set_handler(record("open_signup"));
    s.open_web_path.set_handler(record_text("open_web_path"));
    s.pick_vault.set_handler(record("pick_vault"));
    s.refresh.set_handler(record("refresh"));
    s.note_search.set_handler(record_text("note_search"));
    s.my_lang_changed.set_handler(record_text("my_lang_changed"));
    s.talk_layout_changed.set_handler(
        [record = record_int("talk_layout_changed")](TalkLayout l) { record(static_cast<std::int32_t>(l)); });
    s.their_lang_changed.set_handler(record_text("their_lang_changed"));
    s.logout.set_handler(record("logout"));
    s.restart_meeting.set_handler(record_int("restart_meeting"));
    s.start_meeting.set_handler(record("start_meeting"));
    s.start_talk.set_handler(record("start_talk"));
    s.end_session.set_handler(record("end_session"));
    s.suggest_now.set_handler(record("suggest_now"));
    s.disconnect_vault.set_handler(record("disconnect_vault"));
}

int HarnessWindow::count(std::string_view name) const {
    int n = 0;
    for (const auto& c : calls_) n += c.name == name ? 1 : 0;
    return n;
}

std::vector<std::vector<std::string>> HarnessWindow::args_of(std::string_view name) const {
    std::vector<std::vector<std::string>> out;
    for (const auto& c : calls_)
        if (c.name == name) out.push_back(c.args);
    return out;
}

QRectF HarnessWindow::rect(const TreeObject& tree, std::uint32_t node) {
    // An empty QRectF stands for a node the backend has no rectangle for.
    return backend_->window_rect(&tree, node).value_or(QRectF());
}

TreeObject* HarnessWindow::instance(const TreeObject& tree, std::uint32_t dynamic_index, std::uint64_t i) {
    // The const_cast is needed because subtree_instance takes a mutable tree; the result is read
    // from the weak handle it fills.
    auto* t = const_cast<TreeObject*>(&tree);
    TreeWeak out;
    t->table()->subtree_instance(t, dynamic_index, i, out);
    return out.peek();
}

void HarnessWindow::hover(QPointF at) { backend_->pointer_move(at, false); }
void HarnessWindow::leave() { backend_->pointer_leave(); }
void HarnessWindow::press(QPointF at) {
    // The pointer moves first so the hover state matches the point being pressed.
    backend_->pointer_move(at, false);
    backend_->pointer_press(at);
}
void HarnessWindow::release(QPointF at) { backend_->pointer_release(at); }
void HarnessWindow::click(QPointF at) {
    press(at);
    release(at);
}
void HarnessWindow::wheel(QPointF at, qreal dy, qreal dx) { backend_->wheel(at, QPointF(dx, dy)); }

Qt::CursorShape HarnessWindow::cursor() { return backend_->window().cursor().shape(); }

bool HarnessWindow::key(int qt_key, Qt::KeyboardModifiers mods, const QString& text) {
    // Empty text falls back to key_text, so Key_Return sends "\r".
    QKeyEvent e(QEvent::KeyPress, qt_key, mods, text.isEmpty() ? key_text(qt_key) : text);
    return backend_->key_press(e);
}

void HarnessWindow::type(const QString& text) {
    // Each UTF-16 unit is sent as key code 0 with that unit as its text, so a character outside
    // the BMP arrives as two key presses.
    for (QChar c : text) key(0, Qt::NoModifier, QString(c));
}

void HarnessWindow::preedit(const QString& text) {
    // A preedit event with no attributes; commit instead sends an event whose commit string is set
    // and whose preedit is empty.
    QInputMethodEvent e(text, {});
    backend_->input_method(e);
}

void HarnessWindow::commit(const QString& text) {
    QInputMethodEvent e;
    e.setCommitString(text);
    backend_->input_method(e);
}

std::vector<AccessibleItem> HarnessWindow::accessible() {
    std::vector<AccessibleItem> out;
    for (const auto& n : backend_->accessible_nodes())
        out.push_back(AccessibleItem{role_name(n.role), n.label, n.value, n.password, n.enabled, n.focused, n.rect});
    return out;
}

std::string HarnessWindow::accessible_json() { return ui::accessible_json(backend_->accessible_nodes(), width_, height_); }

QImage HarnessWindow::render(qreal scale) { return backend_->render(QSize(width_, height_), scale); }

bool HarnessWindow::save_png(const std::string& path, qreal scale) {
    return render(scale).save(QString::fromStdString(path), "PNG");
}

std::uint32_t HarnessWindow::pixel(QPointF at) {
    const QImage image = render(1);
    // The whole window is rendered at scale 1 on every call. Coordinates are floored, so (10.7,
    // 3.2) reads pixel (10, 3), and alpha is masked off to leave 0xRRGGBB.
    return image.pixelColor(static_cast<int>(std::floor(at.x())), static_cast<int>(std::floor(at.y()))).rgb() & 0xFFFFFFu;
}

}  // namespace mirevox::ui::testing
