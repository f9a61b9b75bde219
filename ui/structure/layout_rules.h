// Small layout rules the pages share: lengths that never go negative, static boxes,
// one-line texts and the lengths of a page's cell in the shell.
#pragma once

#include <array>
#include <cmath>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "ui/structure/box.h"
#include "ui/structure/tree.h"
#include "ui/structure/widget.h"
#include "ui/toolkit/box_layout.h"
#include "ui/toolkit/geometry.h"
#include "ui/toolkit/items.h"

namespace mirevox::ui {

// A length that would be negative (or is not a number) counts as 0 (negative zero stays as it is).
inline float non_negative(float w) { return std::isnan(w) || w < 0 ? 0.0f : w; }

// The cell of a scrolling list in its column: as long as its rows want at most, taking what the
// column leaves (its min 0: what does not fit scrolls).
inline LayoutConstraints scrolling_cell(const LayoutConstraints& rows) {
    LayoutConstraints c;
    c.max = rows.max;
    c.preferred = rows.preferred;
    c.stretch = 1;
    return c;
}

// One length of the page's cell in the shell (0 once the shell is gone). Reading only that length
// keeps a page's width free of the column's vertical layout, which asks the page for its height.
inline float page_length(const TreeInstance& page, Property<float> Placement::*length) {
    const Placement* cell = page.owner_as<Placement>();
    return cell != nullptr ? (cell->*length).get() : 0.0f;
}

// Solves a run of static cells into the (position, size) pairs a list of rows reads (a box whose
// cells have names is a `Box`, ui/structure/box.h).
inline std::vector<float> solve_cells(std::span<const LayoutConstraints> cells, const BoxParams& p, float size) {
    std::vector<float> out(2 * cells.size());
    solve_along(cells, p, non_negative(size), out);
    return out;
}

// ---- items bound to the named spans of a host's layouts

namespace detail {
template <auto Layout, auto Member, auto Field, class Host>
float span_field(Host& host) {
    return ((host.*Layout).get().*Member).*Field;
}
}  // namespace detail

// Binds a length of the host's items to where a named cell of one of its layouts stands:
// `bind_pos<&Page::column, &Column::title>(title.y, *this)`, `bind_size<...>(title.height, *this)`.
template <auto Layout, auto Member, class Host>
void bind_pos(Property<float>& p, Host& host) {
    bind_owned(p, host, host, [](Host& h) { return detail::span_field<Layout, Member, &Span::pos>(h); });
}
template <auto Layout, auto Member, class Host>
void bind_size(Property<float>& p, Host& host) {
    bind_owned(p, host, host, [](Host& h) { return detail::span_field<Layout, Member, &Span::size>(h); });
}
// A widget (or a placed part) takes a named cell of a row: its x and width; of a column: its y
// and height.
template <auto Layout, auto Member, class Host>
void bind_x(Placement& p, Host& host) {
    bind_pos<Layout, Member>(p.x, host);
    bind_size<Layout, Member>(p.width, host);
}
template <auto Layout, auto Member, class Host>
void bind_y(Placement& p, Host& host) {
    bind_pos<Layout, Member>(p.y, host);
    bind_size<Layout, Member>(p.height, host);
}

// The horizontal constraints of a one-line text: its one-line width; an elided text may shrink to
// the width of "…", a text that is cut off at its edge keeps its whole width as its minimum.
LayoutConstraints one_line_horizontal(TreeInstance& tree, const TextItem& text, bool elided);
// The vertical constraints of a one-line text: one line, whatever its width.
LayoutConstraints one_line_vertical_of(TreeInstance& tree, const TextItem& text);
// The same for a text given by its words and font, that has no item (a row a long list has not
// created), measured exactly as an item with them would be.
LayoutConstraints one_line_horizontal(TreeInstance& tree, std::string_view text, float font_size, int font_weight,
                                      bool elided);
LayoutConstraints one_line_vertical(TreeInstance& tree, float font_size, int font_weight);

}  // namespace mirevox::ui
