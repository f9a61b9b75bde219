// Small trees built with the machinery, shared by the tests and the benchmark.
//
// Page (root)
//   window (0)
//     key scope (1)
//       rectangle (3)
//         text (5)
//       dynamic 0: Hint, while AppState.notice is not empty (4)
//     empty (2)
//       dynamic 1: Line rows, one per AppState.transcript row (6)
// Line (row of TranscriptLine)
//   rectangle (0)
//     text (1): the line's text
//     dynamic 0: Hint, while the line's translation is not empty (2)
// Hint: one wrapping text.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "src/records/ui_rows.h"
#include "ui/app_state/app_state.h"
#include "ui/structure/bindings.h"
#include "ui/structure/popup.h"
#include "ui/structure/text_part.h"
#include "ui/structure/tree.h"
#include "ui/structure/widget.h"
#include "ui/toolkit/headless.h"

namespace mirevox::ui::testing {

struct Hint : OneTextPart<Hint, WrappingTextItem> {
    static inline int inits = 0;
    void init();
};

struct Line : RowTree<Line, TranscriptLine> {
    RectangleItem background;
    TextItem text;
    ConditionalState second;

    static constexpr auto nodes() {
        return std::array{item<&Line::background>(0), item<&Line::text>(1), dynamic(1, 0)};
    }
    static constexpr auto dynamic_nodes() { return std::array{conditional_node<Hint, &Line::second>()}; }

    void init() {
        bind_owned(text.text, *this, *this, [](Line& l) { return l.data.get().text; });
        bind_required(second.condition, *this, *this, [](Line& l) { return not_empty(l.data.get().translation); });
    }
    ItemRect item_rect(std::uint32_t i) const {
        float y = 20.0f * static_cast<float>(index.get());
        switch (i) {
            case 0: return {0, y, width, 20};
            case 1: return {4, 2, width - 8, 16};
            default: return {};
        }
    }
    float width = 200;
};

struct Page : TreeKind<Page> {
    static constexpr bool is_root = true;
    WindowItem window;
    KeyScopeItem keys;
    RectangleItem box;
    TextItem title;
    EmptyItem list;
    ConditionalState hint;
    RowRepeater<Line> lines;

    static constexpr auto nodes() {
        return std::array{item<&Page::window>(0), item<&Page::keys>(1),  item<&Page::box>(2),
                          item<&Page::title>(3),  dynamic(2, 0),         item<&Page::list>(1),
                          dynamic(2, 1)};
    }
    static constexpr auto dynamic_nodes() {
        return std::array{conditional_node<Hint, &Page::hint>(), repeater_node<&Page::lines>()};
    }
    void init() {
        title.text.set("제목");
        bind_required(hint.condition, *this, *this, [](Page& p) { return not_empty(p.app_state().notice.get()); });
        bind_required(lines.model, *this, *this, [](Page& p) { return p.app_state().transcript.get(); });
    }
    ItemRect item_rect(std::uint32_t i) const {
        switch (i) {
            case 0:
            case 1: return {0, 0, 1200, 800};
            case 2: return {10, 10, 300, 40};
            case 3: return {4, 4, 200, 20};
            case 5: return {0, 60, 1200, 740};
            default: return {};
        }
    }
    LayoutConstraints layout_constraints(std::uint8_t o) const {
        LayoutConstraints c;
        c.min = o == 1 ? 640.0f : 960.0f;
        c.preferred = o == 1 ? 800.0f : 1200.0f;
        return c;
    }
};

// The text of a hint: its row's second text, or the notice when it hangs under the page.
inline void Hint::init() {
    ++inits;
    text.font_size.set(10);
    text.width.set(100);
    bind_owned(text.text, *this, *this, [](Hint& h) -> std::string {
        TreeObject* parent_tree = h.parent.tree.peek();
        if (parent_tree == nullptr) return {};
        if (parent_tree->table() == &tree_table<Line>) return static_cast<Line*>(parent_tree)->data.get().translation;
        return h.app_state().notice.get();
    });
}

// A window: globals with AppState and a headless context, and its root.
struct TestWindow {
    std::shared_ptr<HeadlessContext> context = std::make_shared<HeadlessContext>();
    std::shared_ptr<UiSharedGlobals> globals;
    TreeHandle root;

    TestWindow() {
        globals = std::make_shared<UiSharedGlobals>();
        globals->app_state = make_app_state();
        globals->style = std::make_shared<StyleGlobal>();
        globals->context = context;
        root = create_root<Page>(globals);
    }
    AppState& state() { return *globals->app_state; }
    Page& page() { return *static_cast<Page*>(root.get()); }
    const ItemTreeTable& table() { return *root.table(); }
    bool update() { return table().update_dynamic_nodes(root.get()); }
    // Instance i of the root's dynamic node (empty when there is none).
    TreeWeak instance(std::uint32_t dynamic_index, std::uint64_t i) {
        TreeWeak out;
        table().subtree_instance(root.get(), dynamic_index, i, out);
        return out;
    }
    std::shared_ptr<HeadlessBackend> backend() {
        return std::static_pointer_cast<HeadlessBackend>(*shared_window_handle(*globals));
    }
};

}  // namespace mirevox::ui::testing
