/*
 * Shows the history row selected in AppState as a column of badge, title, subtitle, last-used
 * line, gap and restart button, or, in MeetingDetailPlaceholder, a centred icon and hint. Every
 * bound text and colour reads selected_row, which looks the selected index up in the history
 * model. The cells property solves the column against panel_height, taken from the owning
 * MeetingListPage, and the text heights, the badge and restart positions and own_item_rect all
 * read those cells. layout_constraints reports widths from the horizontal property and heights
 * from measure_constraints.
 */
#include "ui/pages/meetings/meeting_detail.h"

#include <cmath>

#include "ui/app_state/app_state.h"
#include "ui/pages/meetings/meeting_list_page.h"
#include "ui/pages/meetings/page_common.h"
#include "ui/structure/box.h"
#include "ui/structure/layout_rules.h"
#include "ui/structure/text_part.h"
#include "ui/style/style.h"

namespace mirevox::ui {

namespace {

// Node ids of the three text parts, shared by the measuring, placing and accessibility code below.
constexpr std::uint32_t TITLE = node_of<&MeetingDetail::title>(), SUBTITLE = node_of<&MeetingDetail::subtitle>(),
                        LAST_USED = node_of<&MeetingDetail::last_used>();
constexpr std::uint32_t PLACEHOLDER_HINT = node_of<&MeetingDetailPlaceholder::hint>();
using L = MeetingDetailLines;
// Six cells SPACING apart with INSET before the first and after the last, packed from the start.
constexpr Box<L, &L::badge, &L::title, &L::subtitle, &L::last_used, &L::gap, &L::restart> COLUMN{
    {MeetingDetail::SPACING, MeetingDetail::INSET, MeetingDetail::INSET, Alignment::Start}};
// No gap and no insets; the icon row and the hint are centred as a group in the panel's height.
constexpr Box<PlaceholderLines, &PlaceholderLines::icon_row, &PlaceholderLines::hint> PLACEHOLDER_COLUMN{
    {0, 0, 0, Alignment::Center}};
constexpr float BADGE_HEIGHT = style::badge.height;
constexpr float GAP = 8;
constexpr float BUTTON_MIN = style::size::button_height;

// Outside a MeetingListPage the height is 0, so the column is solved against zero room.
float page_height_of(const TreeInstance& t) {
    const auto* page = t.owner_as<MeetingListPage>();
    return page != nullptr ? page->page_height.get() : 0.0f;
}

}  // namespace

// ---- the detail panel

HistoryRow MeetingDetail::selected_row() const {
    AppState& s = app_state();
    const std::int32_t i = s.selected_index.get();
    const ModelHandle<HistoryRow>& m = s.history.get();
    // A negative index or an empty model handle gives a default row.
    if (i < 0 || !m) return {};
    // An index the model has no row for also falls back to the default row.
    return m->row_data(static_cast<std::size_t>(i)).value_or(HistoryRow{});
}

void MeetingDetail::init() {
    style::apply(title, style::type::detail_title, style::palette::text);
    title.width.set(CONTENT_WIDTH);
    style::apply(subtitle, style::type::caption, style::palette::text_secondary);
    subtitle.width.set(CONTENT_WIDTH);
    style::apply(last_used, style::type::caption, style::palette::text_tertiary);
    last_used.width.set(CONTENT_WIDTH);
    init_widget<&MeetingDetail::badge>();
    init_widget<&MeetingDetail::restart>();
    bind_owned(badge.text, *this, *this,
               [](MeetingDetail& d) -> std::string { return d.selected_row().is_talk ? "대화" : "회의"; });
    bind_owned(badge.background, *this, *this,
               [](MeetingDetail& d) -> Brush { return style::kind_look(d.selected_row().is_talk).fill; });
    bind_owned(badge.text_colour, *this, *this,
               [](MeetingDetail& d) -> Brush { return style::kind_look(d.selected_row().is_talk).tint; });
    badge.x.set(INSET);
    bind_owned(badge.y, *this, *this, [](MeetingDetail& d) { return d.cells.get().badge.pos; });
    bind_owned(restart.text, *this, *this, [](MeetingDetail& d) -> std::string {
        return d.selected_row().is_talk ? "이 대화 다시 시작" : "이 회의 다시 시작";
    });
    // Restarting is refused both while a session is live and while a request is under way.
    bind_owned(restart.enabled, *this, *this,
               [](MeetingDetail& d) { return !d.app_state().live.get() && !d.app_state().busy.get(); });
    // Only a weak handle is captured; if the panel is gone by click time the handler does nothing.
    TreeWeak me = self.weak;
    restart.clicked.set_handler([me] {
        TreeHandle keep = me.upgrade();
        if (!keep) return;
        AppState& s = static_cast<MeetingDetail*>(keep.get())->app_state();
        // The index is read at click time and untracked, so the handler adds no dependency.
        s.restart_meeting.call(s.selected_index.get_untracked());
    });
    restart.x.set(INSET);
    restart.width.set(CONTENT_WIDTH);
    bind_y<&MeetingDetail::cells, &MeetingDetailLines::restart>(restart, *this);

    bind_owned(panel_height, *this, *this, [](MeetingDetail& d) { return page_height_of(d); });
    bind_owned(title.text, *this, *this, [](MeetingDetail& d) { return d.selected_row().title; });
    bind_owned(subtitle.text, *this, *this, [](MeetingDetail& d) { return d.selected_row().subtitle; });
    bind_owned(last_used.text, *this, *this,
            [](MeetingDetail& d) { return std::string(LAST_USED_PREFIX) + d.selected_row().last_used; });
    // The badge is pinned to BADGE_HEIGHT with its preferred kept non-negative and its stretch
    // capped at 1. The gap comes from fixed_size(GAP, 1) with its preferred zeroed, though
    // own_item_rect always draws it GAP high. The title is measured at CONTENT_WIDTH so it may
    // wrap, while the subtitle and last-used line take one line each.
    bind_owned(cells, *this, *this, [](MeetingDetail& d) {
        LayoutConstraints badge = d.badge.vertical_constraints();
        badge.min = badge.max = BADGE_HEIGHT;
        badge.preferred = std::max(badge.preferred, 0.0f);
        badge.stretch = std::min(badge.stretch, 1.0f);
        LayoutConstraints gap = fixed_size(GAP, 1);
        gap.preferred = 0;
        return COLUMN.solve({badge, measure_text_part(d, TITLE, 1, CONTENT_WIDTH), one_line_height(d, SUBTITLE),
                             one_line_height(d, LAST_USED), gap, d.button_cell()},
                            d.panel_height.get());
    });
    bind_owned(title.height, *this, *this, [](MeetingDetail& d) { return d.cells.get().title.size; });
    bind_owned(subtitle.height, *this, *this, [](MeetingDetail& d) { return d.cells.get().subtitle.size; });
    bind_owned(last_used.height, *this, *this, [](MeetingDetail& d) { return d.cells.get().last_used.size; });
    // The widths are combined across with INSET on each side, and the stretch is capped at 0 so
    // the panel never asks to grow wider.
    bind_owned(horizontal, *this, *this, [](MeetingDetail& d) {
        const std::array children{d.badge.horizontal_constraints(), measure_text_part(d, TITLE, 0, -1.0f),
                                  measure_text_part(d, SUBTITLE, 0, -1.0f),
                                  measure_text_part(d, LAST_USED, 0, -1.0f), d.restart.horizontal_constraints.get()};
        LayoutConstraints c = combine_across(children, BoxParams{0, INSET, INSET, Alignment::Stretch});
        c.stretch = std::min(c.stretch, 0.0f);
        return c;
    });
}

// The restart button counts at least 40 high, its maximum at most the largest float and its
// stretch at most 1.
LayoutConstraints MeetingDetail::button_cell() const {
    LayoutConstraints b = restart.vertical_constraints.get();
    // The button never counts lower than the style's button height, whatever it measures.
    b.min = std::max(b.min, BUTTON_MIN);
    b.max = std::min(b.max, kMaxFloat);
    b.preferred = std::max(b.preferred, 0.0f);
    b.stretch = std::min(b.stretch, 1.0f);
    return b;
}

// The height wanted at width w. The title wraps at w less both insets, taken as 0 when w is
// narrower than the two insets.
LayoutConstraints MeetingDetail::measure_constraints(float w) {
    const float content = non_negative(w - 2 * INSET);
    const LayoutConstraints t = measure_text_part(*this, TITLE, 1, content);
    const LayoutConstraints s = one_line_height(*this, SUBTITLE);
    const LayoutConstraints l = one_line_height(*this, LAST_USED);
    const LayoutConstraints badge = this->badge.vertical_constraints();
    const LayoutConstraints button = restart.vertical_constraints.get();
    // Everything not measured: two insets, the badge, the gap and 5 spacings, one between each
    // pair of the six cells.
    const float fixed = 2 * INSET + BADGE_HEIGHT + GAP + 5 * SPACING;
    LayoutConstraints c;
    c.min = fixed + t.min + s.min + l.min + BUTTON_MIN;
    // The button's preferred height is capped by its maximum but never below BUTTON_MIN; for
    // example, a preferred 36 with BUTTON_MIN 40 counts 40.
    c.preferred = fixed + held(t) + held(s) + held(l) + std::max(BUTTON_MIN, std::min(button.preferred, button.max));
    c.max = kMaxFloat;
    // The bare 1 is the gap's stretch, beside the badge's and the button's, each capped at 1.
    c.stretch = std::min(badge.stretch, 1.0f) + t.stretch + s.stretch + l.stretch + 1 + std::min(button.stretch, 1.0f);
    return c;
}

LayoutConstraints MeetingDetail::layout_constraints(std::uint8_t orientation) {
    const LayoutConstraints h = horizontal.get();
    // Any orientation but 1 reports the horizontal constraints.
    if (orientation != 1) return clamp_reported(h);
    LayoutConstraints v = measure_constraints(WIDTH);
    const float preferred_width = held(h);
    // The preferred height follows the width the panel would like, when that differs.
    if (std::fabs(preferred_width - WIDTH) >= 1e-6f) v.preferred = measure_constraints(preferred_width).preferred;
    return clamp_reported(v);
}

ItemRect MeetingDetail::own_item_rect(std::uint32_t node) const {
    const MeetingDetailLines& c = cells.get();
    const auto line = [](Span s) { return ItemRect{INSET, s.pos, CONTENT_WIDTH, s.size}; };
    // The badge and the restart button are absent here because they are placed through their own x
    // and y properties; unknown nodes get an empty rectangle.
    switch (node) {
        case node_of<&MeetingDetail::panel>(): return {0, 0, WIDTH, panel_height.get()};
        case TITLE: return line(c.title);
        case SUBTITLE: return line(c.subtitle);
        case LAST_USED: return line(c.last_used);
        case node_of<&MeetingDetail::gap>(): return {INSET, c.gap.pos, CONTENT_WIDTH, GAP};
        default: return {};
    }
}

bool MeetingDetail::own_accessible_text(std::uint32_t node, std::uint32_t kind, std::string& out) const {
    if (kind != LABEL) return false;
    // Only the three text lines carry label text.
    switch (node) {
        case TITLE: out = title.text.get(); return true;
        case SUBTITLE: out = subtitle.text.get(); return true;
        case LAST_USED: out = last_used.text.get(); return true;
        default: return false;
    }
}

// ---- the placeholder

void MeetingDetailPlaceholder::init() {
    hint.text.set(HINT);
    style::apply(hint, style::type::caption, style::palette::text_tertiary);
    hint.h_align.set(HAlign::Center);
    hint.width.set(MeetingDetail::WIDTH);
    icon.source.set(Image{icons::LIST});
    icon.colorize.set(style::palette::text_tertiary);
    bind_owned(panel_height, *this, *this, [](MeetingDetailPlaceholder& p) { return page_height_of(p); });
    // The icon counts a fixed ICON high, and the hint one line.
    bind_owned(cells, *this, *this, [](MeetingDetailPlaceholder& p) {
        return PLACEHOLDER_COLUMN.solve({fixed_size(ICON), one_line_height(p, PLACEHOLDER_HINT)}, p.panel_height.get());
    });
    bind_owned(hint.height, *this, *this, [](MeetingDetailPlaceholder& p) { return p.cells.get().hint.size; });
}

ItemRect MeetingDetailPlaceholder::item_rect(std::uint32_t node) const {
    const PlaceholderLines& c = cells.get();
    switch (node) {
        case node_of<&MeetingDetailPlaceholder::root>(): return {0, 0, MeetingDetail::WIDTH, panel_height.get()};
        case node_of<&MeetingDetailPlaceholder::icon_row>():
            return {0, c.icon_row.pos, MeetingDetail::WIDTH, c.icon_row.size};
        case PLACEHOLDER_HINT: return {0, c.hint.pos, MeetingDetail::WIDTH, c.hint.size};
        // The icon is centred across its row and sits at the row's top.
        case node_of<&MeetingDetailPlaceholder::icon>(): return {(MeetingDetail::WIDTH - ICON) / 2, 0, ICON, ICON};
        default: return {};
    }
}

LayoutConstraints MeetingDetailPlaceholder::layout_constraints(std::uint8_t orientation) {
    const LayoutConstraints h = measure_text_part(*this, PLACEHOLDER_HINT, orientation, -1.0f);
    LayoutConstraints c;
    // Vertically the icon stacks over the hint. Across, the wider of the two sets the minimum, the
    // maximum is never below that minimum, and the stretch is capped at 0.
    if (orientation == 1) {
        c.min = ICON + h.min;
        c.preferred = ICON + held(h);
        c.stretch = h.stretch;
    } else {
        c.min = std::max(ICON, h.min);
        c.max = std::max(std::min(h.max, kMaxFloat), c.min);
        c.preferred = held(std::max(ICON, h.preferred), c.min, c.max);
        c.stretch = std::min(h.stretch, 0.0f);
    }
    return clamp_reported(c);
}

bool MeetingDetailPlaceholder::accessible_text(std::uint32_t node, std::uint32_t kind, std::string& out) const {
    // Only the hint offers text, and only as a label.
    if (node != PLACEHOLDER_HINT || kind != LABEL) return false;
    out = HINT;
    return true;
}

}  // namespace mirevox::ui

