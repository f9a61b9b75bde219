#include "ui/structure/measured_list.h"

namespace mirevox::ui {

std::pair<std::size_t, std::size_t> rows_around_view(RowsLayout layout, std::span<const float> cells, std::size_t n,
                                                     float viewport_y, float shown) {
    const float top = -viewport_y;
    return layout == RowsLayout::Stacked ? rows_in_view(cells, n, top - shown, top + 2 * shown)
                                         : pair_rows_in_view(cells, n, top - shown, top + 2 * shown);
}

}  // namespace mirevox::ui
