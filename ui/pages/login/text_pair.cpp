#include "ui/pages/login/text_pair.h"

#include "ui/structure/widget.h"
#include "ui/toolkit/box_layout.h"

namespace mirevox::ui {

std::array<LayoutConstraints, 2> measure_text_pair(TreeInstance& tree, const TextItem& first, const TextItem& second,
                                                   std::uint8_t orientation) {
    const Orientation o = orientation_from(orientation);
    return {measure_text(tree, first, o), measure_text(tree, second, o)};
}

std::vector<float> centre_text_pair(const std::array<LayoutConstraints, 2>& horizontal, float spacing, float width) {
    std::vector<float> out(4);
    solve_along(horizontal, BoxParams{spacing, 0, 0, Alignment::Center}, width, out);
    return out;
}

LayoutConstraints text_pair_constraints(const std::array<LayoutConstraints, 2>& texts, std::uint8_t orientation,
                                        float spacing) {
    if (orientation_from(orientation) == Orientation::Horizontal) return combine_along(texts, BoxParams{spacing});
    return combine_across(texts, BoxParams{});
}

}  // namespace mirevox::ui
