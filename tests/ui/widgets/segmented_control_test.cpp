// SegmentedControl on the component harness (fake measurer: 13 px is 6.5 per character, 19.5 high).
#include <gtest/gtest.h>

#include "tests/support/component_harness.h"
#include "tests/support/widget_hosts.h"

namespace mirevox::ui {
namespace {

using testing::ComponentHarness;
using testing::Measure;
using testing::SegmentsHost;

// Every test starts from a 300 px wide control at 20,20 with two options and a handler that
// records each index raised by `selected`.
class SegmentsTest : public ::testing::Test {
protected:
    // h is declared before host and c, so the harness exists before the references into its
    // component are bound.
    SegmentsTest() : h(400, 80, Measure::Fake), host(h.component()), c(host.control) {
        c.x.set(20);
        c.y.set(20);
        c.width.set(300);
        c.options.set(make_model<std::string>({"목록형", "마주 보기"}));  // labels 19.5 and 32.5 wide
        c.selected.set_handler([this](std::int32_t i) { selections.push_back(i); });
        // Sync so the two repeated segment instances exist before any test queries them.
        h.sync();
    }
    // Instance i of the host's first repeater; node 0 is the segment itself, node 1 its label. A
    // missing instance gives an empty rect, so a check fails instead of dereferencing null.
    QRectF segment(std::size_t i, std::uint32_t node = 0) {
        TreeObject* t = h.instance(host, 0, i);
        return t != nullptr ? h.rect(*t, node) : QRectF();
    }
    // Samples 4 px right of and 15 px below a segment's top-left corner, inside its 30 px height
    // and left of the centred label (which starts 60 px in), so it reads the segment's background
    // fill.
    std::uint32_t fill_of(std::size_t i) { return h.pixel(segment(i).topLeft() + QPointF(4, 15)); }

    ComponentHarness<SegmentsHost> h;
    SegmentsHost& host;
    SegmentedControl& c;
    std::vector<std::int32_t> selections;
};

// Each segment's minimum is its label plus 28: 19.5 + 28 = 47.5 and 32.5 + 28 = 60.5. Of the 292
// px left for cells, 292 - 108 = 184 is spare, split evenly: 47.5 + 92 = 139.5 and 60.5 + 92 =
// 152.5. Segments sit 3 px inside the 36 px track, so they are 30 high and start at 23.
TEST_F(SegmentsTest, SpareWidthIsSharedEquallyAndSegmentsKeepTheirInsets) {
    EXPECT_EQ(h.rect(host, node_of<&SegmentsHost::control, &SegmentedControl::track>()), QRectF(20, 20, 300, 36));
    // 300 - 6 - 2 = 292 for the cells; they start at 47.5 and 60.5, 184 to share: 92 each.
    EXPECT_EQ(segment(0), QRectF(23, 23, 139.5, 30));
    // The second segment starts after the first segment's width and the 2 px gap: 23 + 139.5 + 2 =
    // 164.5.
    EXPECT_EQ(segment(1), QRectF(23 + 139.5 + 2, 23, 152.5, 30));
    // Because the spare width is shared equally, the two widths differ only by their labels'
    // difference, 13.
    EXPECT_EQ(segment(1).width() - segment(0).width(), 32.5 - 19.5);
    // Labels are centred in their segments.
    EXPECT_EQ(segment(0, 1), QRectF(23 + (139.5 - 19.5) / 2, 23 + (30 - 19.5) / 2, 19.5, 19.5));
    const LayoutConstraints hc = c.horizontal_constraints.get();
    // Minimum is both segment minimums, the gap and the two 3 px insets: 47.5 + 60.5 + 2 + 6 =
    // 116.
    EXPECT_EQ(hc.min, 47.5 + 60.5 + 2 + 6);
    // With preferred equal to minimum and no stretch, a layout has no reason to widen the control
    // beyond what it is given.
    EXPECT_EQ(hc.preferred, hc.min);
    EXPECT_EQ(hc.stretch, 0);
    EXPECT_EQ(c.vertical_constraints.get().min, 36);
    EXPECT_EQ(c.vertical_constraints.get().max, 36);
    // A segment asks for its label + 28 at least.
    TreeObject* first = h.instance(host, 0, 0);
    EXPECT_EQ(first->table()->layout_constraints(first, 0).min, 47.5);
}

// At 50 px the track is below the 116 px minimum; segments keep their minimum widths rather than
// shrinking, so the second ends at 23 + 47.5 + 2 + 60.5 = 133, past the track's right edge at 70.
TEST_F(SegmentsTest, NarrowerThanItsMinimumTheRowRunsPastTheTrack) {
    c.width.set(50);
    EXPECT_EQ(segment(0).width(), 47.5);
    EXPECT_EQ(segment(1).width(), 60.5);
    EXPECT_GT(segment(1).right(), 20 + 50);
}

TEST_F(SegmentsTest, TheChosenSegmentIsDark) {
    struct Case {
        std::int32_t index;
        std::uint32_t fill0, fill1;
    };
    // Indexes -1 and 2 lie outside the two options, and then neither segment is drawn dark.
    for (const Case& k : {Case{0, 0x191F28, 0xF2F4F6}, Case{1, 0xF2F4F6, 0x191F28}, Case{-1, 0xF2F4F6, 0xF2F4F6},
                          Case{2, 0xF2F4F6, 0xF2F4F6}}) {
        c.current_index.set(k.index);
        EXPECT_EQ(fill_of(0), k.fill0) << k.index;
        EXPECT_EQ(fill_of(1), k.fill1) << k.index;
        auto* s0 = static_cast<Segment*>(h.instance(host, 0, 0));
        // The first segment's label colour switches with its selection, as well as its fill.
        EXPECT_EQ(s0->label.color.get(), Brush(Color::rgb(k.index == 0 ? 0xFFFFFF : 0x4E5968))) << k.index;
    }
}

// current_index is bound to the app state's talk layout, and nothing in this test writes that
// layout back, so the highlight seen after the click comes from the click alone.
TEST_F(SegmentsTest, AClickMovesTheHighlightThenRaisesSelected) {
    h.state().talk_layout.set(TalkLayout::list);
    bind_owned(c.current_index, host, host,
               [](SegmentsHost& s) { return static_cast<std::int32_t>(s.app_state().talk_layout.get()); });
    c.selected.set_handler([this](std::int32_t i) {
        // Checked inside the handler: by the time `selected` is raised, chosen_index already
        // reports the clicked segment.
        EXPECT_EQ(c.chosen_index(), i);  // the highlight has already moved
        selections.push_back(i);
    });
    h.click(segment(1).center());
    EXPECT_EQ(selections, std::vector<std::int32_t>{1});
    EXPECT_EQ(fill_of(1), 0x191F28u);
    h.click(segment(1).center());  // the chosen one again
    // Clicking the already chosen segment raises `selected` again; repeats are not filtered out.
    EXPECT_EQ(selections, (std::vector<std::int32_t>{1, 1}));
}

// After clicks, the control still shows whatever the host's value becomes, whoever writes it; a
// click shows at once, before its answer arrives.
TEST_F(SegmentsTest, AfterAClickTheHighlightStillFollowsTheBoundValue) {
    h.state().talk_layout.set(TalkLayout::list);
    bind_owned(c.current_index, host, host,
               [](SegmentsHost& s) { return static_cast<std::int32_t>(s.app_state().talk_layout.get()); });
    struct Step {
        const char* what;
        std::int32_t click;  // the segment clicked first, or -1 for none
        std::int32_t write;  // then written to the bound value, or -9 for nothing
        std::int32_t shown;  // the index shown afterwards; the segment drawn dark, if there is one
    } const steps[] = {
        {"clicked, nothing answers yet", 1, -9, 1},
        {"the click's answer arrives", -1, 1, 1},
        {"written back by someone else", -1, 0, 0},
        {"written again", -1, 1, 1},
        {"clicked, then written elsewhere", 0, 5, 5},
        {"clicked, then the answer", 1, 1, 1},
        {"written back once more", -1, 0, 0},
    };
    // Steps run in order on the state the previous step left, so each expectation depends on all
    // earlier clicks and writes.
    for (const Step& s : steps) {
        SCOPED_TRACE(s.what);
        if (s.click >= 0) h.click(segment(static_cast<std::size_t>(s.click)).center());
        if (s.write != -9) h.state().talk_layout.set(TalkLayout{s.write});
        // A written value outside the options, such as 5, is still reported by chosen_index, and
        // then neither segment is dark.
        EXPECT_EQ(c.chosen_index(), s.shown);
        EXPECT_EQ(fill_of(0), s.shown == 0 ? 0x191F28u : 0xF2F4F6u);
        EXPECT_EQ(fill_of(1), s.shown == 1 ? 0x191F28u : 0xF2F4F6u);
    }
    // After all the clicks, current_index still reads the bound value and keeps its binding, so
    // clicks never replaced it.
    EXPECT_EQ(c.current_index.get(), 0);
    EXPECT_TRUE(c.current_index.has_binding());
}

TEST_F(SegmentsTest, PointerOverSegmentsOnlyAndLabelsAreAccessible) {
    h.hover(segment(0).center());
    EXPECT_EQ(h.cursor(), Qt::PointingHandCursor);
    // x 21.5 lies in the 3 px inset before the first segment starts at 23; y 38 is the middle of
    // the 20..56 track.
    h.hover(QPointF(21.5, 38));  // the track's 3 px inset
    EXPECT_EQ(h.cursor(), Qt::ArrowCursor);
    h.hover(QPointF(segment(0).right() + 1, 38));  // the 2 px gap
    EXPECT_EQ(h.cursor(), Qt::ArrowCursor);
    // One accessible item per segment, carrying its label text.
    const auto items = h.accessible();
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(items[0].label, "목록형");
    EXPECT_EQ(items[1].label, "마주 보기");
}

TEST_F(SegmentsTest, WithoutOptionsOnlyTheTrackShows) {
    c.options.set(make_model<std::string>());
    h.sync();
    EXPECT_EQ(h.instance(host, 0, 0), nullptr);
    const LayoutConstraints hc = c.horizontal_constraints.get();
    // With no segments only the two 3 px insets remain, so minimum, preferred and maximum are all
    // 6.
    EXPECT_EQ(hc.min, 6);
    EXPECT_EQ(hc.preferred, 6);
    EXPECT_EQ(hc.max, 6);
    // A point inside the empty track shows the track's fill, the same value an unselected segment
    // has.
    EXPECT_EQ(h.pixel(100, 38), 0xF2F4F6u);
    EXPECT_TRUE(h.accessible().empty());
}

}  // namespace
}  // namespace mirevox::ui
