/*
 * Builds one entry of the meetings list: an icon showing the kind, a text column with title and
 * subtitle, and the age on the right. widths_of computes width constraints from a HistoryRow and a
 * tree, so the page's width measuring and the row's own widths property use the same rule. init
 * binds the row to its data, takes its width and y from the owning page, solves the three columns
 * across and the two lines down, and styles the background by selection and hover. A click reports
 * the row's index through select_meeting.
 */
#include "ui/pages/meetings/meeting_row.h"

#include "ui/app_state/app_state.h"
#include "ui/pages/meetings/meeting_list_page.h"
#include "ui/pages/meetings/page_common.h"
#include "ui/structure/text_part.h"
#include "ui/style/style.h"

namespace mirevox::ui {

namespace {

constexpr std::uint32_t AGE = node_of<&MeetingRow::age>(), TITLE = node_of<&MeetingRow::title>(),
                        SUBTITLE = node_of<&MeetingRow::subtitle>();
// Icon, text and age across, each stretched to the row's height.
constexpr Box<MeetingRowColumns, &MeetingRowColumns::icon, &MeetingRowColumns::text, &MeetingRowColumns::age> OUTER{
    {12, 12, 14, Alignment::Stretch}};
using LinesBox = Box<MeetingRowLines, &MeetingRowLines::title, &MeetingRowLines::subtitle>;
// The title and subtitle stacked and centred in the text column.
constexpr LinesBox INNER{{3, 0, 0, Alignment::Center}};

// The text column's lines: one line high each.
LinesBox::Cells line_cells(MeetingRow& r) { return {one_line_height(r, TITLE), one_line_height(r, SUBTITLE)}; }

// Null when the row is not owned by a meetings page; each caller then falls back to 0 or a local
// measure.
MeetingListPage* page_of(const MeetingRow& r) { return r.owner_as<MeetingListPage>(); }

// Measures the text horizontally in the type's size and weight, with the given shape.
LayoutConstraints advance_of(TreeInstance& tree, const std::string& text, style::TypePair type, TextShape shape) {
    return measure_words(tree, text, type.size, type.weight, shape, Orientation::Horizontal);
}

}  // namespace

// The title elides, so it may shrink to the width of "…" (or to its own width when shorter);
// the page measures "…" once for all its rows.
MeetingRowWidths MeetingRow::widths_of(TreeInstance& tree, const HistoryRow& row, float ellipsis) {
    LayoutConstraints title = advance_of(tree, row.title, style::type::entry_title, TextShape::Eliding);
    // Example: a title 180 wide with an 11 px "…" may shrink to 11; a title 8 wide keeps 8.
    title.min = std::min(title.preferred, ellipsis);
    const std::array cells{title, advance_of(tree, row.subtitle, style::type::small, TextShape::OneLine)};
    // The text column is as wide as the wider of title and subtitle; the age is measured
    // separately.
    return {combine_across(cells, BoxParams{}), advance_of(tree, row.last_used, style::type::small, TextShape::OneLine)};
}

LayoutConstraints MeetingRowWidths::row() const {
    const LayoutConstraints& c = column;
    const LayoutConstraints& a = age;
    LayoutConstraints h;
    // The row adds the column, the age and INSETS: with a column min of 11 and an age min of 40,
    // min is 51 + INSETS. max is kept at least min.
    h.min = sat_add(sat_add(c.min, a.min), MeetingRow::INSETS);
    h.max = std::max(sat_add(sat_add(c.max, a.max), MeetingRow::INSETS), h.min);
    h.preferred = sat_add(sat_add(held(c), held(a)), MeetingRow::INSETS);
    // The age's stretch plus the text column's 1.
    h.stretch = a.stretch + 1;
    return clamp_reported(h);
}

void MeetingRow::init() {
    style::apply_frame(background, style::row::meeting);
    icon_box.border_radius.set(style::radius::control);
    style::apply(title, style::type::entry_title, style::palette::text);
    // A title that is too long is elided, which matches the ellipsis-based min from widths_of.
    title.overflow.set(Overflow::Elide);
    style::apply(subtitle, style::type::small, style::palette::text_tertiary);
    style::apply(age, style::type::small, style::palette::text_tertiary);
    age.v_align.set(VAlign::Center);
    age.height.set(HEIGHT);
    touch.cursor.set(CursorShape::Pointer);

    bind_owned(background.background, *this, *this, [](MeetingRow& r) {
        // The face depends on whether this row's index is the selected one and on hover.
        return style::row::meeting.face(r.index.get() == r.app_state().selected_index.get(), r.touch.has_hover.get());
    });
    bind_owned(icon_box.background, *this, *this, [](MeetingRow& r) -> Brush { return style::kind_look(r.data.get().is_talk).fill; });
    bind_owned(icon.colorize, *this, *this, [](MeetingRow& r) -> Brush { return style::kind_look(r.data.get().is_talk).tint; });
    bind_owned(icon.source, *this, *this, [](MeetingRow& r) { return Image{r.data.get().is_talk ? icons::TALK : icons::MEETING}; });
    bind_owned(title.text, *this, *this, [](MeetingRow& r) { return r.data.get().title; });
    bind_owned(subtitle.text, *this, *this, [](MeetingRow& r) { return r.data.get().subtitle; });
    bind_owned(age.text, *this, *this, [](MeetingRow& r) { return r.data.get().last_used; });

    // Rows fill the list's content width; 0 without a page.
    bind_owned(row_width, *this, *this, [](MeetingRow& r) {
        MeetingListPage* p = page_of(r);
        return p != nullptr ? p->list_content_width.get() : 0.0f;
    });
    // y comes from the page's solved row spans for this index.
    bind_owned(row_y, *this, *this, [](MeetingRow& r) {
        MeetingListPage* p = page_of(r);
        return p != nullptr ? p->row_y(r.index.get()) : 0.0f;
    });

    bind_owned(widths, *this, *this, [](MeetingRow& r) {
        const MeetingListPage* p = page_of(r);
        // Uses the page's shared ellipsis width, or measures "…" itself when the row has no page.
        const float ellipsis = p != nullptr ? p->title_ellipsis_width.get() : text_advance(r, style::type::entry_title, "…");
        return widths_of(r, r.data.get(), ellipsis);
    });
    bind_owned(column_horizontal, *this, *this, [](MeetingRow& r) { return r.widths.get().column; });
    bind_owned(column_vertical, *this, *this, [](MeetingRow& r) {
        LayoutConstraints c = INNER.along(line_cells(r));
        // The column may be given any height.
        c.max = kMaxFloat;
        return c;
    });
    bind_owned(age_horizontal, *this, *this, [](MeetingRow& r) { return r.widths.get().age; });
    bind_owned(row_horizontal, *this, *this, [](MeetingRow& r) { return r.widths.get().row(); });

    bind_owned(columns, *this, *this, [](MeetingRow& r) {
        LayoutConstraints col = r.column_horizontal.get();
        // Stretch 1 makes the text column take what the 36 px icon and the age leave.
        col.stretch = 1;
        return OUTER.solve({fixed_size(36), col, r.age_horizontal.get()}, r.row_width.get());
    });
    // The two lines are solved inside the fixed row height.
    bind_owned(lines, *this, *this, [](MeetingRow& r) { return INNER.solve(line_cells(r), HEIGHT); });
    bind_owned(title.width, *this, *this, [](MeetingRow& r) { return r.columns.get().text.size; });
    bind_owned(subtitle.width, *this, *this, [](MeetingRow& r) { return r.columns.get().text.size; });
    bind_owned(age.width, *this, *this, [](MeetingRow& r) { return r.columns.get().age.size; });
    bind_owned(title.height, *this, *this, [](MeetingRow& r) { return r.lines.get().title.size; });
    bind_owned(subtitle.height, *this, *this, [](MeetingRow& r) { return r.lines.get().subtitle.size; });

    TreeWeak me = self.weak;
    touch.clicked.set_handler([me] {
        TreeHandle keep = me.upgrade();
        if (!keep) return;
        auto& r = *static_cast<MeetingRow*>(keep.get());
        // The index is read untracked, at click time, through a weak handle that does nothing once
        // the row is gone.
        r.app_state().select_meeting.call(r.index.get_untracked());
    });
}

ItemRect MeetingRow::item_rect(std::uint32_t node) const {
    const MeetingRowColumns& c = columns.get();
    const MeetingRowLines& l = lines.get();
    switch (node) {
        // Only the background is placed at row_y in the list content; the other nodes are relative
        // to their parents.
        case node_of<&MeetingRow::background>(): return {0, row_y.get(), row_width.get(), HEIGHT};
        case node_of<&MeetingRow::icon_box>(): return {c.icon.pos, 14, 36, 36};
        case node_of<&MeetingRow::column>(): return {c.text.pos, 0, c.text.size, HEIGHT};
        case AGE: return {c.age.pos, 0, c.age.size, HEIGHT};
        case node_of<&MeetingRow::touch>(): return {0, 0, row_width.get(), HEIGHT};
        // Centres the 18 px icon in its 36 px box: (36 - 18) / 2 = 9.
        case node_of<&MeetingRow::icon>(): return {9, 9, 18, 18};
        case TITLE: return {0, l.title.pos, c.text.size, l.title.size};
        case SUBTITLE: return {0, l.subtitle.pos, c.text.size, l.subtitle.size};
        default: return {};
    }
}

LayoutConstraints MeetingRow::layout_constraints(std::uint8_t orientation) const {
    if (orientation != 1) return row_horizontal.get();
    auto& r = const_cast<MeetingRow&>(*this);
    const LayoutConstraints& col = column_vertical.get();
    const float age_min = one_line_height(r, AGE).min;
    LayoutConstraints v = fixed_size(HEIGHT);
    // The height is fixed at HEIGHT; preferred is the largest of 36, the column's min and the
    // age's one-line min.
    v.preferred = std::max({36.0f, col.min, age_min});
    return clamp_reported(v);
}

bool MeetingRow::accessible_text(std::uint32_t node, std::uint32_t kind, std::string& out) const {
    // Labels only: the title, subtitle and age nodes read the row's data directly.
    if (kind != LABEL) return false;
    const HistoryRow& row = data.get();
    switch (node) {
        case TITLE: out = row.title; return true;
        case SUBTITLE: out = row.subtitle; return true;
        case AGE: out = row.last_used; return true;
        default: return false;
    }
}

}  // namespace mirevox::ui
