/*
 * Lays out the signed-in frame as a row of the fixed-width sidebar and the page column. The page
 * column stacks up to seven conditional children, shown according to `page`. `init` ties each
 * child's condition to `page_column_children`, then chains bindings. The shown children's
 * horizontal constraints feed `page_column_constraints`, which feeds `row_layout` at the window
 * width. That gives the page width for `page_column_layout` at the window height, which places
 * each child through `cells`. `layout_constraints` and `layout_pages` answer the parent's size
 * queries from the same rules, and `item_rect` and `accessible_text` serve per-node geometry and
 * labels.
 */
#include "ui/frame/app_shell.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "ui/app_state/app_state.h"
#include "ui/structure/layout_rules.h"
#include "ui/structure/widget.h"
#include "ui/toolkit/box_layout.h"

namespace mirevox::ui {

namespace {

// Must match the members of PageColumn, the spans of ColumnBox, the entries of kColumn, `cells`,
// and dynamic nodes 0 to 6.
constexpr std::size_t kColumnChildren = 7;
constexpr BoxParams kPlain{0, 0, 0, Alignment::Stretch};

using ColumnBox = Box<PageColumn, &PageColumn::header, &PageColumn::meeting_list, &PageColumn::new_meeting,
                      &PageColumn::live_meeting, &PageColumn::talk, &PageColumn::notes, &PageColumn::settings>;
// Stacks the cells in the order of PageColumn's members, which is also the dynamic-index order of
// kColumn.
constexpr ColumnBox kPageColumn{kPlain};

// How each child of the page column answers for its cell, by dynamic index.
struct ColumnChild {
    // The shell member holding this child's conditional instance.
    ConditionalState AppShell::*state;
    Span PageColumn::*cell;  // where it stands
    // The child's vertical constraints for its cell at the column's width.
    LayoutConstraints (*vertical)(TreeObject* child, float width);
    // When true, the child's horizontal constraints pass through `clamp_reported` before being
    // combined; only the settings page is false.
    bool clamp_horizontal;  // the settings page's width constraints are taken as they are
};

// The height is fixed at `SessionHeader::kHeight`. Only the header's own preferred size (floored
// at 0) and stretch (capped at 1) are kept; for example, an own stretch of 3 becomes 1. The width
// is unused.
LayoutConstraints header_cell(TreeObject* child, float) {
    const LayoutConstraints own = child->table()->layout_constraints(child, 1);
    LayoutConstraints c = with_fixed(LayoutConstraints{}, SessionHeader::kHeight);
    c.preferred = std::max(own.preferred, 0.0f);
    c.stretch = std::min(own.stretch, 1.0f);
    return c;
}

// `OwnMaxAndPreferred` keeps only the page's own max (capped at kMaxFloat) and preferred size
// (floored at 0), with stretch 1. The other rules use the page's `measured_layout` at the column
// width, and `MeasuredStretched` forces stretch to 1. The static_cast relies on the child being an
// instance of `Page`.
template <class Page, PageHeightRule Rule>
LayoutConstraints page_cell_constraints(TreeObject* child, float width) {
    if constexpr (Rule == PageHeightRule::OwnMaxAndPreferred) {
        const LayoutConstraints own = child->table()->layout_constraints(child, 1);
        LayoutConstraints c;
        c.max = std::min(own.max, kMaxFloat);
        c.preferred = std::max(own.preferred, 0.0f);
        c.stretch = 1;
        return c;
    } else {
        LayoutConstraints c = static_cast<Page*>(child)->measured_layout(width);
        if constexpr (Rule == PageHeightRule::MeasuredStretched) c.stretch = 1;
        return c;
    }
}

// Entries must stay in dynamic-index order, and each template type must be the same slot type that
// `dynamic_nodes` builds at that index, since `page_cell_constraints` casts to it.
constexpr std::array<ColumnChild, kColumnChildren> kColumn{{
    {&AppShell::header, &PageColumn::header, &header_cell, true},
    {&AppShell::meeting_list_page, &PageColumn::meeting_list,
     &page_cell_constraints<page_slot::MeetingList, PageHeightRule::Measured>, true},
    {&AppShell::new_meeting_page, &PageColumn::new_meeting,
     &page_cell_constraints<page_slot::NewMeeting, PageHeightRule::Measured>, true},
    {&AppShell::live_meeting_page, &PageColumn::live_meeting,
     &page_cell_constraints<page_slot::LiveMeeting, PageHeightRule::MeasuredStretched>, true},
    {&AppShell::talk_page, &PageColumn::talk, &page_cell_constraints<page_slot::Talk, PageHeightRule::MeasuredStretched>,
     true},
    {&AppShell::notes_page, &PageColumn::notes, &page_cell_constraints<page_slot::Notes, PageHeightRule::Measured>, true},
    {&AppShell::settings_page, &PageColumn::settings,
     &page_cell_constraints<page_slot::Settings, PageHeightRule::OwnMaxAndPreferred>, false},
}};

// The live child at dynamic index di, or null (tracked: a child that comes or goes is seen).
TreeObject* column_child(const AppShell& shell, std::size_t di) {
    // A conditional whose range ends above 0 currently holds its instance.
    const ConditionalState& s = shell.*(kColumn[di].state);
    return conditional_range(s).end > 0 ? s.instance.get() : nullptr;
}

// The cells of the page column at a column width: the children shown.
ColumnBox::Cells column_cells(const AppShell& shell, float width) {
    // Children that are not shown leave their entry unset, so the column treats them as absent.
    ColumnBox::Cells r;
    for (std::size_t di = 0; di < kColumnChildren; ++di)
        if (TreeObject* child = column_child(shell, di)) r[di] = kColumn[di].vertical(child, width);
    return r;
}

// The width is fixed at `Sidebar::kWidth`. From the sidebar's own horizontal constraints it keeps
// the preferred size (floored at 0), the stretch (capped at 1) and max_pct (capped at 100).
LayoutConstraints sidebar_cell(const AppShell& shell) {
    const LayoutConstraints own = shell.sidebar.horizontal_constraints.get();
    LayoutConstraints c = with_fixed(LayoutConstraints{}, Sidebar::kWidth);
    c.preferred = std::max(own.preferred, 0.0f);
    c.stretch = std::min(own.stretch, 1.0f);
    c.max_pct = std::min(own.max_pct, 100.0f);
    return c;
}

constexpr Box<ShellColumns, &ShellColumns::sidebar, &ShellColumns::page> kShellRow{kPlain};

ShellColumns solve_row(const AppShell& shell, float width) {
    return kShellRow.solve({sidebar_cell(shell), shell.page_column_constraints.get()}, width);
}

}  // namespace

// The header is shown on every page except meeting and talk, and at most one page is shown. For
// example, notes gives {true, false, false, false, false, true, false}, and none gives the header
// alone.
std::array<bool, 7> page_column_children(Page page) {
    const bool live_page = page == Page::meeting || page == Page::talk;
    return {!live_page,           page == Page::home,  page == Page::new_meeting, page == Page::meeting,
            page == Page::talk,   page == Page::notes, page == Page::settings};
}

void AppShell::init() {
    [this]<std::size_t... I>(std::index_sequence<I...>) {
        (bind_required((this->*(kColumn[I].state)).condition, *this, *this,
                       [](AppShell& sh) { return page_column_children(sh.app_state().page.get())[I]; }),
         ...);
    }(std::make_index_sequence<kColumnChildren>());

    sidebar.init(*this);
    sidebar.init_bottom(*this);

    // The column is solved at the page width from `row_layout` and at the window height, so it is
    // re-solved when either changes.
    bind_owned(page_column_layout, *this, *this, [](AppShell& sh) {
        return kPageColumn.solve(column_cells(sh, sh.row_layout.get().page.size), sh.window_height());
    });
    bind_owned(page_column_constraints, *this, *this, [](AppShell& sh) {
        const AppShell& s = sh;
        // Shown children's horizontal constraints (orientation 0) are packed into the first n
        // slots, so only those n are combined.
        std::array<LayoutConstraints, kColumnChildren> cells{};
        std::size_t n = 0;
        for (std::size_t di = 0; di < kColumnChildren; ++di) {
            TreeObject* child = column_child(s, di);
            if (child == nullptr) continue;
            const LayoutConstraints own = child->table()->layout_constraints(child, 0);
            cells[n++] = kColumn[di].clamp_horizontal ? clamp_reported(own) : own;
        }
        return combine_across(std::span(cells.data(), n), kPlain);
    });
    bind_owned(row_layout, *this, *this, [](AppShell& sh) { return solve_row(sh, sh.window_width()); });
    // Reports the row's constraints along its axis: the sidebar's fixed cell followed by the page
    // column's constraints.
    bind_owned(horizontal_constraints, *this, *this, [](AppShell& sh) {
        return kShellRow.along({sidebar_cell(sh), sh.page_column_constraints.get()});
    });
    // Each child of the page column: x 0, the column's width, its cell's y and height.
    [this]<std::size_t... I>(std::index_sequence<I...>) {
        ((bind_y<&AppShell::page_column_layout, kColumn[I].cell>(cells[I], *this),
          bind_owned(cells[I].width, *this, *this, [](AppShell& sh) { return sh.row_layout.get().page.size; })),
         ...);
    }(std::make_index_sequence<kColumnChildren>());
    bind_owned(sidebar_height, *this, *this, [](AppShell& sh) { return sh.window_height(); });
    // The sidebar's height goes through `sidebar_height`, which follows the window height.
    bind_owned(sidebar.height, *this, *this, [](AppShell& sh) { return sh.sidebar_height.get(); });
}

float AppShell::window_width() const {
    const WindowItem* w = root_window_item(*this);
    return w != nullptr ? w->width.get() : 0.0f;
}

float AppShell::window_height() const {
    const WindowItem* w = root_window_item(*this);
    return w != nullptr ? w->height.get() : 0.0f;
}

LayoutConstraints AppShell::measure(const TextItem& text, Orientation o, float width) const {
    auto backend = shared_window_handle(shared());
    // Measurement stops here rather than returning constraints when no window backend exists.
    if (!backend) stop("text measurement: the window backend cannot be created");
    const TreeHandle self_handle = upgrade_self();
    const ItemPointer item{&kind_info(ItemKind::Text), const_cast<TextItem*>(&text)};
    return measure_text_item(item, self_handle, **backend, o, width);
}

// Nodes not listed here, including dynamic ones, are answered by the sidebar.
ItemRect AppShell::item_rect(std::uint32_t node) const {
    switch (node) {
        case node_of<&AppShell::root>(): return {0, 0, window_width(), window_height()};
        case node_of<&AppShell::sidebar, &Sidebar::root>():
            return {row_layout.get().sidebar.pos, 0, Sidebar::kWidth, window_height()};
        case node_of<&AppShell::page_column>():
            return {row_layout.get().page.pos, 0, row_layout.get().page.size, window_height()};
        default: return sidebar.item_rect(node);
    }
}

bool AppShell::accessible_text(std::uint32_t node, std::uint32_t kind, std::string& out) const {
    const auto& nodes = tree_shape<AppShell>.nodes;
    // Only label requests for static item nodes are answered. Dynamic nodes and non-text items
    // return false and leave `out` untouched.
    if (kind != LABEL || node >= nodes.size() || nodes[node].kind != ItemTreeNode::kItem) return false;
    const ItemPointer item = const_cast<AppShell*>(this)->item_at(node);
    if (!item.is_text()) return false;
    out = item.as<TextItem>()->text.get();
    return true;
}

LayoutConstraints AppShell::layout_constraints(std::uint8_t orientation) {
    const LayoutConstraints h = horizontal_constraints.get();
    if (orientation_from(orientation) == Orientation::Horizontal) return h;
    // The width used is the actual window width when it is above 0, otherwise the width `held(h)`
    // gives.
    const float preferred_width = held(h);
    const float w = window_width() > 0 ? window_width() : preferred_width;
    LayoutConstraints c = layout_pages(w);
    // When the two widths differ, only the preferred height comes from the preferred width. For
    // example, with the window at 1000 and a preferred width of 1200, max, min and stretch come
    // from 1000 and the preferred height from 1200.
    if (std::abs(w - preferred_width) >= 0.000001f) c.preferred = layout_pages(preferred_width).preferred;
    return c;
}

LayoutConstraints AppShell::layout_pages(float w) {
    // The page column's width comes from solving the whole row at w, so the sidebar's fixed width
    // is taken off first.
    const float column_width = solve_row(*this, w).page.size;
    const LayoutConstraints column = kPageColumn.along(column_cells(*this, column_width));
    // The sidebar's vertical constraints are clamped (max to kMaxFloat, min to 0 or more, stretch
    // to 1 or less) before being combined with the column, since the two stand side by side.
    LayoutConstraints side = sidebar.vertical_constraints.get();
    side.max = std::min(side.max, kMaxFloat);
    side.min = std::max(side.min, 0.0f);
    side.stretch = std::min(side.stretch, 1.0f);
    const std::array both{column, side};
    return combine_across(both, kPlain);
}

}  // namespace mirevox::ui
