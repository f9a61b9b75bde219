// One meeting page alone in a headless window whose texts measure with the fake measurer
// (0.5 x size per character, 1.5 x size per line), so geometry can be stated exactly.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "ui/app_state/app_state.h"
#include "ui/pages/meetings/standalone_host.h"
#include "ui/toolkit/headless.h"

namespace mirevox::ui::testing {

template <class Page>
struct PageFixture {
    std::shared_ptr<HeadlessContext> context = std::make_shared<HeadlessContext>();
    std::shared_ptr<UiSharedGlobals> globals;
    TreeHandle root;

    explicit PageFixture(float width = 964, float height = 740) {
        globals = std::make_shared<UiSharedGlobals>();
        globals->app_state = make_app_state();
        globals->style = std::make_shared<StyleGlobal>();
        globals->context = context;
        root = create_root<StandalonePage<Page>>(globals);
        resize(width, height);
    }
    AppState& state() { return *globals->app_state; }
    StandalonePage<Page>& host() { return *static_cast<StandalonePage<Page>*>(root.get()); }
    void resize(float w, float h) {
        host().window.width.set(w);
        host().window.height.set(h);
        update();
    }
    // Brings every dynamic node up to date, as the window does before a frame.
    bool update() { return root.table()->update_dynamic_nodes(root.get()); }
    Page& page() {
        update();
        Page* p = host().shown_page();
        if (p == nullptr) throw std::runtime_error("the page is not shown");
        return *p;
    }
    // Runs the work the page left for later turns of the event loop, then brings the page up to
    // date as the next frame would; answers how many closures ran.
    std::size_t next_turn() {
        const std::size_t ran = std::static_pointer_cast<HeadlessBackend>(*shared_window_handle(*globals))->run_pending();
        update();
        return ran;
    }
    FakeTextMeasurer& measurer() {
        return std::static_pointer_cast<HeadlessBackend>(*shared_window_handle(*globals))->measurer;
    }
};

// Instance i of dynamic node di of a tree, or null.
template <class Child>
Child* instance_of(TreeObject& tree, std::uint32_t di, std::uint64_t i = 0) {
    TreeWeak out;
    tree.table()->subtree_instance(&tree, di, i, out);
    return static_cast<Child*>(out.peek());
}

inline ItemRect rect_of(TreeObject& tree, std::uint32_t node) { return tree.table()->item_rect(&tree, node); }

inline std::string label_of(TreeObject& tree, std::uint32_t node) {
    std::string out;
    tree.table()->accessible_text(&tree, node, LABEL, out);
    return out;
}

inline HistoryRow history_row(std::string title, bool is_talk = false, std::string last_used = "3분 전") {
    return HistoryRow{"ev-" + title, is_talk ? "대화 · 영어 ↔ 한국어" : "회의 · 영어 ↔ 한국어", title,
                      std::move(last_used), is_talk};
}

inline std::vector<HistoryRow> history_rows_of(std::size_t n) {
    std::vector<HistoryRow> rows;
    for (std::size_t i = 0; i < n; ++i) rows.push_back(history_row("회의 " + std::to_string(i), i % 3 == 1));
    return rows;
}

inline ModelHandle<HistoryRow> history_of(std::size_t n) { return make_model(history_rows_of(n)); }

}  // namespace mirevox::ui::testing

inline std::ostream& operator<<(std::ostream& os, const mirevox::ui::ItemRect& r) {
    return os << "{" << r.x << ", " << r.y << ", " << r.width << ", " << r.height << "}";
}
