// The new meeting page: widths by page width, the card's rows and the error line, the start
// button's states, the audio source, the languages, the measured layout and accessibility.
#include <gtest/gtest.h>

#include "tests/ui/pages/meetings/page_fixture.h"
#include "ui/pages/meetings/new_meeting_page.h"

namespace mirevox::ui::testing {
namespace {

using Fixture = PageFixture<NewMeetingPage>;
using P = NewMeetingPage;

// Slot of the optional error line; instance_of returns null while there is no error.
constexpr std::uint32_t ERROR_LINE = 0;
// These constants reach into nested components, such as the button's frame or a selector's box, as
// single node numbers in the page's table.
constexpr std::uint32_t START = node_of<&P::start, &Button::frame>();
constexpr std::uint32_t FIELD = node_of<&P::name_field, &TextField::frame>();
constexpr std::uint32_t AUDIO = node_of<&P::audio_source, &SegmentedControl::track>();
constexpr std::uint32_t THEIR = node_of<&P::language_pair, &LanguagePair::their, &LanguageSelector::box>();
constexpr std::uint32_t MY = node_of<&P::language_pair, &LanguagePair::mine, &LanguageSelector::box>();

// For one page width: the title's expected width, the card's (which the explanation shares), and
// the width of the card's inner rows.
struct WidthCase {
    float page_width, title, card, inner;
};

class NewMeetingWidths : public ::testing::TestWithParam<WidthCase> {};

// Title = page width − 72 (36 inset on each side). Card = min(title, 640). Inner = card − 44 (22
// padding on each side). For example, 500 gives 428, 428 and 384, and 964 gives 892, 640 and 596.
TEST_P(NewMeetingWidths, CardStopsAt640AndItsRowsAre44Narrower) {
    const WidthCase c = GetParam();
    Fixture f(c.page_width, 740);
    P& p = f.page();
    EXPECT_EQ(rect_of(p, node_of<&P::title>()).width, c.title);
    EXPECT_EQ(rect_of(p, node_of<&P::explanation>()).width, c.card);
    EXPECT_EQ(rect_of(p, node_of<&P::card>()).width, c.card);
    for (std::uint32_t node : {node_of<&P::name_label>(), FIELD, node_of<&P::language_row>(), node_of<&P::audio_label>(),
                               AUDIO, node_of<&P::start_row>()}) {
        EXPECT_EQ(rect_of(p, node).x, 22) << node;
        EXPECT_EQ(rect_of(p, node).width, c.inner) << node;
    }
    EXPECT_EQ(rect_of(p, node_of<&P::title>()).x, 36);
    EXPECT_EQ(rect_of(p, node_of<&P::card>()).x, 36);
}

// At 712 the title is exactly 640, the point where the card stops following the page. 500 lies
// below it and 724 just above it.
INSTANTIATE_TEST_SUITE_P(Widths, NewMeetingWidths,
                         ::testing::Values(WidthCase{1000, 928, 640, 596}, WidthCase{964, 892, 640, 596},
                                           WidthCase{712, 640, 640, 596}, WidthCase{500, 428, 428, 384},
                                           WidthCase{724, 652, 640, 596}));

TEST(NewMeetingLayout, CardRowsStackWithTheirFixedHeights) {
    Fixture f(964, 740);
    P& p = f.page();
    // Title 24 px (36 high) at the top inset; explanation below; the card 16 lower.
    EXPECT_EQ(rect_of(p, node_of<&P::title>()).y, 36);
    EXPECT_EQ(rect_of(p, node_of<&P::title>()).height, 36);
    // 88 = 36 top inset + 36 title + 16 gap.
    EXPECT_EQ(rect_of(p, node_of<&P::explanation>()).y, 88);
    const ItemRect card = rect_of(p, node_of<&P::card>());
    EXPECT_EQ(card.y, 88 + rect_of(p, node_of<&P::explanation>()).height + 16);
    // Labels 19.5, field 44, language row 19.5 + 6 + 40, control 36, start row 46; 14 apart.
    const std::pair<std::uint32_t, ItemRect> rows[] = {{4, {22, 22, 596, 19.5f}},     {FIELD, {22, 55.5f, 596, 44}},
                                                       {6, {22, 113.5f, 596, 65.5f}}, {7, {22, 193, 596, 19.5f}},
                                                       {AUDIO, {22, 226.5f, 596, 36}}, {10, {22, 276.5f, 596, 46}}};
    for (const auto& [node, r] : rows) EXPECT_EQ(rect_of(p, node), r) << node;
    EXPECT_EQ(card.height, 344.5f);
    // The page never stretches its card: what is left stays below it.
    EXPECT_LT(card.y + card.height, 740 - 36);
}

TEST(NewMeetingLayout, LanguageColumnsShareTheRowAndSelectorsStayAtLeast150) {
    Fixture f(964, 740);
    P& p = f.page();
    const ItemRect their = rect_of(p, node_of<&P::their_column>()), my = rect_of(p, node_of<&P::my_column>());
    EXPECT_EQ(their.x, 0);
    EXPECT_EQ(my.x, their.width + 12);
    EXPECT_EQ(their.width + 12 + my.width, 596);
    // The selector box sits below its 19.5 label plus a 6 gap, hence y 25.5, and is 40 high.
    EXPECT_EQ(rect_of(p, THEIR), (ItemRect{0, 25.5f, their.width, 40}));
    EXPECT_EQ(rect_of(p, node_of<&P::their_label>()), (ItemRect{0, 0, their.width, 19.5f}));
    EXPECT_EQ(rect_of(p, MY).width, my.width);

    // 300 − 72 − 44 leaves 184 inside the card. Two 150 selectors plus the 12 gap need 312, so the
    // columns overflow rather than shrink.
    f.resize(300, 740);  // 184 inside the card: the columns cannot shrink below 150
    EXPECT_GE(rect_of(p, node_of<&P::their_column>()).width, 150);
    EXPECT_EQ(rect_of(p, THEIR).width, std::max(rect_of(p, node_of<&P::their_column>()).width, 150.0f));
    EXPECT_GE(rect_of(p, MY).width, 150);
    // The page's minimum width must cover the insets, the card padding and both minimum columns:
    // 72 + 44 + 312 = 428.
    EXPECT_GE(p.table()->layout_constraints(&p, 0).min, 72 + 44 + 312);
}

TEST(NewMeetingError, AppearsBetweenSourceAndStartAndPushesTheButtonDown) {
    Fixture f(964, 740);
    P& p = f.page();
    EXPECT_EQ(instance_of<NewMeetingError>(p, ERROR_LINE), nullptr);
    const float start_y = rect_of(p, node_of<&P::start_row>()).y;
    const float card_h = rect_of(p, node_of<&P::card>()).height;

    // 120 characters of 6.5 px wrap at 91 a line within 596: two lines of 19.5.
    f.state().error_text.set(std::string(120, 'e'));
    // update() is needed before the new error line exists as an instance.
    f.update();
    auto* e = instance_of<NewMeetingError>(p, ERROR_LINE);
    ASSERT_NE(e, nullptr);
    // The error takes the start row's old place at 276.5. The start row and the card both grow by
    // the line's 39 plus one 14 gap.
    EXPECT_EQ(rect_of(*e, 0), (ItemRect{22, 276.5f, 596, 39}));
    EXPECT_EQ(label_of(*e, 0), std::string(120, 'e'));
    EXPECT_EQ(e->text.color.get(), Brush(Color::rgb(0xF04452)));
    EXPECT_EQ(rect_of(p, node_of<&P::start_row>()).y, start_y + 39 + 14);
    EXPECT_EQ(rect_of(p, node_of<&P::card>()).height, card_h + 39 + 14);

    f.state().error_text.set("");
    f.update();
    // An empty text removes the line entirely, and the start row returns to where it was.
    EXPECT_EQ(instance_of<NewMeetingError>(p, ERROR_LINE), nullptr);
    EXPECT_EQ(rect_of(p, node_of<&P::start_row>()).y, start_y);
}

TEST(NewMeetingError, AnErrorSetBeforeThePageOpensShowsAtOnce) {
    Fixture f(964, 740);
    f.state().error_text.set("세션을 시작하지 못했어요.");
    // Hiding the host, updating and showing it again must bring back an error that was already
    // set, with no further update after showing.
    f.host().shown.set(false);
    f.update();
    f.host().shown.set(true);
    auto* e = instance_of<NewMeetingError>(f.page(), ERROR_LINE);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(label_of(*e, 0), "세션을 시작하지 못했어요.");
}

// The busy and live inputs, the start button's expected label and its expected enabled state.
struct StartCase {
    bool busy, live;
    const char* label;
    bool enabled;
};

class NewMeetingStart : public ::testing::TestWithParam<StartCase> {};

// The click is raised directly on the touch area, so a disabled button must ignore even that call.
TEST_P(NewMeetingStart, LabelAndEnabledFollowBusyAndLiveAndOnlyAnEnabledClickStarts) {
    const StartCase c = GetParam();
    Fixture f(964, 740);
    int starts = 0;
    f.state().start_meeting.set_handler([&] { ++starts; });
    f.state().busy.set(c.busy);
    f.state().live.set(c.live);
    P& p = f.page();
    EXPECT_EQ(label_of(p, node_of<&P::start, &Button::label>()), c.label);
    EXPECT_EQ(p.start.enabled.get(), c.enabled);
    p.start.touch.clicked.call();
    EXPECT_EQ(starts, c.enabled ? 1 : 0);
}

// Busy alone decides the label. Live without busy keeps the normal label but still disables the
// button.
INSTANTIATE_TEST_SUITE_P(States, NewMeetingStart,
                         ::testing::Values(StartCase{false, false, "● 통역 시작", true},
                                           StartCase{false, true, "● 통역 시작", false},
                                           StartCase{true, false, "준비 중…", false},
                                           StartCase{true, true, "준비 중…", false}));

// The button sits at the start row's origin, is 46 high and takes its preferred width, which is
// narrower than the 596 row. An empty name never disables it.
TEST(NewMeetingStart, KeepsItsOwnWidthAtLeast46HighAndIgnoresTheName) {
    Fixture f(964, 740);
    P& p = f.page();
    const ItemRect b = rect_of(p, START);
    EXPECT_EQ(b.x, 0);
    EXPECT_EQ(b.y, 0);
    EXPECT_EQ(b.height, 46);
    EXPECT_EQ(b.width, p.start.horizontal_constraints.get().preferred);
    EXPECT_LT(b.width, 596);
    f.state().meeting_name.set("");
    EXPECT_TRUE(p.start.enabled.get());
}

// name_field and meeting_name stay bound both ways. Enter, raised as accepted, must not start a
// meeting.
TEST(NewMeetingName, FieldAndMeetingNameAreOneTextAcrossVisitsAndEnterStartsNothing) {
    Fixture f(964, 740);
    int starts = 0;
    f.state().start_meeting.set_handler([&] { ++starts; });
    f.state().meeting_name.set("주간 회의");
    P& p = f.page();
    EXPECT_EQ(p.name_field.text.get(), "주간 회의");
    p.name_field.set_value("디자인 리뷰");
    EXPECT_EQ(f.state().meeting_name.get(), "디자인 리뷰");
    p.name_field.accepted.call();
    EXPECT_EQ(starts, 0);
    // The application clears the name once a start took it: the field empties at once.
    f.state().meeting_name.set("");
    EXPECT_EQ(p.name_field.text.get(), "");
    EXPECT_EQ(p.name_field.placeholder.get(), "예: Northwind 정기 미팅");
    // Leaving and coming back shows the same name.
    p.name_field.set_value("고객 인터뷰");
    // The name lives in the shared state, so hiding and showing the page restores it in the field.
    f.host().shown.set(false);
    f.update();
    f.host().shown.set(true);
    EXPECT_EQ(f.page().name_field.text.get(), "고객 인터뷰");
}

TEST(NewMeetingSource, SegmentFollowsUseMicrophoneAndChoosingWritesIt) {
    Fixture f(964, 740);
    f.state().use_microphone.set(true);
    P& p = f.page();
    // Index 1 is the microphone and index 0 is the computer sound.
    EXPECT_EQ(p.audio_source.current_index.get(), 1);
    ASSERT_NE(p.audio_source.segment(0), nullptr);
    p.audio_source.segment(0)->choose();
    EXPECT_FALSE(f.state().use_microphone.get());
    p.audio_source.segment(1)->choose();
    EXPECT_TRUE(f.state().use_microphone.get());
    // Choosing the chosen segment again must not toggle the value.
    p.audio_source.segment(1)->choose();  // the chosen one again: the same value
    EXPECT_TRUE(f.state().use_microphone.get());
    // Whatever writes use_microphone after the clicks, the control shows it.
    for (bool microphone : {false, true, false}) {
        f.state().use_microphone.set(microphone);
        EXPECT_EQ(p.audio_source.chosen_index(), microphone ? 1 : 0);
        EXPECT_EQ(p.audio_source.current_index.get(), microphone ? 1 : 0);
    }
    EXPECT_EQ(label_of(*p.audio_source.segment(0), node_of<&Segment::label>()), "컴퓨터 소리 (화상 회의)");
    EXPECT_EQ(label_of(*p.audio_source.segment(1), node_of<&Segment::label>()), "마이크 (마주 보는 회의)");
}

TEST(NewMeetingLanguages, SelectorsShowTheStateAndForwardTheCodeUnchanged) {
    Fixture f(964, 740);
    std::vector<std::string> theirs, mine;
    f.state().their_lang_changed.set_handler([&](const std::string& c) { theirs.push_back(c); });
    f.state().my_lang_changed.set_handler([&](const std::string& c) { mine.push_back(c); });
    f.state().their_lang_name.set("");
    P& p = f.page();
    // With their_lang_name empty, the selector shows the language code itself.
    EXPECT_EQ(label_of(p, node_of<&P::language_pair, &LanguagePair::their, &LanguageSelector::name>()), "en");  // no name: the code itself
    EXPECT_EQ(label_of(p, node_of<&P::language_pair, &LanguagePair::mine, &LanguageSelector::name>()), "한국어");
    p.language_pair.their.changed.call("ja");
    p.language_pair.mine.changed.call("zh-tw");
    EXPECT_EQ(theirs, std::vector<std::string>{"ja"});
    EXPECT_EQ(mine, std::vector<std::string>{"zh-tw"});
    // The changed callbacks only forward the code, and their_lang keeps its old value until the
    // state itself changes.
    EXPECT_EQ(f.state().their_lang.get(), "en");  // the page writes no language itself
    EXPECT_EQ(p.language_pair.their.caption.get(), "");
    // An empty subtree range for node 2 means no caption part is built when the caption is empty.
    EXPECT_EQ(p.table()->subtree_range(&p, 2).end, 0u);  // no caption part
}

TEST(NewMeetingConstraints, MeasuredLayoutMeasuresAtTheOfferedWidthNotAtTheCard) {
    Fixture f(1000, 740);
    // The inner width at 1000 is 640 − 44 = 596, which takes two lines. Measured at 1000, the card
    // would be 928 − 44 = 884 wide and take one line.
    f.state().error_text.set(std::string(120, 'e'));  // two lines within 596, one within 884
    P& p = f.page();
    const LayoutConstraints own = p.table()->layout_constraints(&p, 1);
    const LayoutConstraints measured = p.measured_layout(1000);
    const float explanation_own = f.measurer().wrapped_height(P::EXPLANATION, {"", 14, 400}, 640);
    const float explanation_wide = f.measurer().wrapped_height(P::EXPLANATION, {"", 14, 400}, 928);
    // Measuring at the offered 1000 instead of the 640 card lowers the minimum by the
    // explanation's height difference between 640 and 928, plus the one 19.5 error line saved.
    EXPECT_EQ(own.min - measured.min, (explanation_own - explanation_wide) + 19.5f);
    EXPECT_EQ(measured.stretch, 1);
    EXPECT_EQ(measured.max, kMaxFloat);
    // 104 + title + explanation + card.
    EXPECT_EQ(own.min, 104 + 36 + explanation_own + rect_of(p, node_of<&P::card>()).height);
    EXPECT_EQ(own.stretch, 1);
}

TEST(NewMeetingAccessibility, LabelsRolesAndTheOneInputWithActions) {
    Fixture f(964, 740);
    P& p = f.page();
    const std::pair<std::uint32_t, const char*> labels[] = {
        {node_of<&P::title>(), "새 회의"},
        {node_of<&P::name_label>(), "회의 이름 (선택)"},
        {node_of<&P::audio_label>(), "듣는 소리"},
        {node_of<&P::their_label>(), "상대가 하는 말"},
        {node_of<&P::my_label>(), "내가 읽을 말"}};
    for (auto [node, text] : labels) EXPECT_EQ(label_of(p, node), text) << node;
    EXPECT_EQ(label_of(p, node_of<&P::explanation>()), P::EXPLANATION);
    for (std::uint32_t node : {node_of<&P::title>(), node_of<&P::explanation>(), node_of<&P::name_label>(),
                               node_of<&P::audio_label>(), node_of<&P::their_label>(),
                               node_of<&P::language_pair, &LanguagePair::their, &LanguageSelector::name>(), node_of<&P::my_label>(),
                               node_of<&P::language_pair, &LanguagePair::mine, &LanguageSelector::name>(), node_of<&P::start, &Button::label>()})
        EXPECT_EQ(p.table()->item_role(&p, node), 12) << node;
    // Every text node checked above has role 12, the name input has its own role, and both
    // chevrons have role 5.
    EXPECT_EQ(p.table()->item_role(&p, node_of<&P::name_field, &TextField::input>()), 16);
    EXPECT_EQ(p.table()->item_role(&p, node_of<&P::language_pair, &LanguagePair::their, &LanguageSelector::chevron>()), 5);
    EXPECT_EQ(p.table()->item_role(&p, node_of<&P::language_pair, &LanguagePair::mine, &LanguageSelector::chevron>()), 5);
    // Only the input carries accessible actions; a plain text such as the title has an empty mask.
    EXPECT_EQ(p.table()->accessible_action_mask(&p, node_of<&P::name_field, &TextField::input>()), 96u);
    EXPECT_EQ(p.table()->accessible_action_mask(&p, node_of<&P::title>()), 0u);
    // Container nodes and the two language columns carry no label of their own.
    for (std::uint32_t node : {node_of<&P::root>(), node_of<&P::card>(), node_of<&P::language_row>(), node_of<&P::start_row>(),
                               node_of<&P::their_column>(), node_of<&P::my_column>()})
        EXPECT_EQ(label_of(p, node), "") << node;
    // Setting the input's value through assistive technology writes the meeting name.
    AccessibleAction set{5, "접근성 이름"};
    p.table()->run_accessible_action(&p, node_of<&P::name_field, &TextField::input>(), set);
    EXPECT_EQ(f.state().meeting_name.get(), "접근성 이름");
}

}  // namespace
}  // namespace mirevox::ui::testing
