// Box layout: a row or a column of cells, and the layout-result list the item trees read.
//
// Cells are described in order by `BoxEntry`: a static cell, or a group (a conditional part or a
// repeater) with zero or more instances. Their constraints are passed flattened, in the same order.
//
// Result list (floats): first two entries per declared entry, in declaration order. A static cell's
// two entries are its position and size; a group's two entries are the indices at which its first
// instance's position and size stand. After the fixed part come the groups' instance pairs, group
// by group. So instance i of the group declared at entry k is at result[result[2k] + 2i] (position)
// and result[result[2k + 1] + 2i] (size). Reads past the end give 0 (`result_at`, `group_at`).
//
// Free space (the size minus the paddings, spacings and every cell at its preferred size, each
// held within its own min and max):
// - more room than needed: the room is shared in proportion to the cells' stretch factors, no cell
//   growing past its max; what a capped cell cannot take is shared again among the others. With
//   alignment `Stretch` and every stretch 0, every cell grows by the same amount. Room still left
//   over places the cells by the alignment (start, end, centre; stretch behaves as start).
// - less room than needed: cells shrink toward their min, in proportion to their stretch (equally
//   when no cell that can still shrink has a stretch); none shrinks below its min; if even the
//   minimums do not fit, the cells overflow past the end.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "ui/toolkit/geometry.h"

namespace mirevox::ui {

enum class Alignment : std::uint8_t { Stretch, Start, End, Center };

struct BoxParams {
    float spacing = 0;
    float padding_before = 0;
    float padding_after = 0;
    Alignment alignment = Alignment::Stretch;
};

struct BoxEntry {
    bool group = false;
    std::uint32_t count = 1;  // instances of a group; a static cell is one
};

// v held within [lo, max(hi, lo)].
inline float held(float v, float lo, float hi) { return std::max(lo, std::min(v, std::max(hi, lo))); }
// A cell's preferred size held within its min and max: the size it takes when nothing else decides.
inline float held(const LayoutConstraints& c) { return held(c.preferred, c.min, c.max); }

// What a box of n cells along its axis takes besides its cells: the paddings and the spacings.
float fixed_extra(std::size_t n, const BoxParams& p);

// Constraints of the whole box along its axis over n cells. The sums never overflow: one that
// would reach past the largest float stays at it (two unbounded cells make an unbounded box).
LayoutConstraints combine_along(std::span<const LayoutConstraints> cells, const BoxParams& p);
// Constraints of the whole box across its axis (its sizes held at the largest float as well).
LayoutConstraints combine_across(std::span<const LayoutConstraints> cells, const BoxParams& p);

// Positions and sizes of the cells along the axis (one pair per cell, written to out).
void solve_along(std::span<const LayoutConstraints> cells, const BoxParams& p, float size,
                 std::span<float> out_pairs);

// Solves and writes the result list described above into `out` (cleared first).
void solve_box(std::span<const BoxEntry> entries, std::span<const LayoutConstraints> cells,
               const BoxParams& p, float size, std::vector<float>& out);

// Where a cell stands along one axis: its position and its size.
struct Span {
    float pos = 0;
    float size = 0;
    bool operator==(const Span&) const = default;
};

// Position and size of one cell across the axis of a box `size` high (or wide).
Span place_across(const LayoutConstraints& c, const BoxParams& p, float size);

// Float to index: negative or not-a-number gives 0; values too large give the largest index.
std::uint64_t to_index(float f);
// Index plus offset that never wraps around.
std::uint64_t add_saturating(std::uint64_t a, std::uint64_t b);
// The entry at idx, or 0 past the end.
float result_at(std::span<const float> result, std::uint64_t idx);
// result[result[k] + 2 * i]: entry k holds where a group's values start.
float group_at(std::span<const float> result, std::uint64_t k, std::uint64_t i);

}  // namespace mirevox::ui
