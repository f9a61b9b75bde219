/*
 * Lays out the meetings page as a list column (title, refresh button, an optional hint and a
 * scrolling stack of rows) beside a fixed DETAIL_WIDTH detail column. init binds a chain of
 * properties: the shell's page size feeds columns, the list column's width feeds header_cells and
 * list_column_cells, and the list span of those cells sizes the viewport and places the rows. Row
 * widths come from the measuring list, so the list column's horizontal constraints grow as more
 * rows are measured. Row heights come only from the history's row count. The app state's history
 * and selected_index decide which of the hint, placeholder and detail exist.
 */
#include "ui/pages/meetings/meeting_list_page.h"

#include "ui/app_state/app_state.h"
#include "ui/pages/meetings/page_common.h"
#include "ui/pages/page_host.h"
#include "ui/style/style.h"

namespace mirevox::ui {

namespace {

constexpr std::uint32_t TITLE_NODE = node_of<&MeetingListPage::title>();
constexpr float HEADER_MIN = style::size::button_height;  // the least height of the header row and its button
constexpr Box<MeetingListColumns, &MeetingListColumns::list, &MeetingListColumns::detail> COLUMNS{};
using ListColumnBox = Box<MeetingListLines, &MeetingListLines::header, &MeetingListLines::hint, &MeetingListLines::list>;
constexpr ListColumnBox LIST_COLUMN{
    {MeetingListPage::SPACING, MeetingListPage::PADDING, MeetingListPage::PADDING, Alignment::Stretch}};
using HeaderBox = Box<MeetingListHeader, &MeetingListHeader::title, &MeetingListHeader::refresh>;
constexpr HeaderBox HEADER{};
constexpr BoxParams ROWS{MeetingListPage::ROW_SPACING, 0, 0, Alignment::Start};

// The detail column's cell, built by fixed_size at DETAIL_WIDTH with its preferred then set to 0.
LayoutConstraints detail_column_cell() {
    LayoutConstraints c = fixed_size(MeetingListPage::DETAIL_WIDTH, 1);
    c.preferred = 0;
    return c;
}

// Splits a page width between the two columns; init uses it at the live page_width, and
// measured_layout uses it at a width the page does not have yet.
MeetingListColumns columns_at(const LayoutConstraints& list_column, float width) {
    return COLUMNS.solve({list_column, detail_column_cell()}, width);
}

}  // namespace

// ---- the hint

void MeetingListEmptyState::init() {
    style::apply(text, style::type::body, style::palette::text_tertiary);
    // The hint reads busy, so it shows LOADING during a refresh and NO_MEETINGS once the history
    // is known to be empty.
    bind_owned(text.text, *this, *this, [](MeetingListEmptyState& s) -> std::string {
        return s.app_state().busy.get() ? LOADING : NO_MEETINGS;
    });
    // The hint spans the list column inside its two paddings: a 500 px column gives 500 - 56 =
    // 444; it is 0 when the hint is not owned by the page.
    bind_owned(text.width, *this, *this, [](MeetingListEmptyState& s) {
        const auto* page = s.owner_as<MeetingListPage>();
        return page != nullptr ? non_negative(page->list_column_width() - 2 * MeetingListPage::PADDING) : 0.0f;
    });
    // The height comes from the page's solved list column, which measured this hint at the same
    // inner width through height_for_width.
    bind_owned(text.height, *this, *this, [](MeetingListEmptyState& s) {
        const auto* page = s.owner_as<MeetingListPage>();
        return page != nullptr ? page->hint_height() : 0.0f;
    });
}

// Placed at the column's left padding and at the y of the hint's span; y is 0 without a page.
ItemRect MeetingListEmptyState::text_rect() const {
    const auto* page = owner_as<MeetingListPage>();
    return {MeetingListPage::PADDING, page != nullptr ? page->hint_y() : 0.0f, text.width.get(), text.height.get()};
}

// ---- the page

void MeetingListPage::init() {
    title.text.set("회의 목록");
    style::apply(title, style::type::page_title, style::palette::text);
    detail_column.background.set(style::palette::answer_panel);
    divider.background.set(style::palette::line);
    init_widget<&MeetingListPage::refresh>();
    refresh.style.set(ButtonStyle::Ghost);
    refresh.text.set("새로고침");
    // The handler captures a weak reference; once the page is gone, upgrade fails and the click
    // calls nothing.
    TreeWeak me = self.weak;
    refresh.clicked.set_handler([me] {
        if (TreeHandle keep = me.upgrade()) static_cast<MeetingListPage*>(keep.get())->app_state().refresh.call();
    });
    // The button sits at the top of the header; its x follows the refresh span in header_cells.
    refresh.y.set(0);
    bind_x<&MeetingListPage::header_cells, &MeetingListHeader::refresh>(refresh, *this);
    // The button is as high as the header row, but never lower than HEADER_MIN.
    bind_owned(refresh.height, *this, *this,
               [](MeetingListPage& p) { return std::max(p.list_column_cells.get().header.size, HEADER_MIN); });

    bind_owned(page_width, *this, *this, [](MeetingListPage& p) { return page_rect(p).width; });
    bind_owned(page_height, *this, *this, [](MeetingListPage& p) { return page_rect(p).height; });
    bind_owned(page_y, *this, *this, [](MeetingListPage& p) { return page_rect(p).y; });

    // The hint exists only while the history has no rows.
    bind_required(empty_state.condition, *this, *this,
                  [](MeetingListPage& p) { return has_no_rows(p.app_state().history.get()); });
    // The rows are all as high, so the band does not wait for any width; the rows in it are
    // measured at once.
    measuring.keep_instances(rows, *this, [](MeetingListPage& p) {
        // Which rows keep instances depends on the row spans, the row count, the scroll position
        // and the viewport's height (the list span).
        return rows_around_view(p.rows_cells.get(), p.rows.count(), p.list.viewport_y.get(),
                                p.list_column_cells.get().list.size);
    });
    bind_required(rows.model, *this, *this, [](MeetingListPage& p) { return p.app_state().history.get(); });
    bind_required(placeholder.condition, *this, *this,
                  [](MeetingListPage& p) { return p.app_state().selected_index.get() < 0; });
    // The detail needs 0 <= selected_index < row count; the placeholder needs a negative index, so
    // an index at or past the end of the history shows neither.
    bind_required(detail.condition, *this, *this, [](MeetingListPage& p) {
        const std::int32_t i = p.app_state().selected_index.get();
        if (i < 0) return false;
        return static_cast<std::size_t>(i) < row_count(p.app_state().history.get());
    });

    // Stretch 1 lets the header fill the list column's width.
    bind_owned(header_horizontal, *this, *this, [](MeetingListPage& p) {
        LayoutConstraints c = HEADER.along(p.header_row_cells());
        c.stretch = 1;
        return c;
    });
    bind_owned(header_vertical, *this, *this, [](MeetingListPage& p) {
        // Example: with title min 20, HEADER_MIN 36 and preferreds of 28 and 36, min is 36 and
        // preferred is 36, held inside min and max. Max never drops below min.
        const LayoutConstraints t = one_line_height(p, TITLE_NODE);
        const LayoutConstraints b = p.refresh.vertical_cell();
        LayoutConstraints c;
        c.min = std::max(t.min, HEADER_MIN);
        c.max = std::max(std::min(t.max, b.max), c.min);
        c.preferred = held(std::max({t.preferred, b.preferred, 0.0f}), c.min, c.max);
        c.stretch = std::min(t.stretch, std::min(b.stretch, 1.0f));
        return c;
    });
    // Each history entry adds one fixed ROW_HEIGHT cell, with ROWS spacing between cells.
    bind_owned(rows_vertical, *this, *this, [](MeetingListPage& p) {
        const std::vector<LayoutConstraints> cells = p.row_cells_vertical();
        LayoutConstraints c = combine_along(cells, ROWS);
        c.max = kMaxFloat;  // packed at the top: the stack may be given any height
        return c;
    });
    bind_owned(rows_horizontal, *this, *this, [](MeetingListPage& p) { return p.measure_rows(); });
    // Combines the header, the hint (an empty cell while it is absent) and the list as a scrolling
    // cell, each in the column's width direction.
    bind_owned(list_column_horizontal, *this, *this, [](MeetingListPage& p) {
        auto* hint = p.hint();
        return LIST_COLUMN.across({p.header_horizontal.get(), hint != nullptr ? BoxCell(hint->layout_constraints(0)) : BoxCell(),
                                   scrolling_cell(p.rows_horizontal.get())});
    });
    bind_owned(columns, *this, *this, [](MeetingListPage& p) {
        return columns_at(p.list_column_horizontal.get(), p.page_width.get());
    });
    // Solves the column downward at the page height; the hint is measured at the column's inner
    // width.
    bind_owned(list_column_cells, *this, *this, [](MeetingListPage& p) {
        return LIST_COLUMN.solve(p.list_column_cell_constraints(p.list_column_width() - 2 * PADDING), p.page_height.get());
    });
    bind_owned(header_cells, *this, *this,
               [](MeetingListPage& p) { return HEADER.solve(p.header_row_cells(), p.list_column_width() - 2 * PADDING); });
    // The list is the inner width, capped at the widest row's max: inner 444 with a rows max of
    // 400 gives 400; never negative.
    bind_owned(list_width, *this, *this, [](MeetingListPage& p) {
        return non_negative(std::min(p.list_column_width() - 2 * PADDING, p.rows_horizontal.get().max));
    });
    // The content is never narrower than the rows' min, so a narrow list scrolls instead of
    // squeezing its rows.
    bind_owned(list_content_width, *this, *this, [](MeetingListPage& p) {
        return std::max(p.list_width.get(), p.rows_horizontal.get().min);
    });
    // The content is never shorter than the stacked rows' min, so long histories scroll; short
    // ones fill the list span.
    bind_owned(list_content_height, *this, *this, [](MeetingListPage& p) {
        return std::max(p.list_column_cells.get().list.size, p.rows_vertical.get().min);
    });
    bind_owned(rows_cells, *this, *this, [](MeetingListPage& p) {
        const std::vector<LayoutConstraints> cells = p.row_cells_vertical();
        // ROWS aligns at Start, so the rows are packed from the top of the content.
        return row_pairs(solve_cells(cells, ROWS, p.list_content_height.get()));
    });
    // Measured once for the page; each row and the width measurer read this value.
    bind_owned(title_ellipsis_width, *this, *this,
               [](MeetingListPage& p) { return text_advance(p, style::type::entry_title, "…"); });
    // The viewport's content size follows the list content size.
    bind_owned(list.viewport_width, *this, *this, [](MeetingListPage& p) { return p.list_content_width.get(); });
    bind_owned(list.viewport_height, *this, *this, [](MeetingListPage& p) { return p.list_content_height.get(); });
    bind_owned(title.width, *this, *this, [](MeetingListPage& p) { return p.header_cells.get().title.size; });
    // The title is as high as the header row.
    bind_owned(title.height, *this, *this, [](MeetingListPage& p) { return p.list_column_cells.get().header.size; });
}

// Dynamic node 1 is the rows; other nodes go to the base. Example: with viewport_y -300 and a 400
// px list span, top is 300, and only rows between 300 and 700 are visited.
std::uint64_t MeetingListPage::visit_dynamic_node(std::uint32_t dynamic_index, VisitOrder order, VisitorRef v) {
    if (dynamic_index != 1) return TreeKind::visit_dynamic_node(dynamic_index, order, v);
    const float top = -list.viewport_y.get();
    return visit_rows_in_view(rows, rows_cells.get(), top, top + list_column_cells.get().list.size, order, v);
}

// The refresh button's cell in the header row: its own width, never stretched.
LayoutConstraints MeetingListPage::refresh_horizontal() const {
    LayoutConstraints c = refresh.horizontal_constraints.get();
    // Negative measures from the button are floored at 0; stretch 0 leaves all spare width to the
    // title.
    c.min = std::max(c.min, 0.0f);
    c.preferred = std::max(c.preferred, 0.0f);
    c.stretch = 0;
    return c;
}

std::array<BoxCell, 2> MeetingListPage::header_row_cells() {
    // Stretch 1 makes the title take the width that the refresh button leaves.
    LayoutConstraints t = measure_text_part(*this, TITLE_NODE, 0, -1.0f);
    t.stretch = 1;
    return {t, refresh_horizontal()};
}

// The list column's width is read from the solved columns.
float MeetingListPage::list_column_width() const { return columns.get().list.size; }

float MeetingListPage::row_y(std::int32_t index) const {
    return rows_cells.get().y(index);
}

MeetingListEmptyState* MeetingListPage::hint() const {
    conditional_range(empty_state);  // follows the hint coming and going
    return static_cast<MeetingListEmptyState*>(empty_state.instance.get());
}

// Every row of the history counts 64 high, whether or not it has an instance.
std::vector<LayoutConstraints> MeetingListPage::row_cells_vertical() const {
    // Built from the history's row count, not from the instances, so off-screen rows still take
    // space.
    return std::vector<LayoutConstraints>(row_count(app_state().history.get()), fixed_size(ROW_HEIGHT));
}

// The widest row: the rows the viewport needs at once, then a round of others from the top; a
// row keeps its measure until it changes.
LayoutConstraints MeetingListPage::measure_rows() {
    // Brings the memos up to date with the current history; the context carries this page and the
    // ellipsis width for row_width.
    measuring.follow(app_state().history.get(), {this, title_ellipsis_width.get()});
    std::vector<LayoutConstraints> cells;
    cells.reserve(measuring.memos().size());
    // Only rows that are measured yet contribute; the others add nothing.
    measuring.for_each_measured([&](const LayoutConstraints& width) { cells.push_back(width); });
    // Combining across gives the widest measured row.
    return combine_across(cells, BoxParams{});
}

std::array<BoxCell, 3> MeetingListPage::list_column_cell_constraints(float hint_width) {
    MeetingListEmptyState* h = hint();
    // The hint is measured at a width that is never negative; without a hint the middle cell is
    // empty.
    return {header_vertical.get(), h != nullptr ? BoxCell(h->height_for_width(non_negative(hint_width)).constraints) : BoxCell(),
            scrolling_cell(rows_vertical.get())};
}

LayoutConstraints MeetingListPage::list_column_vertical(float hint_width) {
    return LIST_COLUMN.along(list_column_cell_constraints(hint_width));
}

namespace {
// Normalises vertical constraints for the shell: min is at least 0, max is capped at kMaxFloat but
// not below min, preferred is held within them, the pct range is 0–100 and stretch is 1.
LayoutConstraints page_vertical(LayoutConstraints c) {
    c.min = std::max(c.min, 0.0f);
    c.max = std::max(std::min(c.max, kMaxFloat), c.min);
    c.preferred = held(c);
    c.max_pct = 100;
    c.min_pct = 0;
    c.stretch = 1;
    return c;
}
}  // namespace

LayoutConstraints MeetingListPage::layout_constraints(std::uint8_t orientation) const {
    // const_cast because measuring the column height calls non-const measuring methods.
    auto& p = const_cast<MeetingListPage&>(*this);
    // Orientation 1 is vertical: the column is measured at its current inner width.
    if (orientation == 1) return page_vertical(p.list_column_vertical(list_column_width() - 2 * PADDING));
    const LayoutConstraints& l = list_column_horizontal.get();
    LayoutConstraints c;
    // Across, the page is the list column plus the fixed detail column: a list min of 300 gives
    // 640. sat_add keeps large or infinite maxes from overflowing.
    c.min = sat_add(l.min, DETAIL_WIDTH);
    c.preferred = sat_add(held(l), DETAIL_WIDTH);
    c.max = std::max(sat_add(l.max, DETAIL_WIDTH), c.min);
    c.stretch = l.stretch + 1;
    return clamp_reported(c);
}

LayoutConstraints MeetingListPage::measured_layout(float width) {
    // Splits the given width again instead of reading columns: a split that gives the list 660
    // measures the hint at 604.
    return page_vertical(list_column_vertical(columns_at(list_column_horizontal.get(), width).list.size - 2 * PADDING));
}

ItemRect MeetingListPage::own_item_rect(std::uint32_t node) const {
    const float inner = non_negative(list_column_width() - 2 * PADDING);
    const MeetingListLines& lines = list_column_cells.get();
    const float header_h = lines.header.size;
    switch (node) {
        // Only the root is offset by the shell's page_y; the columns are placed relative to it.
        case node_of<&MeetingListPage::root>(): return {0, page_y.get(), page_width.get(), page_height.get()};
        case node_of<&MeetingListPage::list_column>():
            return {columns.get().list.pos, 0, list_column_width(), page_height.get()};
        case node_of<&MeetingListPage::detail_column>(): return {columns.get().detail.pos, 0, DETAIL_WIDTH, page_height.get()};
        // The header and list sit inside the column's left padding at their solved y.
        case node_of<&MeetingListPage::header>(): return {PADDING, lines.header.pos, inner, header_h};
        case node_of<&MeetingListPage::list>():
            return {PADDING, lines.list.pos, list_width.get(), lines.list.size};
        // The title's x and width come from the header row; it is as high as the header.
        case TITLE_NODE: return {header_cells.get().title.pos, 0, header_cells.get().title.size, header_h};
        // The backend shifts the viewport's children by its scroll position.
        case node_of<&MeetingListPage::content>(): return {0, 0, list_content_width.get(), list_content_height.get()};
        // A 1 px line at the detail column's left edge, as high as the page.
        case node_of<&MeetingListPage::divider>(): return {0, 0, 1, page_height.get()};
        default: return {};
    }
}

bool MeetingListPage::own_accessible_text(std::uint32_t node, std::uint32_t kind, std::string& out) const {
    // Only the title has a label here; every other node and kind returns false.
    if (node != TITLE_NODE || kind != LABEL) return false;
    out = title.text.get();
    return true;
}

}  // namespace mirevox::ui

