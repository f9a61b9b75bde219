// The meeting list page in a real offscreen window on the component harness: what is drawn
// where, and what the pointer and the wheel do.
#include <gtest/gtest.h>

#include "tests/support/component_harness.h"
#include "tests/ui/pages/meetings/page_fixture.h"
#include "ui/pages/meetings/meeting_list_page.h"

namespace mirevox::ui::testing {
namespace {

using Harness = ComponentHarness<MeetingListPage>;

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

// Keeps a frame for looking at it when MIREVOX_PNG_DIR names a folder.
void keep(Harness& h, const char* name) {
    if (const char* dir = std::getenv("MIREVOX_PNG_DIR")) h.save_png(std::string(dir) + "/" + name + ".png");
}

TEST(MeetingListRender, ColumnsRowsAndSelectionAreDrawnInTheirColours) {
    Harness h(964, 740);
    h.state().history.set(sample_history(6));
    h.state().selected_index.set(1);
    h.sync();
    keep(h, "home-selected");
    EXPECT_EQ(h.pixel(700, 700), 0xFAFBFCu);                       // detail column
    EXPECT_EQ(h.pixel(624, 300), 0xE5E8EBu);                       // divider
    EXPECT_EQ(h.pixel(300, 82 + 68 + 5), 0xE8EFFFu);               // selected row 1
    EXPECT_EQ(h.pixel(300, 82 + 5), h.pixel(10, 700));             // row 0 is transparent
    EXPECT_EQ(h.pixel(28 + 12 + 3, 82 + 14 + 18), 0xE8EFFFu);      // meeting icon square
    EXPECT_EQ(h.pixel(28 + 12 + 3, 82 + 68 + 14 + 18), 0xE6F8F1u); // talk icon square
}

TEST(MeetingListRender, HoverClickAndWheelReachTheRows) {
    Harness h(964, 740);
    std::vector<std::int32_t> selected;
    h.state().select_meeting.set_handler([&](std::int32_t i) {
        selected.push_back(i);
        h.state().selected_index.set(i);
    });
    h.state().history.set(sample_history(30));
    h.sync();
    h.hover(QPointF(300, 82 + 2 * 68 + 30));
    EXPECT_EQ(h.pixel(300, 82 + 2 * 68 + 5), 0xF2F4F6u);
    EXPECT_EQ(h.cursor(), Qt::PointingHandCursor);
    h.click(QPointF(300, 82 + 2 * 68 + 30));
    EXPECT_EQ(selected, std::vector<std::int32_t>{2});
    EXPECT_EQ(h.pixel(300, 82 + 2 * 68 + 5), 0xE8EFFFu);
    EXPECT_NE(Harness::instance(h.component(), 3), nullptr);

    // Scrolling down moves the rows up under a header that stays; the click then hits row 4.
    h.wheel(QPointF(300, 400), -136);
    keep(h, "home-scrolled");
    // Only the rows that reach into the 630 px list are walked: rows 0 and 1 have gone above it
    // (row 2 now starts at its top), rows 12 on are below it (row 11 starts 748 down the content).
    auto drawn = [&](std::uint64_t i) { return !h.rect(Harness::instance(h.component(), 1, i), 0).isNull(); };
    EXPECT_EQ((std::vector<bool>{drawn(0), drawn(1), drawn(2), drawn(11), drawn(12), drawn(29)}),
              (std::vector<bool>{false, false, true, true, false, false}));
    h.click(QPointF(300, 82 + 2 * 68 + 30));
    EXPECT_EQ(selected, (std::vector<std::int32_t>{2, 4}));
    // Scrolling never passes the last row: 30 rows need 2036, the list shows 630.
    h.wheel(QPointF(300, 400), -100000);
    EXPECT_EQ(h.component().list.viewport_y.get(), 630 - 2036);
}

TEST(MeetingListRender, RefreshAndRestartButtonsRaiseTheirCallbacks) {
    Harness h(964, 740);
    h.state().history.set(sample_history(3));
    h.state().selected_index.set(2);
    h.sync();
    MeetingListPage& p = h.component();
    h.click(h.rect(p, node_of<&MeetingListPage::refresh, &Button::frame>()).center());
    EXPECT_EQ(h.count("refresh"), 1);
    auto* d = static_cast<MeetingDetail*>(Harness::instance(p, 3));
    ASSERT_NE(d, nullptr);
    const QRectF button = h.rect(*d, node_of<&MeetingDetail::restart, &Button::frame>());
    keep(h, "home-detail");
    h.click(button.center());
    EXPECT_EQ(h.args_of("restart_meeting"), (std::vector<std::vector<std::string>>{{"2"}}));
    h.state().live.set(true);
    h.click(button.center());
    EXPECT_EQ(h.count("restart_meeting"), 1);
    EXPECT_EQ(h.pixel(button.center() + QPointF(-100, 0)), 0xD1D6DBu);  // the disabled look
}

TEST(MeetingListRender, EmptyAndLoadingStatesAtTheSmallestSize) {
    Harness h(724, 580);
    h.state().busy.set(true);
    h.sync();
    keep(h, "home-loading-small");
    EXPECT_EQ(h.accessible()[1].label, "새로고침");
    h.state().busy.set(false);
    h.sync();
    keep(h, "home-empty-small");
    const QImage img = h.render();
    // The placeholder's icon is drawn in the hint colour at the column's centre.
    bool tinted = false;
    for (int x = 384 + 157; x < 384 + 183; ++x)
        for (int y = 250; y < 320; ++y) tinted = tinted || (img.pixel(x, y) & 0xFFFFFF) == 0x8B95A1u;
    EXPECT_TRUE(tinted);
}

}  // namespace
}  // namespace mirevox::ui::testing
