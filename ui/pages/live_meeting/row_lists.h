// What the rows of the live meeting page read of the list that holds them: the width every row
// is given and the list's layout result (one group: the rows' y positions and heights). The page
// keeps one of each and makes it the owner of its repeater's rows.
#pragma once

#include <cstdint>
#include <vector>

#include "ui/structure/measured_list.h"
#include "ui/toolkit/box_layout.h"
#include "ui/toolkit/property.h"

namespace mirevox::ui {

struct RowList {
    Property<float> row_width;
    Property<RowSpans> layout;

    float row_y(std::int32_t i) const { return layout.get().y(i); }
    float row_height(std::int32_t i) const { return layout.get().height(i); }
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

}  // namespace mirevox::ui
