// The meeting list page in a real offscreen window: what is drawn where, and what the pointer
// and the wheel do.
#include <gtest/gtest.h>

#include "tests/ui/pages/meetings/page_fixture.h"
#include "tests/ui/pages/meetings/qt_page_fixture.h"
#include "ui/pages/meetings/meeting_list_page.h"

namespace mirevox::ui::testing {
namespace {

using ListPage = QtPage<MeetingListPage>;

ModelHandle<HistoryRow> sample_history(std::size_t n) {
    std::vector<HistoryRow> rows;
    const char* titles[] = {"Northwind 정기 미팅", "디자인 리뷰", "고객 인터뷰 (도쿄)", "주간 동기화"};
    const char* ages[] = {"방금", "5분 전", "2시간 전", "3일 전"};
    for (std::size_t i = 0; i < n; ++i)
        rows.push_back(HistoryRow{"ev" + std::to_string(i),
                                  i % 3 == 1 ? "대화 · 일본어 ↔ 한국어" : "회의 · 영어 ↔ 한국어",
                                  std::string(titles[i % 4]) + (i >= 4 ? " " + std::to_string(i) : ""),
                                  ages[i % 4], i % 3 == 1});
    return make_model(std::move(rows));
}

TEST(MeetingListRender, ColumnsRowsAndSelectionAreDrawnInTheirColours) {
    ListPage w;
    ASSERT_TRUE(w.backend);
    w.state().history.set(sample_history(6));
    w.state().selected_index.set(1);
    const QImage img = w.render("home-selected");
    EXPECT_EQ(img.pixel(700, 700) & 0xFFFFFF, rgb_of(0xFAFBFC));  // detail column
    EXPECT_EQ(img.pixel(624, 300) & 0xFFFFFF, rgb_of(0xE5E8EB));  // divider
    EXPECT_EQ(img.pixel(300, 82 + 68 + 5) & 0xFFFFFF, rgb_of(0xE8EFFF));  // selected row 1
    EXPECT_EQ(img.pixel(300, 82 + 5) & 0xFFFFFF, rgb_of(0xF5F6F8));       // row 0: the window shows
    EXPECT_EQ(img.pixel(28 + 12 + 3, 82 + 14 + 18) & 0xFFFFFF, rgb_of(0xE8EFFF));       // meeting icon square
    EXPECT_EQ(img.pixel(28 + 12 + 3, 82 + 68 + 14 + 18) & 0xFFFFFF, rgb_of(0xE6F8F1));  // talk icon square
}

TEST(MeetingListRender, HoverClickAndWheelReachTheRows) {
    ListPage w;
    ASSERT_TRUE(w.backend);
    std::vector<std::int32_t> selected;
    w.state().select_meeting.set_handler([&](std::int32_t i) {
        selected.push_back(i);
        w.state().selected_index.set(i);
    });
    w.state().history.set(sample_history(30));
    w.render();
    w.qt().pointer_move(QPointF(300, 82 + 2 * 68 + 30), false);
    EXPECT_EQ(w.pixel(300, 82 + 2 * 68 + 5), rgb_of(0xF2F4F6));
    w.click(QPointF(300, 82 + 2 * 68 + 30));
    EXPECT_EQ(selected, std::vector<std::int32_t>{2});
    EXPECT_EQ(w.pixel(300, 82 + 2 * 68 + 5), rgb_of(0xE8EFFF));
    ASSERT_NE(instance_of<MeetingDetail>(w.page(), 3), nullptr);

    // Scrolling down moves the rows up under a header that stays; the click then hits row 4.
    w.qt().wheel(QPointF(300, 400), QPointF(0, -136));
    w.render("home-scrolled");
    w.click(QPointF(300, 82 + 2 * 68 + 30));
    EXPECT_EQ(selected, (std::vector<std::int32_t>{2, 4}));
    // Scrolling never passes the last row: 30 rows need 2036, the list shows 630.
    w.qt().wheel(QPointF(300, 400), QPointF(0, -100000));
    EXPECT_EQ(w.page().list.viewport_y.get(), 630 - 2036);
}

TEST(MeetingListRender, RefreshAndRestartButtonsRaiseTheirCallbacks) {
    ListPage w;
    ASSERT_TRUE(w.backend);
    int refreshes = 0;
    std::vector<std::int32_t> restarted;
    w.state().refresh.set_handler([&] { ++refreshes; });
    w.state().restart_meeting.set_handler([&](std::int32_t i) { restarted.push_back(i); });
    w.state().history.set(sample_history(3));
    w.state().selected_index.set(2);
    MeetingListPage& p = w.page();
    const ItemRect button = p.table()->item_rect(&p, 7);
    w.click(QPointF(28 + button.x + button.width / 2, 28 + 20));
    EXPECT_EQ(refreshes, 1);
    auto* d = instance_of<MeetingDetail>(p, 3);
    ASSERT_NE(d, nullptr);
    const ItemRect r = d->table()->item_rect(d, 6);
    w.render("home-detail");
    w.click(QPointF(624 + r.x + 20, r.y + 10));
    EXPECT_EQ(restarted, std::vector<std::int32_t>{2});
    w.state().live.set(true);
    w.click(QPointF(624 + r.x + 20, r.y + 10));
    EXPECT_EQ(restarted, std::vector<std::int32_t>{2});
}

TEST(MeetingListRender, EmptyAndLoadingStates) {
    ListPage w(724, 580);
    ASSERT_TRUE(w.backend);
    w.state().busy.set(true);
    w.render("home-loading-small");
    w.state().busy.set(false);
    const QImage img = w.render("home-empty-small");
    // The placeholder's icon is drawn in the hint colour at the column's centre.
    bool tinted = false;
    for (int x = 384 + 157; x < 384 + 183; ++x)
        for (int y = 270; y < 320; ++y) tinted = tinted || (img.pixel(x, y) & 0xFFFFFF) == rgb_of(0x8B95A1);
    EXPECT_TRUE(tinted);
}

}  // namespace
}  // namespace mirevox::ui::testing
