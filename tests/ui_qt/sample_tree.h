// A tree that uses every drawn item kind, for the render test and the benchmarks:
// window > key scope > { card shadow, card (rounded border), five Korean texts (weights 400-800),
// tinted SVG icon, scroll area > rows (dynamic 0: a repeater of `rows` model strings) }.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include "assets/assets.h"
#include "ui/frame/app_state.h"
#include "ui/structure/bindings.h"
#include "ui/structure/tree.h"
#include "ui/toolkit/qt/qt_platform.h"

namespace mirevox::ui::testing {

struct SampleRow : RowTree<SampleRow, std::string> {
    RectangleItem background;
    TextItem text;
    static constexpr auto nodes() {
        return std::array{item<&SampleRow::background>(0), item<&SampleRow::text>(1)};
    }
    void init() {
        background.background.set(Color::rgb(0xFFFFFF));
        background.border_width.set(1);
        background.border_color.set(Color::rgb(0xE5E8EB));
        background.border_radius.set(6);
        bind_expression<std::string>(text.text, *this, this,
                                     [](void* self) { return static_cast<SampleRow*>(self)->data.get(); });
    }
    ItemRect item_rect(std::uint32_t i) const {
        if (i == 0) return {0, 28.0f * static_cast<float>(index.get()), 400, 26};
        if (i == 1) return {8, 4, 384, 18};
        return {};
    }
};

struct SampleTree : TreeKind<SampleTree> {
    static constexpr bool is_root = true;
    static constexpr const char* kText = "한국어 가나다";
    WindowItem window;
    KeyScopeItem keys;
    DropShadowItem shadow;
    RectangleItem card;
    std::array<TextItem, 5> weights;
    ImageItem icon;
    ScrollAreaItem scroll;
    RowRepeater<SampleRow> rows;

    static constexpr auto nodes() {
        return std::array{item<&SampleTree::window>(0),  item<&SampleTree::keys>(1),   item<&SampleTree::shadow>(2),
                          item<&SampleTree::card>(2),    item<&SampleTree::weights>(2), item<&SampleTree::icon>(2),
                          item<&SampleTree::scroll>(2),  dynamic(3, 0)};
    }
    static constexpr auto dynamic_nodes() { return std::array{repeater_node<&SampleTree::rows>()}; }
    ItemRect item_rect(std::uint32_t i) const {
        switch (i) {
            case 0:
            case 1: return {0, 0, window.width.get(), window.height.get()};
            case 2:
            case 3: return {300, 40, 200, 100};  // the shadow lies under the card
            case 4: return {40, 200, 400, 240};  // the text block (five lines)
            case 5: return {540, 40, 48, 48};
            case 6: return {600, 200, 400, 300};
            default: return {};
        }
    }
    ModelHandle<std::string> model = make_model<std::string>();
};

}  // namespace mirevox::ui::testing
