#include <gtest/gtest.h>

#include <string>

#include "tests/ui/pages/live_meeting/rows_host.h"

namespace mirevox::ui::testing {
namespace {

// Fake measurer at a row 216 wide (column 200): speaker 11 px -> 16.5 per line; line text
// 17 px -> 25.5 per line, 23 characters; second line 13 px -> 19.5, 30 characters; hint 18.
// A line that reads `text` and then `second`; the other party's line without a second text waits
// for its translation when `pending` (or while it is not final).
TranscriptLine line(std::string text, bool mine, bool final, std::string second = {}, bool pending = false) {
    const bool untranslated = !mine && second.empty();
    TranscriptLine l = line_reading(std::move(text), std::move(second), mine, final);
    if (untranslated) l.settled = !pending;
    return l;
}

using R = MeetingTranscriptRow;
using E = TranscriptEntry;
constexpr std::uint32_t kOpacity = node_of<&R::entry, &E::dim>(), kBar = node_of<&R::entry, &E::bar>(),
                        kColumn = node_of<&R::entry, &E::column>(), kSpeaker = node_of<&R::entry, &E::speaker>(),
                        kText = node_of<&R::entry, &E::text>();

TEST(TranscriptRow, HeightFollowsThePresentParts) {
    struct Case {
        const char* name;
        TranscriptLine line;
        float height;          // the row's preferred (and minimum) height
        float second_y, hint_y;  // -1: part absent
    };
    const std::string long_text(50, 'a');  // three lines of 23
    const Case cases[] = {
        {"two cells", line("hello", true, true), 16.5f + 4 + 25.5f + 16, -1, -1},
        {"second line", line("hello", false, true, "안녕"), 16.5f + 4 + 25.5f + 4 + 19.5f + 16, 50, -1},
        {"one blank is a second line", line("hello", false, true, " "), 16.5f + 4 + 25.5f + 4 + 19.5f + 16, 50, -1},
        {"pending only", line("hello", false, false, "", true), 16.5f + 4 + 25.5f + 4 + 18 + 16, -1, 50},
        {"wrapped text grows by whole lines", line(long_text, true, true), 16.5f + 4 + 3 * 25.5f + 16, -1, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RowsWindow w;
        w.show(std::vector{c.line});
        MeetingTranscriptRow& r = w.row(0);
        const LayoutConstraints v = r.layout_constraints(1);
        EXPECT_FLOAT_EQ(v.preferred, c.height);
        EXPECT_FLOAT_EQ(v.min, c.height);
        EXPECT_FLOAT_EQ(r.height.get(), c.height);
        EXPECT_EQ(r.item_rect(0), (ItemRect{0, 0, 216, c.height}));
        EXPECT_EQ(r.item_rect(kColumn), (ItemRect{16, 8, 200, c.height - 16}));
        EXPECT_EQ(r.item_rect(kSpeaker), (ItemRect{0, 0, 200, 16.5f}));
        EXPECT_FLOAT_EQ(r.item_rect(kText).y, 20.5f);
        auto* second = static_cast<TranscriptSecondaryLine*>(r.entry.second.instance.get());
        auto* hint = static_cast<TranscriptPendingHint*>(r.entry.pending.instance.get());
        ASSERT_EQ(second != nullptr, c.second_y >= 0);
        ASSERT_EQ(hint != nullptr, c.hint_y >= 0);
        if (second != nullptr) { EXPECT_EQ(second->item_rect(0), (ItemRect{0, c.second_y, 200, 19.5f})); }
        if (hint != nullptr) {
            EXPECT_EQ(hint->item_rect(0), (ItemRect{0, c.hint_y, 200, 18}));
            std::string label;
            EXPECT_TRUE(hint->accessible_text(0, LABEL, label));
            EXPECT_EQ(label, "번역 중…");
        }
    }
}

TEST(TranscriptRow, ColoursFollowSpeakerAndFinality) {
    struct Case {
        bool mine, final;
        Color bar, text;
        float opacity;
    };
    const Case cases[] = {
        {true, true, Color::rgb(0x12B886), Color::rgb(0x191F28), 1.0f},
        {true, false, Color::rgb(0x12B886), Color::rgb(0x4E5968), 0.4f},
        {false, true, Color::rgb(0x2F6BFF), Color::rgb(0x191F28), 1.0f},
        {false, false, Color::rgb(0x2F6BFF), Color::rgb(0x4E5968), 0.4f},
    };
    for (const Case& c : cases) {
        RowsWindow w;
        w.show(std::vector{line("x", c.mine, c.final)});
        MeetingTranscriptRow& r = w.row(0);
        EXPECT_EQ(r.entry.bar.background.get(), Brush(c.bar));
        EXPECT_EQ(r.entry.speaker.color.get(), Brush(c.bar)) << "the label keeps the bar's colour, undimmed";
        EXPECT_EQ(r.entry.text.color.get(), Brush(c.text));
        EXPECT_FLOAT_EQ(r.entry.dim.opacity.get(), c.opacity);
        EXPECT_EQ(r.entry.speaker.text.get(), c.mine ? "나" : "상대");
        // The opacity layer holds only the bar.
        EXPECT_EQ(tree_shape<MeetingTranscriptRow>.nodes[kOpacity].child_count, 1u);
        EXPECT_EQ(tree_shape<MeetingTranscriptRow>.nodes[kOpacity].first_child, kBar);
    }
}

TEST(TranscriptRow, FollowsItsLineAcrossUpdates) {
    RowsWindow w;
    w.show(std::vector{line("hello", false, false, "", true)});
    MeetingTranscriptRow& r = w.row(0);
    const float pending_height = r.height.get();
    // The translation arrives: the hint goes and the second line comes in one update.
    w.show(std::vector{line("hello", false, true, "안녕", false)});
    EXPECT_EQ(&w.row(0), &r) << "the same row instance follows its line";
    EXPECT_FALSE(r.entry.pending.instance);
    EXPECT_TRUE(r.entry.second.instance);
    EXPECT_FLOAT_EQ(r.height.get(), pending_height - 18 + 19.5f);
    EXPECT_EQ(r.entry.text.color.get(), Brush(Color::rgb(0x191F28)));
    // Pending off with no second text shortens the row by the hint and its gap.
    w.show(std::vector{line("hello", false, true, "", false)});
    EXPECT_FLOAT_EQ(r.height.get(), pending_height - 18 - 4);
}

TEST(TranscriptRow, AccessibleItemsAndNeutralAnswers) {
    RowsWindow w;
    w.show(std::vector{line("<b>bold</b> &amp;", true, true, "둘째")});
    MeetingTranscriptRow& r = w.row(0);
    std::string label;
    EXPECT_TRUE(r.accessible_text(kSpeaker, LABEL, label));
    EXPECT_EQ(label, "나");
    EXPECT_TRUE(r.accessible_text(kText, LABEL, label));
    EXPECT_EQ(label, "<b>bold</b> &amp;") << "texts are plain, never markup";
    EXPECT_FALSE(r.accessible_text(kSpeaker, 13, label));
    EXPECT_FALSE(r.accessible_text(kBar, LABEL, label));
    for (std::uint32_t i : {dynamic_node_of<R>(0), dynamic_node_of<R>(1), 100u}) EXPECT_EQ(r.item_rect(i), ItemRect{});
    for (std::uint32_t i = 0; i < tree_shape<R>.nodes.size(); ++i)
        EXPECT_EQ(r.table()->item_role(&r, i), i == kSpeaker || i == kText ? ROLE_TEXT : ROLE_NONE);
    EXPECT_EQ(r.table()->accessible_action_mask(&r, kText), 0u);
    // The parts hang under the row's dynamic nodes and carry their own label.
    auto* second = static_cast<TranscriptSecondaryLine*>(r.entry.second.instance.get());
    WeakItem parent;
    second->parent_item(parent);
    EXPECT_EQ(parent.index, dynamic_node_of<R>(0));
    EXPECT_TRUE(second->accessible_text(0, LABEL, label));
    EXPECT_EQ(label, "둘째");
    // The row hangs under the host's dynamic node 0 and answers its model index.
    EXPECT_EQ(r.instance_index(), 0u);
}

TEST(TranscriptRow, StackedRowsGetTheirPositions) {
    RowsWindow w;
    w.show(std::vector{line("a", true, true), line("b", false, true, "", true), line("c", true, true)});
    const float h0 = w.row(0).height.get(), h1 = w.row(1).height.get();
    EXPECT_FLOAT_EQ(w.row(1).y.get(), h0 + 2);
    EXPECT_FLOAT_EQ(w.row(2).y.get(), h0 + 2 + h1 + 2);
    EXPECT_FLOAT_EQ(w.row(2).item_rect(0).y, h0 + h1 + 4);
}

TEST(TranscriptRow, EqualRowsKeepEveryRowAndMeasureNothing) {
    RowsWindow w;
    std::vector<TranscriptLine> lines;
    for (int i = 0; i < 50; ++i) lines.push_back(line("line " + std::to_string(i), i % 2 == 0, true));
    w.show(lines);
    std::vector<const TreeObject*> before;
    for (std::size_t i = 0; i < 50; ++i) before.push_back(&w.row(i));
    for (std::size_t i = 0; i < 50; ++i) w.row(i).item_rect(kText);  // lay every row out
    w.measurer().calls = 0;

    w.show(lines);  // equal rows synced into the model
    for (std::size_t i = 0; i < 50; ++i) {
        EXPECT_EQ(&w.row(i), before[i]);
        w.row(i).item_rect(kText);
    }
    EXPECT_EQ(w.measurer().calls, 0u);

    lines.back().text += " grows";  // the last line grows, then a new line comes
    lines.push_back(line("new", false, false, "", true));
    w.show(lines);
    for (std::size_t i = 0; i < 51; ++i) w.row(i).item_rect(kText);
    EXPECT_EQ(&w.row(49), before[49]);
    EXPECT_EQ(w.row(49).entry.text.text.get(), "line 49 grows");
    EXPECT_LE(w.measurer().calls, 6u) << "only the grown row and the new row are measured";
    EXPECT_GT(w.row(50).y.get(), w.row(49).y.get());

    w.show(std::vector<TranscriptLine>{});  // a new session: no rows
    EXPECT_EQ(w.host().rows.count(), 0u);
}

TEST(TranscriptRow, ALineGrownInPlaceRemeasuresOnlyItsRow) {
    RowsWindow w;
    std::vector<TranscriptLine> lines;
    for (int i = 0; i < 50; ++i) lines.push_back(line("line " + std::to_string(i), i % 2 == 0, true));
    lines.back().final = false;
    auto model = std::make_shared<VectorModel<TranscriptLine>>(lines);
    w.state().transcript.set(model);
    w.update();
    std::vector<const TreeObject*> before;
    for (std::size_t i = 0; i < 50; ++i) before.push_back(&w.row(i));
    for (std::size_t i = 0; i < 50; ++i) w.row(i).item_rect(kText);
    w.measurer().calls = 0;

    // The session's updates change the model the window holds: the open line grows, then a new one.
    model->edit_row(49, [](TranscriptLine& l) { l.text += " grows"; });
    w.update();
    model->push_back(line("new", false, false, "", true));
    w.update();
    for (std::size_t i = 0; i < 51; ++i) w.row(i).item_rect(kText);
    for (std::size_t i = 0; i < 50; ++i) EXPECT_EQ(&w.row(i), before[i]) << i;
    EXPECT_EQ(w.row(49).entry.text.text.get(), "line 49 grows");
    EXPECT_EQ(w.row(50).entry.text.text.get(), "new");
    EXPECT_LE(w.measurer().calls, 6u) << "only the grown row and the new row are measured";

    // Changes that came while the rows were not followed are all picked up at the next update.
    model->edit_row(3, [](TranscriptLine& l) { l.text = "three"; });
    model->edit_row(49, [](TranscriptLine& l) { l.text += " more"; });
    w.update();
    EXPECT_EQ(w.row(3).entry.text.text.get(), "three");
    EXPECT_EQ(w.row(49).entry.text.text.get(), "line 49 grows more");
}

}  // namespace
}  // namespace mirevox::ui::testing
