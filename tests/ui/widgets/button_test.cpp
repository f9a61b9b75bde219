// Button and Badge on the component harness. Text is measured by the fake measurer (14 px: 7 per
// character, 21 per line; 12 px: 6 and 18), so sizes are exact.
#include <gtest/gtest.h>

#include "tests/support/component_harness.h"
#include "tests/support/widget_hosts.h"

namespace mirevox::ui {
namespace {

using testing::ButtonHost;
using testing::ComponentHarness;
using testing::Measure;

constexpr std::uint32_t kWhite = 0xFFFFFF;

// Every test starts from the same button: two characters placed at (20, 10), 200 × 40, on a 480 ×
// 120 harness. Its clicked handler counts into clicks.
class ButtonTest : public ::testing::Test {
protected:
    ButtonTest() : h(480, 120, Measure::Fake), host(h.component()), b(host.button) {
        // At 14 px the fake measurer makes these two characters 14 wide and 21 high.
        b.text.set("시작");
        b.place(20, 10, 200, 40);
        b.clicked.set_handler([this] { ++clicks; });
    }
    // The frame's rectangle in harness coordinates, found through the node number that ButtonHost
    // gives the button's frame.
    QRectF frame() { return h.rect(host, node_of<&ButtonHost::button, &Button::frame>()); }
    // A point of the fill beside the label.
    QPointF fill_point() { return frame().topLeft() + QPointF(8, 20); }

    // The declaration order matters: host and b are initialised from h, so h must be built before
    // them.
    ComponentHarness<ButtonHost> h;
    ButtonHost& host;
    Button& b;
    int clicks = 0;
};

// Each case starts away from the button and sets style and enabled. It then hovers and, for Press,
// also presses the centre. The fill is sampled beside the label and the label's brush is compared.
// The disabled rows show that hover and press leave a disabled fill unchanged.
TEST_F(ButtonTest, FillAndLabelFollowStyleAndState) {
    enum class State { Rest, Hover, Press };
    using enum ButtonStyle;
    struct Case {
        ButtonStyle style;
        bool enabled;
        State state;
        std::uint32_t fill;
        std::uint32_t label;
    };
    const Case cases[] = {
        {Primary, true, State::Rest, 0x2F6BFF, 0xFFFFFF},    {Primary, true, State::Hover, 0x2A60E8, 0xFFFFFF},
        {Primary, true, State::Press, 0x1F55D6, 0xFFFFFF},   {Danger, true, State::Rest, 0xF04452, 0xFFFFFF},
        {Danger, true, State::Hover, 0xD93A47, 0xFFFFFF},    {Danger, true, State::Press, 0xD93A47, 0xFFFFFF},
        {Secondary, true, State::Rest, 0xF2F4F6, 0x191F28},  {Secondary, true, State::Press, 0xE9ECEF, 0x191F28},
        {Ghost, true, State::Rest, kWhite, 0x4E5968},        {Ghost, true, State::Hover, 0xF2F4F6, 0x4E5968},
        {Ghost, true, State::Press, 0xF2F4F6, 0x4E5968},     {Primary, false, State::Rest, 0xD1D6DB, 0xFFFFFF},
        {Primary, false, State::Press, 0xD1D6DB, 0xFFFFFF},  {Ghost, false, State::Hover, 0xD1D6DB, 0x4E5968},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("style " + std::to_string(static_cast<int>(c.style)) + (c.enabled ? " enabled" : " disabled") +
                     " state " + std::to_string(static_cast<int>(c.state)));
        // Without leaving first, the hover or press of the case before would carry into a Rest
        // case.
        h.leave();
        b.style.set(c.style);
        b.enabled.set(c.enabled);
        if (c.state != State::Rest) h.hover(frame().center());
        if (c.state == State::Press) h.press(frame().center());
        // fill_point lies 8 in from the frame's left. The 14-wide label is centred at (200 − 14) /
        // 2 = 93, so the sampled pixel is fill, not text.
        EXPECT_EQ(h.pixel(fill_point()), c.fill);
        EXPECT_EQ(b.label.color.get(), Brush(Color::rgb(c.label)));
        if (c.state == State::Press) h.release(QPointF(470, 110));  // released outside: no click
    }
    // Every Press case was released at (470, 110), outside the 200 × 40 frame, so no case may have
    // clicked.
    EXPECT_EQ(clicks, 0);
}

TEST_F(ButtonTest, OnlyAnEnabledButtonClicksAndShowsThePointer) {
    h.click(frame().center());
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(h.cursor(), Qt::PointingHandCursor);
    b.enabled.set(false);
    h.leave();
    h.click(frame().center());
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(h.cursor(), Qt::ArrowCursor);
    // The widget's own touch cursor property falls back as well, not only the cursor the harness
    // reports.
    EXPECT_EQ(b.touch.cursor.get(), CursorShape::Default);
}

TEST_F(ButtonTest, LabelIsCentredAndTheTouchAreaCoversTheButton) {
    b.width.set(400);
    const QRectF f = frame();
    EXPECT_EQ(f, QRectF(20, 10, 400, 40));
    // "시작" is 14 wide: centred in 400.
    EXPECT_EQ(h.rect(host, node_of<&ButtonHost::button, &Button::label>()), QRectF(20 + 193, 10, 14, 40));
    EXPECT_EQ(h.rect(host, node_of<&ButtonHost::button, &Button::touch>()), f);
    // Narrower than label + 32: the label keeps its width and starts at the padding.
    b.width.set(30);
    // Centring would give (30 − 14) / 2 = 8. The expected offset is 16 instead, half of the 32 of
    // padding.
    EXPECT_EQ(h.rect(host, node_of<&ButtonHost::button, &Button::label>()), QRectF(20 + 16, 10, 14, 40));
}

TEST_F(ButtonTest, ConstraintsFollowTheLabel) {
    struct Case {
        std::string text;
        float width;  // the label's measured width
    };
    // Widths come from 7 px per character: "확인" is 2 × 7 = 14. "회의 시작하기" is 7 characters with the
    // space, so 49. An empty label leaves only the 32 of padding.
    for (const Case& c : {Case{"", 0}, Case{"확인", 14}, Case{"회의 시작하기", 49}}) {
        b.text.set(c.text);
        const LayoutConstraints hc = b.horizontal_constraints.get();
        EXPECT_EQ(hc.min, c.width + 32) << c.text;
        EXPECT_EQ(hc.preferred, c.width + 32) << c.text;
        EXPECT_EQ(hc.max, kMaxFloat);
    }
    // The widget's own vertical constraints follow the label's single 21-high line. Its cell in a
    // layout uses the minimum height instead: 40 before min_height is set, then 48.
    const LayoutConstraints v = b.vertical_constraints.get();
    EXPECT_EQ(v.min, 21);
    EXPECT_EQ(v.preferred, 21);
    EXPECT_EQ(b.vertical_cell().min, 40);
    b.min_height.set(48);
    EXPECT_EQ(b.vertical_cell().min, 48);
    EXPECT_EQ(b.vertical_cell().preferred, 48);
}

TEST_F(ButtonTest, AssistiveTechnologyReadsTheLabelOnly) {
    auto items = h.accessible();
    // The badge's label (empty) and the button's label are the only accessible items.
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(items[0].role, "text");
    EXPECT_EQ(items[0].label, "시작");
    b.text.set("종료");
    // The accessible label follows a text change without any explicit sync.
    EXPECT_EQ(h.accessible()[0].label, "종료");
    std::string out;
    // Only the label answers, and only for LABEL. The frame and the touch area give no text, and
    // the label gives none for ACCESSIBLE_VALUE.
    EXPECT_FALSE(b.accessible_text(local_of<&Button::frame>(), LABEL, out));
    EXPECT_FALSE(b.accessible_text(local_of<&Button::touch>(), LABEL, out));
    EXPECT_FALSE(b.accessible_text(local_of<&Button::label>(), ACCESSIBLE_VALUE, out));
    EXPECT_EQ(b.item_rect(local_of<&Button::touch>() + 1), ItemRect{});  // past its items
}

TEST(Badge, PillFollowsItsLabelAndRecoloursAtOnce) {
    ComponentHarness<ButtonHost> h(300, 100, Measure::Fake);
    Badge& badge = h.component().badge;
    badge.text.set("회의");  // 12 px: 12 wide, 18 high
    badge.x.set(40);
    badge.y.set(20);
    // The label is 12 × 18 at 12 px. The pill adds 10 on each side and 3 above and below, giving
    // 32 × 24, with the label at (40 + 10, 20 + 3).
    EXPECT_EQ(h.rect(h.component(), node_of<&ButtonHost::badge, &Badge::pill>()), QRectF(40, 20, 32, 24));
    EXPECT_EQ(h.rect(h.component(), node_of<&ButtonHost::badge, &Badge::label>()), QRectF(50, 23, 12, 18));
    EXPECT_EQ(badge.horizontal_constraints().min, 32);
    EXPECT_EQ(badge.vertical_constraints().max, 24);
    // (43, 32) is inside the pill but left of the label, which starts at x = 50, so it samples the
    // background.
    EXPECT_EQ(h.pixel(43, 32), 0xF2F4F6u);
    badge.background.set(Color::rgb(0xE6F8F1));
    // The new background shows without a sync.
    EXPECT_EQ(h.pixel(43, 32), 0xE6F8F1u);
    badge.text_colour.set(Color::rgb(0x12B886));
    EXPECT_EQ(badge.label.color.get(), Brush(Color::rgb(0x12B886)));
    const auto items = h.accessible();
    ASSERT_EQ(items.size(), 2u);
    // The button's label is item 0, so the badge's is item 1.
    EXPECT_EQ(items[1].label, "회의");
}

}  // namespace
}  // namespace mirevox::ui
