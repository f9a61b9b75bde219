/*
 * Measures one-line texts into layout constraints with the toolkit's word measuring. The overloads
 * that take an item read its text, font size and weight and pass them to the overloads that take
 * words and a font, so a row without an item is measured exactly as one with an item would be.
 */
#include "ui/structure/layout_rules.h"

#include "ui/toolkit/text_measure.h"

namespace mirevox::ui {

LayoutConstraints one_line_horizontal(TreeInstance& tree, std::string_view text, float font_size, int font_weight,
                                      bool elided) {
    const TextShape shape = elided ? TextShape::Eliding : TextShape::OneLine;
    LayoutConstraints c = measure_words(tree, text, font_size, font_weight, shape, Orientation::Horizontal);
    // Rounding the preferred width up keeps fractional glyph widths from clipping the last pixel.
    c.preferred = std::ceil(c.preferred);
    if (!elided) {
        c.min = c.preferred;
        return c;
    }
    // An elided text may shrink to the width of the ellipsis, but never below its own width: with
    // preferred 8 and an ellipsis 12 wide, min is 8.
    const float ellipsis = measure_words(tree, "…", font_size, font_weight, shape, Orientation::Horizontal).preferred;
    c.min = std::min(c.preferred, std::ceil(ellipsis));
    return c;
}

LayoutConstraints one_line_horizontal(TreeInstance& tree, const TextItem& text, bool elided) {
    return one_line_horizontal(tree, text.text.get(), text.font_size.get(), text.font_weight.get(), elided);
}

LayoutConstraints one_line_vertical(TreeInstance& tree, float font_size, int font_weight) {
    // No words are given, because one line's height depends only on the font.
    LayoutConstraints c = measure_words(tree, {}, font_size, font_weight, TextShape::OneLine, Orientation::Vertical);
    c.min = c.preferred = std::ceil(c.preferred);
    return c;
}

LayoutConstraints one_line_vertical_of(TreeInstance& tree, const TextItem& text) {
    return one_line_vertical(tree, text.font_size.get(), text.font_weight.get());
}

}  // namespace mirevox::ui
