/*
 * Lays out one suggestion card and its two optional parts, the meaning and the sources line,
 * inside the card list. The card takes its width, height and y from the CardList that owns it,
 * read at its index, and solves one box of answer, meaning and sources at its inner width.
 * `size_of` and `estimate_of` let the list size a row that has no instance: the estimate gives
 * each present part one line's height, while `size_of` wraps each part at the inner width. Each
 * part finds its card through its parent tree and places its text from the card's solved layout.
 */
#include "ui/pages/live_meeting/suggestion_card.h"

#include "ui/pages/live_meeting/row_lists.h"
#include "ui/style/style.h"
#include "ui/structure/widget.h"
#include "ui/toolkit/box_layout.h"

namespace mirevox::ui {

namespace {

constexpr std::uint32_t kAnswerNode = node_of<&SuggestionCard::answer>();
constexpr float kPad = 12;
constexpr float kGap = 4;

using CardBox = Box<SuggestionLayout, &SuggestionLayout::answer, &SuggestionLayout::meaning, &SuggestionLayout::sources>;
constexpr CardBox kCardBox{{kGap, kPad, kPad, Alignment::Stretch}};

// The inner width of a card W wide: W - 12 - 12.
float inner_width(float w) { return w - kPad - kPad; }

// The answer, then each present part; horizontally from the items (what a text's width asks
// does not depend on the card's width).
CardBox::Cells horizontal_cells(SuggestionCard& c) {
    conditional_range(c.meaning);  // tracked: the constraints follow the slots
    conditional_range(c.sources);
    auto* m = static_cast<SuggestionMeaning*>(c.meaning.instance.get());
    auto* s = static_cast<SuggestionSources*>(c.sources.instance.get());
    return {measure_text_part(c, kAnswerNode, 0, -1.0f), m != nullptr ? BoxCell(m->layout_constraints(0)) : BoxCell(),
            s != nullptr ? BoxCell(s->layout_constraints(0)) : BoxCell()};
}

// The texts' fonts: the answer, the meaning and the sources line.
constexpr style::TypePair kAnswer = style::type::label, kMeaning = style::type::small, kSources = style::type::tiny;

// Vertically from the row: the answer, then each part the row shows, wrapped at the inner width
// (`exact`), or each one line high (its stand-in).
CardBox::Cells vertical_cells(TreeInstance& tree, const SuggestionRow& row, float inner, bool exact) {
    const auto height = [&](std::string_view text, style::TypePair type) {
        if (!exact) return measure_words(tree, {}, type.size, type.weight, TextShape::OneLine, Orientation::Vertical);
        return measure_words(tree, text, type.size, type.weight, TextShape::Wrapping, Orientation::Vertical, inner);
    };
    // The sources line is measured with its prefix, the same string SuggestionSources shows, so
    // the measured height matches the drawn one.
    return {height(row.text, kAnswer), not_empty(row.meaning) ? BoxCell(height(row.meaning, kMeaning)) : BoxCell(),
            not_empty(row.sources) ? BoxCell(height(std::string(kSourcesPrefix) + row.sources, kSources)) : BoxCell()};
}

// The parent is taken as a card only when its table is SuggestionCard's; any other parent, or one
// already gone, gives nullptr.
const SuggestionCard* card_of(const TreeInstance& part) {
    TreeObject* t = part.parent.tree.peek();
    return t != nullptr && t->table() == &tree_table<SuggestionCard> ? static_cast<const SuggestionCard*>(t) : nullptr;
}

// The card width a part is laid out in: 0 when the card or the page is gone.
float part_width(const TreeInstance& part) {
    const SuggestionCard* c = card_of(part);
    return inner_width(c != nullptr ? c->width.get() : 0.0f);
}

}  // namespace

LayoutConstraints SuggestionCard::size_of(TreeInstance& tree, const SuggestionRow& row, float card_width) {
    // A card 300 wide wraps its parts at 300 - 12 - 12 = 276.
    return clamp_reported(kCardBox.along(vertical_cells(tree, row, inner_width(card_width), true)));
}

LayoutConstraints SuggestionCard::estimate_of(TreeInstance& tree, const SuggestionRow& row) {
    // The width is ignored, so this can stand in before the list knows its rows' width.
    return clamp_reported(kCardBox.along(vertical_cells(tree, row, 0, false)));
}

void SuggestionCard::init() {
    using C = SuggestionCard;
    // Without a CardList owner the height is 0; otherwise it is the list layout's height at this
    // card's index.
    bind_owned(height, *this, *this, [](C& c) {
        const CardList* list = c.owner_as<CardList>();
        return list != nullptr ? list->row_height(c.index.get()) : 0.0f;
    });
    bind_owned(width, *this, *this, [](C& c) {
        const CardList* list = c.owner_as<CardList>();
        return list != nullptr ? list->row_width.get() : 0.0f;
    });
    // The same not_empty tests as vertical_cells decide whether a part gets an instance, so the
    // measured cells and the shown parts agree.
    bind_required(meaning.condition, *this, *this, [](C& c) { return not_empty(c.data.get().meaning); });
    bind_required(sources.condition, *this, *this, [](C& c) { return not_empty(c.data.get().sources); });

    style::apply(card, style::card);
    style::apply(answer, kAnswer, style::palette::text);
    bind_owned(answer.text, *this, *this, [](C& c) { return c.data.get().text; });
    bind_owned(answer.width, *this, *this, [](C& c) { return inner_width(c.width.get()); });

    bind_owned(card_layout, *this, *this, [](C& c) {
        // The solve uses the exact cells at the height the list gave, so the parts' positions
        // follow the measure that `size_of` reported.
        return kCardBox.solve(vertical_cells(c, c.data.get(), inner_width(c.width.get()), true), c.height.get());
    });
    bind_owned(h_constraints, *this, *this, [](C& c) { return kCardBox.across(horizontal_cells(c)); });
    // The vertical constraints reuse `size_of`, so an instance reports the same size the list
    // measured without one.
    bind_owned(v_constraints, *this, *this, [](C& c) { return size_of(c, c.data.get(), c.width.get()); });
}

ItemRect SuggestionCard::item_rect(std::uint32_t i) const {
    const float w = width.get();
    switch (i) {
        case node_of<&SuggestionCard::card>(): {
            const CardList* list = owner_as<CardList>();
            // The card fills the whole row width at x 0, at the y the list layout gives its index.
            return {0, list != nullptr ? list->row_y(index.get()) : 0.0f, w, height.get()};
        }
        case kAnswerNode: {
            const Span a = card_layout.get().answer;
            // The answer is inset by the 12 pad on both sides and placed where the solved box put
            // it.
            return {kPad, a.pos, inner_width(w), a.size};
        }
        default: return {};
    }
}

LayoutConstraints SuggestionCard::layout_constraints(std::uint8_t orientation) const {
    return clamp_reported(orientation_from(orientation) == Orientation::Vertical ? v_constraints.get()
                                                                                 : h_constraints.get());
}

bool SuggestionCard::accessible_text(std::uint32_t i, std::uint32_t kind, std::string& out) const {
    // Only the answer's label is given here; the two parts report their own text through
    // `label()`.
    if (i != kAnswerNode || kind != LABEL) return false;
    out = data.get().text;
    return true;
}

// ---- the two parts

void SuggestionMeaning::init() {
    style::apply(text, kMeaning, style::palette::text_secondary);
    bind_owned(text.text, *this, *this, [](SuggestionMeaning& p) {
        const SuggestionCard* c = card_of(p);
        return c != nullptr ? c->data.get().meaning : std::string();
    });
    bind_owned(text.width, *this, *this, [](SuggestionMeaning& p) { return part_width(p); });
}

ItemRect SuggestionMeaning::text_rect() const {
    const SuggestionCard* c = card_of(*this);
    // Without a card the text gets a zero-height rect at the pad.
    if (c == nullptr) return {kPad, 0, part_width(*this), 0};
    const Span m = c->card_layout.get().meaning;
    return {kPad, m.pos, part_width(*this), m.size};
}

std::string SuggestionMeaning::label() const {
    const SuggestionCard* c = card_of(*this);
    return c != nullptr ? c->data.get().meaning : std::string();
}

void SuggestionSources::init() {
    style::apply(text, kSources, style::palette::text_tertiary);
    bind_owned(text.text, *this, *this, [](SuggestionSources& p) {
        const SuggestionCard* c = card_of(p);
        // The prefix is kept even when the card is gone, matching the string vertical_cells
        // measured.
        return std::string(kSourcesPrefix) + (c != nullptr ? c->data.get().sources : std::string());
    });
    bind_owned(text.width, *this, *this, [](SuggestionSources& p) { return part_width(p); });
}

ItemRect SuggestionSources::text_rect() const {
    const SuggestionCard* c = card_of(*this);
    if (c == nullptr) return {kPad, 0, part_width(*this), 0};
    const Span s = c->card_layout.get().sources;
    // The sources text sits at the position and height the card's box solved for it.
    return {kPad, s.pos, part_width(*this), s.size};
}

}  // namespace mirevox::ui
