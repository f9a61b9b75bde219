/*
 * Lays out the notes settings page and its optional parts through bound properties. Each size or
 * position is a lambda over spans the page solves, so reading one pulls `column_cells`,
 * `folder_cells` or `row_cells` up to date on demand. NotesPage solves its column down from six
 * cells against `page_height`, and the folder row across against `column_width()`. VaultBar,
 * NoteCount, NoteSearch and NoteRow read their spans back through `owner_as<NotesPage>()` and fall
 * back to zero when that returns null. Every card shares one vertical constraint, and the list's
 * width folds the per-note widths that `measuring` has gathered so far. Clicks and edits only
 * forward to `app_state()` callables.
 */
#include "ui/pages/notes_settings/notes_page.h"

#include <algorithm>
#include <span>

#include "ui/app_state/app_state.h"
#include "ui/pages/page_host.h"
#include "ui/structure/layout_rules.h"
#include "ui/style/style.h"
#include "ui/toolkit/box_layout.h"

namespace mirevox::ui {

namespace {

using N = NotesColumn;
using ColumnBox = Box<N, &N::title, &N::explanation, &N::folder_row, &N::count, &N::search, &N::list>;
// The page column: the title, explanation, folder row, count, search and list stacked down with
// kSpacing between them, kInset passed for both end parameters, and cells stretched across.
constexpr ColumnBox kColumn{{NotesPage::kSpacing, NotesPage::kInset, NotesPage::kInset, Alignment::Stretch}};
using FolderBox = Box<FolderRow, &FolderRow::button, &FolderRow::bar>;
// The folder button and the bar packed toward the start with kFolderRowSpacing between them and no
// ends; `folder_row_horizontal` lifts the max so the row itself can take any width.
constexpr FolderBox kFolderRow{{NotesPage::kFolderRowSpacing, 0, 0, Alignment::Start}};
// Spacing between note cards, shared by `combine_along` in `list_vertical` and `stack_rows` in
// `row_cells` so that measuring and placing agree.
constexpr BoxParams kRows{NotesPage::kRowSpacing, 0, 0, Alignment::Start};
// Inside a card, across: the badge, kBadgeGap, then the text column, with kInset at both ends.
constexpr Box<NoteRowColumns, &NoteRowColumns::badge, &NoteRowColumns::text> kOuter{
    {NoteRow::kBadgeGap, NoteRow::kInset, NoteRow::kInset, Alignment::Stretch}};
using LinesBox = Box<NoteRowLines, &NoteRowLines::title, &NoteRowLines::snippet>;
// The title over the snippet with kLineGap between them; no ends, because `inner_cells` already
// solves against the card height minus both insets.
constexpr LinesBox kInner{{NoteRow::kLineGap, 0, 0, Alignment::Stretch}};

}  // namespace

// ---- one note

void NoteRow::init() {
    style::apply(card, style::card);
    init_widget<&NoteRow::badge>();
    // Each binding reads `data`, so a new note on a reused row re-evaluates the badge, the texts
    // and the layout.
    bind_owned(badge.text, *this, *this, [](NoteRow& r) { return r.data.get().kind; });
    badge.x.set(kInset);
    badge.y.set(kInset);
    style::apply(title, kTitleType, style::palette::text);
    style::apply(snippet, kSnippetType, style::palette::text_tertiary);
    snippet.overflow.set(Overflow::Elide);
    bind_owned(title.text, *this, *this, [](NoteRow& r) { return r.data.get().title; });
    bind_owned(snippet.text, *this, *this, [](NoteRow& r) { return r.data.get().snippet; });

    bind_owned(column_horizontal, *this, *this, [](NoteRow& r) {
        const NoteHit& note = r.data.get();
        return column_of(r, note.title, note.snippet);
    });
    bind_owned(row_horizontal, *this, *this, [](NoteRow& r) { return horizontal_of(r, r.data.get()); });
    bind_owned(row_vertical, *this, *this, [](NoteRow& r) { return vertical_of(r); });
    // The badge cell is pinned to its tag width (min = max = b), with preferred kept non-negative
    // and stretch capped at 1. The column gets stretch 1, so it absorbs whatever `row_width()`
    // leaves after the tag, the insets and the gap. For example, a 400-wide row with a 60-wide tag
    // leaves 400 − 14 − 12 − 60 − 14 = 300.
    bind_owned(outer_cells, *this, *this, [](NoteRow& r) {
        const float b = r.badge.tag_width();
        LayoutConstraints badge_cell = r.badge.label_horizontal.get();
        badge_cell.min = badge_cell.max = b;
        badge_cell.preferred = std::max(badge_cell.preferred, 0.0f);
        badge_cell.stretch = std::min(badge_cell.stretch, 1.0f);
        LayoutConstraints column = r.column_horizontal.get();
        column.stretch = 1;
        return kOuter.solve({badge_cell, column}, r.row_width());
    });
    // For example, a 70-high card leaves 70 − 28 = 42 to split between the two lines.
    bind_owned(inner_cells, *this, *this, [](NoteRow& r) {
        return kInner.solve({one_line_vertical_of(r, r.title), one_line_vertical_of(r, r.snippet)},
                            r.row_height() - 2 * kInset);
    });
    // The title and the snippet share the text column's width; their heights come from the inner
    // split.
    bind_owned(title.width, *this, *this, [](NoteRow& r) { return r.outer_cells.get().text.size; });
    bind_owned(snippet.width, *this, *this, [](NoteRow& r) { return r.outer_cells.get().text.size; });
    bind_owned(title.height, *this, *this, [](NoteRow& r) { return r.inner_cells.get().title.size; });
    bind_owned(snippet.height, *this, *this, [](NoteRow& r) { return r.inner_cells.get().snippet.size; });
}

// The title over the snippet, each on one line.
LayoutConstraints NoteRow::column_of(TreeInstance& tree, const std::string& title, const std::string& snippet) {
    // Only the snippet passes true, so only it may elide. `combine_across` folds the two lines as
    // cells of one span, so the column answers for the wider line.
    const std::array cells{one_line_horizontal(tree, title, kTitleType.size, kTitleType.weight, false),
                           one_line_horizontal(tree, snippet, kSnippetType.size, kSnippetType.weight, true)};
    return combine_across(cells, BoxParams{});
}

// Estimates a card from the note alone, so a note with no row can still be counted. The 40 is 14 +
// 12 + 14: both insets and the badge gap.
LayoutConstraints NoteRow::horizontal_of(TreeInstance& tree, const NoteHit& note) {
    const float b = Badge::tag_width_for(tree, note.kind);
    const LayoutConstraints c = column_of(tree, note.title, note.snippet);
    LayoutConstraints h;
    // For example, a tag of 60 and a column of min 80 and max 300 give min 180 and max 400. The
    // max uses `std::max` so it never falls below the min.
    h.min = b + c.min + 40;
    h.max = std::max(b + c.max, b + c.min) + 40;
    h.preferred = b + held(c) + 40;
    h.stretch = 1;  // the badge's tag keeps its width; the column takes what is left
    return clamp_reported(h);
}

// Depends on no note: d is the two lines stacked, and the badge figures use only its type and
// fixed height. Every card therefore answers alike, which lets `row_vertical_cells` repeat one
// value.
LayoutConstraints NoteRow::vertical_of(TreeInstance& tree) {
    const LayoutConstraints d = kInner.along({one_line_vertical(tree, kTitleType.size, kTitleType.weight),
                                              one_line_vertical(tree, kSnippetType.size, kSnippetType.weight)});
    const LayoutConstraints label = measure_words(tree, {}, style::type::badge.size, style::type::badge.weight,
                                                  TextShape::OneLine, Orientation::Vertical);
    const float badge_h = style::size::badge_height;
    LayoutConstraints v;
    // For example, lines needing 38 with a 22-high badge give a min of 38 + 28 = 66.
    v.min = std::max(d.min, badge_h) + 2 * kInset;
    v.max = std::max(std::min(d.max, badge_h), std::max(d.min, badge_h)) + 2 * kInset;
    // Preferred is the largest of the inner min, the lines' preferred and the badge label's
    // preferred, held under the inner max, then the insets are added back.
    v.preferred =
        std::min(std::max({v.min - 2 * kInset, d.preferred, label.preferred}), v.max - 2 * kInset) + 2 * kInset;
    v.stretch = std::min({label.stretch, 1.0f, d.stretch});
    return clamp_reported(v);
}

// A row not owned by a NotesPage reports zero width and zero height.
float NoteRow::row_width() const {
    const auto* page = owner_as<NotesPage>();
    return page != nullptr ? page->content_width.get() : 0.0f;
}

float NoteRow::row_height() const {
    const auto* page = owner_as<NotesPage>();
    return page != nullptr ? page->row_height(index.get()) : 0.0f;
}

// The card sits at its row's y inside the content. The column is offset by the badge span and
// kInset from the top, and the title and snippet are placed relative to the column at x 0.
ItemRect NoteRow::own_item_rect(std::uint32_t node) const {
    const NoteRowColumns& outer = outer_cells.get();
    const NoteRowLines& inner = inner_cells.get();
    switch (node) {
        case node_of<&NoteRow::card>(): {
            const auto* page = owner_as<NotesPage>();
            return {0, page != nullptr ? page->row_y(index.get()) : 0.0f, row_width(), row_height()};
        }
        case node_of<&NoteRow::column>():
            return {outer.text.pos, kInset, outer.text.size, row_height() - 2 * kInset};
        case node_of<&NoteRow::title>(): return {0, inner.title.pos, outer.text.size, inner.title.size};
        case node_of<&NoteRow::snippet>(): return {0, inner.snippet.pos, outer.text.size, inner.snippet.size};
        default: return {};
    }
}

// Only LABEL requests for the title and snippet are answered, from the note's own strings.
bool NoteRow::own_accessible_text(std::uint32_t node, std::uint32_t kind, std::string& out) const {
    if (kind != LABEL) return false;
    if (node == node_of<&NoteRow::title>()) out = data.get().title;
    else if (node == node_of<&NoteRow::snippet>()) out = data.get().snippet;
    else return false;
    return true;
}

// Answers from the cached row properties, so the list and the row agree on one measure.
LayoutConstraints NoteRow::layout_constraints(std::uint8_t orientation) const {
    return orientation_from(orientation) == Orientation::Horizontal ? row_horizontal.get() : row_vertical.get();
}

// ---- the disconnect button

void VaultBar::init() {
    init_widget<&VaultBar::button>();
    // The button raises `disconnect_vault` and keeps no state of its own.
    button.clicked.set_handler([this] { app_state().disconnect_vault.call(); });
    // At least kButtonFloor, even when the solved folder row span is shorter.
    bind_owned(button.height, *this, *this, [](VaultBar& b) {
        const auto* page = b.owner_as<NotesPage>();
        return std::max(page != nullptr ? page->folder_row_height() : 0.0f, NotesPage::kButtonFloor);
    });
    button.style.set(ButtonStyle::Ghost);
    button.text.set("연결 끊기");
    // The width and x come from the bar's span in `folder_cells`; y is left to its default.
    bind_owned(button.width, *this, *this, [](VaultBar& b) {
        const auto* page = b.owner_as<NotesPage>();
        return page != nullptr ? page->bar_width() : 0.0f;
    });
    bind_owned(button.x, *this, *this, [](VaultBar& b) {
        const auto* page = b.owner_as<NotesPage>();
        return page != nullptr ? page->bar_x() : 0.0f;
    });
}

// Across, stretch 0 keeps the bar at its own width so the row's spare space is not handed to it.
LayoutConstraints VaultBar::layout_constraints(std::uint8_t orientation) const {
    if (orientation_from(orientation) == Orientation::Horizontal) {
        LayoutConstraints c = clamp_reported(button.horizontal_constraints.get());
        c.stretch = 0;
        return c;
    }
    // Down, the min is forced to kButtonFloor and the max raised to match, so the row is never
    // lower than a button.
    LayoutConstraints c = clamp_reported(button.vertical_constraints.get());
    c.min = NotesPage::kButtonFloor;
    c.max = std::max(c.max, c.min);
    return c;
}

// ---- the folder and its count

void NoteCount::init() {
    style::apply(text, style::type::small, style::palette::text_tertiary);
    bind_owned(text.height, *this, *this, [](NoteCount& c) {
        const auto* page = c.owner_as<NotesPage>();
        return page != nullptr ? page->count_height() : 0.0f;
    });
    bind_owned(text.text, *this, *this, [](NoteCount& c) {
        const AppState& s = c.app_state();
        // For example, a vault at "/v" with 12 notes listed reads "/v · 노트 12개". The count is the
        // length of `notes`, the hits currently listed.
        return s.vault_path.get() + " · 노트 " + std::to_string(row_count(s.notes.get())) + "개";
    });
    bind_owned(text.width, *this, *this, [](NoteCount& c) {
        const auto* page = c.owner_as<NotesPage>();
        return page != nullptr ? page->column_width() : 0.0f;
    });
}

// Aligned with the column at kInset, at the y of the count span.
ItemRect NoteCount::text_rect() const {
    const auto* page = owner_as<NotesPage>();
    return {NotesPage::kInset, page != nullptr ? page->count_y() : 0.0f, text.width.get(), text.height.get()};
}

// ---- the search field

void NoteSearch::init() {
    init_widget<&NoteSearch::field>();
    // The query comes first: a new field shows the query the window holds instead of wiping it.
    link_two_way(app_state().note_query, field.text);
    // Every edit is one search with the whole text; Enter raises nothing.
    field.edited.set_handler([this](const std::string& query) { app_state().note_search.call(query); });
    // The height, width and y all follow the page's solved search span, and x is pinned to the
    // column inset.
    bind_owned(field.height, *this, *this, [](NoteSearch& s) {
        const auto* page = s.owner_as<NotesPage>();
        return page != nullptr ? page->search_height() : 0.0f;
    });
    field.placeholder.set("노트 찾기");
    bind_owned(field.width, *this, *this, [](NoteSearch& s) {
        const auto* page = s.owner_as<NotesPage>();
        return page != nullptr ? page->column_width() : 0.0f;
    });
    field.x.set(NotesPage::kInset);
    bind_owned(field.y, *this, *this, [](NoteSearch& s) {
        const auto* page = s.owner_as<NotesPage>();
        return page != nullptr ? page->search_y() : 0.0f;
    });
}

// Across, the field's own constraints are used unchanged. Down, min is kMinHeight, and max and
// preferred are raised to at least that, so the field never shrinks below its height.
LayoutConstraints NoteSearch::layout_constraints(std::uint8_t orientation) const {
    if (orientation_from(orientation) == Orientation::Horizontal) return clamp_reported(field.horizontal_constraints.get());
    LayoutConstraints c = clamp_reported(field.vertical_constraints.get());
    c.min = kMinHeight;
    c.max = std::max(c.max, c.min);
    c.preferred = std::max(c.preferred, c.min);
    return c;
}

// ---- the page

void NotesPage::init() {
    init_widget<&NotesPage::folder_button>();
    title.text.set(kTitle);
    style::apply(title, style::type::page_title, style::palette::text);
    explanation.text.set(kExplanation);
    style::apply(explanation, style::type::body, style::palette::text_secondary);
    // The button text depends only on whether `vault_path` is empty.
    bind_owned(folder_button.text, *this, *this, [](NotesPage& p) -> std::string {
        return p.app_state().vault_path.get().empty() ? "노트 폴더 고르기" : "다른 폴더 고르기";
    });
    folder_button.clicked.set_handler([this] { app_state().pick_vault.call(); });

    // The three parts come and go together with the linked folder; the rows follow `notes`.
    bind_required(vault_bar.condition, *this, *this,
                  [](NotesPage& p) { return !p.app_state().vault_path.get().empty(); });
    // These three conditions read the same test as `vault_bar`, so the bar, the count and the
    // search appear and disappear together.
    bind_required(note_count.condition, *this, *this,
                  [](NotesPage& p) { return !p.app_state().vault_path.get().empty(); });
    bind_required(note_search.condition, *this, *this,
                  [](NotesPage& p) { return !p.app_state().vault_path.get().empty(); });
    // The cards are all as high, so the band does not wait for any width; the notes in it are
    // measured at once.
    measuring.keep_instances(rows, *this, [](NotesPage& p) {
        return rows_around_view(p.row_cells.get(), p.rows.count(), p.list.viewport_y.get(),
                                p.column_cells.get().list.size);
    });
    bind_required(rows.model, *this, *this, [](NotesPage& p) { return p.app_state().notes.get(); });

    bind_owned(page_width, *this, *this, [](NotesPage& p) { return page_length(p, &Placement::width); });
    bind_owned(page_height, *this, *this, [](NotesPage& p) { return page_length(p, &Placement::height); });

    // Summed across the button and the bar, but with an unbounded max, since the row is packed
    // toward the start.
    bind_owned(folder_row_horizontal, *this, *this, [](NotesPage& p) {
        LayoutConstraints c = kFolderRow.along(p.folder_row_cells());
        c.max = kMaxFloat;  // packed to the left: the row takes any width
        return c;
    });
    // Each cell's min is raised to kButtonFloor; `combine_across` then makes the row as tall as
    // its taller button. Orientation 1 asks the bar for its vertical constraints, as the calls
    // below also do.
    bind_owned(folder_row_vertical, *this, *this, [](NotesPage& p) {
        std::vector<LayoutConstraints> cells{clamp_reported(p.folder_button.vertical_cell())};
        if (VaultBar* bar = p.bar_part()) cells.push_back(bar->layout_constraints(1));
        for (LayoutConstraints& c : cells) {
            c.min = kButtonFloor;
            c.max = std::max(c.max, c.min);
        }
        return combine_across(cells, BoxParams{});
    });
    // Solved against the column width, so `bar_x` and `bar_width` follow the page's width.
    bind_owned(folder_cells, *this, *this,
               [](NotesPage& p) { return kFolderRow.solve(p.folder_row_cells(), p.column_width()); });
    // An empty list reports default constraints. Otherwise the cards are stacked with kRows, and
    // max is unbounded because the list scrolls.
    bind_owned(list_vertical, *this, *this, [](NotesPage& p) {
        const std::vector<LayoutConstraints> cells = p.row_vertical_cells();
        if (cells.empty()) return LayoutConstraints{};
        LayoutConstraints c = combine_along(cells, kRows);
        c.max = kMaxFloat;
        return c;
    });
    bind_owned(list_horizontal, *this, *this, [](NotesPage& p) { return p.measure_notes(); });
    // The cells are measured for the current page width, then solved down against the page height.
    bind_owned(column_cells, *this, *this, [](NotesPage& p) {
        return kColumn.solve(p.column_vertical_cells(p.page_width.get()), p.page_height.get());
    });
    // The viewport is the column width, capped at the widest card's max and kept non-negative.
    bind_owned(list_width, *this, *this, [](NotesPage& p) {
        return non_negative(std::min(p.column_width(), p.list_horizontal.get().max));
    });
    // The content is at least the widest card's min, so it can grow wider than the viewport.
    bind_owned(content_width, *this, *this,
               [](NotesPage& p) { return std::max(p.list_width.get(), p.list_horizontal.get().min); });
    // At least the visible list span, and at least the stacked cards' min, so every card fits the
    // content.
    bind_owned(content_height, *this, *this, [](NotesPage& p) {
        return std::max(p.column_cells.get().list.size, p.list_vertical.get().min);
    });
    // The row spans fill `content_height`; `row_y` and `row_height` read back from here.
    bind_owned(row_cells, *this, *this, [](NotesPage& p) {
        return stack_rows(p.row_vertical_cells(), kRows, p.content_height.get());
    });
    bind_owned(list.viewport_width, *this, *this, [](NotesPage& p) { return p.content_width.get(); });
    bind_owned(list.viewport_height, *this, *this, [](NotesPage& p) { return p.content_height.get(); });

    // Texts are measured and drawn in exactly their rectangles.
    bind_owned(title.width, *this, *this, [](NotesPage& p) { return p.column_width(); });
    // The title and explanation are measured and drawn within the column width and their solved
    // heights.
    bind_size<&NotesPage::column_cells, &NotesColumn::title>(title.height, *this);
    bind_owned(explanation.width, *this, *this, [](NotesPage& p) { return p.column_width(); });
    bind_size<&NotesPage::column_cells, &NotesColumn::explanation>(explanation.height, *this);
    // The folder button's x comes from its span in `folder_cells`. Its y of 0 is relative to
    // `folder_row`, and its height is at least kButtonFloor.
    bind_x<&NotesPage::folder_cells, &FolderRow::button>(folder_button, *this);
    folder_button.y.set(0);
    bind_owned(folder_button.height, *this, *this,
               [](NotesPage& p) { return std::max(p.folder_row_height(), kButtonFloor); });
}

// Dynamic index 3 is `rows`; the others go to the base class. The visible band starts at
// `-viewport_y` and spans the list's height. For example, `viewport_y` −200 with a 300-high list
// walks rows between 200 and 500.
std::uint64_t NotesPage::visit_dynamic_node(std::uint32_t dynamic_index, VisitOrder order, VisitorRef v) {
    if (dynamic_index != 3) return TreeKind::visit_dynamic_node(dynamic_index, order, v);
    const float top = -list.viewport_y.get();
    return visit_rows_in_view(rows, row_cells.get(), top, top + column_cells.get().list.size, order, v);
}

// `conditional_range` makes a binding that calls this re-evaluate when the part comes or goes. The
// result is null while the part is absent.
NoteCount* NotesPage::count_part() const {
    conditional_range(note_count);  // follows the part coming and going
    return static_cast<NoteCount*>(note_count.instance.get());
}
NoteSearch* NotesPage::search_part() const {
    conditional_range(note_search);
    return static_cast<NoteSearch*>(note_search.instance.get());
}
VaultBar* NotesPage::bar_part() const {
    conditional_range(vault_bar);
    return static_cast<VaultBar*>(vault_bar.instance.get());
}

// The explanation wraps within `inner`, the width minus both insets. Absent parts contribute an
// empty BoxCell, and the list enters as a scrolling cell.
std::array<BoxCell, 6> NotesPage::column_vertical_cells(float width) {
    const float inner = non_negative(width - 2 * kInset);
    NoteCount* count = count_part();
    NoteSearch* search = search_part();
    return {measure_text(*this, title, Orientation::Vertical),
            measure_text(*this, explanation, Orientation::Vertical, inner),
            folder_row_vertical.get(),
            count != nullptr ? BoxCell(count->layout_constraints(1)) : BoxCell(),
            search != nullptr ? BoxCell(search->layout_constraints(1)) : BoxCell(),
            scrolling_cell(list_vertical.get())};
}

// The button gets stretch 0 so it keeps its width. The bar's cell is empty while no folder is
// linked.
std::array<BoxCell, 2> NotesPage::folder_row_cells() {
    LayoutConstraints button = clamp_reported(folder_button.horizontal_constraints.get());
    button.stretch = 0;
    VaultBar* bar = bar_part();
    return {button, bar != nullptr ? BoxCell(bar->layout_constraints(0)) : BoxCell()};
}

// One card per note, all of one height.
std::vector<LayoutConstraints> NotesPage::row_vertical_cells() {
    // One copy of the shared card measure per note; when `n` is 0, nothing is measured.
    const std::size_t n = row_count(rows.model.get());
    return std::vector<LayoutConstraints>(n, n > 0 ? NoteRow::vertical_of(*this) : LayoutConstraints{});
}

// The widest card: the notes the viewport needs at once, then a round of others from the top;
// a note keeps its measure until it changes.
LayoutConstraints NotesPage::measure_notes() {
    // `follow` hands the current model to `measuring`. Only notes already measured are folded, so
    // the width grows as later rounds finish. With none measured, this returns default
    // constraints.
    measuring.follow(rows.model.get(), {this});
    std::vector<LayoutConstraints> cells;
    cells.reserve(measuring.memos().size());
    measuring.for_each_measured([&](const LayoutConstraints& width) { cells.push_back(width); });
    if (cells.empty()) return LayoutConstraints{};
    return combine_across(cells, BoxParams{});
}

// Clamped at zero when the page is narrower than both insets.
float NotesPage::column_width() const { return non_negative(page_width.get() - 2 * kInset); }
float NotesPage::count_y() const { return column_cells.get().count.pos; }
float NotesPage::count_height() const { return column_cells.get().count.size; }
float NotesPage::search_y() const { return column_cells.get().search.pos; }
float NotesPage::search_height() const { return column_cells.get().search.size; }
float NotesPage::folder_row_height() const { return column_cells.get().folder_row.size; }
float NotesPage::bar_x() const { return folder_cells.get().bar.pos; }
float NotesPage::bar_width() const { return folder_cells.get().bar.size; }
// These read the solved row spans for one index.
float NotesPage::row_y(std::int32_t index) const {
    return row_cells.get().y(index);
}
float NotesPage::row_height(std::int32_t index) const {
    return row_cells.get().height(index);
}

// The list uses `list_width` rather than the column width, so a viewport narrower than the column
// is placed at kInset with its own width.
ItemRect NotesPage::own_item_rect(std::uint32_t node) const {
    const NotesColumn& col = column_cells.get();
    const float w = column_width();
    switch (node) {
        case node_of<&NotesPage::root>(): return page_rect(*this);
        case node_of<&NotesPage::title>(): return {kInset, col.title.pos, w, col.title.size};
        case node_of<&NotesPage::explanation>(): return {kInset, col.explanation.pos, w, col.explanation.size};
        case node_of<&NotesPage::folder_row>(): return {kInset, col.folder_row.pos, w, col.folder_row.size};
        case node_of<&NotesPage::list>(): return {kInset, col.list.pos, list_width.get(), col.list.size};
        // The backend shifts the scroll area's content by its scroll position.
        case node_of<&NotesPage::content>(): return {0, 0, content_width.get(), content_height.get()};
        default: return {};
    }
}

// Only LABEL requests for the title and explanation are answered.
bool NotesPage::own_accessible_text(std::uint32_t node, std::uint32_t kind, std::string& out) const {
    if (kind != LABEL) return false;
    if (node == node_of<&NotesPage::title>()) out = title.text.get();
    else if (node == node_of<&NotesPage::explanation>()) out = explanation.text.get();
    else return false;
    return true;
}

// The `const_cast` is needed because `measure_text` and `column_vertical_cells` take the page as
// mutable.
LayoutConstraints NotesPage::layout_constraints(std::uint8_t orientation) const {
    auto& p = const_cast<NotesPage&>(*this);
    if (orientation_from(orientation) == Orientation::Horizontal) {
        NoteCount* count = count_part();
        NoteSearch* search = search_part();
        const ColumnBox::Cells cells{measure_text(p, title, Orientation::Horizontal),
                                     measure_text(p, explanation, Orientation::Horizontal),
                                     folder_row_horizontal.get(),
                                     count != nullptr ? BoxCell(count->layout_constraints(0)) : BoxCell(),
                                     search != nullptr ? BoxCell(search->layout_constraints(0)) : BoxCell(),
                                     scrolling_cell(list_horizontal.get())};
        // Across, the page answers for the widest of its present cells, with the list counted at
        // its measured width.
        return clamp_reported(kColumn.across(cells));
    }
    // Down, the cells are measured at the current page width and stacked; stretch 1 lets the page
    // take any spare height.
    LayoutConstraints c = kColumn.along(p.column_vertical_cells(page_width.get()));
    c = clamp_reported(c);
    c.stretch = 1;
    return c;
}

// Measures for a given width rather than `page_width`. Min and preferred are kept non-negative,
// and max is kept between min and kMaxFloat.
LayoutConstraints NotesPage::measured_layout(float width) {
    LayoutConstraints c = kColumn.along(column_vertical_cells(width));
    c.min = std::max(c.min, 0.0f);
    c.preferred = std::max(c.preferred, 0.0f);
    c.max = std::min(std::max(c.max, c.min), kMaxFloat);
    c.max_pct = 100;
    c.min_pct = 0;
    c.stretch = 1;
    return c;
}

}  // namespace mirevox::ui
