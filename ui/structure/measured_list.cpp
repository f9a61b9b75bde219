/*
 * Reads where a long list's rows stand in either float layout: a single stacked box group, or
 * plain (y, height) pairs. It picks the band of rows kept around the viewport and the matching
 * repeater visit, and builds the layouts from solved cells or from the places a StackedRows keeps
 * between changes.
 */
#include "ui/structure/measured_list.h"

namespace mirevox::ui {

std::pair<std::size_t, std::size_t> rows_around_view(RowsLayout layout, std::span<const float> cells, std::size_t n,
                                                     float viewport_y, float shown) {
    // With viewport_y at -300 and shown at 200, top is 300 and the band covers content from 100 to
    // 700.
    const float top = -viewport_y;
    return layout == RowsLayout::Stacked ? rows_in_view(cells, n, top - shown, top + 2 * shown)
                                         : pair_rows_in_view(cells, n, top - shown, top + 2 * shown);
}


float RowSpans::y(std::int64_t index) const {
    if (index < 0) return 0;
    const auto i = static_cast<std::uint64_t>(index);
    // Stacked reads group 0's positions (entry 0) or sizes (entry 1); Pairs reads y at 2i and
    // height at 2i+1.
    return form == RowsLayout::Stacked ? group_at(floats(), 0, i) : result_at(floats(), 2 * i);
}

float RowSpans::height(std::int64_t index) const {
    if (index < 0) return 0;
    const auto i = static_cast<std::uint64_t>(index);
    return form == RowsLayout::Stacked ? group_at(floats(), 1, i) : result_at(floats(), 2 * i + 1);
}

RowSpans stack_rows(std::span<const LayoutConstraints> cells, const BoxParams& params, float size) {
    // A single group spanning every cell makes the whole column the one group that Stacked readers
    // expect.
    const BoxEntry group{true, static_cast<std::uint32_t>(cells.size())};
    RowSpans out;
    solve_box(std::span(&group, 1), cells, params, size, out.cells);
    return out;
}

float StackedRows::min_length() const {
    const std::size_t n = cells_.size();
    // mins_ holds running sums, so its last entry is every row's least size.
    return std::min((n > 0 ? mins_[n - 1] : 0.0f) + fixed_extra(n, params_), kMaxFloat);
}

RowSpans StackedRows::spans(float size) const {
    // With no flexible row and start alignment, places do not depend on size: the kept floats are
    // lent by pointer and revision, not copied.
    if (flexible_ == 0 && params_.alignment == Alignment::Start)
        return {RowsLayout::Stacked, {}, &places_, places_revision_};
    return stack_rows(cells_, params_, size);
}

RowSpans row_pairs(std::vector<float> pairs) { return {RowsLayout::Pairs, std::move(pairs)}; }

HeadedRows headed_rows(std::vector<float> pairs) {
    HeadedRows out;
    out.heading = {result_at(pairs, 0), result_at(pairs, 1)};
    // Drops the heading's pair, or whatever is there if shorter, so rows index from 0.
    pairs.erase(pairs.begin(), pairs.begin() + static_cast<std::ptrdiff_t>(std::min<std::size_t>(2, pairs.size())));
    out.rows = row_pairs(std::move(pairs));
    return out;
}

std::pair<std::size_t, std::size_t> rows_around_view(const RowSpans& rows, std::size_t n, float viewport_y,
                                                     float shown) {
    return rows_around_view(rows.form, rows.floats(), n, viewport_y, shown);
}

std::uint64_t visit_rows_in_view(RepeaterBase& repeater, const RowSpans& rows, float top, float bottom, VisitOrder order,
                                 VisitorRef v) {
    return rows.form == RowsLayout::Stacked ? repeater.visit_in_view(rows.floats(), top, bottom, order, v)
                                            : repeater.visit_pairs_in_view(rows.floats(), top, bottom, order, v);
}

}  // namespace mirevox::ui
