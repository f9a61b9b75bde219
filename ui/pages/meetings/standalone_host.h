// A window root that holds one page alone, for tests and benchmarks: the page's cell (its owner,
// as in the shell) is the whole window.
#pragma once

#include <array>
#include <cstdint>

#include "ui/structure/widget.h"
#include "ui/style/style.h"
#include "ui/structure/tree.h"
#include "ui/toolkit/items.h"

namespace mirevox::ui {

template <class Page>
class StandalonePage : public TreeKind<StandalonePage<Page>> {
public:
    static constexpr bool is_root = true;
    WindowItem window;
    ConditionalState page;
    Placement cell;  // the page's place: the whole window
    Property<bool> shown{true};

    static constexpr auto nodes() { return std::array{item<&StandalonePage::window>(0), dynamic(1, 0)}; }
    static constexpr auto dynamic_nodes() {
        return std::array{conditional_node<Page, &StandalonePage::page>(owner_at<&StandalonePage::cell>())};
    }

    void init() {
        window.background.set(style::palette::window_background);
        window.default_font_family.set("Pretendard");
        bind_required(page.condition, *this, *this, [](StandalonePage& s) { return s.shown.get(); });
        cell.x.set(0);
        cell.y.set(0);
        bind_owned(cell.width, *this, *this, [](StandalonePage& s) { return s.window.width.get(); });
        bind_owned(cell.height, *this, *this, [](StandalonePage& s) { return s.window.height.get(); });
    }
    ItemRect item_rect(std::uint32_t i) const {
        if (i != node_of<&StandalonePage::window>()) return {};
        return {0, 0, window.width.get(), window.height.get()};
    }
    LayoutConstraints layout_constraints(std::uint8_t) const { return {}; }

    // The page while it exists.
    Page* shown_page() const { return static_cast<Page*>(page.instance.get()); }
};

}  // namespace mirevox::ui
