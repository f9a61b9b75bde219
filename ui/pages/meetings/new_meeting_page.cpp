/*
 * Builds the new-meeting form page: it ties the form's controls to the application state and lays
 * the page out in four nested boxes: the page column, the card's seven cells, the language row and
 * each column's label over its selector. Layout is a chain of bound properties: the page rect
 * gives width and height, root_cells is solved over the page height, card_cells over the card's
 * span, row_cells over the column width and column_cells over the language row's height, and
 * own_item_rect reads only these results. The error line exists only while error_text is
 * non-empty, and the card's measures ask error() so its cell comes and goes with it.
 */
#include "ui/pages/meetings/new_meeting_page.h"

#include "ui/app_state/app_state.h"
#include "ui/pages/meetings/page_common.h"
#include "ui/pages/page_host.h"
#include "ui/structure/layout_rules.h"
#include "ui/style/style.h"

namespace mirevox::ui {

namespace {

using P = NewMeetingPage;
// Node numbers of the page's own texts, taken from the node table at compile time, so the switch
// cases below still match if the nodes are reordered.
constexpr std::uint32_t TITLE_NODE = node_of<&P::title>(), EXPLANATION_NODE = node_of<&P::explanation>(),
                        NAME_LABEL = node_of<&P::name_label>(), AUDIO_LABEL = node_of<&P::audio_label>(),
                        THEIR_LABEL = node_of<&P::their_label>(), MY_LABEL = node_of<&P::my_label>();
// The page column: 16 between title, explanation and card and 36 before and after, the same 104
// that page_vertical adds by hand.
constexpr Box<NewMeetingColumn, &NewMeetingColumn::title, &NewMeetingColumn::explanation, &NewMeetingColumn::card> ROOT{
    {P::SPACING, P::PADDING, P::PADDING, Alignment::Start}};
using CardBox = Box<NewMeetingCard, &NewMeetingCard::name_label, &NewMeetingCard::name_field, &NewMeetingCard::languages,
                    &NewMeetingCard::audio_label, &NewMeetingCard::audio_source, &NewMeetingCard::error,
                    &NewMeetingCard::start>;
// The cells must be listed in NewMeetingCard's order, because card_cell_constraints returns its
// seven constraints in that same order.
constexpr CardBox CARD{{P::CARD_SPACING, P::CARD_PADDING, P::CARD_PADDING, Alignment::Stretch}};
using RowBox = Box<NewMeetingLanguages, &NewMeetingLanguages::their, &NewMeetingLanguages::mine>;
// 12 between the two language columns and no insets, since the card's own insets already surround
// the row.
constexpr RowBox ROW{{12, 0, 0, Alignment::Stretch}};
// 6 between a label and its selector, the same 6 that column_vertical_of adds.
constexpr Box<LanguageColumn, &LanguageColumn::label, &LanguageColumn::selector> COLUMN{{6, 0, 0, Alignment::Stretch}};
constexpr float SELECTOR_HEIGHT = style::size::control_height;
constexpr float NAME_FIELD_MIN = style::size::field_height;
constexpr float AUDIO_HEIGHT = style::size::segmented_height;

// A language column across the row: at least 150, as its label and selector allow.
LayoutConstraints column_horizontal_of(P& p, std::uint32_t label_node, const LanguageSelector& s) {
    const LayoutConstraints l = measure_text_part(p, label_node, 0, -1.0f);
    const LayoutConstraints& sel = s.horizontal_constraints.get();
    LayoutConstraints c;
    // The minimum is the larger of the label's and the selector's floor; the maximum is the
    // smaller of the two maxima but never under that minimum, so a narrow selector maximum cannot
    // invert the range.
    c.min = std::max(l.min, LanguageSelector::kMinWidth);
    c.max = std::max(std::min(l.max, sel.max), c.min);
    // Preferred is the wider of the two, held inside the range; stretch takes the smallest, with
    // the selector's capped at 1.
    c.preferred = held(std::max(l.preferred, sel.preferred), c.min, c.max);
    c.stretch = std::min(l.stretch, std::min(sel.stretch, 1.0f));
    return c;
}

// A language column down the row: its label, 6, the 40 px selector.
LayoutConstraints column_vertical_of(P& p, std::uint32_t label_node, const LanguageSelector& s) {
    const LayoutConstraints l = one_line_height(p, label_node);
    LayoutConstraints c;
    // Heights add up: the label, the 6 gap, then the fixed selector height.
    c.min = l.min + 6 + SELECTOR_HEIGHT;
    c.preferred = held(l) + 6 + SELECTOR_HEIGHT;
    // sat_add keeps the sum at kMaxFloat when the label's maximum is unbounded.
    c.max = std::max(sat_add(l.max, 6 + SELECTOR_HEIGHT), c.min);
    // Stretch adds the label's stretch to the selector's, with the selector's capped at 1.
    c.stretch = l.stretch + std::min(s.vertical_constraints.get().stretch, 1.0f);
    return c;
}

// The language row's two columns, each by its label and selector.
RowBox::Cells language_columns(P& p, Orientation o) {
    // Each column is measured by its own label, since the two labels differ in length.
    if (o == Orientation::Horizontal)
        return {column_horizontal_of(p, THEIR_LABEL, p.language_pair.their),
                column_horizontal_of(p, MY_LABEL, p.language_pair.mine)};
    return {column_vertical_of(p, THEIR_LABEL, p.language_pair.their),
            column_vertical_of(p, MY_LABEL, p.language_pair.mine)};
}

// The card's own vertical constraints over its cells.
LayoutConstraints card_of(const CardBox::Cells& cells) {
    // CARD.along sums the cells down the card; min is then floored at 0 and preferred pulled into
    // range, with min winning where max is smaller: preferred 500, max 400 and min 450 give 450.
    LayoutConstraints c = CARD.along(cells);
    c.min = std::max(c.min, 0.0f);
    c.preferred = std::max(std::min(c.preferred, c.max), c.min);
    return c;
}

LayoutConstraints page_vertical(const LayoutConstraints& title, const LayoutConstraints& explanation,
                                const LayoutConstraints& card) {
    LayoutConstraints c;
    const float fixed = 2 * P::PADDING + 2 * P::SPACING;  // 104
    // The minima are summed with saturation, so an unbounded cell cannot overflow; the result is
    // floored at 0.
    c.min = std::max(sat_add(sat_add(title.min + explanation.min, card.min), fixed), 0.0f);
    c.preferred = std::max(sat_add(held(title) + held(explanation), sat_add(card.preferred, fixed)), 0.0f);
    c.max = kMaxFloat;
    c.stretch = 1;  // the page takes the whole height of the page area
    return c;
}

}  // namespace

// ---- the error line

void NewMeetingError::init() {
    // The caption type in the danger colour.
    style::apply(text, style::type::caption, style::palette::danger);
    bind_owned(text.text, *this, *this, [](NewMeetingError& e) { return e.app_state().error_text.get(); });
    // Width and height come from the owning page's column width and error cell; outside a
    // NewMeetingPage both fall back to 0.
    bind_owned(text.width, *this, *this, [](NewMeetingError& e) {
        const auto* page = e.owner_as<NewMeetingPage>();
        return page != nullptr ? page->column_width() : 0.0f;
    });
    bind_owned(text.height, *this, *this, [](NewMeetingError& e) {
        const auto* page = e.owner_as<NewMeetingPage>();
        return page != nullptr ? page->error_height() : 0.0f;
    });
}

ItemRect NewMeetingError::text_rect() const {
    const auto* page = owner_as<NewMeetingPage>();
    // x is the card's 22 inset; y is the error cell's position in card_cells, which
    // card_cell_constraints measured at this same column width.
    return {P::CARD_PADDING, page != nullptr ? page->error_y() : 0.0f, text.width.get(), text.height.get()};
}

// ---- the page

// The form's texts and looks, its controls and what they read and raise.
void NewMeetingPage::init_form() {
    title.text.set(TITLE);
    style::apply(title, style::type::form_title, style::palette::text);
    explanation.text.set(EXPLANATION);
    style::apply(explanation, style::type::body, style::palette::text_secondary);
    style::apply(card, style::card);
    // Every form label gets the same look; only the texts differ.
    const std::pair<TextItem*, const char*> labels[] = {
        {&name_label, "회의 이름 (선택)"}, {&audio_label, "듣는 소리"}, {&their_label, "상대가 하는 말"}, {&my_label, "내가 읽을 말"}};
    for (auto [label, text] : labels) {
        label->text.set(text);
        style::apply(*label, style::type::form_label, style::palette::text_tertiary);
    }
    // Order matters: index 0 is the computer's sound and index 1 the microphone, and both the
    // current_index binding and the selected handler below rely on it.
    audio_source_options.set(make_model<std::string>({COMPUTER_SOUND, MICROPHONE}));

    // The form's controls and what they read and raise.
    AppState& s = app_state();
    // Two-way: typing updates meeting_name, and a meeting_name set elsewhere shows in the field.
    link_two_way(s.meeting_name, name_field.text);
    name_field.placeholder.set(NAME_PLACEHOLDER);
    bind_owned(audio_source.options, *this, *this, [](P& p) { return p.audio_source_options.get(); });
    bind_owned(audio_source.current_index, *this, *this,
               [](P& p) { return p.app_state().use_microphone.get() ? std::int32_t{1} : std::int32_t{0}; });
    bind_owned(start.text, *this, *this,
               [](P& p) -> std::string { return p.app_state().busy.get() ? PREPARING : START; });
    // The start button is enabled only while the application is neither busy nor live.
    bind_owned(start.enabled, *this, *this,
               [](P& p) { return !p.app_state().busy.get() && !p.app_state().live.get(); });
    start.min_height.set(START_MIN_HEIGHT);
    // The handlers hold only a weak reference. state_of upgrades it on each call and returns null
    // once the page is gone, so a late selection or click does nothing.
    TreeWeak me = self.weak;
    auto state_of = [me]() -> AppState* {
        TreeHandle keep = me.upgrade();
        return keep ? &static_cast<P*>(keep.get())->app_state() : nullptr;
    };
    audio_source.selected.set_handler([state_of](std::int32_t index) {
        if (AppState* st = state_of()) st->use_microphone.set(index == 1);
    });
    start.clicked.set_handler([state_of] {
        if (AppState* st = state_of()) st->start_meeting.call();
    });
}

void NewMeetingPage::init() {
    init_widget<&P::name_field>();
    init_widget<&P::language_pair>();
    init_widget<&P::audio_source>();
    init_widget<&P::start>();

    init_form();
    // The error line exists only while error_text is non-empty; error() and every card measure
    // follow it.
    bind_required(error_line.condition, *this, *this, [](P& p) { return not_empty(p.app_state().error_text.get()); });

    // Geometry.
    bind_owned(page_width, *this, *this, [](P& p) { return page_rect(p).width; });
    bind_owned(page_height, *this, *this, [](P& p) { return page_rect(p).height; });
    bind_owned(page_y, *this, *this, [](P& p) { return page_rect(p).y; });
    // along sums the two columns plus the 12 gap; across, below, takes the taller column as the
    // row's height.
    bind_owned(column_horizontal, *this, *this, [](P& p) { return ROW.along(language_columns(p, Orientation::Horizontal)); });
    bind_owned(language_row_vertical, *this, *this,
               [](P& p) { return ROW.across(language_columns(p, Orientation::Vertical)); });
    // Measured at column_width, the same width the texts are later given, so the wrapped heights
    // agree.
    bind_owned(card_vertical, *this, *this, [](P& p) { return card_of(p.card_cell_constraints(p.column_width())); });
    // Solved over the page height, with the explanation measured at card_width, the width it is
    // later given.
    bind_owned(root_cells, *this, *this, [](P& p) {
        return ROOT.solve({one_line_height(p, TITLE_NODE), measure_text_part(p, EXPLANATION_NODE, 1, p.card_width()),
                           p.card_vertical.get()},
                          p.page_height.get());
    });
    // The card is solved into the span that root_cells gave it.
    bind_owned(card_cells, *this, *this, [](P& p) {
        return CARD.solve(p.card_cell_constraints(p.column_width()), p.root_cells.get().card.size);
    });
    // The language row is solved across the column width.
    bind_owned(row_cells, *this, *this,
               [](P& p) { return ROW.solve(language_columns(p, Orientation::Horizontal), p.column_width()); });
    // Both columns use their_label's height, because the two columns share one column_cells.
    bind_owned(column_cells, *this, *this, [](P& p) {
        return COLUMN.solve({one_line_height(p, THEIR_LABEL), fixed_size(SELECTOR_HEIGHT)},
                            p.card_cells.get().languages.size);
    });

    // Texts and widgets take their cells.
    bind_owned(title.width, *this, *this, [](P& p) { return non_negative(p.page_width.get() - 2 * PADDING); });
    bind_size<&P::root_cells, &NewMeetingColumn::title>(title.height, *this);
    bind_owned(explanation.width, *this, *this, [](P& p) { return p.card_width(); });
    bind_size<&P::root_cells, &NewMeetingColumn::explanation>(explanation.height, *this);
    bind_owned(name_label.width, *this, *this, [](P& p) { return p.column_width(); });
    bind_size<&P::card_cells, &NewMeetingCard::name_label>(name_label.height, *this);
    bind_owned(audio_label.width, *this, *this, [](P& p) { return p.column_width(); });
    bind_size<&P::card_cells, &NewMeetingCard::audio_label>(audio_label.height, *this);
    // A language label's width comes from its column's row cell, not from the column width.
    bind_size<&P::row_cells, &NewMeetingLanguages::their>(their_label.width, *this);
    bind_size<&P::column_cells, &LanguageColumn::label>(their_label.height, *this);
    bind_size<&P::row_cells, &NewMeetingLanguages::mine>(my_label.width, *this);
    bind_size<&P::column_cells, &LanguageColumn::label>(my_label.height, *this);

    // Positions are relative to the parent node: card children sit at the card inset, and
    // selectors sit at 0 in their own column.
    name_field.x.set(CARD_PADDING);
    bind_y<&P::card_cells, &NewMeetingCard::name_field>(name_field, *this);
    bind_owned(name_field.width, *this, *this, [](P& p) { return p.column_width(); });
    for (LanguageSelector* sel : {&language_pair.their, &language_pair.mine}) {
        sel->x.set(0);
        sel->height.set(SELECTOR_HEIGHT);
        bind_pos<&P::column_cells, &LanguageColumn::selector>(sel->y, *this);
    }
    // A selector is never narrower than kMinWidth, even when its row cell is.
    bind_owned(language_pair.their.width, *this, *this,
               [](P& p) { return std::max(p.row_cells.get().their.size, LanguageSelector::kMinWidth); });
    bind_owned(language_pair.mine.width, *this, *this,
               [](P& p) { return std::max(p.row_cells.get().mine.size, LanguageSelector::kMinWidth); });
    audio_source.x.set(CARD_PADDING);
    audio_source.height.set(AUDIO_HEIGHT);
    bind_pos<&P::card_cells, &NewMeetingCard::audio_source>(audio_source.y, *this);
    bind_owned(audio_source.width, *this, *this, [](P& p) { return p.column_width(); });
    // The button sits at the start row's origin; its width is start_width and its height at least
    // 46.
    start.x.set(0);
    start.y.set(0);
    bind_owned(start.width, *this, *this, [](P& p) { return p.start_width(); });
    bind_owned(start.height, *this, *this,
               [](P& p) { return std::max(p.card_cells.get().start.size, START_MIN_HEIGHT); });
}

// Example: a page 1000 wide gives min(928, 640) = 640; a page 500 wide gives 428.
float NewMeetingPage::card_width() const {
    return non_negative(std::min(page_width.get() - 2 * PADDING, CARD_MAX));
}

// Continuing: 640 gives 596 and 428 gives 384; the result is floored at 0 on tiny pages.
float NewMeetingPage::column_width() const { return non_negative(card_width() - 2 * CARD_PADDING); }

// Returns null while the error line is hidden; callers then use an empty cell.
NewMeetingError* NewMeetingPage::error() const {
    conditional_range(error_line);  // follows the line coming and going
    return static_cast<NewMeetingError*>(error_line.instance.get());
}

LayoutConstraints NewMeetingPage::start_row_cell() const {
    const LayoutConstraints b = start.vertical_constraints.get();
    LayoutConstraints c;
    // Neither end is lower than 46: a button that prefers 40 gets 46, and a button maximum below
    // 46 is raised to it.
    c.max = std::max(std::min(b.max, kMaxFloat), START_MIN_HEIGHT);
    c.min = START_MIN_HEIGHT;
    c.preferred = std::max(std::min(std::max(b.preferred, 0.0f), c.max), START_MIN_HEIGHT);
    c.stretch = std::min(b.stretch, 1.0f);
    return c;
}

// As wide as its label needs, narrower only when the card is, never below its minimum.
float NewMeetingPage::start_width() const {
    // Takes the narrowest of the column width, the preferred width and the maximum, then raises it
    // to the button's minimum. Column 384 with preferred 120 gives 120; column 100 with minimum
    // 110 gives 110.
    const LayoutConstraints b = start.horizontal_constraints.get();
    return std::max(std::min({column_width(), std::max(b.preferred, 0.0f), std::min(b.max, kMaxFloat)}),
                    std::max(b.min, 0.0f));
}

std::array<BoxCell, 7> NewMeetingPage::card_cell_constraints(float inner) {
    LayoutConstraints field = name_field.vertical_constraints.get();
    // The field's minimum is forced to the style's field height, and its maximum is raised to
    // match, whatever the widget reports.
    field.min = NAME_FIELD_MIN;
    field.max = std::max(field.max, field.min);
    LayoutConstraints audio = audio_source.vertical_constraints.get();
    // The audio control is pinned at the segmented height.
    audio.min = audio.max = audio.preferred = AUDIO_HEIGHT;
    audio.stretch = std::min(audio.stretch, 1.0f);
    // Asking error() here makes the card's measures follow the error line; with no line, its cell
    // is an empty BoxCell.
    NewMeetingError* e = error();
    return {one_line_height(*this, NAME_LABEL),
            field,
            language_row_vertical.get(),
            one_line_height(*this, AUDIO_LABEL),
            audio,
            e != nullptr ? BoxCell(e->height_for_width(non_negative(inner)).constraints) : BoxCell(),
            start_row_cell()};
}

LayoutConstraints NewMeetingPage::layout_constraints(std::uint8_t orientation) {
    // Orientation 1 is down the page, measured at the current card_width.
    if (orientation == 1)
        return page_vertical(one_line_height(*this, TITLE_NODE),
                             measure_text_part(*this, EXPLANATION_NODE, 1, card_width()), card_vertical.get());
    // Across: the title, the explanation and the card, the card's cells with its insets.
    NewMeetingError* error_part = error();
    const LayoutConstraints card_h =
        CARD.across({measure_text_part(*this, NAME_LABEL, 0, -1.0f), name_field.horizontal_constraints.get(),
                     column_horizontal.get(), measure_text_part(*this, AUDIO_LABEL, 0, -1.0f),
                     audio_source.horizontal_constraints.get(),
                     error_part != nullptr ? BoxCell(error_part->layout_constraints(0)) : BoxCell(),
                     start.horizontal_constraints.get()});
    const LayoutConstraints t = measure_text_part(*this, TITLE_NODE, 0, -1.0f);
    const LayoutConstraints e = measure_text_part(*this, EXPLANATION_NODE, 0, -1.0f);
    // lo is the widest minimum among the title, the explanation and the card; hi is the title's
    // maximum capped at 640, but never under lo.
    const float lo = std::max({t.min, e.min, card_h.min});
    LayoutConstraints c;
    const float hi = std::max(std::min(t.max, CARD_MAX), lo);
    c.min = lo + 2 * PADDING;
    // Preferred is the widest preferred width, held in [lo, hi]; both min and preferred then gain
    // the two 36 paddings.
    c.preferred = std::min(hi, std::max(lo, std::max({t.preferred, e.preferred, card_h.preferred}))) + 2 * PADDING;
    // The page takes the page area's whole width (the card stops at 640 by itself): a bounded
    // maximum would narrow the shell's page column, and the window with it, on this page alone.
    c.max = kMaxFloat;
    // Stretch is the smallest of the three, capped at 1.
    c.stretch = std::min({t.stretch, e.stretch, card_h.stretch, 1.0f});
    return clamp_reported(c);
}

// Measured for the offered width itself: the explanation at x - 72 and the card's texts 44 less,
// not capped at the card's 640.
LayoutConstraints NewMeetingPage::measured_layout(float width) {
    // u is the offered width less 72, computed in double. It is floored for the explanation but
    // passed on unfloored, less 44, so card_cell_constraints floors only the error line's width.
    const auto u = static_cast<float>(static_cast<double>(width) - 2 * PADDING);
    return page_vertical(one_line_height(*this, TITLE_NODE),
                         measure_text_part(*this, EXPLANATION_NODE, 1, non_negative(u)),
                         card_of(card_cell_constraints(u - 2 * CARD_PADDING)));
}

ItemRect NewMeetingPage::own_item_rect(std::uint32_t node) const {
    const float w = page_width.get();
    const float k = card_width();
    const float c = column_width();
    const NewMeetingColumn& page = root_cells.get();
    const NewMeetingCard& card = card_cells.get();
    const NewMeetingLanguages& row = row_cells.get();
    const LanguageColumn& column = column_cells.get();
    // Card children span the column width at the card's inset, placed by their card cell.
    const auto in_card = [c](Span s) { return ItemRect{CARD_PADDING, s.pos, c, s.size}; };
    switch (node) {
        case node_of<&NewMeetingPage::root>(): return {0, page_y.get(), w, page_height.get()};
        // The title spans the page less its paddings, with no cap, while the explanation and the
        // card stop at card_width.
        case TITLE_NODE: return {PADDING, page.title.pos, non_negative(w - 2 * PADDING), page.title.size};
        case EXPLANATION_NODE: return {PADDING, page.explanation.pos, k, page.explanation.size};
        case node_of<&NewMeetingPage::card>(): return {PADDING, page.card.pos, k, page.card.size};
        case NAME_LABEL: return in_card(card.name_label);
        case node_of<&NewMeetingPage::language_row>(): return in_card(card.languages);
        case AUDIO_LABEL: return in_card(card.audio_label);
        case node_of<&NewMeetingPage::start_row>(): return in_card(card.start);
        // Columns sit at their row cell and take the language row's whole height; their labels are
        // placed inside them at x 0.
        case node_of<&NewMeetingPage::their_column>(): return {row.their.pos, 0, row.their.size, card.languages.size};
        case node_of<&NewMeetingPage::my_column>(): return {row.mine.pos, 0, row.mine.size, card.languages.size};
        case THEIR_LABEL: return {0, column.label.pos, row.their.size, column.label.size};
        case MY_LABEL: return {0, column.label.pos, row.mine.size, column.label.size};
        // Any other node, such as the hosted widgets' own nodes, gets an empty rect here.
        default: return {};
    }
}

bool NewMeetingPage::own_accessible_text(std::uint32_t node, std::uint32_t kind, std::string& out) const {
    // Only the label kind is answered; any other kind or node returns false and leaves out
    // untouched.
    if (kind != LABEL) return false;
    switch (node) {
        case TITLE_NODE: out = title.text.get(); return true;
        case EXPLANATION_NODE: out = explanation.text.get(); return true;
        case NAME_LABEL: out = name_label.text.get(); return true;
        case AUDIO_LABEL: out = audio_label.text.get(); return true;
        case THEIR_LABEL: out = their_label.text.get(); return true;
        case MY_LABEL: out = my_label.text.get(); return true;
        default: return false;
    }
}

}  // namespace mirevox::ui
