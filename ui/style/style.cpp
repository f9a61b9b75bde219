#include "ui/style/style.h"

#include <array>
#include <utility>

namespace mirevox::ui::style {

namespace {
struct NamedButtonStyle {
    std::string_view name;
    const ButtonStyle* style;
};
constexpr std::array<NamedButtonStyle, 4> kButtonStyles{{
    {"primary", &button::primary},
    {"secondary", &button::secondary},
    {"danger", &button::danger},
    {"ghost", &button::ghost},
}};
}  // namespace

const ButtonStyle& button_style(std::string_view name) {
    for (const auto& s : kButtonStyles)
        if (s.name == name) return *s.style;
    return button::fallback;
}

Brush button_fill(const ButtonStyle& style, bool enabled, bool pressed, bool hovered) {
    if (!enabled) return button::disabled_fill;
    if (pressed && style.pressed) return style.pressed;
    if (hovered) return style.hover;
    return style.fill;
}

void apply(TextItem& text, TypePair type, Color colour) {
    apply(text, type);
    text.color.set(colour);
}

void apply(TextItem& text, TypePair type) {
    text.font_size.set(type.size);
    text.font_weight.set(type.weight);
}

void apply(TextInputItem& input, TypePair type, Color colour) {
    input.font_size.set(type.size);
    input.font_weight.set(type.weight);
    input.color.set(colour);
}

void apply_box(RectangleItem& box, Brush fill, Brush border, float corner_radius) {
    box.background.set(fill);
    box.border_width.set(border ? 1.0f : 0.0f);
    box.border_color.set(border);
    box.border_radius.set(corner_radius);
}

}  // namespace mirevox::ui::style
