// What the rows of the live meeting page read of the list that holds them: the width every row
// is given and the list's layout result (one group: the rows' y positions and heights). The page
// keeps one of each and makes it the owner of its repeater's rows.
#pragma once

#include <cstdint>
#include <vector>

#include "ui/toolkit/box_layout.h"
#include "ui/toolkit/property.h"

namespace mirevox::ui {

struct RowList {
    Property<float> row_width;
    Property<std::vector<float>> layout;  // entries 0 and 1: where the rows' positions and sizes start

    float row_y(std::int32_t i) const { return group_at(layout.get(), 0, index_of(i)); }
    float row_height(std::int32_t i) const { return group_at(layout.get(), 1, index_of(i)); }

private:
    // A negative index reads past the end (0).
    static std::uint64_t index_of(std::int32_t i) { return i < 0 ? ~std::uint64_t{0} : static_cast<std::uint64_t>(i); }
};

struct TranscriptList : RowList {};
struct CardList : RowList {};

}  // namespace mirevox::ui

#include <span>

#include "ui/structure/tree.h"

namespace mirevox::ui {

// The vertical constraints of every row of a repeater, in model order (tracked reads: a list
// layout that asks is redone when a row's size or the number of rows changes).
template <class RowT>
std::vector<LayoutConstraints> row_cells(const RowRepeater<RowT>& rows) {
    const IndexRange r = rows.range();
    std::vector<LayoutConstraints> cells;
    cells.reserve(static_cast<std::size_t>(r.end - r.start));
    for (std::uint64_t i = r.start; i < r.end; ++i) {
        const TreeHandle* h = rows.instance_at(i);
        cells.push_back(h != nullptr ? h->table()->layout_constraints(h->get(), 1) : LayoutConstraints{});
    }
    return cells;
}

// The rows stacked in a box `size` high: the result list of one group (entries 0 and 1 hold where
// the positions and sizes start).
inline std::vector<float> stack_rows(std::span<const LayoutConstraints> cells, const BoxParams& p, float size) {
    const BoxEntry group{true, static_cast<std::uint32_t>(cells.size())};
    std::vector<float> out;
    solve_box(std::span(&group, 1), cells, p, size, out);
    return out;
}

}  // namespace mirevox::ui
