// One answer suggestion in the live meeting page's "답변 제안" panel.
//
// `SuggestionCard` is the repeated row of the page's card list: a bordered
// card holding the suggested answer and two optional parts, `SuggestionMeaning` (23, what the
// answer means in the user's language) and `SuggestionSources` (24, "참고: " and the notes it drew
// on). Node array of the card: 0 card [1 answer, 2 dyn 0, 3 dyn 1]. The cards only display.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "src/records/ui_rows.h"
#include "ui/structure/box.h"
#include "ui/structure/text_part.h"
#include "ui/structure/tree.h"
#include "ui/toolkit/items.h"

namespace mirevox::ui {

inline constexpr const char* kSourcesPrefix = "참고: ";

class SuggestionMeaning : public OneTextPart<SuggestionMeaning, WrappingTextItem> {
public:
    void init();
    ItemRect text_rect() const;
    // The row's meaning; empty when the card is gone.
    std::string label() const;
};

class SuggestionSources : public OneTextPart<SuggestionSources, WrappingTextItem> {
public:
    void init();
    ItemRect text_rect() const;
};

// A card down: the answer, the meaning and the sources line (each of the last two absent while
// the row has none).
struct SuggestionLayout {
    Span answer, meaning, sources;
    bool operator==(const SuggestionLayout&) const = default;
};

class SuggestionCard : public RowTree<SuggestionCard, SuggestionRow> {
public:
    RectangleItem card;
    WrappingTextItem answer;
    ConditionalState meaning;  // slot 0
    ConditionalState sources;  // slot 1
    Property<float> height;    // from the page's card layout
    Property<float> width;     // the page's card width
    Property<SuggestionLayout> card_layout;
    Property<LayoutConstraints> h_constraints;
    Property<LayoutConstraints> v_constraints;

    static constexpr auto nodes() {
        return std::array{item<&SuggestionCard::card>(0), item<&SuggestionCard::answer>(1), dynamic(1, 0),
                          dynamic(1, 1)};
    }
    static constexpr auto dynamic_nodes() {
        return std::array{conditional_node<SuggestionMeaning, &SuggestionCard::meaning>(),
                          conditional_node<SuggestionSources, &SuggestionCard::sources>()};
    }

    void init();
    ItemRect item_rect(std::uint32_t i) const;
    LayoutConstraints layout_constraints(std::uint8_t orientation) const;
    bool accessible_text(std::uint32_t i, std::uint32_t kind, std::string& out) const;

    // A row's vertical constraints as a card `card_width` wide, measured by `tree`'s window
    // without a card; the list and the card both size so.
    static LayoutConstraints size_of(TreeInstance& tree, const SuggestionRow& row, float card_width);
    // Its stand-in until then: every text one line high (nothing is shaped).
    static LayoutConstraints estimate_of(TreeInstance& tree, const SuggestionRow& row);
};

}  // namespace mirevox::ui
