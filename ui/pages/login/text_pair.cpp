/*
 * Measures a pair of text items and lays them out as one centred row through a two-cell Box over
 * TextPairRow; measure_text_pair feeds both centre_text_pair and text_pair_constraints.
 */
#include "ui/pages/login/text_pair.h"

#include "ui/structure/box.h"
#include "ui/structure/widget.h"
#include "ui/toolkit/box_layout.h"

namespace mirevox::ui {

std::array<LayoutConstraints, 2> measure_text_pair(TreeInstance& tree, const TextItem& first, const TextItem& second,
                                                   std::uint8_t orientation) {
    const Orientation o = orientation_from(orientation);
    return {measure_text(tree, first, o), measure_text(tree, second, o)};
}

namespace {
using PairBox = Box<TextPairRow, &TextPairRow::first, &TextPairRow::second>;
}  // namespace

TextPairRow centre_text_pair(const std::array<LayoutConstraints, 2>& horizontal, float spacing, float width) {
    // A gap of spacing, no insets, centred alignment: any width left over is split before the
    // first text and after the second.
    const PairBox row{{spacing, 0, 0, Alignment::Center}};
    return row.solve({horizontal[0], horizontal[1]}, width);
}

LayoutConstraints text_pair_constraints(const std::array<LayoutConstraints, 2>& texts, std::uint8_t orientation,
                                        float spacing) {
    // Along the row the two widths and the gap combine; the vertical orientation measures the pair
    // across, with no spacing.
    if (orientation_from(orientation) == Orientation::Horizontal) return PairBox{{spacing}}.along({texts[0], texts[1]});
    return PairBox{}.across({texts[0], texts[1]});
}

}  // namespace mirevox::ui
