/*
 * Copies the table's type pairs, colours and box looks into item properties; each apply overwrites
 * only the properties it names.
 */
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

void apply(RectangleItem& box, const BoxLook& look) {
    box.background.set(look.fill);
    // A look without a border gets width 0, while its empty border colour is still set.
    box.border_width.set(look.border ? size::border : 0.0f);
    box.border_color.set(look.border);
    box.border_radius.set(look.radius);
}

void apply_frame(RectangleItem& box, const EntryLook& look) {
    // Unlike apply, a borderless look leaves the box's border untouched, and the fill is never set
    // here.
    if (look.border) {
        box.border_width.set(size::border);
        box.border_color.set(look.border);
    }
    box.border_radius.set(look.radius);
}

}  // namespace mirevox::ui::style
