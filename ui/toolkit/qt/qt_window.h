// The Qt window backend: one raster window showing a root tree and its popups.
//
// Every frame brings the dynamic nodes up to date, walks the trees into a scene (qt_scene.h) and
// paints it. Only what changed is repainted: the walk's reads (where each item stands) and each
// item's own drawing reads are recorded apart; a changed drawing read repaints that item's area,
// a changed walk read compares where every item now stands with the last frame and repaints the
// areas of the items that moved, came or went. Nothing is repainted when nothing drawn changed. Input goes to the items of a freshly built scene: pointer areas (press,
// release, click, hover, cursor), scroll areas (wheel), the focused text input (editing,
// clipboard, input method) and then outwards to the enclosing key scopes.
#pragma once

#include <QtCore/QMargins>
#include <QtCore/QPointF>
#include <QtCore/QRect>
#include <QtGui/QImage>
#include <QtGui/QWindow>
#include <QtGui/QRegion>

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "ui/toolkit/property.h"
#include "ui/toolkit/qt/qt_scene.h"
#include "ui/toolkit/qt/qt_text.h"
#include "ui/toolkit/window.h"

class QInputMethodEvent;
class QInputMethodQueryEvent;
class QKeyEvent;

namespace mirevox::ui::qt {

class QtWindowBackend;
class SurfaceWindow;

// The key event an item sees: Qt types control characters for Ctrl+letter, so the text is built
// from the key (Ctrl+N gives "n"). Enter "\n", Tab "\t", Escape "\x1b", Backspace "\b", Delete
// "\x7f"; keys that type nothing give "".
KeyEvent key_event_from(const QKeyEvent& event);

// Where a window first stands on a screen whose free area (without taskbars and docks) is
// `available`: at its preferred size where that fits with the window's frame around it, else as
// large as fits, its minimum giving way where the area is smaller still; the frame centred in
// the area.
struct WindowPlacement {
    QSize minimum;
    QSize size;             // the window's content, without the frame
    QPoint frame_position;  // the frame's top left corner
    bool operator==(const WindowPlacement&) const = default;
};
WindowPlacement place_window(QSize minimum, QSize preferred, const QRect& available, const QMargins& frame);

// One accessible item of a frame.
struct AccessibleNode {
    WeakItem item;
    std::uint8_t role = ROLE_NONE;
    std::string label;
    std::string value;      // text inputs: their text, masked for a password (one mask per character)
    bool password = false;  // text inputs
    bool enabled = true;    // text inputs
    bool focused = false;   // the item that takes the keys
    int cursor = 0;         // text inputs: caret and selection anchor, byte offsets in their text
    int anchor = 0;
    QRectF rect;
};

class QtWindowBackend : public WindowBackend {
public:
    QtWindowBackend();
    ~QtWindowBackend() override;

    void attach_root(const TreeHandle& root) override;
    TextMeasurer& text_measurer() override { return test_measurer_ ? *test_measurer_ : measurer_; }
    // Measures with `m` instead of the real font from now on (tests that state exact sizes); the
    // drawing keeps the real font.
    void use_measurer_for_tests(std::unique_ptr<TextMeasurer> m) { test_measurer_ = std::move(m); }
    std::string default_font_family() const override;
    std::uint64_t show_popup(PopupRequest request) override;
    void close_popup(std::uint64_t id) override;
    // Popup trees hold the window's shared globals, which hold this backend: the window's owner
    // closes them when it goes.
    void close_all_popups();

    QWindow& window();
    void show();
    void hide();
    void set_focus(const WeakItem& item) override;
    // Queued behind the events already waiting; dropped with the window.
    void run_later(std::function<void()> fn) override;
    // Brings the dynamic nodes up to date and the window's settings from the window item.
    void sync();
    // One frame of the window's content at a logical size, as an image.
    QImage render(QSize size, qreal device_pixel_ratio = 1);
    // The window area whose pixels are out of date, as far as it is known before the next
    // comparison of the items' places (logical pixels).
    const QRegion& pending_repaint() const { return pending_; }
    // The window area the next paint must cover: the out-of-date area and, where scrolled
    // content's pixels are moved, the area they move in (logical pixels).
    QRegion repaint_region() const { return scroll_ ? pending_ + scroll_->area : pending_; }
    // Brings the list of out-of-date areas up to date now (a posted call does it after a change);
    // `synced`: the window's dynamic parts were brought up to date just before.
    void collect_repaint(bool synced = false);
    // Where an item is drawn in the window (logical pixels), or nothing when it is not drawn.
    std::optional<QRectF> window_rect(const TreeObject* tree, std::uint32_t node);
    // Brings the window up to date and answers its accessible items, in drawing order (tests and
    // the snapshot program; assistive technology's questions go to the two below).
    std::vector<AccessibleNode> accessible_nodes();
    // The accessible items as they stand, for assistive technology's questions, which come while
    // the window updates and even while it tells of a change: they are answered without updating
    // anything. Which items there are and where they stand are those of the last update (as told
    // to assistive technology when it listens); texts and states are read from the items now.
    // Nothing for an index past the end or an item whose tree is gone.
    int accessible_count();
    std::optional<AccessibleNode> accessible_item(int index);
    std::size_t popup_count() const { return popups_.size(); }
    // The tree of the i-th open popup (oldest first), or null.
    TreeObject* popup_tree(std::size_t i) const { return i < popups_.size() ? popups_[i].instance.get() : nullptr; }
    // Whether something drawn in the last frame has changed since (a repaint is due). A text or
    // rectangle whose reads changed but whose values are the ones drawn has not changed.
    bool frame_outdated() {
        settle_watches();
        return tracker_.settle() || !pending_.isEmpty();
    }

    // Input, as the window delivers it (tests call these too). Positions are logical pixels.
    void pointer_press(QPointF pos);
    void pointer_release(QPointF pos);
    void pointer_move(QPointF pos, bool button_down);
    void pointer_leave();
    void wheel(QPointF pos, QPointF delta);
    bool key_press(const QKeyEvent& event);
    void input_method(const QInputMethodEvent& event);
    void input_method_query(QInputMethodQueryEvent& event);

    // Paints the part `region` of a frame into the window's surface, whose other pixels show the
    // frame before (called by the window).
    void paint(QPainter& painter, QSize size, qreal dpr, const QRegion& region);
    // Paints a whole frame (the benchmarks of whole frames).
    void paint(QPainter& painter, QSize size, qreal dpr) {
        paint(painter, size, dpr, QRegion(0, 0, size.width(), size.height()));
    }
    // Called on the UI thread after each frame the window has painted and handed to the window
    // system.
    void on_frame_painted(std::function<void()> callback) { frame_painted_callback_ = std::move(callback); }
    // `took`: from the start of the frame's paint into the window's surface to the end of its flush.
    void frame_painted(std::chrono::nanoseconds took = {});
    // How long the last frame took so (the benchmarks of frames).
    std::chrono::nanoseconds last_paint_time() const { return last_paint_time_; }
    // Runs `work` once the first frame is on the screen (at once after it). A window that is not
    // shown by the time the event loop comes to it paints nothing soon: the work runs then.
    void after_first_frame(std::function<void()> work);
    // Whether assistive technology is listening. Asked only once the first frame is up: the first
    // question connects the accessibility bridge to the session bus, which can take a while.
    bool accessibility_listening() const;

    void resized(QSize size);

protected:
    void release_tree_resources(const ItemTreeTable* table, TreeObject* tree) override;

private:
    struct Popup {
        std::uint64_t id;
        TreeHandle instance;
        WeakItem relative_to;
        std::function<std::pair<float, float>()> position;
        PopupClosePolicy policy;
    };
    // A live item: the handle keeps its tree alive while a callback runs.
    struct Held {
        TreeHandle tree;
        ItemPointer item;
        explicit operator bool() const { return static_cast<bool>(tree); }
    };
    // An item as the repaint bookkeeping names it.
    struct PaintKey {
        const TreeObject* tree;
        std::uint32_t node;
        bool operator==(const PaintKey&) const = default;
    };
    struct PaintKeyHash {
        std::size_t operator()(const PaintKey& k) const {
            return std::hash<const void*>()(k.tree) ^ (static_cast<std::size_t>(k.node) * 0x9E3779B97F4A7C15ull);
        }
    };
    // Where an item was drawn, and how; `rect`, `clip` and `entry` (its index in the frame's
    // scene) tell a move with scrolled content from any other change.
    struct Drawn {
        QRectF bounds;
        float opacity = 1;
        bool focused = false;
        QRectF rect, clip;
        int entry = -1;
        bool operator==(const Drawn& o) const {
            return bounds == o.bounds && opacity == o.opacity && focused == o.focused;
        }
    };
    // A scroll area as a frame shows it: its visible part and where its content stands.
    struct ScrollSpot {
        PaintKey key;
        QRectF visible;
        QPointF offset;
    };
    // Content of a scroll area moved by whole device pixels since the frame on the surface. The
    // next paint moves the surface's pixels of `area` by `delta` first, and paints only what the
    // move left out of date. Logical pixels; `area` lies wholly inside the visible part.
    struct Scroll {
        QRect area;
        QPoint delta;
    };
    // How a frame's scroll is carried out against the last: the scroll area's entry and the end
    // of its items, the opaque fill under it, and its visible part.
    struct ScrollPlan {
        Scroll scroll;
        int entry = -1, end = -1, cover = -1;  // cover -1: the window's background
        QRectF visible;
    };
    // Records one item's drawing reads; a change repaints the area it was drawn in. An item whose
    // drawn values have a print (texts, rectangles) is repainted only when the print changed: a
    // row's label whose binding reads the whole row stays as it is when only the row's text grew.
    struct PaintWatch : Observer {
        PaintWatch(QtWindowBackend& b, PaintKey k) : Observer(&on_dirty), backend(b), key(k) {}
        static void on_dirty(Observer* o);
        QtWindowBackend& backend;
        PaintKey key;
        QRectF bounds;
        QRectF rect;  // the item's, as drawn
        ItemPointer item;
        std::optional<PaintPrint> print;  // of the values last drawn; none: always repaint
    };
    // A scene with, per entry, the area it draws in (empty for entries that draw nothing).
    struct Frame {
        Scene scene;
        std::vector<QRectF> bounds;
        std::vector<ScrollSpot> scrolls;
        int focused = -1;
        QColor background;
        std::string font_family;
    };
    // `when_outdated`: updates the dynamic nodes only when something the last update read changed
    // since, or a tree or popup came or went.
    void sync(bool when_outdated);
    bool dynamic_current() { return !dynamic_outdated_ && !dynamic_reads_.settle(); }
    Frame build_frame();
    // The frame to paint; when the walk's reads changed (or `whole` is true, the whole window
    // being painted) the items' places are recorded again and, unless `whole`, compared with the
    // last frame's, marking what moved, came or went out of date. Otherwise the last frame serves
    // again: the repaint check has just walked the scene that the paint after it draws.
    const Frame& take_frame(bool whole);
    // The scroll that brings the surface from the last frame to `f` by moving its pixels: of
    // the scroll areas whose content moved by whole pixels over an opaque fill, the largest.
    std::optional<ScrollPlan> plan_scroll(const Frame& f) const;
    // Marks an area out of date. `shift`: the area is where something was on a surface whose
    // pixels in the scroll area still move by it, so what is out of date is where they move to.
    void mark_outdated(const QRectF& area, QPoint shift = {});
    // Marks a watched item's bounds out of date. They were taken before the pixels' pending move
    // or, for content that moved with it, after: both places are marked.
    void mark_watched(const QRectF& bounds);
    // Moves the surface's pixels for the pending scroll; false when the surface is not an image
    // in memory or the painter does not map the area onto whole pixels. Rows that one of the
    // `repainted` rectangles covers across the whole moved width are left as they are.
    static bool move_pixels(QPainter& painter, const Scroll& scroll, const std::vector<QRect>& repainted);
    // Judges the watches whose reads changed since: repaints those whose print changed (or that
    // have none) and watches the others again.
    void settle_watches();
    void post_refresh();
    // The repaint check: brings the window up to date (`synced`: it is already), marks what changed
    // and asks Qt to paint it.
    void refresh(bool synced = false);
    friend class WindowBatch;
    Scene build_scene();
    static Held hold(const WeakItem& w);
    static WeakItem weak_of(const SceneEntry& e);
    // Index of the focused entry: the focus item, else the outermost key scope; -1 for none.
    int focused_entry(const Scene& scene) const;
    // That entry when it is a text input (whose caret is drawn); -1 otherwise.
    int focused_input(const Scene& scene) const;
    void move_focus(bool backwards);
    void bring_into_sight(const Scene& scene, const SceneEntry& input);
    void change_focus(const WeakItem& item);
    bool edit_key(const Held& input, const QKeyEvent& event, const KeyEvent& key);
    void set_input_text(TextInputItem& input, std::string text, int cursor, bool raise_edited = true);
    void commit_preedit(TextInputItem& input);
    void close_popups_after_click(const std::vector<std::uint64_t>& open_at_press);
    void set_hover(const WeakItem& item);
    void update_input_method();
    void set_window_size(QSize size);
    void fit_on_screen();
    // Tells assistive technology (when one listens) of the items as they now stand: items that
    // came or went, labels changed in place, and with `focus_moved` the item that takes the keys.
    void publish_accessible(bool focus_moved);
    void run_after_first_frame();
    // The accessible items the trees hold as they stand (a walk that updates nothing).
    std::vector<AccessibleNode> collect_accessible();
    // The items of the last update, collected when none are kept (not amid an update).
    const std::vector<AccessibleNode>& kept_accessible();
    // Fills an accessible item's texts and states (label, value, input states, focus) from the item.
    void describe_accessible(TreeObject* tree, std::uint32_t node, ItemPointer item, AccessibleNode& n) const;

    std::unique_ptr<SurfaceWindow> window_;
    std::function<void()> frame_painted_callback_;
    std::chrono::nanoseconds last_paint_time_{};
    bool painted_ = false;
    bool first_frame_done_ = false;  // the work waiting for the first frame has run
    std::vector<std::function<void()>> after_first_frame_;
    QtTextMeasurer measurer_;
    std::unique_ptr<TextMeasurer> test_measurer_;
    ChangeTracker tracker_;  // the reads of the walk: where items stand, which are drawn
    // The reads of the last update of the dynamic nodes: while none has changed, and no tree or
    // popup came or went, another update would find nothing to do (a batch or a paint skips it;
    // an explicit `sync()` and the repaint check do not, as lists that measure their rows over
    // several turns ask for the next turn from there).
    ChangeTracker dynamic_reads_;
    bool dynamic_outdated_ = true;
    std::optional<Frame> frame_;  // the last frame taken
    bool frame_stale_ = true;      // it may name a tree that is gone, or miss a popup: walk again
    std::vector<std::pair<PaintKey, Drawn>> drawn_;  // in scene order
    std::unordered_map<PaintKey, std::unique_ptr<PaintWatch>, PaintKeyHash> watches_;
    std::vector<PaintKey> changed_watches_;  // watches whose reads changed, to be settled
    QColor drawn_background_;
    std::string drawn_font_family_;
    QRegion pending_;
    std::optional<Scroll> scroll_;          // what the surface's pixels move by before the next paint
    std::vector<ScrollSpot> drawn_scrolls_;  // the scroll areas of the last frame compared
    bool refresh_posted_ = false;
    bool refresh_waits_ = false;  // a check waits for the end of the batch running
    TreeWeak root_;
    std::vector<Popup> popups_;
    std::uint64_t last_popup_id_ = 0;
    WeakItem focus_;
    WeakItem pressed_;
    WeakItem hover_;
    WeakItem selecting_;  // a text input being selected with the pointer
    std::vector<std::uint64_t> popups_at_press_;
    QSize size_;
    std::string applied_title_;
    std::string applied_icon_;
    std::vector<std::string> announced_labels_;  // accessible labels as assistive technology last heard them
    std::vector<AccessibleNode> accessible_;     // the accessible items assistive technology is answered from
    bool accessible_kept_ = false;               // they are those of the last update
    bool updating_ = false;                      // sync is bringing the dynamic nodes up to date
    bool announcing_ = false;                    // notices are going out to assistive technology
    bool republish_posted_ = false;              // a change while they went out is told after them
    bool focus_unannounced_ = false;             // the focus moved while nothing could be told
};

// A batch of posted closures running on the UI thread. Meanwhile a window's repaint check waits for
// the batch's end instead of coming as an event of its own; the end brings every window up to date
// and runs their checks at once. An event loop run inside the batch posts its checks as usual.
class WindowBatch {
public:
    WindowBatch();
    ~WindowBatch();
    WindowBatch(const WindowBatch&) = delete;
    WindowBatch& operator=(const WindowBatch&) = delete;

private:
    int outer_level_;  // the batch this one runs in, if any
};
// The rectangles a repaint paints, each in a pass of its own: a clip of one rectangle lets Qt blend
// spans and glyphs straight, where a clip of many goes span by span, and every pass paints what
// lies under its rectangle. Rectangles of the region that lie close are painted as the one around
// them, while that adds at most as many pixels again as they hold (a column of moved lines, the
// line and its accent bar), and the one around two adds no more than the smaller of them covers or
// 128 by 128 pixels: a side bar's entry that changed with a new page beside it is painted alone, not
// the whole side bar with it.
// A region of very many is painted as the rectangle around it.
std::vector<QRect> paint_rects(const QRegion& region);
// Which accessible labels changed between two frames: their indices, or -1 alone when items came
// or went.
std::vector<int> changed_labels(const std::vector<std::string>& before, const std::vector<std::string>& now);
// The backend whose window `window` is, or null.
QtWindowBackend* backend_of(const QObject* window);

}  // namespace mirevox::ui::qt
