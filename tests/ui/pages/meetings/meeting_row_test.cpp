// The history rows: geometry inside the row, looks by kind, selection and hover, the click, the
// labels, and how long texts change the row's width.
#include <gtest/gtest.h>

#include "tests/ui/pages/meetings/page_fixture.h"
#include "ui/pages/meetings/meeting_list_page.h"
#include "ui/pages/meetings/page_common.h"

namespace mirevox::ui::testing {
namespace {

using Fixture = PageFixture<MeetingListPage>;
constexpr std::uint32_t ROWS = 1;

// Throws rather than returning null, so a test that asks for a row the page never created fails at
// once instead of dereferencing a null pointer.
MeetingRow& row(Fixture& f, std::uint64_t i) {
    // ROWS is the page's repeater slot for history rows, and i picks the row inside it.
    auto* r = instance_of<MeetingRow>(f.page(), ROWS, i);
    if (r == nullptr) throw std::runtime_error("no such row");
    return *r;
}

// All rects are relative to the parent. The icon square is 36 high at y 14, which centres it in
// the 64 px row ((64 − 36) / 2). The 18 px icon sits 9 in on each side, so it is centred in the
// square. The column starts at 60 (12 inset + 36 square + 12 gap), and its width is 530 − 12 − 60
// = 458.
TEST(MeetingRowLayout, IconTextColumnAndAgeAcrossTheRow) {
    Fixture f;  // list content 568 wide
    f.state().history.set(make_model(std::vector{history_row("회의 0")}));
    MeetingRow& r = row(f, 0);
    EXPECT_EQ(rect_of(r, node_of<&MeetingRow::icon_box>()), (ItemRect{12, 14, 36, 36}));  // icon square
    EXPECT_EQ(rect_of(r, node_of<&MeetingRow::icon>()), (ItemRect{9, 9, 18, 18}));    // icon
    // Age "3분 전" is 24 wide (12 px) and ends 14 before the right edge; the column takes the rest.
    EXPECT_EQ(rect_of(r, node_of<&MeetingRow::age>()), (ItemRect{530, 0, 24, 64}));
    EXPECT_EQ(rect_of(r, node_of<&MeetingRow::column>()), (ItemRect{60, 0, 458, 64}));
    // Title 22.5 high and subtitle 18 high, 3 apart, centred together in 64.
    EXPECT_EQ(rect_of(r, node_of<&MeetingRow::title>()), (ItemRect{0, 10.25f, 458, 22.5f}));
    EXPECT_EQ(rect_of(r, node_of<&MeetingRow::subtitle>()), (ItemRect{0, 35.75f, 458, 18}));
    EXPECT_EQ(rect_of(r, node_of<&MeetingRow::touch>()), (ItemRect{0, 0, 568, 64}));  // touch area over the whole row
    EXPECT_EQ(r.age.v_align.get(), VAlign::Center);
}

// A default HistoryRow has empty texts, yet the row keeps its 64 px height.
TEST(MeetingRowLayout, EmptyTextsKeepTheRowHeightAndAnEmptyAgeGivesItsWidthToTheColumn) {
    Fixture f;
    f.state().history.set(make_model(std::vector{HistoryRow{}}));
    MeetingRow& r = row(f, 0);
    EXPECT_EQ(rect_of(r, 0).height, 64);
    EXPECT_EQ(rect_of(r, node_of<&MeetingRow::icon_box>()), (ItemRect{12, 14, 36, 36}));
    EXPECT_EQ(rect_of(r, node_of<&MeetingRow::age>()).width, 0);
    // 86 is the row's fixed horizontal spacing: 60 to the column, a 12 gap and the 14 right inset.
    // With a zero-width age, the column keeps everything else; with the 24 wide age it is 568 − 86
    // − 24 = 458.
    EXPECT_EQ(rect_of(r, node_of<&MeetingRow::column>()).width, 568 - 86);
    // Axis 1 is checked here, where the width test uses 0. Equal min and max of 64 pin the row's
    // height whatever its texts.
    const LayoutConstraints v = r.table()->layout_constraints(&r, 1);
    EXPECT_EQ(v.min, 64);
    EXPECT_EQ(v.max, 64);
}

TEST(MeetingRowLayout, TitleElidesWhileTheSubtitleSetsTheRowsMinimumWidth) {
    Fixture f;
    // At 7.5 px a character (15 × 0.5), the 200-character title wants 1500 px. The row's preferred
    // width is therefore 86 + 1500 + 24 = 1610.
    HistoryRow h = history_row(std::string(200, 'x'));
    h.subtitle = std::string(100, 's');  // 12 px: 600 wide, neither wraps nor elides
    f.state().history.set(make_model(std::vector{h}));
    MeetingRow& r = row(f, 0);
    EXPECT_EQ(r.title.overflow.get(), Overflow::Elide);
    EXPECT_EQ(r.subtitle.overflow.get(), Overflow::Clip);
    const LayoutConstraints w = r.table()->layout_constraints(&r, 0);
    // Only the subtitle's 600 px sets the minimum, because an eliding title can shrink to its
    // ellipsis: 86 + 600 + 24 = 710.
    EXPECT_EQ(w.min, 86 + 600 + 24);                 // the title shrinks to "…", the subtitle does not
    EXPECT_EQ(w.preferred, 86 + 15 * 0.5f * 200 + 24);  // the title's full width
    EXPECT_EQ(w.max, kMaxFloat);
    EXPECT_EQ(w.stretch, 1);
    // The content grows past the 568 px list and scrolls sideways; rows take its width.
    MeetingListPage& p = f.page();
    // The minimum of 710 exceeds the 568 px list, so the content widens to exactly that minimum
    // and not to the preferred 1610.
    EXPECT_EQ(rect_of(p, node_of<&MeetingListPage::content>()).width, 710);
    EXPECT_EQ(rect_of(r, 0).width, 710);
    EXPECT_EQ(rect_of(r, node_of<&MeetingRow::subtitle>()).height, 18);  // still one line
}

TEST(MeetingRowLook, KindSetsIconSquareAndTint) {
    Fixture f;
    // Passing true as history_row's second argument makes the second row a talk instead of a
    // meeting.
    f.state().history.set(make_model(std::vector{history_row("회의"), history_row("대화", true)}));
    MeetingRow& meeting = row(f, 0);
    MeetingRow& talk = row(f, 1);
    // Each kind sets both the square's fill and the icon's tint. The title and subtitle colours
    // checked below do not depend on the kind.
    EXPECT_EQ(meeting.icon_box.background.get(), Brush(Color::rgb(0xE8EFFF)));
    EXPECT_EQ(meeting.icon.colorize.get(), Brush(Color::rgb(0x2F6BFF)));
    EXPECT_EQ(meeting.icon.source.get().source, icons::MEETING);
    EXPECT_EQ(talk.icon_box.background.get(), Brush(Color::rgb(0xE6F8F1)));
    EXPECT_EQ(talk.icon.colorize.get(), Brush(Color::rgb(0x12B886)));
    EXPECT_EQ(talk.icon.source.get().source, icons::TALK);
    EXPECT_EQ(meeting.title.color.get(), Brush(Color::rgb(0x191F28)));
    EXPECT_EQ(meeting.subtitle.color.get(), Brush(Color::rgb(0x8B95A1)));
}

// One state for row 1: the index written to selected_index, whether the pointer hovers it, and the
// fill it must show.
struct FillCase {
    std::int32_t selected;
    bool hover;
    Brush fill;
};

class MeetingRowFill : public ::testing::TestWithParam<FillCase> {};

// Only row 1 is inspected. After hover is cleared, the fill must fall back to the selection colour
// or to an empty Brush, so hover leaves nothing behind.
TEST_P(MeetingRowFill, SelectionWinsOverHover) {
    const FillCase c = GetParam();
    Fixture f;
    f.state().history.set(history_of(3));
    f.state().selected_index.set(c.selected);
    MeetingRow& r = row(f, 1);
    r.touch.has_hover.set(c.hover);
    EXPECT_EQ(r.background.background.get(), c.fill);
    r.touch.has_hover.set(false);
    EXPECT_EQ(r.background.background.get(), c.selected == 1 ? Brush(Color::rgb(0xE8EFFF)) : Brush());
}

// Selecting row 0 counts as not selected for row 1, so hover shows. Index 3 is past the last of 3
// rows and selects nothing. The std::nullopt cases stand for the empty brush.
INSTANTIATE_TEST_SUITE_P(States, MeetingRowFill,
                         ::testing::Values(FillCase{-1, false, std::nullopt},
                                           FillCase{-1, true, Color::rgb(0xF2F4F6)},
                                           FillCase{1, false, Color::rgb(0xE8EFFF)},
                                           FillCase{1, true, Color::rgb(0xE8EFFF)},
                                           FillCase{0, true, Color::rgb(0xF2F4F6)},
                                           FillCase{3, false, std::nullopt}));

// The handler only records the index and never writes selected_index. Clicking the already
// selected row twice still raises select twice, and busy and live block nothing.
TEST(MeetingRowClick, RaisesSelectWithTheRowsCurrentIndexEvenWhenSelectedOrBusy) {
    Fixture f;
    std::vector<std::int32_t> selected;
    f.state().select_meeting.set_handler([&](std::int32_t i) { selected.push_back(i); });
    f.state().history.set(history_of(3));
    f.state().selected_index.set(2);
    f.state().busy.set(true);
    f.state().live.set(true);
    row(f, 2).touch.clicked.call();
    row(f, 2).touch.clicked.call();
    row(f, 0).touch.clicked.call();
    EXPECT_EQ(selected, (std::vector<std::int32_t>{2, 2, 0}));
    EXPECT_EQ(f.state().selected_index.get(), 2);  // the row itself changes nothing
}

TEST(MeetingRowAccessibility, TitleSubtitleAndAgeAreTextsAndTheIconAnImage) {
    Fixture f;
    f.state().history.set(make_model(std::vector{history_row("주간 회의", false, "방금")}));
    MeetingRow& r = row(f, 0);
    EXPECT_EQ(label_of(r, node_of<&MeetingRow::title>()), "주간 회의");
    EXPECT_EQ(label_of(r, node_of<&MeetingRow::subtitle>()), "회의 · 영어 ↔ 한국어");
    EXPECT_EQ(label_of(r, node_of<&MeetingRow::age>()), "방금");
    // Each of the row's eight nodes is checked against a raw role number, and nodes without a role
    // read 0.
    const std::pair<std::uint32_t, std::uint8_t> roles[] = {{0, 0}, {1, 0}, {2, 0}, {3, 12},
                                                            {4, 0}, {5, 5}, {6, 12}, {7, 12}};
    for (auto [node, role] : roles) EXPECT_EQ(r.table()->item_role(&r, node), role) << node;
    std::string out;
    // Node 5 yields no label text, so accessible_text reports false.
    EXPECT_FALSE(r.table()->accessible_text(&r, 5, LABEL, out));
    EXPECT_EQ(r.table()->instance_index(&r), 0u);
}

}  // namespace
}  // namespace mirevox::ui::testing
