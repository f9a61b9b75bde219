// The meeting list page: its layout at the two page sizes, which parts exist in which state, the
// hint's wording, the refresh button and the page's reported constraints.
#include <gtest/gtest.h>

#include "tests/ui/pages/meetings/page_fixture.h"
#include "ui/pages/meetings/meeting_list_page.h"

namespace mirevox::ui::testing {
namespace {

using Fixture = PageFixture<MeetingListPage>;

constexpr std::uint32_t HINT = 0, ROWS = 1, PLACEHOLDER = 2, DETAIL = 3;

struct SizeCase {
    float width, height;
    float list_column_width;  // width - 340
};

class ListLayout : public ::testing::TestWithParam<SizeCase> {};

TEST_P(ListLayout, ColumnsHeaderListAndRowsFollowThePageSize) {
    const SizeCase c = GetParam();
    Fixture f(c.width, c.height);
    f.state().history.set(history_of(30));
    MeetingListPage& p = f.page();

    EXPECT_EQ(rect_of(p, 0), (ItemRect{0, 0, c.width, c.height}));
    EXPECT_EQ(rect_of(p, 1), (ItemRect{0, 0, c.list_column_width, c.height}));
    EXPECT_EQ(rect_of(p, 2), (ItemRect{c.list_column_width, 0, 340, c.height}));
    EXPECT_EQ(rect_of(p, 12), (ItemRect{0, 0, 1, c.height}));
    const float inner = c.list_column_width - 56;
    EXPECT_EQ(rect_of(p, 3), (ItemRect{28, 28, inner, 40}));  // the header is at least 40 high
    // The list fills the column below the header, 28 above the bottom.
    EXPECT_EQ(rect_of(p, 5), (ItemRect{28, 28 + 40 + 14, inner, c.height - 82 - 28}));
    // Title at the left taking the extra width, button at the right end.
    const ItemRect title = rect_of(p, 6), button = rect_of(p, 7);
    EXPECT_EQ(title.x, 0);
    EXPECT_EQ(title.x + title.width, button.x);
    EXPECT_FLOAT_EQ(button.x + button.width, inner);
    EXPECT_GE(button.height, 40);

    // 30 rows need 68 x 30 - 4 = 2036: the content is that high and scrolls.
    EXPECT_EQ(rect_of(p, 10), (ItemRect{0, 0, inner, 2036}));
    for (std::uint64_t i : {0, 1, 29}) {
        auto* row = instance_of<MeetingRow>(p, ROWS, i);
        ASSERT_NE(row, nullptr);
        EXPECT_EQ(rect_of(*row, 0), (ItemRect{0, 68.0f * i, inner, 64})) << "row " << i;
    }
}

INSTANTIATE_TEST_SUITE_P(Sizes, ListLayout,
                         ::testing::Values(SizeCase{964, 740, 624}, SizeCase{724, 580, 384}));

TEST(ListLayout, FewRowsLeaveTheContentAsHighAsTheList) {
    Fixture f;
    f.state().history.set(history_of(2));
    MeetingListPage& p = f.page();
    EXPECT_EQ(rect_of(p, 10).height, rect_of(p, 5).height);
    EXPECT_EQ(rect_of(*instance_of<MeetingRow>(p, ROWS, 1), 0).y, 68);
}

struct PartsCase {
    const char* name;
    std::size_t rows;
    std::int32_t selected;
    bool hint, placeholder, detail;
};

class ListParts : public ::testing::TestWithParam<PartsCase> {};

TEST_P(ListParts, HintRowsPlaceholderAndDetailFollowHistoryAndSelection) {
    const PartsCase c = GetParam();
    Fixture f;
    f.state().history.set(history_of(c.rows));
    f.state().selected_index.set(c.selected);
    MeetingListPage& p = f.page();
    EXPECT_EQ(instance_of<MeetingListEmptyState>(p, HINT) != nullptr, c.hint);
    EXPECT_EQ(p.table()->subtree_range(&p, ROWS).end, c.rows);
    EXPECT_EQ(instance_of<MeetingDetailPlaceholder>(p, PLACEHOLDER) != nullptr, c.placeholder);
    EXPECT_EQ(instance_of<MeetingDetail>(p, DETAIL) != nullptr, c.detail);
}

INSTANTIATE_TEST_SUITE_P(
    States, ListParts,
    ::testing::Values(PartsCase{"EmptyNothingSelected", 0, -1, true, true, false},
                      PartsCase{"EmptyIndexZero", 0, 0, true, false, false},
                      PartsCase{"RowsNothingSelected", 3, -1, false, true, false},
                      PartsCase{"AnyNegativeIndex", 3, -7, false, true, false},
                      PartsCase{"FirstSelected", 3, 0, false, false, true},
                      PartsCase{"LastSelected", 3, 2, false, false, true},
                      PartsCase{"IndexAtTheEnd", 3, 3, false, false, false},
                      PartsCase{"IndexFarPastTheEnd", 3, 1000, false, false, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ListParts, AShorterHistoryDropsTheDetailAndShowsNoPlaceholder) {
    Fixture f;
    f.state().history.set(history_of(5));
    f.state().selected_index.set(4);
    MeetingListPage& p = f.page();
    ASSERT_NE(instance_of<MeetingDetail>(p, DETAIL), nullptr);
    f.state().history.set(history_of(2));
    f.update();
    EXPECT_EQ(instance_of<MeetingDetail>(p, DETAIL), nullptr);
    EXPECT_EQ(instance_of<MeetingDetailPlaceholder>(p, PLACEHOLDER), nullptr);
    EXPECT_EQ(f.state().selected_index.get(), 4);
}

TEST(ListHint, WordingFollowsBusyAndRowsReplaceItDirectlyBelowTheHeader) {
    Fixture f;
    f.state().busy.set(true);
    MeetingListPage& p = f.page();
    auto* hint = instance_of<MeetingListEmptyState>(p, HINT);
    ASSERT_NE(hint, nullptr);
    EXPECT_EQ(label_of(*hint, 0), "불러오는 중…");
    // 14 px: 21 high on one line, below the header; the list follows 14 lower.
    EXPECT_EQ(rect_of(*hint, 0), (ItemRect{28, 82, 568, 21}));
    EXPECT_EQ(rect_of(p, 5).y, 82 + 21 + 14);

    f.state().busy.set(false);
    EXPECT_EQ(label_of(*hint, 0), MeetingListEmptyState::NO_MEETINGS);

    f.state().history.set(history_of(1));
    f.update();
    EXPECT_EQ(instance_of<MeetingListEmptyState>(p, HINT), nullptr);
    EXPECT_EQ(rect_of(p, 5).y, 82);

    // Busy while there are rows shows no hint and keeps the rows.
    f.state().busy.set(true);
    f.update();
    EXPECT_EQ(instance_of<MeetingListEmptyState>(p, HINT), nullptr);
    EXPECT_EQ(p.table()->subtree_range(&p, ROWS).end, 1u);
}

TEST(ListHint, ALongHintWrapsInANarrowPageAndPushesTheListDown) {
    Fixture f(250 + 340, 600);  // list column 250, hint 194 wide
    MeetingListPage& p = f.page();
    auto* hint = instance_of<MeetingListEmptyState>(p, HINT);
    ASSERT_NE(hint, nullptr);
    const float lines = f.measurer().wrapped_height(MeetingListEmptyState::NO_MEETINGS, {"", 14, 400}, 194) / 21;
    ASSERT_GT(lines, 1);
    EXPECT_EQ(rect_of(*hint, 0).height, 21 * lines);
    EXPECT_EQ(rect_of(p, 5).y, 82 + 21 * lines + 14);
    EXPECT_GE(rect_of(*hint, 0).y, rect_of(p, 3).y + rect_of(p, 3).height);
    // The page's minimum height grows with the hint: 28 + 40 + 14 + hint + 14 + 0 + 28.
    EXPECT_EQ(p.table()->layout_constraints(&p, 1).min, 124 + 21 * lines);
}

TEST(ListHint, AHintWhosePageIsGoneMeasuresAtWidthZero) {
    Fixture f;
    MeetingListPage& p = f.page();
    TreeHandle keep_hint = p.empty_state.instance;
    auto* hint = static_cast<MeetingListEmptyState*>(keep_hint.get());
    f.host().shown.set(false);
    f.update();
    EXPECT_EQ(hint->text.width.get(), 0);
    EXPECT_EQ(rect_of(*hint, 0), (ItemRect{28, 0, 0, 0}));
}

TEST(ListRefresh, EachClickRaisesRefreshOnceAndChangesNothingElse) {
    Fixture f;
    int refreshes = 0;
    f.state().refresh.set_handler([&] { ++refreshes; });
    MeetingListPage& p = f.page();
    EXPECT_EQ(label_of(p, 6), "회의 목록");
    EXPECT_EQ(label_of(p, 8), "새로고침");
    p.refresh.touch.clicked.call();
    p.refresh.touch.clicked.call();
    EXPECT_EQ(refreshes, 2);
    EXPECT_FALSE(f.update());
}

TEST(ListConstraints, DetailColumnAddsItsWidthAndTheMeasuredHintFollowsTheOfferedWidth) {
    Fixture f;
    MeetingListPage& p = f.page();
    const LayoutConstraints h = p.table()->layout_constraints(&p, 0);
    EXPECT_GE(h.min, 340 + 56);
    EXPECT_EQ(h.max, kMaxFloat);  // the unbounded list saturates instead of overflowing
    EXPECT_EQ(h.stretch, 1);
    const LayoutConstraints v = p.table()->layout_constraints(&p, 1);
    EXPECT_EQ(v.stretch, 1);
    EXPECT_EQ(v.max, kMaxFloat);
    // Wide, the hint takes one line (28 + 40 + 14 + 21 + 14 + 28); narrow, more.
    EXPECT_EQ(p.measured_layout(964).min, 145);
    EXPECT_GT(p.measured_layout(500).min, 145);
    // A page narrower than the detail column measures the hint at width 0, not below.
    EXPECT_GT(p.measured_layout(100).min, 145);
}

TEST(ListRows, ReplacingTheHistoryKeepsTheIndexAndShowsTheNewRows) {
    Fixture f;
    f.state().history.set(history_of(3));
    f.state().selected_index.set(1);
    MeetingListPage& p = f.page();
    auto* detail = instance_of<MeetingDetail>(p, DETAIL);
    ASSERT_NE(detail, nullptr);
    f.state().history.set(make_model(std::vector{history_row("가"), history_row("나", true)}));
    f.update();
    EXPECT_EQ(instance_of<MeetingDetail>(p, DETAIL), detail);  // not made anew
    EXPECT_EQ(label_of(*detail, 2), "나");
    EXPECT_EQ(label_of(*instance_of<MeetingRow>(p, ROWS, 1), 6), "나");
}

TEST(ListRows, ARefreshWithEqualRowsKeepsTheRowsAndMeasuresNothingAgain) {
    Fixture f;
    f.state().history.set(history_of(50));
    MeetingListPage& p = f.page();
    p.table()->layout_constraints(&p, 0);
    TreeObject* row7 = instance_of<MeetingRow>(p, ROWS, 7);
    const std::size_t measured = f.measurer().calls;
    f.state().history.set(history_of(50));  // another model object, the same rows
    f.update();
    p.table()->layout_constraints(&p, 0);
    EXPECT_EQ(instance_of<MeetingRow>(p, ROWS, 7), row7);
    EXPECT_EQ(f.measurer().calls, measured);
    // Once laid out, nothing stays dirty: the next frame reads cached values.
    EXPECT_FALSE(p.title_ellipsis_width.binding()->dirty());
    EXPECT_FALSE(instance_of<MeetingRow>(p, ROWS, 49)->row_horizontal.binding()->dirty());
    // Fewer rows drop the rest; a changed row shows its new text.
    f.state().history.set(make_model(std::vector{history_row("바뀐 제목"), history_row("b"), history_row("c")}));
    f.update();
    EXPECT_EQ(p.table()->subtree_range(&p, ROWS).end, 3u);
    EXPECT_EQ(label_of(*instance_of<MeetingRow>(p, ROWS, 0), 6), "바뀐 제목");
}

}  // namespace
}  // namespace mirevox::ui::testing
