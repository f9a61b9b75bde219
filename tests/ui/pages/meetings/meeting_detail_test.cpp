// The detail column: the selected entry's panel (kind look, texts, layout, restart button) and
// the placeholder shown while nothing is selected.
#include <gtest/gtest.h>

#include "tests/ui/pages/meetings/page_fixture.h"
#include "ui/pages/meetings/meeting_list_page.h"

namespace mirevox::ui::testing {
namespace {

using Fixture = PageFixture<MeetingListPage>;
// Indices of the page's dynamic nodes that hold the placeholder and the detail panel; instance_of
// looks the parts up by these.
constexpr std::uint32_t PLACEHOLDER = 2, DETAIL = 3;

// Throws rather than returning null, so a test whose selection yields no panel fails with an error
// instead of dereferencing null. A panel exists only while selected_index names an existing
// history row.
MeetingDetail& detail(Fixture& f) {
    auto* d = instance_of<MeetingDetail>(f.page(), DETAIL);
    if (d == nullptr) throw std::runtime_error("no detail panel");
    return *d;
}

// One row kind's expected look: the badge's wording and its fill and text colours, plus the
// restart button's wording.
struct KindCase {
    bool is_talk;
    const char* badge;
    Color fill, text;
    const char* button;
};

class DetailKind : public ::testing::TestWithParam<KindCase> {};

// The second of two rows is selected, so the checks show that the panel reads the selected row and
// not the first. history_row's third argument is the age that last_used shows after its prefix.
TEST_P(DetailKind, BadgeAndButtonFollowTheSelectedRowsKind) {
    const KindCase c = GetParam();
    Fixture f;
    f.state().history.set(make_model(std::vector{history_row("첫째"), history_row("둘째", c.is_talk, "2일 전")}));
    f.state().selected_index.set(1);
    MeetingDetail& d = detail(f);
    EXPECT_EQ(label_of(d, node_of<&MeetingDetail::badge, &Badge::label>()), c.badge);
    EXPECT_EQ(label_of(d, node_of<&MeetingDetail::restart, &Button::label>()), c.button);
    EXPECT_EQ(label_of(d, node_of<&MeetingDetail::title>()), "둘째");
    EXPECT_EQ(label_of(d, node_of<&MeetingDetail::subtitle>()), c.is_talk ? "대화 · 영어 ↔ 한국어" : "회의 · 영어 ↔ 한국어");
    EXPECT_EQ(label_of(d, node_of<&MeetingDetail::last_used>()), "마지막 사용 · 2일 전");
    EXPECT_EQ(d.badge.background.get(), Brush(c.fill));
    EXPECT_EQ(d.badge.text_colour.get(), Brush(c.text));
}

// The two kinds differ in badge wording and colours, and in the restart wording.
INSTANTIATE_TEST_SUITE_P(Kinds, DetailKind,
                         ::testing::Values(KindCase{true, "대화", Color::rgb(0xE6F8F1), Color::rgb(0x12B886),
                                                    "이 대화 다시 시작"},
                                           KindCase{false, "회의", Color::rgb(0xE8EFFF), Color::rgb(0x2F6BFF),
                                                    "이 회의 다시 시작"}));

// The 340 column less 24 insets on each side leaves 292. Trace: badge 24 to 48; title at 48 + 12 =
// 60, 30 high; subtitle at 102; last use at 102 + 19.5 + 12 = 133.5; gap at 133.5 + 19.5 + 12 =
// 165, 8 high; button at 185.
TEST(DetailLayout, CellsStackFromTheTopAndALongTitleWrapsAndPushesTheRestDown) {
    Fixture f;
    f.state().history.set(make_model(std::vector{history_row("짧은 제목"), history_row(std::string(60, 'x'))}));
    f.state().selected_index.set(0);
    MeetingDetail& d = detail(f);
    EXPECT_EQ(rect_of(d, 0), (ItemRect{0, 0, 340, 740}));
    const ItemRect badge = rect_of(d, node_of<&MeetingDetail::badge, &Badge::pill>());
    EXPECT_EQ(badge.x, 24);
    EXPECT_EQ(badge.y, 24);
    EXPECT_EQ(badge.height, 24);
    // Title 20 px: one line of 30; subtitle and last use 13 px: 19.5 each; 12 between cells.
    EXPECT_EQ(rect_of(d, node_of<&MeetingDetail::title>()), (ItemRect{24, 60, 292, 30}));
    EXPECT_EQ(rect_of(d, node_of<&MeetingDetail::subtitle>()), (ItemRect{24, 102, 292, 19.5f}));
    EXPECT_EQ(rect_of(d, node_of<&MeetingDetail::last_used>()), (ItemRect{24, 133.5f, 292, 19.5f}));
    EXPECT_EQ(rect_of(d, node_of<&MeetingDetail::gap>()), (ItemRect{24, 165, 292, 8}));
    const ItemRect button = rect_of(d, node_of<&MeetingDetail::restart, &Button::frame>());
    EXPECT_EQ(button.y, 165 + 8 + 12);  // 32 below the last-use line
    EXPECT_EQ(button.width, 292);
    EXPECT_GE(button.height, 40);

    // 60 characters of 10 px wrap at 29 per line onto 3 lines.
    f.state().selected_index.set(1);
    // Three title lines are 90 high, 60 more than one. Every later cell moves down by those 60:
    // the subtitle from 102 to 162, the button from 185 to 245.
    EXPECT_EQ(rect_of(d, node_of<&MeetingDetail::title>()).height, 90);
    EXPECT_EQ(rect_of(d, node_of<&MeetingDetail::subtitle>()).y, 162);
    EXPECT_EQ(rect_of(d, node_of<&MeetingDetail::restart, &Button::frame>()).y, 245);
}

// At 292 px the 80-character subtitle would wrap, yet it keeps one line's 19.5 height. An empty
// age still leaves the prefix and its separator.
TEST(DetailLayout, LongSubtitleStaysOneLineAndEmptyAgeShowsThePrefixAlone) {
    Fixture f;
    HistoryRow h = history_row("제목", false, "");
    h.subtitle = std::string(80, 's');
    f.state().history.set(make_model(std::vector{h}));
    f.state().selected_index.set(0);
    MeetingDetail& d = detail(f);
    EXPECT_EQ(rect_of(d, node_of<&MeetingDetail::subtitle>()).height, 19.5f);
    EXPECT_EQ(rect_of(d, node_of<&MeetingDetail::subtitle>()).width, 292);
    EXPECT_EQ(label_of(d, node_of<&MeetingDetail::last_used>()), "마지막 사용 · ");
}

// A page 120 high is shorter than the content, yet the cells keep their minimum heights instead of
// shrinking. The button stays at least 40 high and ends below the page.
TEST(DetailLayout, AShortPageGivesCellsTheirMinimumAndTheContentReachesBelow) {
    Fixture f(964, 120);
    f.state().history.set(history_of(1));
    f.state().selected_index.set(0);
    MeetingDetail& d = detail(f);
    const ItemRect button = rect_of(d, node_of<&MeetingDetail::restart, &Button::frame>());
    EXPECT_GE(button.height, 40);
    EXPECT_GT(button.y + button.height, 120);
}

// At 340 the panel is 292 wide inside, and the 60-character title takes three 30 px lines, 90 in
// all. At 640 it is 592 wide, fits 59 characters per line, and takes two lines, 60 in all.
TEST(DetailConstraints, HeightSumsTheCellsAtTheGivenWidth) {
    Fixture f;
    f.state().history.set(make_model(std::vector{history_row(std::string(60, 'x'))}));
    f.state().selected_index.set(0);
    MeetingDetail& d = detail(f);
    // 24 + 24 (insets) + 24 (badge) + 5 x 12 + 8 + 40 + title + 19.5 + 19.5.
    EXPECT_EQ(d.measure_constraints(340).min, 180 + 90 + 39);
    EXPECT_EQ(d.measure_constraints(640).min, 180 + 60 + 39);  // 59 per line at 592
    // The vertical axis (1) reports its minimum at the panel's own 340 width, with no upper bound.
    // The horizontal axis (0) does not stretch and needs the button's minimum width plus 48 of
    // insets.
    const LayoutConstraints v = d.table()->layout_constraints(&d, 1);
    EXPECT_EQ(v.max, kMaxFloat);
    EXPECT_EQ(v.min, 180 + 90 + 39);
    const LayoutConstraints h = d.table()->layout_constraints(&d, 0);
    EXPECT_EQ(h.stretch, 0);
    EXPECT_EQ(h.min, 48 + d.restart.horizontal_constraints.get().min);
}

struct EnabledCase {
    bool live, busy, enabled;
};

class DetailRestart : public ::testing::TestWithParam<EnabledCase> {};

// The click handler is called directly even when the button is disabled. Disabled, it must record
// nothing; in every case selected_index stays 2.
TEST_P(DetailRestart, EnabledOnlyWhenNeitherLiveNorBusyAndAClickPassesTheSelectedIndex) {
    const EnabledCase c = GetParam();
    Fixture f;
    std::vector<std::int32_t> restarted;
    f.state().restart_meeting.set_handler([&](std::int32_t i) { restarted.push_back(i); });
    f.state().history.set(history_of(4));
    f.state().selected_index.set(2);
    f.state().live.set(c.live);
    f.state().busy.set(c.busy);
    MeetingDetail& d = detail(f);
    EXPECT_EQ(d.restart.enabled.get(), c.enabled);
    d.restart.touch.clicked.call();
    EXPECT_EQ(restarted, c.enabled ? std::vector<std::int32_t>{2} : std::vector<std::int32_t>{});
    EXPECT_EQ(f.state().selected_index.get(), 2);
}

// Of the four combinations, only neither live nor busy enables the button.
INSTANTIATE_TEST_SUITE_P(States, DetailRestart,
                         ::testing::Values(EnabledCase{false, false, true}, EnabledCase{true, false, false},
                                           EnabledCase{false, true, false}, EnabledCase{true, true, false}));

// The panel is built while index 0 is selected. After index 3 is selected and the page updates,
// the same instance stays, and a click reports 3. The index is therefore read when the click
// happens, not when the panel was made.
TEST(DetailRestart, TheClickTakesTheIndexSelectedAtThatMoment) {
    Fixture f;
    std::vector<std::int32_t> restarted;
    f.state().restart_meeting.set_handler([&](std::int32_t i) { restarted.push_back(i); });
    f.state().history.set(history_of(4));
    f.state().selected_index.set(0);
    MeetingDetail& d = detail(f);
    f.state().selected_index.set(3);
    f.update();
    EXPECT_EQ(&detail(f), &d);  // the same panel follows the new selection
    d.restart.touch.clicked.call();
    EXPECT_EQ(restarted, std::vector<std::int32_t>{3});
}

// Expected roles by node index, in the panel's tree order. accessible_text gives no label for node
// 9 and nothing for property 4 on node 2.
TEST(DetailAccessibility, RolesOfTheTenNodes) {
    Fixture f;
    f.state().history.set(history_of(1));
    f.state().selected_index.set(0);
    MeetingDetail& d = detail(f);
    const std::uint8_t roles[] = {0, 0, 12, 12, 12, 0, 0, 12, 12, 0};
    for (std::uint32_t n = 0; n < 10; ++n) EXPECT_EQ(d.table()->item_role(&d, n), roles[n]) << n;
    std::string out;
    EXPECT_FALSE(d.table()->accessible_text(&d, 9, LABEL, out));
    EXPECT_FALSE(d.table()->accessible_text(&d, 2, 4, out));
}

// The 26 px icon row and the 19.5 px hint make 45.5, centred in 740: top = (740 - 45.5) / 2 =
// 347.25. The icon sits at (340 - 26) / 2 = 157. The horizontal minimum is the hint's 16
// characters at half its 13 px size each, 104.
TEST(Placeholder, IconAndHintSitCentredInTheColumn) {
    Fixture f;
    auto* p = instance_of<MeetingDetailPlaceholder>(f.page(), PLACEHOLDER);
    ASSERT_NE(p, nullptr);
    // 26 + 19.5 centred in 740.
    const float top = (740 - 45.5f) / 2;
    EXPECT_EQ(rect_of(*p, 0), (ItemRect{0, 0, 340, 740}));
    EXPECT_EQ(rect_of(*p, node_of<&MeetingDetailPlaceholder::icon_row>()), (ItemRect{0, top, 340, 26}));
    EXPECT_EQ(rect_of(*p, node_of<&MeetingDetailPlaceholder::icon>()), (ItemRect{157, 0, 26, 26}));
    EXPECT_EQ(rect_of(*p, node_of<&MeetingDetailPlaceholder::hint>()), (ItemRect{0, top + 26, 340, 19.5f}));
    EXPECT_EQ(p->hint.h_align.get(), HAlign::Center);
    EXPECT_EQ(label_of(*p, node_of<&MeetingDetailPlaceholder::hint>()), "회의를 고르면 여기에 보여요.");
    EXPECT_EQ(p->table()->item_role(&*p, node_of<&MeetingDetailPlaceholder::icon>()), 5);
    const LayoutConstraints v = p->table()->layout_constraints(p, 1);
    EXPECT_EQ(v.min, 26 + 19.5f);
    const LayoutConstraints h = p->table()->layout_constraints(p, 0);
    EXPECT_EQ(h.min, 13 * 0.5f * 16);  // the hint's 16 characters
}

}  // namespace
}  // namespace mirevox::ui::testing
