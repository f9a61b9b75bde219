/*
 * Checks how a suggestion card lays out and styles its answer, optional meaning and optional
 * sources, using RowsWindow with the headless fake measurer. Each test puts rows into
 * AppState.suggestions, through show or a kept model, and calls update so the repeater builds or
 * refreshes the cards. It then reads rects and properties off the card instances. Expected sizes
 * come from the measurer's 0.5 x size character width and 1.5 x size line height, plus the card's
 * 12 px padding and 4 px gaps between parts.
 */
#include <gtest/gtest.h>

#include <string>

#include "tests/ui/pages/live_meeting/rows_host.h"

namespace mirevox::ui::testing {
namespace {

// Cards 284 wide (texts 260): answer 14 px -> 21 per line, 37 characters; meaning 12 px -> 18;
// sources 11 px -> 16.5.
TEST(SuggestionCard, PartsStackBelowTheAnswer) {
    struct Case {
        const char* name;
        SuggestionRow row;
        float height;
        float meaning_y, sources_y;  // -1: absent
    };
    // Each height adds 12 px top and 12 px bottom padding (24) to its parts. Meaning starts at 12
    // + 21 + 4 = 37, and sources after meaning start at 37 + 18 + 4 = 59. The 80-character answer
    // splits into 37 + 37 + 6 characters, so three 21 px lines give 63 + 24 = 87.
    const Case cases[] = {
        {"answer only", {"Sounds good", "", ""}, 21 + 24, -1, -1},
        {"sources only", {"Sounds good", "", "회의록"}, 21 + 4 + 16.5f + 24, -1, 12 + 21 + 4},
        {"meaning only", {"Sounds good", "좋아요", ""}, 21 + 4 + 18 + 24, 37, -1},
        {"both", {"Sounds good", "좋아요", "회의록"}, 21 + 4 + 18 + 4 + 16.5f + 24, 37, 37 + 18 + 4},
        {"long answer wraps", {std::string(80, 'a'), "", ""}, 3 * 21 + 24, -1, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets a fresh window, so no card or model carries over from the case before.
        RowsWindow w;
        w.show(std::vector{c.row});
        SuggestionCard& card = w.card(0);
        EXPECT_FLOAT_EQ(card.layout_constraints(1).preferred, c.height);
        EXPECT_EQ(card.item_rect(0), (ItemRect{0, 0, 284, c.height}));
        EXPECT_FLOAT_EQ(card.item_rect(node_of<&SuggestionCard::answer>()).x, 12);
        EXPECT_FLOAT_EQ(card.item_rect(node_of<&SuggestionCard::answer>()).y, 12);
        EXPECT_FLOAT_EQ(card.item_rect(node_of<&SuggestionCard::answer>()).width, 260);
        auto* meaning = static_cast<SuggestionMeaning*>(card.meaning.instance.get());
        auto* sources = static_cast<SuggestionSources*>(card.sources.instance.get());
        // An empty meaning or sources string must leave that part uninstantiated, which the case
        // marks with -1.
        ASSERT_EQ(meaning != nullptr, c.meaning_y >= 0);
        ASSERT_EQ(sources != nullptr, c.sources_y >= 0);
        // Dynamic node 0 is the meaning slot and node 1 the sources slot, and each holds one child
        // only when its part exists.
        EXPECT_EQ(card.subtree_range(0), (IndexRange{0, meaning != nullptr ? 1u : 0u}));
        EXPECT_EQ(card.subtree_range(1), (IndexRange{0, sources != nullptr ? 1u : 0u}));
        if (meaning != nullptr) { EXPECT_EQ(meaning->item_rect(0), (ItemRect{12, c.meaning_y, 260, 18})); }
        if (sources != nullptr) { EXPECT_EQ(sources->item_rect(0), (ItemRect{12, c.sources_y, 260, 16.5f})); }
    }
}

TEST(SuggestionCard, LooksAndLabels) {
    RowsWindow w;
    w.show(std::vector{SuggestionRow{"<i>Yes</i>", "네", "노트 A, 노트 B"}});
    SuggestionCard& card = w.card(0);
    EXPECT_EQ(card.card.background.get(), Brush(Color::rgb(0xFFFFFF)));
    EXPECT_EQ(card.card.border_color.get(), Brush(Color::rgb(0xE5E8EB)));
    EXPECT_FLOAT_EQ(card.card.border_width.get(), 1);
    EXPECT_FLOAT_EQ(card.card.border_radius.get(), 12);
    EXPECT_EQ(card.answer.color.get(), Brush(Color::rgb(0x191F28)));
    EXPECT_EQ(card.answer.font_weight.get(), 600);
    std::string label;
    EXPECT_TRUE(card.accessible_text(node_of<&SuggestionCard::answer>(), LABEL, label));
    // The label is the answer text as given, with the tags left in.
    EXPECT_EQ(label, "<i>Yes</i>");
    // The card's root item carries no label of its own.
    EXPECT_FALSE(card.accessible_text(0, LABEL, label));
    auto* meaning = static_cast<SuggestionMeaning*>(card.meaning.instance.get());
    auto* sources = static_cast<SuggestionSources*>(card.sources.instance.get());
    EXPECT_TRUE(meaning->accessible_text(0, LABEL, label));
    EXPECT_EQ(label, "네");
    EXPECT_EQ(meaning->text.color.get(), Brush(Color::rgb(0x4E5968)));
    EXPECT_TRUE(sources->accessible_text(0, LABEL, label));
    EXPECT_EQ(label, "참고: 노트 A, 노트 B") << "one prefix, the sources exactly as the row holds them";
    EXPECT_EQ(sources->text.color.get(), Brush(Color::rgb(0x8B95A1)));
    EXPECT_EQ(card.table()->item_role(&card, 0), ROLE_NONE);
    // Both dynamic slot nodes and an index past the card's items report an empty rect.
    for (std::uint32_t i : {dynamic_node_of<SuggestionCard>(0), dynamic_node_of<SuggestionCard>(1), 50u}) EXPECT_EQ(card.item_rect(i), ItemRect{});
}

TEST(SuggestionCard, AMeaningArrivingOnAKeptCard) {
    RowsWindow w;
    auto model = make_model<SuggestionRow>({{"Sounds good", "", "회의록"}, {"Second", "", ""}});
    w.state().suggestions.set(model);
    w.update();
    SuggestionCard& card = w.card(0);
    const float before = card.layout_constraints(1).preferred;
    // Cards stack with 8 px spacing, so the second card starts 8 px below the first card's height.
    EXPECT_FLOAT_EQ(w.card(1).item_rect(0).y, before + 8);
    // The row is changed in place rather than by setting a new model, and the next check expects
    // the repeater to keep the same card instance.
    static_cast<VectorModel<SuggestionRow>&>(*model).set_row_data(0, {"Sounds good", "좋아요", "회의록"});
    w.update();
    EXPECT_EQ(&w.card(0), &card);
    // Adding a meaning adds one 18 px line and one 4 px gap to the card's height.
    EXPECT_FLOAT_EQ(card.layout_constraints(1).preferred, before + 4 + 18);
    EXPECT_FLOAT_EQ(static_cast<SuggestionSources*>(card.sources.instance.get())->item_rect(0).y, 12 + 21 + 4 + 18 + 4);
    EXPECT_FLOAT_EQ(w.card(1).item_rect(0).y, before + 4 + 18 + 8) << "the next card moves down";
    // Showing an empty list removes every card.
    w.show(std::vector<SuggestionRow>{});
    EXPECT_EQ(w.host().cards.count(), 0u);
}

}  // namespace
}  // namespace mirevox::ui::testing
