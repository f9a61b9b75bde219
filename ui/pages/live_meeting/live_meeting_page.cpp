#include "ui/pages/live_meeting/live_meeting_page.h"

#include <algorithm>
#include <cmath>

#include "ui/app_state/app_state.h"
#include "ui/pages/page_host.h"
#include "ui/structure/box.h"
#include "ui/structure/layout_rules.h"
#include "ui/style/style.h"

namespace mirevox::ui {

namespace {

using P = LiveMeetingPage;
namespace palette = style::palette;

// Columns.
constexpr float kPanelWidth = 320;
// Left column: padding and spacing.
constexpr float kLeftTop = 26, kLeftLeft = 40, kLeftRight = 32, kLeftGap = 10;
constexpr float kHeaderGap = 10, kTitleMinHeight = 24, kBadgeTop = 4;
// Transcript list.
constexpr BoxParams kTranscriptBox{2, 0, 90, Alignment::Start};
// Answer panel.
constexpr float kPanelPad = 18, kPanelGap = 10, kComposeHeight = style::size::field_height;
constexpr BoxParams kCardBox{8, 0, 0, Alignment::Start};
// Control bar.
// The bar is 420 wide where the left column has room for it and otherwise keeps the room it has
// below it (22) at both sides, so it never reaches over the sidebar or the answer panel.
constexpr float kBarWidth = 420, kBarHeight = 56, kBarBottom = 22;
constexpr float kBarPadLeft = 20, kBarPadRight = 8, kBarGap = 14;
constexpr float kDot = 14, kMeterWidth = 90, kMeterHeight = 8, kEndHeight = style::size::button_height;

// A cell that takes whatever room is left.
LayoutConstraints filler() {
    LayoutConstraints c;
    c.stretch = 1;
    return c;
}

// The level meter's fill: a level of 0.25 or more fills the track; anything that is not a number
// between 0 and 1 counts as the nearest bound (not a number as 0).
float fill_width(float level) {
    const float l = std::isnan(level) ? 0.0f : std::clamp(level, 0.0f, 1.0f);
    return std::min(4 * l, 1.0f) * kMeterWidth;
}

// ---- the column measurements shared by the layout bindings and measured_layout

float title_height(P& p) {
    return std::max(measure_text(p, p.title, Orientation::Vertical).preferred, kTitleMinHeight);
}

// The left column's cells at content width w: header row, hint line, transcript area.
std::array<BoxCell, 3> left_cells(P& p, float w) {
    return {fixed_size(title_height(p)), fixed_size(measure_text(p, p.hint, Orientation::Vertical, w).preferred), filler()};
}

float measure_panel_header(P& p) {
    const LayoutConstraints b = p.suggest.vertical_cell();
    return std::max({measure_text(p, p.panel_title, Orientation::Vertical).preferred, natural_size(b), b.min});
}

std::array<BoxCell, 4> panel_cells(P& p) {
    const float compose = std::max(kComposeHeight, natural_size(measure_input(p, p.compose.input, Orientation::Vertical)));
    return {fixed_size(p.panel_header_height.get()),
            fixed_size(measure_text(p, p.suggestion_status, Orientation::Vertical, kPanelWidth - 2 * kPanelPad).preferred),
            filler(), fixed_size(compose)};
}

constexpr Box<LiveColumns, &LiveColumns::left, &LiveColumns::panel> kColumnsRow{};
constexpr Box<LeftColumnLayout, &LeftColumnLayout::header, &LeftColumnLayout::hint, &LeftColumnLayout::transcript> kLeftBox{
    {kLeftGap, kLeftTop, 0, Alignment::Stretch}};
using HeaderBox = Box<HeaderLayout, &HeaderLayout::title, &HeaderLayout::badge>;
constexpr HeaderBox kHeaderRow{{kHeaderGap, 0, 0, Alignment::Stretch}};
using BarBox = Box<ControlBarLayout, &ControlBarLayout::dot, &ControlBarLayout::elapsed, &ControlBarLayout::meter,
                   &ControlBarLayout::space, &ControlBarLayout::end>;
constexpr BarBox kBarRow{{kBarGap, kBarPadLeft, kBarPadRight, Alignment::Stretch}};
constexpr Box<PanelLayout, &PanelLayout::header, &PanelLayout::status, &PanelLayout::cards, &PanelLayout::compose>
    kPanelBox{{kPanelGap, kPanelPad, kPanelPad, Alignment::Stretch}};

// The header row's cells: the title takes what the badge leaves.
HeaderBox::Cells header_cells(P& p) {
    LayoutConstraints t = measure_text(p, p.title, Orientation::Horizontal);
    t.stretch = 1;
    return {t, fixed_size(p.badge.tag_width())};
}

// A line's kind as far as the row's narrowest width goes: its speaker (1: the user's own), and
// whether it waits for its translation (2).
std::size_t line_kind(const TranscriptLine& l) { return (l.mine ? 1 : 0) | (waits_for_translation(l) ? 2 : 0); }

// The width of the left column (the page's width less the panel).
float left_width(const P& p) { return p.columns.get().left.size; }

}  // namespace

float LiveMeetingPage::page_width() const { return page_rect(*this).width; }
float LiveMeetingPage::page_height() const { return page_rect(*this).height; }

// The left column: the title with its status badge and the hint over the transcript.
void LiveMeetingPage::init_left_column() {
    root.background.set(palette::surface);
    style::apply(title, style::live::title, palette::text);
    title.overflow.set(Overflow::Elide);
    bind_owned(title.text, *this, *this, [](P& p) { return p.app_state().session_title.get(); });
    bind_owned(badge.text, *this, *this, [](P& p) { return p.app_state().status_text.get(); });
    bind_owned(badge.background, *this, *this,
               [](P& p) -> Brush { return p.app_state().live.get() ? palette::danger_fill : palette::fill; });
    bind_owned(badge.text_colour, *this, *this,
               [](P& p) -> Brush { return p.app_state().live.get() ? palette::danger : palette::text_secondary; });

    style::apply(hint, style::type::body, palette::text_tertiary);
    bind_owned(transcript_hint, *this, *this, [](P& p) -> std::string {
        AppState& a = p.app_state();
        if (!has_no_rows(a.transcript.get())) return {};
        return a.connecting.get() ? kHintConnecting : kHintWaiting;
    });
    bind_owned(hint.text, *this, *this, [](P& p) { return p.transcript_hint.get(); });
}

// The answer panel: its title, "제안 받기", the status line and the compose field.
void LiveMeetingPage::init_panel() {
    AppState& s = app_state();
    panel.background.set(palette::answer_panel);
    divider.background.set(palette::line);
    panel_title.text.set("답변 제안");
    style::apply(panel_title, style::live::panel_title, palette::text);
    panel_title.v_align.set(VAlign::Center);
    suggest.text.set("제안 받기");
    suggest.style.set(ButtonStyle::Secondary);
    suggest.font_size.set(style::live::panel_button.size);
    suggest.min_height.set(32);
    bind_owned(suggest.enabled, *this, *this, [](P& p) { return p.app_state().live.get(); });
    suggest.clicked.set_handler([&s] { s.suggest_now.call(); });
    style::apply(suggestion_status, style::type::small, palette::text_tertiary);
    bind_owned(suggestion_status.text, *this, *this, [](P& p) { return p.app_state().suggestion_status.get(); });
    bind_owned(suggestion_status.width, *this, *this, [](P&) { return kPanelWidth - 2 * kPanelPad; });

    compose.placeholder.set("내 말로 쓰면 상대 언어로 바꿔 드려요");
    link_two_way(compose.text, s.compose_text);
    bind_owned(compose.enabled, *this, *this, [](P& p) { return p.app_state().live.get(); });
    compose.accepted.set_handler([&s] { s.ask.call(); });
}

// The control bar: the live dot, the elapsed time, the level meter and "끝내기".
void LiveMeetingPage::init_control_bar() {
    AppState& s = app_state();
    bar_shadow.color.set(style::live::bar_shadow);
    bar_shadow.blur.set(18);
    bar_shadow.border_radius.set(style::radius::pill(kBarHeight));
    bar.background.set(palette::text);
    bar.border_radius.set(style::radius::pill(kBarHeight));
    live_dot.border_radius.set(style::radius::pill(kDot));
    bind_owned(live_dot.background, *this, *this,
               [](P& p) -> Brush { return p.app_state().live.get() ? palette::danger : palette::text_tertiary; });
    style::apply(elapsed, style::live::elapsed, palette::on_accent);
    elapsed.v_align.set(VAlign::Center);
    elapsed.even_figures.set(true);  // the meter beside it keeps still as the seconds go by
    bind_owned(elapsed.text, *this, *this, [](P& p) { return p.app_state().elapsed.get(); });
    meter.background.set(style::live::meter_track);
    meter.border_radius.set(style::radius::pill(kMeterHeight));
    meter_fill.background.set(palette::success);
    meter_fill.border_radius.set(style::radius::pill(kMeterHeight));
    bind_owned(level_fill, *this, *this, [](P& p) { return fill_width(p.app_state().input_level.get()); });
    end.text.set("끝내기");
    end.style.set(ButtonStyle::Danger);
    bind_owned(end.enabled, *this, *this, [](P& p) {
        AppState& a = p.app_state();
        return a.live.get() || a.connecting.get();
    });
    end.clicked.set_handler([&s] { s.end_session.call(); });
}

void LiveMeetingPage::init() {
    init_widget<&P::badge>();
    init_widget<&P::suggest>();
    init_widget<&P::compose>();
    init_widget<&P::end>();

    init_left_column();
    init_panel();
    init_control_bar();

    // ---- where the widgets sit, each relative to its parent item
    bind_pos<&P::header_layout, &HeaderLayout::badge>(badge.x, *this);
    badge.y.set(kBadgeTop);
    bind_owned(suggest.width, *this, *this, [](P& p) { return natural_size(p.suggest.horizontal_constraints.get()); });
    bind_owned(suggest.x, *this, *this, [](P& p) { return kPanelWidth - 2 * kPanelPad - p.suggest.width.get(); });
    bind_owned(suggest.height, *this, *this, [](P& p) { return p.panel_header_height.get(); });
    compose.x.set(kPanelPad);
    bind_y<&P::panel_layout, &PanelLayout::compose>(compose, *this);
    compose.width.set(kPanelWidth - 2 * kPanelPad);
    bind_x<&P::bar_layout, &ControlBarLayout::end>(end, *this);
    end.y.set((kBarHeight - kEndHeight) / 2);
    end.height.set(kEndHeight);

    // ---- lists
    bind_owned(rows.model, *this, *this, [](P& p) { return p.app_state().transcript.get(); });
    bind_owned(cards.model, *this, *this, [](P& p) { return p.app_state().suggestions.get(); });

    // ---- layouts
    bind_owned(columns, *this, *this, [](P& p) {
        LayoutConstraints l = p.layout_constraints(0);
        l.min -= kPanelWidth;
        l.max -= kPanelWidth;
        l.preferred -= kPanelWidth;
        l.stretch = 1;
        return kColumnsRow.solve({l, fixed_size(kPanelWidth)}, p.page_width());
    });
    bind_owned(left_layout, *this, *this, [](P& p) {
        return kLeftBox.solve(left_cells(p, left_width(p) - kLeftLeft - kLeftRight), p.page_height());
    });
    bind_owned(header_layout, *this, *this,
               [](P& p) { return kHeaderRow.solve(header_cells(p), left_width(p) - kLeftLeft - kLeftRight); });
    bind_owned(panel_header_height, *this, *this, [](P& p) { return measure_panel_header(p); });
    bind_owned(panel_layout, *this, *this, [](P& p) { return kPanelBox.solve(panel_cells(p), p.page_height()); });
    bind_owned(bar_layout, *this, *this, [](P& p) {
        LayoutConstraints space;
        space.stretch = 1;
        const BarBox::Cells cells{fixed_size(kDot), fixed_size(measure_text(p, p.elapsed, Orientation::Horizontal).preferred),
                                  fixed_size(kMeterWidth), space, fixed_size(natural_size(p.end.horizontal_constraints.get()))};
        // Never narrower than its parts need (the smallest window leaves it room for them).
        const Span column = p.columns.get().left;
        const float width = std::max(std::min(kBarWidth, non_negative(column.size - 2 * kBarBottom)), kBarRow.along(cells).min);
        ControlBarLayout b = kBarRow.solve(cells, width);
        b.bar = {column.pos + (column.size - width) / 2, width};
        return b;
    });

    // The transcript, laid out from its lines: rows get the list's width only when it changes
    // (see update_dynamic_nodes), and only the rows around the viewport have an instance.
    measuring.keep_instances(rows, *this, [](P& p) {
        return rows_around_view(p.transcript.layout.get(), p.transcript_rows.get().count(),
                                p.transcript_area.viewport_y.get(), p.left_layout.get().transcript.size);
    });
    bind_owned(transcript_min_width, *this, *this, [](P& p) {
        // A meeting has two speakers: each speaker (and the pending hint) is measured once, for
        // the kinds of line the transcript holds.
        const auto& kinds = p.line_kinds.count(p.rows.model.get(), &line_kind);
        float widest = 0;
        for (std::size_t k = 0; k < kinds.size(); ++k)
            if (kinds[k] > 0) widest = std::max(widest, MeetingTranscriptRow::min_width_of(p, (k & 1) != 0, (k & 2) != 0));
        return widest;
    });
    // A new word restacks the rows from its line on: the newest, or the one before it.
    bind_owned(transcript_rows, *this, *this, [](P& p) {
        return p.measuring.follow_stacked(p.rows.model.get(), {&p, p.transcript.row_width.get()}, kTranscriptBox,
                                          [](const TranscriptRowSize& s) { return s.row(); });
    });
    bind_owned(transcript_content_height, *this, *this, [](P& p) {
        return std::max(p.left_layout.get().transcript.size, p.transcript_rows.get().min_length());
    });
    bind_owned(transcript.layout, *this, *this,
               [](P& p) { return p.transcript_rows.get().spans(p.transcript_content_height.get()); });
    bind_owned(transcript_area.viewport_height, *this, *this, [](P& p) { return p.transcript_content_height.get(); });
    bind_owned(transcript_area.viewport_width, *this, *this, [](P& p) { return p.transcript.row_width.get(); });
    follow_newest(transcript_area.viewport_y, *this,
                  [](P& p) { return p.left_layout.get().transcript.size - p.transcript_content_height.get(); });

    // The cards, laid out from their rows: only the cards around the card area have an instance.
    // A wrapped text may be as narrow as any width, so every card takes the area's width.
    card_measures.keep_instances(cards, *this, [](P& p) {
        return rows_around_view(p.cards_list.layout.get(), p.card_cells.get().size(),
                                p.cards_area.viewport_y.get(), p.panel_layout.get().cards.size);
    });
    cards_list.row_width.set(kPanelWidth - 2 * kPanelPad);
    bind_owned(card_cells, *this, *this, [](P& p) {
        const auto sizes = p.card_measures.follow(p.cards.model.get(), {&p, p.cards_list.row_width.get()});
        return std::vector<LayoutConstraints>(sizes.begin(), sizes.end());
    });
    bind_owned(cards_content_height, *this, *this, [](P& p) {
        return std::max(p.panel_layout.get().cards.size, combine_along(p.card_cells.get(), kCardBox).min);
    });
    bind_owned(cards_list.layout, *this, *this, [](P& p) {
        return stack_rows(p.card_cells.get(), kCardBox, p.cards_content_height.get());
    });
    bind_owned(cards_area.viewport_height, *this, *this, [](P& p) { return p.cards_content_height.get(); });
    bind_owned(cards_area.viewport_width, *this, *this, [](P& p) { return p.cards_list.row_width.get(); });
}

bool LiveMeetingPage::update_dynamic_nodes() {
    bool changed = false;
    // The rows' width follows the list only when its value changes: a new line that leaves the
    // width as it was re-measures no other row. Rows are as wide as the area, or as their widest
    // one-line text needs when the area is narrower.
    const float area = left_width(*this) - kLeftLeft - kLeftRight;
    transcript.row_width.set(std::max(area, transcript_min_width.get_untracked()));
    if (TreeKind::update_dynamic_nodes()) changed = true;
    return changed;
}

std::uint64_t LiveMeetingPage::visit_dynamic_node(std::uint32_t dynamic_index, VisitOrder order, VisitorRef v) {
    // Only the rows and the cards inside their viewports.
    if (dynamic_index == 1) {
        const float top = -cards_area.viewport_y.get();
        return visit_rows_in_view(cards, cards_list.layout.get(), top, top + panel_layout.get().cards.size, order, v);
    }
    if (dynamic_index != 0) return TreeKind::visit_dynamic_node(dynamic_index, order, v);
    const float top = -transcript_area.viewport_y.get();
    return visit_rows_in_view(rows, transcript.layout.get(), top, top + left_layout.get().transcript.size, order, v);
}

ItemRect LiveMeetingPage::own_item_rect(std::uint32_t node) const {
    const LiveColumns& cols = columns.get();
    const float left_w = cols.left.size;
    const float content_w = left_w - kLeftLeft - kLeftRight;
    switch (node) {
        case node_of<&P::root>(): return page_rect(*this);
        case node_of<&P::left>(): return {cols.left.pos, 0, left_w, page_height()};
        case node_of<&P::header>(): {
            const Span h = left_layout.get().header;
            return {kLeftLeft, h.pos, content_w, h.size};
        }
        case node_of<&P::title>(): {
            const Span t = header_layout.get().title;
            return {t.pos, 0, t.size, left_layout.get().header.size};
        }
        case node_of<&P::hint>(): {
            const Span h = left_layout.get().hint;
            return {kLeftLeft, h.pos, content_w, h.size};
        }
        case node_of<&P::transcript_area>(): {
            const Span t = left_layout.get().transcript;
            return {kLeftLeft, t.pos, content_w, t.size};
        }
        case node_of<&P::transcript_content>():
            return {0, 0, transcript.row_width.get(), transcript_content_height.get()};
        case node_of<&P::panel>(): return {cols.panel.pos, 0, cols.panel.size, page_height()};
        case node_of<&P::divider>(): return {0, 0, 1, page_height()};
        case node_of<&P::panel_header>(): {
            const Span h = panel_layout.get().header;
            return {kPanelPad, h.pos, kPanelWidth - 2 * kPanelPad, h.size};
        }
        case node_of<&P::panel_title>():
            return {0, 0, kPanelWidth - 2 * kPanelPad - suggest.width.get(), panel_header_height.get()};
        case node_of<&P::suggestion_status>(): {
            const Span t = panel_layout.get().status;
            return {kPanelPad, t.pos, kPanelWidth - 2 * kPanelPad, t.size};
        }
        case node_of<&P::cards_area>(): {
            const Span c = panel_layout.get().cards;
            return {kPanelPad, c.pos, kPanelWidth - 2 * kPanelPad, c.size};
        }
        case node_of<&P::cards_content>(): return {0, 0, cards_list.row_width.get(), cards_content_height.get()};
        case node_of<&P::bar_shadow>():
        case node_of<&P::bar>(): {
            const Span b = bar_layout.get().bar;
            return {b.pos, page_height() - kBarHeight - kBarBottom, b.size, kBarHeight};
        }
        case node_of<&P::live_dot>(): {
            const Span d = bar_layout.get().dot;
            return {d.pos, (kBarHeight - d.size) / 2, d.size, d.size};
        }
        case node_of<&P::elapsed>(): {
            const Span e = bar_layout.get().elapsed;
            return {e.pos, 0, e.size, kBarHeight};
        }
        case node_of<&P::meter>(): {
            const Span m = bar_layout.get().meter;
            return {m.pos, (kBarHeight - kMeterHeight) / 2, m.size, kMeterHeight};
        }
        case node_of<&P::meter_fill>(): return {0, 0, level_fill.get(), kMeterHeight};
        case node_of<&P::bar_space>(): {
            const Span sp = bar_layout.get().space;
            return {sp.pos, 0, sp.size, kBarHeight};
        }
        default: return {};
    }
}

bool LiveMeetingPage::own_accessible_text(std::uint32_t node, std::uint32_t kind, std::string& out) const {
    if (kind != LABEL) return false;
    const TextItem* t = nullptr;
    switch (node) {
        case node_of<&P::title>(): t = &title; break;
        case node_of<&P::hint>(): t = &hint; break;
        case node_of<&P::panel_title>(): t = &panel_title; break;
        case node_of<&P::suggestion_status>(): t = &suggestion_status; break;
        case node_of<&P::elapsed>(): t = &elapsed; break;
        default: return false;
    }
    out = t->text.get();
    return true;
}

LayoutConstraints LiveMeetingPage::layout_constraints(std::uint8_t orientation) const {
    auto& p = const_cast<P&>(*this);
    if (orientation_from(orientation) == Orientation::Vertical) {
        LayoutConstraints v = clamp_reported(measured_layout(page_width()));
        v.stretch = 1;
        return v;
    }
    // The left column: the widest of its header row, hint line and transcript, plus its padding;
    // the answer panel adds exactly 320.
    const std::array column{kHeaderRow.along(header_cells(p)), measure_text(p, hint, Orientation::Horizontal), filler()};
    LayoutConstraints c = combine_across(column, BoxParams{0, kLeftLeft, kLeftRight, Alignment::Stretch});
    c.min += kPanelWidth;
    c.preferred += kPanelWidth;
    c.max = std::max(c.max, c.min) + kPanelWidth;
    return clamp_reported(c);
}

LayoutConstraints LiveMeetingPage::measured_layout(float width) const {
    auto& p = const_cast<P&>(*this);
    const float content = width - kPanelWidth - kLeftLeft - kLeftRight;
    const auto left = kLeftBox.along(left_cells(p, content));
    const auto panel = kPanelBox.along(panel_cells(p));
    LayoutConstraints c;
    c.min = std::max(left.min, panel.min);
    c.max = std::max(std::min(left.max, panel.max), c.min);
    c.preferred = std::clamp(std::max(left.preferred, panel.preferred), c.min, c.max);
    c.stretch = 1;
    return c;
}

}  // namespace mirevox::ui
