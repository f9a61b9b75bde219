/*
 * Lays out and drives the talk page: a column of eight cells solved in the page's placement, three
 * rows across inside it, and a main button whose text, style, enablement and click follow the
 * session flags in AppState. `init` binds each conditional part to the state that shows it, then
 * binds page_width and page_height to the placement, column_cells to the solved column, and
 * header_cells, languages and action_cells to rows solved across column_width. The parts and
 * own_item_rect read these solved spans back through the small accessors, so a change of size or
 * state redoes only the bindings that read it. layout_constraints reports the page's wish to its
 * shell; it measures the column without cutting the summary's share.
 */
#include "ui/pages/talk/talk_page.h"

#include <algorithm>
#include <cmath>

#include "ui/app_state/app_state.h"
#include "ui/pages/page_host.h"
#include "ui/structure/layout_rules.h"
#include "ui/style/style.h"
#include "ui/toolkit/box_layout.h"

namespace mirevox::ui {

namespace {

using P = TalkPage;
using C = TalkColumn;
using ColumnBox = Box<C, &C::header, &C::explanation, &C::languages, &C::list, &C::face, &C::summary, &C::error,
                      &C::action>;
// The cells follow TalkColumn's member order; share_room_with_summary finds cells by index_of and
// column_vertical_cells fills them in this order, so all three must keep the same order. Shown
// cells get 14 between them and 24 above and below.
constexpr ColumnBox kColumn{{P::kSpacing, P::kMargin, P::kMargin, Alignment::Stretch}};
// No margins here: the header row itself already sits kMargin in from the column's edges.
constexpr Box<TalkHeaderRow, &TalkHeaderRow::title, &TalkHeaderRow::spacer, &TalkHeaderRow::toggle> kHeader{
    {10, 0, 0, Alignment::Stretch}};
using LanguagesBox = Box<LanguageSpans, &LanguageSpans::their, &LanguageSpans::mine>;
// Start alignment keeps both selectors at their own height at the top of the row rather than
// stretched across it.
constexpr LanguagesBox kLanguages{{10, 0, 0, Alignment::Start}};
// Center puts the meter, the status line and the button on the middle line of the action row.
constexpr Box<TalkActionRow, &TalkActionRow::meter, &TalkActionRow::status, &TalkActionRow::button> kAction{
    {14, 0, 0, Alignment::Center}};

// Packed at the start: each selector keeps its preferred width while the row has room.
LanguagesBox::Cells language_cells_of(const P& p) {
    LayoutConstraints their = p.language_pair.their.cell(), mine = p.language_pair.mine.cell();
    their.stretch = mine.stretch = 0;
    return {their, mine};
}

}  // namespace

// The button starts and ends talks only: while a meeting connects or runs it reads "대화 시작" and
// takes no click, as that session is ended from its own page.
std::string TalkPage::main_button_text(const AppState& s) {
    // A talk that is live or connecting is checked first, so "대화 끝내기" shows even while busy.
    if (talk_live(s) || talk_connecting(s)) return "대화 끝내기";
    if (meeting_runs(s)) return "대화 시작";
    // With no session at all, busy shows the preparing text until it clears.
    return s.busy.get() ? "준비 중…" : "대화 시작";
}

// Danger exactly when the button would end a talk, matching the text above.
ButtonStyle TalkPage::main_button_style(const AppState& s) {
    return talk_live(s) || talk_connecting(s) ? ButtonStyle::Danger : ButtonStyle::Primary;
}

// A meeting's session is not ended here, so the button is off while one runs. Otherwise busy turns
// it off unless a session is already live, so a live talk can still be ended while busy.
bool TalkPage::main_button_enabled(const AppState& s) {
    if (meeting_runs(s)) return false;
    return !s.busy.get() || s.live.get();
}

// Static looks and texts are set first; the bindings that follow read the parts and spans they
// depend on, so column_cells comes before the row solves that read column_width through it.
void TalkPage::init() {
    background.background.set(style::palette::window_background);
    title.text.set(kTitle);
    style::apply(title, style::type::page_title, style::palette::text);
    title.v_align.set(VAlign::Center);
    explanation.text.set(kExplanation);
    style::apply(explanation, style::type::body, style::palette::text_secondary);

    init_widget<&P::language_pair>();
    language_pair.their.caption.set("상대");
    language_pair.mine.caption.set("나");

    init_widget<&P::main_button>();
    main_button.font_size.set(style::type::button_large.size);
    main_button.min_height.set(kActionHeight);
    // Text, style and enablement all read the same AppState flags through the static helpers, so
    // the tests above and the button agree.
    bind_owned(main_button.text, *this, *this, [](P& p) { return main_button_text(p.app_state()); });
    bind_owned(main_button.style, *this, *this, [](P& p) { return main_button_style(p.app_state()); });
    bind_owned(main_button.enabled, *this, *this, [](P& p) { return main_button_enabled(p.app_state()); });
    // The flags at the moment of the click decide: a running or connecting talk ends; a meeting
    // that runs is left alone.
    main_button.clicked.set_handler([this] {
        AppState& s = app_state();
        // The flags are read untracked, as this handler is no binding to be redone. With neither
        // live nor connecting set the click starts a talk; otherwise it ends the session only if
        // it is a talk.
        if (!s.live.get_untracked() && !s.connecting.get_untracked()) s.start_talk.call();
        else if (s.session_is_talk.get_untracked()) s.end_session.call();
    });

    // The layout toggle leaves the header while a talk is live and returns once it ends.
    bind_required(toggle.condition, *this, *this, [](P& p) { return !talk_live(p.app_state()); });
    bind_required(list_view.condition, *this, *this,
                  [](P& p) { return p.app_state().talk_layout.get() == TalkLayout::list; });
    bind_required(face_view.condition, *this, *this,
                  [](P& p) { return p.app_state().talk_layout.get() == TalkLayout::face_to_face; });
    // The summary is shown when either side has text, so one empty side still shows the panel.
    bind_required(summary.condition, *this, *this, [](P& p) {
        return !p.app_state().summary_mine.get().empty() || !p.app_state().summary_theirs.get().empty();
    });
    bind_required(error_line.condition, *this, *this, [](P& p) { return !p.app_state().error_text.get().empty(); });
    bind_required(meter.condition, *this, *this, [](P& p) { return talk_live(p.app_state()); });
    bind_required(status.condition, *this, *this, [](P& p) { return talk_live(p.app_state()); });

    // Both lengths come from the page's own placement cell, so the column is redone when the shell
    // lays it out again.
    bind_owned(page_width, *this, *this, [](P& p) { return page_length(p, &Placement::width); });
    bind_owned(page_height, *this, *this, [](P& p) { return page_length(p, &Placement::height); });

    // The summary's share is cut before the solve, so a long summary cannot push the action row
    // below the page height.
    bind_owned(column_cells, *this, *this, [](P& p) {
        ColumnBox::Cells cells = p.column_vertical_cells(p.page_width.get());
        p.share_room_with_summary(cells);
        return kColumn.solve(cells, p.page_height.get());
    });
    // The three rows across are solved in column_width, which already leaves out both margins.
    bind_owned(header_cells, *this, *this,
               [](P& p) { return kHeader.solve(p.header_horizontal_cells(), p.column_width()); });
    bind_owned(languages, *this, *this, [](P& p) { return kLanguages.solve(language_cells_of(p), p.column_width()); });
    bind_owned(action_cells, *this, *this,
               [](P& p) { return kAction.solve(p.action_horizontal_cells(), p.column_width()); });

    // Widgets and texts take the rectangles of their cells.
    bind_x<&P::languages, &LanguageSpans::their>(language_pair.their, *this);
    bind_x<&P::languages, &LanguageSpans::mine>(language_pair.mine, *this);
    // The selectors are placed inside the language row, so y is 0 and the row's own rect gives
    // their height from the column.
    for (LanguageSelector* s : {&language_pair.their, &language_pair.mine}) {
        s->y.set(0);
        s->height.set(style::size::control_height);
    }
    bind_x<&P::action_cells, &TalkActionRow::button>(main_button, *this);
    main_button.y.set(0);
    // The button keeps at least kActionHeight even if the column solves the action row lower.
    bind_owned(main_button.height, *this, *this, [](P& p) { return std::max(kActionHeight, p.action_height()); });
    bind_owned(explanation.width, *this, *this, [](P& p) { return p.column_width(); });
    bind_size<&P::column_cells, &TalkColumn::explanation>(explanation.height, *this);
}

// 800 wide gives 752; a page narrower than 48 gives 0, not a negative width.
float TalkPage::column_width() const { return non_negative(page_width.get() - 2 * kMargin); }

// Absent parts give an empty BoxCell, which the box skips together with its spacing. The summary
// is asked for its height at the page width, and the error line at the inner width.
std::array<BoxCell, 8> TalkPage::column_vertical_cells(float width) {
    const float inner = non_negative(width - 2 * kMargin);
    LayoutConstraints header = one_line_vertical_of(*this, title);
    // The header takes the larger of the title's and the toggle's lengths.
    if (ViewModeToggle* t = part<ViewModeToggle>(toggle)) {
        const LayoutConstraints tv = t->layout_constraints(1);
        header.min = std::max(header.min, tv.min);
        header.preferred = std::max(header.preferred, tv.preferred);
        // The smaller max could fall below the raised min; holding it at min keeps max at least
        // min.
        header.max = std::max(header.min, std::min(header.max, tv.max));
    }
    // The conversation takes what the other cells leave.
    auto conversation = [](const auto* v) {
        if (v == nullptr) return BoxCell();
        LayoutConstraints c = v->layout_constraints(1);
        c.stretch = 1;
        return BoxCell(c);
    };
    SummaryPanel* s = part<SummaryPanel>(summary);
    TalkErrorLine* e = part<TalkErrorLine>(error_line);
    return {header,
            measure_text(*this, explanation, Orientation::Vertical, inner),
            fixed_size(style::size::control_height),
            conversation(part<TalkListView>(list_view)),
            conversation(part<FaceToFaceView>(face_view)),
            s != nullptr ? BoxCell(s->height_at(width)) : BoxCell(),
            e != nullptr ? BoxCell(e->height_for_width(inner).constraints) : BoxCell(),
            fixed_size(kActionHeight)};
}

// The conversation and the summary share the height the other cells leave: a summary longer than
// its half gets its half (its heading and a line at the least) and scrolls inside its panel, so
// the conversation stays in view and the row with the main button stays in the window. Without a
// conversation view the summary may take all of it.
void TalkPage::share_room_with_summary(std::array<BoxCell, 8>& cells) {
    // Nothing to share when no summary is shown.
    constexpr std::size_t kSummary = ColumnBox::index_of<&C::summary>();
    if (!cells[kSummary].shown()) return;
    const bool conversation = cells[ColumnBox::index_of<&C::list>()].shown() || cells[ColumnBox::index_of<&C::face>()].shown();
    std::size_t shown = 0;
    for (const BoxCell& c : cells) shown += c.shown() ? 1 : 0;
    // The summary is shown, so shown is at least 1 and shown - 1 does not wrap around.
    float others = 2 * kMargin + kSpacing * static_cast<float>(shown - 1);
    // Every shown cell except the summary and the two conversation views counts against the room.
    for (std::size_t i = 0; i < cells.size(); ++i)
        if (cells[i].shown() && i != kSummary && i != ColumnBox::index_of<&C::list>() &&
            i != ColumnBox::index_of<&C::face>())
            others += held(cells[i].constraints());
    // For example, with a height of 700, six shown cells (margins and spacing 48 + 70 = 118) and
    // other cells holding 156, others is 274 and room is 426.
    const float room = non_negative(page_height.get() - others);
    LayoutConstraints& c = cells[kSummary].constraints();
    // With a conversation view shown, the share in that example is floor(426 / 2) = 213. The share
    // never drops below the summary's own min.
    const float share = std::max(c.min, std::floor(conversation ? room / 2 : room));
    // A summary that fits its share keeps its own lengths; only a longer one is held to the share,
    // and it scrolls inside its panel.
    if (c.preferred <= share) return;
    c.preferred = c.max = share;
}

std::array<BoxCell, 3> TalkPage::header_horizontal_cells() const {
    LayoutConstraints spacer_cell;
    spacer_cell.stretch = 1;
    const ViewModeToggle* t = part<ViewModeToggle>(toggle);
    // The one-line measure takes a mutable tree, hence the const_cast in a const method.
    return {one_line_horizontal(const_cast<P&>(*this), title, false), spacer_cell,
            t != nullptr ? BoxCell(t->layout_constraints(0)) : BoxCell()};
}

// The meter and the status line while a talk is live (both or neither), then the button.
std::array<BoxCell, 3> TalkPage::action_horizontal_cells() const {
    TalkLevelMeter* m = part<TalkLevelMeter>(meter);
    TalkStatusLine* s = part<TalkStatusLine>(status);
    // Both parts come and go on the same live flag, so both are needed before either gets a cell.
    const bool live = m != nullptr && s != nullptr;
    LayoutConstraints button = main_button.horizontal_constraints.get();
    // The button's stretch is held at 1, so spare width is not weighted toward it beyond that.
    button.stretch = std::min(button.stretch, 1.0f);
    return {live ? BoxCell(m->layout_constraints(0)) : BoxCell(), live ? BoxCell(s->layout_constraints(0)) : BoxCell(), button};
}

// The accessors read the solved properties, so a part that reads them is redone with each new
// solve.
float TalkPage::toggle_x() const { return header_cells.get().toggle.pos; }
float TalkPage::toggle_width() const { return header_cells.get().toggle.size; }
float TalkPage::meter_x() const { return action_cells.get().meter.pos; }
float TalkPage::status_x() const { return action_cells.get().status.pos; }
float TalkPage::status_width() const { return action_cells.get().status.size; }
float TalkPage::action_height() const { return column_cells.get().action.size; }

ItemRect TalkPage::own_item_rect(std::uint32_t node) const {
    const TalkColumn& col = column_cells.get();
    const float w = column_width();
    switch (node) {
        // The background spans the whole placement from x 0, at the placement's y, rather than the
        // column inside the margins.
        case node_of<&TalkPage::background>(): {
            ItemRect r = page_rect(*this);
            return {0, r.y, r.width, r.height};
        }
        // Row containers sit at kMargin with the column's width and take their y and height from
        // the column solve.
        case node_of<&TalkPage::header_row>(): return {kMargin, col.header.pos, w, col.header.size};
        case node_of<&TalkPage::explanation>(): return {kMargin, col.explanation.pos, w, col.explanation.size};
        case node_of<&TalkPage::language_row>(): return {kMargin, col.languages.pos, w, col.languages.size};
        case node_of<&TalkPage::action_row>(): return {kMargin, col.action.pos, w, col.action.size};
        // Title and spacer are placed inside the header row, so their y is 0 and they take the
        // row's height.
        case node_of<&TalkPage::title>():
            return {header_cells.get().title.pos, 0, header_cells.get().title.size, col.header.size};
        case node_of<&TalkPage::spacer>():
            return {header_cells.get().spacer.pos, 0, header_cells.get().spacer.size, col.header.size};
        default: return {};
    }
}

bool TalkPage::own_accessible_text(std::uint32_t node, std::uint32_t kind, std::string& out) const {
    // Only labels are given, and only for the title and the explanation; any other node or kind
    // reports false.
    if (kind != LABEL) return false;
    if (node == node_of<&TalkPage::title>()) out = title.text.get();
    else if (node == node_of<&TalkPage::explanation>()) out = explanation.text.get();
    else return false;
    return true;
}

LayoutConstraints TalkPage::layout_constraints(std::uint8_t orientation) const {
    auto& p = const_cast<P&>(*this);
    // The vertical wish is the column measured at the current width, always with stretch 1 so the
    // page fills its cell.
    if (orientation_from(orientation) == Orientation::Vertical) {
        LayoutConstraints c = p.measured_layout(page_width.get());
        c.stretch = 1;
        return c;
    }
    // The widest cell plus the margins: the language row alone asks for 310.
    std::vector<LayoutConstraints> cells{kHeader.along(header_horizontal_cells()),
                                         measure_text(p, explanation, Orientation::Horizontal),
                                         kLanguages.along(language_cells_of(*this)),
                                         kAction.along(action_horizontal_cells())};
    if (auto* v = part<TalkListView>(list_view)) cells.push_back(v->layout_constraints(0));
    if (auto* v = part<FaceToFaceView>(face_view)) cells.push_back(v->layout_constraints(0));
    if (auto* s = part<SummaryPanel>(summary)) cells.push_back(s->layout_constraints(0));
    // No spacing is passed: across, only the widest cell and the two margins count.
    LayoutConstraints c = combine_across(cells, BoxParams{0, kMargin, kMargin, Alignment::Stretch});
    c.stretch = std::min(c.stretch, 1.0f);
    // The horizontal result has its stretch held at 1 before it goes through clamp_reported.
    return clamp_reported(c);
}

// The column's natural length at a width, with the summary at full length and no share cut; max is
// kept at least min and capped at kMaxFloat, and stretch at 1.
LayoutConstraints TalkPage::measured_layout(float width) {
    LayoutConstraints c = kColumn.along(column_vertical_cells(width));
    c.max = std::min(std::max(c.max, c.min), kMaxFloat);
    c.stretch = std::min(c.stretch, 1.0f);
    return c;
}

}  // namespace mirevox::ui
