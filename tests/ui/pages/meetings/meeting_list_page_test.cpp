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
    EXPECT_EQ(rect_of(p, node_of<&MeetingListPage::list_column>()), (ItemRect{0, 0, c.list_column_width, c.height}));
    EXPECT_EQ(rect_of(p, node_of<&MeetingListPage::detail_column>()), (ItemRect{c.list_column_width, 0, 340, c.height}));
    EXPECT_EQ(rect_of(p, node_of<&MeetingListPage::divider>()), (ItemRect{0, 0, 1, c.height}));
    const float inner = c.list_column_width - 56;
    EXPECT_EQ(rect_of(p, node_of<&MeetingListPage::header>()), (ItemRect{28, 28, inner, 40}));  // the header is at least 40 high
    // The list fills the column below the header, 28 above the bottom.
    EXPECT_EQ(rect_of(p, node_of<&MeetingListPage::list>()), (ItemRect{28, 28 + 40 + 14, inner, c.height - 82 - 28}));
    // Title at the left taking the extra width, button at the right end.
    const ItemRect title = rect_of(p, node_of<&MeetingListPage::title>()), button = rect_of(p, node_of<&MeetingListPage::refresh, &Button::frame>());
    EXPECT_EQ(title.x, 0);
    EXPECT_EQ(title.x + title.width, button.x);
    EXPECT_FLOAT_EQ(button.x + button.width, inner);
    EXPECT_GE(button.height, 40);

    // 30 rows need 68 x 30 - 4 = 2036: the content is that high and scrolls.
    EXPECT_EQ(rect_of(p, node_of<&MeetingListPage::content>()), (ItemRect{0, 0, inner, 2036}));
    for (std::uint64_t i : {0, 1}) {
        auto* row = instance_of<MeetingRow>(p, ROWS, i);
        ASSERT_NE(row, nullptr);
        EXPECT_EQ(rect_of(*row, 0), (ItemRect{0, 68.0f * i, inner, 64})) << "row " << i;
    }
    // Scrolled to the end, the last row is at its place in the content.
    p.list.viewport_y.set(-(2036 - rect_of(p, node_of<&MeetingListPage::list>()).height));
    f.update();
    auto* last = instance_of<MeetingRow>(p, ROWS, 29);
    ASSERT_NE(last, nullptr);
    EXPECT_EQ(rect_of(*last, 0), (ItemRect{0, 68.0f * 29, inner, 64}));
}

INSTANTIATE_TEST_SUITE_P(Sizes, ListLayout,
                         ::testing::Values(SizeCase{964, 740, 624}, SizeCase{724, 580, 384}));

TEST(ListLayout, FewRowsLeaveTheContentAsHighAsTheList) {
    Fixture f;
    f.state().history.set(history_of(2));
    MeetingListPage& p = f.page();
    EXPECT_EQ(rect_of(p, node_of<&MeetingListPage::content>()).height, rect_of(p, node_of<&MeetingListPage::list>()).height);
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
    EXPECT_EQ(rect_of(p, node_of<&MeetingListPage::list>()).y, 82 + 21 + 14);

    f.state().busy.set(false);
    EXPECT_EQ(label_of(*hint, 0), MeetingListEmptyState::NO_MEETINGS);

    f.state().history.set(history_of(1));
    f.update();
    EXPECT_EQ(instance_of<MeetingListEmptyState>(p, HINT), nullptr);
    EXPECT_EQ(rect_of(p, node_of<&MeetingListPage::list>()).y, 82);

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
    EXPECT_EQ(rect_of(p, node_of<&MeetingListPage::list>()).y, 82 + 21 * lines + 14);
    EXPECT_GE(rect_of(*hint, 0).y, rect_of(p, node_of<&MeetingListPage::header>()).y + rect_of(p, node_of<&MeetingListPage::header>()).height);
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
    EXPECT_EQ(label_of(p, node_of<&MeetingListPage::title>()), "회의 목록");
    EXPECT_EQ(label_of(p, node_of<&MeetingListPage::refresh, &Button::label>()), "새로고침");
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
    EXPECT_EQ(label_of(*detail, node_of<&MeetingDetail::title>()), "나");
    EXPECT_EQ(label_of(*instance_of<MeetingRow>(p, ROWS, 1), node_of<&MeetingRow::title>()), "나");
}

TEST(ListRows, ARefreshWithEqualRowsKeepsTheRowsAndMeasuresNothingAgain) {
    Fixture f;
    f.state().history.set(history_of(50));
    MeetingListPage& p = f.page();
    p.table()->layout_constraints(&p, 0);
    TreeObject* row7 = instance_of<MeetingRow>(p, ROWS, 7);
    const std::size_t measured = f.measurer().calls;
    sync_rows(f.state().history, history_rows_of(50));  // a refresh: the same rows synced into the model
    f.update();
    p.table()->layout_constraints(&p, 0);
    EXPECT_EQ(instance_of<MeetingRow>(p, ROWS, 7), row7);
    EXPECT_EQ(f.measurer().calls, measured);
    // Once laid out, nothing stays dirty: the next frame reads cached values.
    EXPECT_FALSE(p.title_ellipsis_width.binding()->dirty());
    EXPECT_FALSE(p.rows_horizontal.binding()->dirty());
    EXPECT_EQ(p.rows_standing_in(), 0u);
    // Fewer rows drop the rest; a changed row shows its new text.
    sync_rows(f.state().history, std::vector{history_row("바뀐 제목"), history_row("b"), history_row("c")});
    f.update();
    EXPECT_EQ(p.table()->subtree_range(&p, ROWS).end, 3u);
    EXPECT_EQ(label_of(*instance_of<MeetingRow>(p, ROWS, 0), 6), "바뀐 제목");
}

// ---- a very long history: rows only around the viewport, widths measured over turns

// The rows that have an instance, in order.
std::vector<std::uint64_t> kept_rows(MeetingListPage& p, std::size_t n) {
    std::vector<std::uint64_t> kept;
    for (std::uint64_t i = 0; i < n; ++i)
        if (instance_of<MeetingRow>(p, ROWS, i) != nullptr) kept.push_back(i);
    return kept;
}

struct LongCase {
    const char* name;
    std::size_t rows;
    float scrolled;  // how far down the content, 0 (top) to 1 (bottom end in view)
};

class LongHistory : public ::testing::TestWithParam<LongCase> {};

TEST_P(LongHistory, OnlyRowsAroundTheViewportHaveAnInstanceEachAtItsPlace) {
    const LongCase c = GetParam();
    Fixture f;
    f.state().history.set(history_of(c.rows));
    MeetingListPage& p = f.page();
    const float shown = rect_of(p, node_of<&MeetingListPage::list>()).height;
    const float content = 68.0f * static_cast<float>(c.rows) - 4;
    ASSERT_EQ(rect_of(p, node_of<&MeetingListPage::content>()).height, content);  // the whole history scrolls
    const float top = std::round(c.scrolled * (content - shown));
    p.list.viewport_y.set(-top);
    f.update();

    const std::vector<std::uint64_t> kept = kept_rows(p, c.rows);
    ASSERT_FALSE(kept.empty());
    EXPECT_EQ(kept.back() + 1 - kept.front(), kept.size()) << "one run of rows";
    EXPECT_LE(kept.size(), 3 * shown / 68 + 3) << "a viewport's height above and below at most";
    // Every row that reaches into the viewport is there, at its place.
    const auto first_in_view = static_cast<std::uint64_t>(top / 68);
    const auto last_in_view = std::min<std::uint64_t>(static_cast<std::uint64_t>((top + shown) / 68), c.rows - 1);
    EXPECT_LE(kept.front(), first_in_view);
    EXPECT_GE(kept.back(), last_in_view);
    for (std::uint64_t i : kept)
        EXPECT_EQ(rect_of(*instance_of<MeetingRow>(p, ROWS, i), 0).y, 68.0f * static_cast<float>(i)) << i;
    // What the window walks and exposes is what shows.
    std::size_t walked = 0;
    auto count = [&](TreeObject*, std::uint32_t, const ItemPointer&) {
        ++walked;
        return kWalkContinue;
    };
    p.table()->visit_child_items(&p, 10, VisitOrder::Forward, count);
    EXPECT_LE(walked, last_in_view - first_in_view + 1);
    EXPECT_GE(walked + 1, last_in_view - first_in_view + 1);
}

INSTANTIATE_TEST_SUITE_P(Scroll, LongHistory,
                         ::testing::Values(LongCase{"few_rows_at_the_end", 40, 1}, LongCase{"top", 30000, 0},
                                           LongCase{"middle", 30000, 0.5f}, LongCase{"bottom", 30000, 1}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(LongHistoryWidths, TheFirstFrameMeasuresWhatShowsAndTheRestFollowsOverTurns) {
    Fixture f;
    std::vector<HistoryRow> rows;
    for (std::size_t i = 0; i < 3000; ++i) rows.push_back(history_row("회의 " + std::to_string(i)));
    rows[2500].subtitle = std::string(200, 'W');  // far below, wider than the list
    f.state().history.set(make_model(rows));
    MeetingListPage& p = f.page();
    const float narrow = p.list_width.get();
    // 86 of insets, the subtitle (the widest of the column) and "3분 전" (4 letters), 6 each.
    const float wide = 86 + 200 * 6 + 4 * 6;
    ASSERT_GT(wide, narrow);
    // The first frame shaped the rows in the band and one round's share, not the whole history.
    EXPECT_LT(f.measurer().calls, 3 * (40 + decltype(MeetingListPage::measuring)::kPerRound) + 20);
    EXPECT_GT(p.rows_standing_in(), 0u);
    EXPECT_EQ(rect_of(p, node_of<&MeetingListPage::content>()).width, narrow);  // the wide row is not counted until its turn

    int turns = 0;
    for (; p.rows_standing_in() > 0 && turns < 200; ++turns) f.next_turn();
    EXPECT_GE(turns, static_cast<int>(3000 / decltype(MeetingListPage::measuring)::kPerRound) - 1);
    EXPECT_EQ(p.rows_standing_in(), 0u);
    EXPECT_EQ(rect_of(p, node_of<&MeetingListPage::content>()).width, wide);  // as if every row had been measured at once
    EXPECT_EQ(p.rows_horizontal.get().min, wide);

    // The row scrolled into view measures itself as the list measured it.
    p.list.viewport_y.set(-68.0f * 2500);
    f.update();
    auto* row = instance_of<MeetingRow>(p, ROWS, 2500);
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->layout_constraints(0), p.rows_horizontal.get());
    EXPECT_EQ(rect_of(*row, 0).width, wide);

    // The same history again measures nothing; one without the wide row narrows the list again.
    const std::size_t measured = f.measurer().calls;
    f.state().history.set(make_model(rows));
    f.update();
    for (int k = 0; k < 5; ++k) f.next_turn();
    EXPECT_EQ(f.measurer().calls, measured);
    rows[2500].subtitle = "회의 · 영어 ↔ 한국어";
    f.state().history.set(make_model(rows));
    f.update();
    EXPECT_EQ(rect_of(p, node_of<&MeetingListPage::content>()).width, narrow);
}

}  // namespace
}  // namespace mirevox::ui::testing
