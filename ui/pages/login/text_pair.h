// Two one-line texts of a part side by side in a row of fixed width, centred as one group with a
// gap between them (a provider button's initial and label, the browser-wait line and "취소").
#pragma once

#include <array>
#include <cstdint>

#include "ui/structure/tree.h"
#include "ui/toolkit/box_layout.h"
#include "ui/toolkit/geometry.h"
#include "ui/toolkit/items.h"

namespace mirevox::ui {

// The two texts across the row: the first, then the second.
struct TextPairRow {
    Span first, second;
    bool operator==(const TextPairRow&) const = default;
};

// The constraints of two text items of `tree` along one orientation.
std::array<LayoutConstraints, 2> measure_text_pair(TreeInstance& tree, const TextItem& first, const TextItem& second,
                                                   std::uint8_t orientation);
// Each text at its natural width, the pair `spacing` apart and centred in `width`.
TextPairRow centre_text_pair(const std::array<LayoutConstraints, 2>& horizontal, float spacing, float width);
// The pair's constraints as its part reports them: along the row for the horizontal orientation,
// across it for the vertical one.
LayoutConstraints text_pair_constraints(const std::array<LayoutConstraints, 2>& texts, std::uint8_t orientation,
                                        float spacing);

}  // namespace mirevox::ui
