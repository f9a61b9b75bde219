// Button, the push button of the whole UI, in the four looks of `ButtonStyle` (primary,
// secondary, danger, ghost: their records are in ui/style), and Badge, a small pill-shaped tag.
//
// Both are embedded in a host tree (ui/structure/widget.h): the host lists their items with
// `Button::nodes<&Host::field>(depth)`, calls `init_widget<&Host::field>()` from its init, gives
// them x, y, width and height (`Placement`) and lists them in its `HostedWidgets`.
//
// Local items of a Button: 0 the rounded rectangle, 1 the label, 2 the touch area over the whole
// button (above the label). The label is the only accessible item (role text, its text as label).
// Local items of a Badge: 0 the pill, 1 the label.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "ui/structure/widget.h"
#include "ui/style/style.h"
#include "ui/toolkit/callback.h"
#include "ui/toolkit/items.h"

namespace mirevox::ui {

using style::ButtonStyle;

// The button across: its label, centred between the style's paddings.
struct ButtonRow {
    Span label;
    bool operator==(const ButtonRow&) const = default;
};

class Button : public EmbeddedWidget {
public:
    static constexpr std::uint32_t kChildCount = 2;

    // Set by the host.
    Property<std::string> text;
    Property<ButtonStyle> style{ButtonStyle::Primary};
    Property<bool> enabled{true};
    Property<float> font_size{style::type::button.size};
    Property<float> min_height{style::size::button_height};  // the least height the host's layout gives the button
    Callback<void()> clicked;

    // Kept by the button.
    Property<ButtonRow> label_layout;
    Property<LayoutConstraints> horizontal_constraints;
    Property<LayoutConstraints> vertical_constraints;

    // Items.
    RectangleItem frame;
    TextItem label;
    PointerAreaItem touch;
    static constexpr auto root_item = &Button::frame;

    template <auto Field>
    static constexpr std::array<NodeDecl, 3> nodes(std::uint8_t depth) {
        return {item<Field, &Button::frame>(depth), item<Field, &Button::label>(depth + 1),
                item<Field, &Button::touch>(depth + 1)};
    }

    void init(TreeInstance& host, std::uint32_t root_node, std::uint32_t first_child);
    ItemRect item_rect(std::uint32_t local) const;
    bool accessible_text(std::uint32_t local, std::uint32_t kind, std::string& out) const;
    void run_accessible_action(std::uint32_t, const AccessibleAction&) {}

    // The record of the button's style (a tracked read).
    const style::ButtonLook& look() const { return style::button_look(style.get()); }

    // The vertical cell a host's layout uses: `min_height` as the minimum, the rest from
    // `vertical_constraints`; the button is never laid out lower than `min_height`.
    LayoutConstraints vertical_cell() const;
};

class Badge : public EmbeddedWidget {
public:
    static constexpr std::uint32_t kChildCount = 1;

    Property<std::string> text;
    Property<Brush> background{style::badge.fill};
    Property<Brush> text_colour{style::badge.label};

    // The label's measured size; the tag is the label's width + 20 wide and 24 high.
    Property<LayoutConstraints> label_horizontal;
    Property<LayoutConstraints> label_vertical;

    RectangleItem pill;
    TextItem label;
    static constexpr auto root_item = &Badge::pill;

    template <auto Field>
    static constexpr std::array<NodeDecl, 2> nodes(std::uint8_t depth) {
        return {item<Field, &Badge::pill>(depth), item<Field, &Badge::label>(depth + 1)};
    }

    // Sets the host-independent looks and binds the label; the host places the tag by x and y
    // (its width and height follow from the label: `tag_width()` and 24).
    void init(TreeInstance& host, std::uint32_t root_node, std::uint32_t first_child);
    ItemRect item_rect(std::uint32_t local) const;
    bool accessible_text(std::uint32_t local, std::uint32_t kind, std::string& out) const;
    void run_accessible_action(std::uint32_t, const AccessibleAction&) {}

    float tag_width() const;
    // The width of a tag that would say `text` (for lists that lay out rows they have not created).
    static float tag_width_for(TreeInstance& host, std::string_view text);
    LayoutConstraints horizontal_constraints() const;  // fixed at the tag's width
    LayoutConstraints vertical_constraints() const;    // fixed at 24
};

// The local numbers told above.
static_assert(local_of<&Button::frame>() == 0 && local_of<&Button::label>() == 1 && local_of<&Button::touch>() == 2);
static_assert(local_of<&Badge::pill>() == 0 && local_of<&Badge::label>() == 1);

}  // namespace mirevox::ui
