// The component harness: one UI component alone in an offscreen window, for tests and the gallery.
//
//   ComponentHarness<NotesPage> h(1000, 700);            // real font; Measure::Fake for exact sizes
//   h.state().notes.set(make_model<NoteHit>({...}));     // AppState starts at its defaults
//   h.sync();                                            // dynamic parts follow the state
//   QRectF r = h.rect(h.component(), 3);                 // where node 3 is drawn (window pixels)
//   h.click(r.center());                                 // hover/press/release/click/wheel too
//   EXPECT_EQ(h.count("pick_vault"), 1);                 // every AppState callback is recorded
//   h.key(Qt::Key_Return); h.preedit("한"); h.commit("한");  // keys and input-method text
//   EXPECT_EQ(h.pixel(r.center()), 0x2F6BFF);            // #RRGGBB of one rendered pixel
//   auto items = h.accessible();                         // role, label, value, password, focus, rect
//   h.popup();                                           // the open popup's tree (a list, a menu)
//   h.save_png("/tmp/notes.png");                        // look at it
//
// The component T is a tree kind (a page, a part, or a small host of widgets such as those in
// tests/support/widget_hosts.h). It is created as the one conditional part of the harness's root,
// with the root's `Placement` (0, 0, width, height) as its owner: a part that its parent places
// reads its rectangle from `owner_as<Placement>()`. Measure::Fake measures text with
// FakeTextMeasurer (0.5 x size per character, 1.5 x size per line) so that geometry tests can
// state exact numbers; drawing always uses the real font.
#pragma once

#include <QtCore/QPointF>
#include <QtCore/QRectF>
#include <QtGui/QImage>

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "ui/app_state/app_state.h"
#include "ui/structure/widget.h"
#include "ui/toolkit/qt/qt_window.h"

namespace mirevox::ui::testing {

enum class Measure : std::uint8_t { Real, Fake };

// One raised AppState callback: its name and its arguments as text.
struct RecordedCall {
    std::string name;
    std::vector<std::string> args;
    bool operator==(const RecordedCall&) const = default;
};

// One item as assistive technology gets it.
struct AccessibleItem {
    std::string role;  // "text", "image", "text-input"
    std::string label;
    std::string value;
    bool password = false;
    bool enabled = true;   // text inputs
    bool focused = false;  // the item that takes the keys
    QRectF rect;
};

// The harness's root: a window, a key scope and the component as its one conditional part.
template <class T>
class HarnessRoot : public TreeKind<HarnessRoot<T>> {
public:
    static constexpr bool is_root = true;
    WindowItem window;
    KeyScopeItem keys;
    ConditionalState part;
    Placement place;

    static constexpr auto nodes() {
        return std::array{item<&HarnessRoot::window>(0), item<&HarnessRoot::keys>(1), dynamic(2, 0)};
    }
    static constexpr auto dynamic_nodes() {
        return std::array{conditional_node<T, &HarnessRoot::part>(owner_at<&HarnessRoot::place>())};
    }
    ItemRect item_rect(std::uint32_t i) const { return i <= 1 ? place.rect() : ItemRect{}; }
    LayoutConstraints layout_constraints(std::uint8_t o) const {
        const float s = orientation_from(o) == Orientation::Vertical ? place.height.get() : place.width.get();
        LayoutConstraints c = with_fixed({}, s);
        c.preferred = s;
        return c;
    }
};

// The part of the harness that does not depend on the component.
class HarnessWindow {
public:
    HarnessWindow(const HarnessWindow&) = delete;
    HarnessWindow& operator=(const HarnessWindow&) = delete;
    ~HarnessWindow();

    AppState& state() { return *globals_->app_state; }
    qt::QtWindowBackend& backend() { return *backend_; }
    const std::shared_ptr<UiSharedGlobals>& globals() const { return globals_; }
    // Brings the dynamic parts up to date (events and rendering do it themselves).
    void sync();
    // Lets the event loop turn until the work parts left for later is done (a long list measured
    // over several turns), bringing the parts up to date after each turn.
    void finish_later_work(int turns = 200);

    // AppState callbacks raised so far, in order; how often one was raised; forgetting them.
    const std::vector<RecordedCall>& calls() const { return calls_; }
    int count(std::string_view name) const;
    std::vector<std::vector<std::string>> args_of(std::string_view name) const;
    void clear_calls() { calls_.clear(); }

    // Where an item is drawn, in window pixels; an empty rectangle when it is not drawn.
    QRectF rect(const TreeObject& tree, std::uint32_t node);
    // The same for a tree that may not exist (a row out of a list's kept band): empty when null.
    QRectF rect(const TreeObject* tree, std::uint32_t node) { return tree ? rect(*tree, node) : QRectF(); }
    // The instance i of a dynamic node of `tree`, or null.
    static TreeObject* instance(const TreeObject& tree, std::uint32_t dynamic_index, std::uint64_t i = 0);

    // The tree of the i-th open popup (oldest first), or null; how many are open.
    TreeObject* popup(std::size_t i = 0) { return backend_->popup_tree(i); }
    std::size_t popup_count() { return backend_->popup_count(); }

    // Pointer input at window positions.
    void hover(QPointF at);
    void leave();
    void press(QPointF at);
    void release(QPointF at);
    void click(QPointF at);
    void wheel(QPointF at, qreal dy, qreal dx = 0);
    // The mouse cursor the window shows now.
    Qt::CursorShape cursor();
    // Keys to the focused item (text from the key unless given), and typing text key by key.
    bool key(int qt_key, Qt::KeyboardModifiers mods = Qt::NoModifier, const QString& text = {});
    void type(const QString& text);
    // Input-method composition: a pre-edit, then a commit (which ends the pre-edit).
    void preedit(const QString& text);
    void commit(const QString& text);

    std::vector<AccessibleItem> accessible();
    std::string accessible_json();

    QImage render(qreal scale = 1);
    bool save_png(const std::string& path, qreal scale = 1);
    // The colour of one pixel of a fresh frame as 0xRRGGBB.
    std::uint32_t pixel(QPointF at);
    std::uint32_t pixel(qreal x, qreal y) { return pixel(QPointF(x, y)); }

    int width() const { return width_; }
    int height() const { return height_; }

protected:
    HarnessWindow(int width, int height);
    // Creates the window for the root and makes the component.
    void open(TreeHandle root, Placement& place, Measure measure);

    std::shared_ptr<UiSharedGlobals> globals_;
    TreeHandle root_;
    std::shared_ptr<qt::QtWindowBackend> backend_;

private:
    void record_callbacks();
    int width_;
    int height_;
    std::vector<RecordedCall> calls_;
};

template <class T>
class ComponentHarness : public HarnessWindow {
public:
    ComponentHarness(int width, int height, Measure measure = Measure::Real) : HarnessWindow(width, height) {
        TreeHandle root = create_root<HarnessRoot<T>>(globals_);
        auto& r = *static_cast<HarnessRoot<T>*>(root.get());
        r.part.condition.set(true);
        open(std::move(root), r.place, measure);
    }
    // Drops the component (its parent's condition turns false), as leaving a page does.
    void drop_component() {
        static_cast<HarnessRoot<T>*>(root_.get())->part.condition.set(false);
        sync();
    }
    T& component() {
        TreeObject* t = instance(*root_.get(), 0);
        if (t == nullptr) stop("the harness's component does not exist");
        return *static_cast<T*>(t);
    }
};

}  // namespace mirevox::ui::testing
