// The stand-in of a page whose own component does not exist yet: an empty item that fills the
// page's cell in the shell's page column and asks for nothing but to stretch, so the page's place
// has its real size and shows the window's background. `Name` is the page's `page` value.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "ui/pages/page_host.h"
#include "ui/structure/tree.h"
#include "ui/toolkit/items.h"

namespace mirevox::ui {

template <const char* Name>
class EmptyPage : public TreeKind<EmptyPage<Name>> {
public:
    static constexpr std::string_view page_name() { return Name; }
    EmptyItem root;

    static constexpr auto nodes() { return std::array{item<&EmptyPage::root>(0)}; }
    ItemRect item_rect(std::uint32_t node) const { return node == 0 ? page_rect(*this) : ItemRect{}; }
    // No width of its own; any height, stretching.
    LayoutConstraints layout_constraints(std::uint8_t orientation) const {
        LayoutConstraints c;
        if (orientation_from(orientation) == Orientation::Vertical) c.stretch = 1;
        return c;
    }
    LayoutConstraints measured_layout(float) const { return layout_constraints(1); }
};

}  // namespace mirevox::ui
