#include "ui/style/style.h"

namespace mirevox::ui::style {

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
