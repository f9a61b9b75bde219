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
constexpr BoxParams kColumn{P::kSpacing, P::kMargin, P::kMargin, Alignment::Stretch};
constexpr BoxParams kHeader{10, 0, 0, Alignment::Stretch};
constexpr BoxParams kLanguages{10, 0, 0, Alignment::Start};
constexpr BoxParams kAction{14, 0, 0, Alignment::Center};
// Where the groups of parts 1 to 4 stand in the column's results (entries 3 to 6).
constexpr std::uint64_t kFirstPartEntry = 3;
constexpr std::uint64_t kActionEntry = 7;
// The header, the explanation and the language row come before the parts' cells.
constexpr std::size_t kFirstPartCell = 3;

// Packed at the start: each selector keeps its preferred width while the row has room.
std::array<LayoutConstraints, 2> language_cells_of(const P& p) {
    std::array<LayoutConstraints, 2> cells{p.language_pair.their.cell(), p.language_pair.mine.cell()};
    for (LayoutConstraints& c : cells) c.stretch = 0;
    return cells;
}

}  // namespace

// The button starts and ends talks only: while a meeting connects or runs it reads "대화 시작" and
// takes no click, as that session is ended from its own page.
std::string TalkPage::main_button_text(const AppState& s) {
    if (talk_live(s) || talk_connecting(s)) return "대화 끝내기";
    if (meeting_runs(s)) return "대화 시작";
    return s.busy.get() ? "준비 중…" : "대화 시작";
}

ButtonStyle TalkPage::main_button_style(const AppState& s) {
    return talk_live(s) || talk_connecting(s) ? ButtonStyle::Danger : ButtonStyle::Primary;
}

bool TalkPage::main_button_enabled(const AppState& s) {
    if (meeting_runs(s)) return false;
    return !s.busy.get() || s.live.get();
}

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
    bind_owned(main_button.text, *this, *this, [](P& p) { return main_button_text(p.app_state()); });
    bind_owned(main_button.style, *this, *this, [](P& p) { return main_button_style(p.app_state()); });
    bind_owned(main_button.enabled, *this, *this, [](P& p) { return main_button_enabled(p.app_state()); });
    // The flags at the moment of the click decide: a running or connecting talk ends; a meeting
    // that runs is left alone.
    main_button.clicked.set_handler([this] {
        AppState& s = app_state();
        if (!s.live.get_untracked() && !s.connecting.get_untracked()) s.start_talk.call();
        else if (s.session_is_talk.get_untracked()) s.end_session.call();
    });

    bind_inline<bool>(toggle.condition, *this, this, [](void*, TreeInstance& t) { return !talk_live(t.app_state()); });
    bind_inline<bool>(list_view.condition, *this, this,
                      [](void*, TreeInstance& t) { return t.app_state().talk_layout.get() == 0; });
    bind_inline<bool>(face_view.condition, *this, this,
                      [](void*, TreeInstance& t) { return t.app_state().talk_layout.get() == 1; });
    bind_inline<bool>(summary.condition, *this, this, [](void*, TreeInstance& t) {
        return !t.app_state().summary_mine.get().empty() || !t.app_state().summary_theirs.get().empty();
    });
    bind_inline<bool>(error_line.condition, *this, this,
                      [](void*, TreeInstance& t) { return !t.app_state().error_text.get().empty(); });
    bind_inline<bool>(meter.condition, *this, this, [](void*, TreeInstance& t) { return talk_live(t.app_state()); });
    bind_inline<bool>(status.condition, *this, this, [](void*, TreeInstance& t) { return talk_live(t.app_state()); });

    bind_owned(page_width, *this, *this, [](P& p) { return page_length(p, &Placement::width); });
    bind_owned(page_height, *this, *this, [](P& p) { return page_length(p, &Placement::height); });

    bind_owned(column_cells, *this, *this, [](P& p) {
        std::array<bool, 4> present{};
        std::vector<LayoutConstraints> cells = p.column_vertical_cells(p.page_width.get(), present);
        if (present[2]) p.share_room_with_summary(cells, present[0] || present[1]);
        std::array<BoxEntry, 8> entries{};
        for (std::size_t i = 0; i < 4; ++i) entries[kFirstPartEntry + i] = BoxEntry{true, present[i] ? 1u : 0u};
        std::vector<float> out;
        solve_box(entries, cells, kColumn, p.page_height.get(), out);
        return out;
    });
    bind_owned(header_cells, *this, *this, [](P& p) {
        const std::vector<LayoutConstraints> c = p.header_horizontal_cells();
        if (c.size() > 2) {
            const auto [title, spacer, toggle] = solve_spans(std::array{c[0], c[1], c[2]}, kHeader, p.column_width());
            return TalkHeaderRow{title, spacer, toggle};
        }
        const auto [title, spacer] = solve_spans(std::array{c[0], c[1]}, kHeader, p.column_width());
        return TalkHeaderRow{title, spacer, {}};
    });
    bind_owned(languages, *this, *this, [](P& p) {
        const auto [their, mine] = solve_spans(language_cells_of(p), kLanguages, p.column_width());
        return LanguageSpans{their, mine};
    });
    bind_owned(action_cells, *this, *this, [](P& p) {
        const std::vector<LayoutConstraints> c = p.action_horizontal_cells();
        if (c.size() > 1) {
            const auto [meter, status, button] = solve_spans(std::array{c[0], c[1], c[2]}, kAction, p.column_width());
            return TalkActionRow{meter, status, button};
        }
        return TalkActionRow{{}, {}, solve_spans(std::array{c[0]}, kAction, p.column_width())[0]};
    });

    // Widgets and texts take the rectangles of their cells.
    bind_owned(language_pair.their.x, *this, *this, [](P& p) { return p.languages.get().their.pos; });
    bind_owned(language_pair.their.width, *this, *this, [](P& p) { return p.languages.get().their.size; });
    bind_owned(language_pair.mine.x, *this, *this, [](P& p) { return p.languages.get().mine.pos; });
    bind_owned(language_pair.mine.width, *this, *this, [](P& p) { return p.languages.get().mine.size; });
    for (LanguageSelector* s : {&language_pair.their, &language_pair.mine}) {
        s->y.set(0);
        s->height.set(style::size::control_height);
    }
    bind_owned(main_button.x, *this, *this, [](P& p) { return p.action_cells.get().button.pos; });
    bind_owned(main_button.width, *this, *this, [](P& p) { return p.action_cells.get().button.size; });
    main_button.y.set(0);
    bind_owned(main_button.height, *this, *this, [](P& p) { return std::max(kActionHeight, p.action_height()); });
    bind_owned(explanation.width, *this, *this, [](P& p) { return p.column_width(); });
    bind_owned(explanation.height, *this, *this, [](P& p) { return result_at(p.column_cells.get(), 3); });
}

float TalkPage::column_width() const { return non_negative(page_width.get() - 2 * kMargin); }

std::vector<LayoutConstraints> TalkPage::column_vertical_cells(float width, std::array<bool, 4>& present) {
    const float inner = non_negative(width - 2 * kMargin);
    LayoutConstraints header = one_line_vertical_of(*this, title);
    if (ViewModeToggle* t = part<ViewModeToggle>(toggle)) {
        const LayoutConstraints tv = t->layout_constraints(1);
        header.min = std::max(header.min, tv.min);
        header.preferred = std::max(header.preferred, tv.preferred);
        header.max = std::max(header.min, std::min(header.max, tv.max));
    }
    std::vector<LayoutConstraints> cells{header, measure_text(*this, explanation, Orientation::Vertical, inner),
                                         fixed_size(style::size::control_height)};
    if (auto* v = part<TalkListView>(list_view)) {
        LayoutConstraints c = v->layout_constraints(1);
        c.stretch = 1;
        cells.push_back(c);
        present[0] = true;
    }
    if (auto* v = part<FaceToFaceView>(face_view)) {
        LayoutConstraints c = v->layout_constraints(1);
        c.stretch = 1;
        cells.push_back(c);
        present[1] = true;
    }
    if (auto* s = part<SummaryPanel>(summary)) {
        cells.push_back(s->height_at(width));
        present[2] = true;
    }
    if (auto* e = part<TalkErrorLine>(error_line)) {
        cells.push_back(e->height_for_width(inner).constraints);
        present[3] = true;
    }
    cells.push_back(fixed_size(kActionHeight));
    return cells;
}

// The conversation and the summary share the height the other cells leave: a summary longer than
// its half gets its half (its heading and a line at the least) and scrolls inside its panel, so
// the conversation stays in view and the row with the main button stays in the window. Without a
// conversation view the summary may take all of it.
void TalkPage::share_room_with_summary(std::vector<LayoutConstraints>& cells, bool conversation) {
    const std::size_t at = kFirstPartCell + (conversation ? 1 : 0);
    if (at >= cells.size()) return;
    float others = 2 * kMargin + kSpacing * static_cast<float>(cells.size() - 1);
    for (std::size_t i = 0; i < cells.size(); ++i)
        if (i != at && !(conversation && i == kFirstPartCell)) others += held(cells[i].preferred, cells[i].min, cells[i].max);
    const float room = non_negative(page_height.get() - others);
    LayoutConstraints& c = cells[at];
    const float share = std::max(c.min, std::floor(conversation ? room / 2 : room));
    if (c.preferred <= share) return;
    c.preferred = c.max = share;
}

std::vector<LayoutConstraints> TalkPage::header_horizontal_cells() const {
    LayoutConstraints spacer_cell;
    spacer_cell.stretch = 1;
    std::vector<LayoutConstraints> cells{one_line_horizontal(const_cast<P&>(*this), title, false), spacer_cell};
    if (ViewModeToggle* t = part<ViewModeToggle>(toggle)) cells.push_back(t->layout_constraints(0));
    return cells;
}

std::vector<LayoutConstraints> TalkPage::action_horizontal_cells() const {
    std::vector<LayoutConstraints> cells;
    TalkLevelMeter* m = part<TalkLevelMeter>(meter);
    TalkStatusLine* s = part<TalkStatusLine>(status);
    if (m != nullptr && s != nullptr) {
        cells.push_back(m->layout_constraints(0));
        cells.push_back(s->layout_constraints(0));
    }
    LayoutConstraints button = main_button.horizontal_constraints.get();
    button.stretch = std::min(button.stretch, 1.0f);
    cells.push_back(button);
    return cells;
}

float TalkPage::part_y(std::uint32_t part_index) const {
    return group_at(column_cells.get(), 2 * (kFirstPartEntry + part_index - 1), 0);
}
float TalkPage::part_height(std::uint32_t part_index) const {
    return group_at(column_cells.get(), 2 * (kFirstPartEntry + part_index - 1) + 1, 0);
}
float TalkPage::toggle_x() const { return header_cells.get().toggle.pos; }
float TalkPage::toggle_width() const { return header_cells.get().toggle.size; }
float TalkPage::meter_x() const { return action_cells.get().meter.pos; }
float TalkPage::status_x() const { return action_cells.get().status.pos; }
float TalkPage::status_width() const { return action_cells.get().status.size; }
float TalkPage::action_height() const { return result_at(column_cells.get(), 2 * kActionEntry + 1); }

ItemRect TalkPage::own_item_rect(std::uint32_t node) const {
    const auto& col = column_cells.get();
    const float w = column_width();
    switch (node) {
        case node_of<&TalkPage::background>(): {
            ItemRect r = page_rect(*this);
            return {0, r.y, r.width, r.height};
        }
        case node_of<&TalkPage::header_row>(): return {kMargin, result_at(col, 0), w, result_at(col, 1)};
        case node_of<&TalkPage::explanation>(): return {kMargin, result_at(col, 2), w, result_at(col, 3)};
        case node_of<&TalkPage::language_row>(): return {kMargin, result_at(col, 4), w, result_at(col, 5)};
        case node_of<&TalkPage::action_row>(): return {kMargin, result_at(col, 2 * kActionEntry), w, action_height()};
        case node_of<&TalkPage::title>():
            return {header_cells.get().title.pos, 0, header_cells.get().title.size, result_at(col, 1)};
        case node_of<&TalkPage::spacer>():
            return {header_cells.get().spacer.pos, 0, header_cells.get().spacer.size, result_at(col, 1)};
        default: return {};
    }
}

bool TalkPage::own_accessible_text(std::uint32_t node, std::uint32_t kind, std::string& out) const {
    if (kind != LABEL) return false;
    if (node == node_of<&TalkPage::title>()) out = title.text.get();
    else if (node == node_of<&TalkPage::explanation>()) out = explanation.text.get();
    else return false;
    return true;
}

LayoutConstraints TalkPage::layout_constraints(std::uint8_t orientation) const {
    auto& p = const_cast<P&>(*this);
    if (orientation_from(orientation) == Orientation::Vertical) {
        LayoutConstraints c = p.measured_layout(page_width.get());
        c.stretch = 1;
        return c;
    }
    // The widest cell plus the margins: the language row alone asks for 310.
    const auto languages = language_cells_of(*this);
    std::vector<LayoutConstraints> cells{combine_along(header_horizontal_cells(), kHeader),
                                         measure_text(p, explanation, Orientation::Horizontal),
                                         combine_along(languages, kLanguages),
                                         combine_along(action_horizontal_cells(), kAction)};
    if (auto* v = part<TalkListView>(list_view)) cells.push_back(v->layout_constraints(0));
    if (auto* v = part<FaceToFaceView>(face_view)) cells.push_back(v->layout_constraints(0));
    if (auto* s = part<SummaryPanel>(summary)) cells.push_back(s->layout_constraints(0));
    LayoutConstraints c = combine_across(cells, BoxParams{0, kMargin, kMargin, Alignment::Stretch});
    c.stretch = std::min(c.stretch, 1.0f);
    return clamp_reported(c);
}

LayoutConstraints TalkPage::measured_layout(float width) {
    std::array<bool, 4> present{};
    LayoutConstraints c = combine_along(column_vertical_cells(width, present), kColumn);
    c.max = std::min(std::max(c.max, c.min), kMaxFloat);
    c.stretch = std::min(c.stretch, 1.0f);
    return c;
}

}  // namespace mirevox::ui
