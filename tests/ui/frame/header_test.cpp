/*
 * Tests the session header on the component harness at 964 by 400, with the same three language
 * options in both lists. It checks when the start button is enabled and what a click on it raises,
 * that choosing a language only forwards its code while the shown names follow the state, and the
 * order of the accessible items. It also checks the header_row arithmetic that places the two
 * selectors and the button. A 1664-wide fixture checks the fixed height, the bottom line and where
 * the controls sit.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/component_harness.h"
#include "ui/frame/app_shell.h"
#include "ui/frame/session_header.h"

namespace mirevox::ui {
namespace {

using testing::ComponentHarness;

// Each option's first field is the code forwarded when that option is chosen.
ModelHandle<LanguageOption> languages() {
    return make_model<LanguageOption>({{"ko", "한국어", "한국어"}, {"en", "영어", "English"}, {"ja", "일본어", "日本語"}});
}

class HeaderTest : public ::testing::Test {
protected:
    explicit HeaderTest(int width = 964) : h(width, 400) {  // room below for the open lists
        h.state().their_lang_options.set(languages());
        h.state().my_lang_options.set(languages());
        h.sync();
    }
    SessionHeader& header() { return h.component(); }
    QRectF rect_of(std::uint32_t node) { return h.rect(header(), node); }
    // These read node rectangles through the harness: the start button's frame and the box of each
    // selector of the language pair.
    QRectF button() { return rect_of(node_of<&SessionHeader::start, &Button::frame>()); }
    QRectF their_box() { return rect_of(node_of<&SessionHeader::language_pair, &LanguagePair::their, &LanguageSelector::box>()); }
    QRectF my_box() { return rect_of(node_of<&SessionHeader::language_pair, &LanguagePair::mine, &LanguageSelector::box>()); }
    ComponentHarness<SessionHeader> h;
};

TEST_F(HeaderTest, StartButtonOnlyWhileNoSessionIsLiveBusyOrConnecting) {
    struct Case {
        bool live, busy, connecting;
    };
    const Case cases[] = {{false, false, false}, {true, false, false}, {false, true, false},
                          {false, false, true},  {true, true, true}};
    for (const Case& c : cases) {
        h.state().live.set(c.live);
        h.state().busy.set(c.busy);
        h.state().connecting.set(c.connecting);
        h.clear_calls();
        // The button is enabled only when no session is live, busy or connecting; the five cases
        // cover no flag, each flag alone and all three.
        const bool idle = !c.live && !c.busy && !c.connecting;
        EXPECT_EQ(header().start.enabled.get(), idle) << c.live << c.busy << c.connecting;
        EXPECT_EQ(header().start.label.text.get(), "● 회의 통역 시작");  // the label never changes
        // A click on the disabled button must raise nothing at all.
        h.click(button().center());
        EXPECT_EQ(h.count("start_meeting"), idle ? 1 : 0);
        EXPECT_EQ(h.calls().size(), idle ? 1u : 0u);  // and nothing else
        // The pointer leaves first, so the pixel read 6 in from the left edge and 20 down, inside
        // the fill, is the resting colour, which differs between enabled and disabled.
        h.leave();
        EXPECT_EQ(h.pixel(button().topLeft() + QPointF(6, 20)), idle ? 0x2F6BFFu : 0xD1D6DBu);
    }
}

TEST_F(HeaderTest, ChoosingALanguageForwardsTheCodeAndShowsOnlyWhatTheStateHolds) {
    h.click(their_box().center());
    // A click on the box opens its list as a single popup.
    ASSERT_EQ(h.backend().popup_count(), 1u);
    QRectF row;
    // The same name also shows as the other selector's current name, so only an item below this
    // box is a row of the open list.
    for (const auto& item : h.accessible())
        if (item.label == "한국어" && item.rect.top() > their_box().bottom()) row = item.rect;
    ASSERT_FALSE(row.isEmpty());
    // Choosing raises their_lang_changed with the code alone; the shown name keeps the old value
    // until the state is written.
    h.click(row.center());
    ASSERT_EQ(h.calls().size(), 1u);
    EXPECT_EQ(h.calls()[0], (testing::RecordedCall{"their_lang_changed", {"ko"}}));
    EXPECT_EQ(header().language_pair.their.current_name.get(), "영어");  // nothing changes before the state does
    h.state().their_lang.set("ko");
    h.state().their_lang_name.set("한국어");
    h.state().my_lang.set("en");
    h.state().my_lang_name.set("영어");
    EXPECT_EQ(header().language_pair.their.current_name.get(), "한국어");
    EXPECT_EQ(header().language_pair.mine.current_name.get(), "영어");

    h.clear_calls();
    h.click(my_box().center());
    // The same search in the other list finds the 일본어 row, whose code ja is forwarded.
    for (const auto& item : h.accessible())
        if (item.label == "일본어" && item.rect.top() > my_box().bottom()) row = item.rect;
    h.click(row.center());
    ASSERT_EQ(h.calls().size(), 1u);
    EXPECT_EQ(h.calls()[0], (testing::RecordedCall{"my_lang_changed", {"ja"}}));
}

TEST_F(HeaderTest, AccessibleItemsAreTheCaptionsNamesChevronsAndTheButton) {
    std::vector<std::pair<std::string, std::string>> shown;
    for (const auto& item : h.accessible()) shown.emplace_back(item.role, item.label);
    // Each selector gives its caption, current name and chevron image, their selector first, and
    // the button's label comes last.
    const std::vector<std::pair<std::string, std::string>> expected = {
        {"text", "상대"}, {"text", "영어"},   {"image", ""}, {"text", "읽기"},
        {"text", "한국어"}, {"image", ""}, {"text", "● 회의 통역 시작"}};
    EXPECT_EQ(shown, expected);
}

TEST(HeaderRow, ControlsKeepTheirWidthsAtTheRightEndOrShareANarrowRow) {
    LayoutConstraints selector;
    selector.min = 150;
    selector.preferred = 150;
    selector.max = kMaxFloat;
    selector.stretch = 1;
    LayoutConstraints button;
    button.min = button.preferred = button.max = 127;
    // header_row takes the constraints of their selector, my selector and the button. At 964 the
    // button's right edge is 944, so it starts at 817; each selector ends 10 before the next
    // control starts: 817 − 10 − 150 = 657 and 657 − 10 − 150 = 497.
    const std::array cells{selector, selector, button};
    // Wide: every control at its preferred width, the button's right edge 20 from the end.
    EXPECT_EQ(header_row(cells, 964), (HeaderRow{{497, 150}, {657, 150}, {817, 127}}));
    // Exactly the needed width + 1: still packed to the end.
    const float needed = 24 + 150 + 10 + 150 + 10 + 127 + 20;
    EXPECT_EQ(header_row(cells, needed + 1).their.pos, 25);
    // Narrower than that: shared out, no selector below 150, the button never stretched.
    const HeaderRow narrow = header_row(cells, 400);
    EXPECT_GE(narrow.their.size, 150);
    EXPECT_GE(narrow.mine.size, 150);
    EXPECT_EQ(narrow.start.size, 127);
    // When squeezed, the row starts at the 24 left margin.
    EXPECT_EQ(narrow.their.pos, 24);
    // Wider selectors share the spare width when the row has less than the preferred widths.
    LayoutConstraints wide = selector;
    wide.preferred = 260;
    const HeaderRow squeezed = header_row({wide, wide, button}, 600);
    // 600 leaves 536 after the 24 margin, the two 10 gaps and the 20 right margin; with the button
    // fixed at 127, each selector gets 204.5.
    EXPECT_FLOAT_EQ(squeezed.their.size + squeezed.mine.size + squeezed.start.size + 24 + 20 + 20, 600);
    EXPECT_FLOAT_EQ(squeezed.their.size, squeezed.mine.size);
}

class WideHeaderTest : public HeaderTest {
protected:
    WideHeaderTest() : HeaderTest(1664) {}
};

TEST_F(WideHeaderTest, SixtyHighWithItsLineAndTheControlsAtTheRightEnd) {
    EXPECT_EQ(h.rect(header(), 0), QRectF(0, 0, 1664, 60));  // 60 high in a taller cell
    EXPECT_EQ(rect_of(node_of<&SessionHeader::bottom_line>()), QRectF(0, 59, 1664, 1));
    // The line's colour at y 59 and white background above it.
    EXPECT_EQ(h.pixel(800, 59), 0xE5E8EBu);
    EXPECT_EQ(h.pixel(800, 30), 0xFFFFFFu);
    EXPECT_EQ(button().right(), 1664 - 20);
    for (const QRectF& r : {their_box(), my_box(), button()}) {
        // All three controls are 40 high at y 10, centred in the 60-high header.
        EXPECT_EQ(r.top(), 10);
        EXPECT_EQ(r.height(), 40);
    }
    EXPECT_EQ(my_box().right() + 10, button().left());
    EXPECT_EQ(their_box().right() + 10, my_box().left());
    EXPECT_GE(their_box().width(), 150);
    // Index 1 holds the vertical constraints; min and max both 60 fix the height.
    const LayoutConstraints v = header().layout_constraints(1);
    EXPECT_EQ(v.min, 60);
    EXPECT_EQ(v.max, 60);
}

}  // namespace
}  // namespace mirevox::ui
