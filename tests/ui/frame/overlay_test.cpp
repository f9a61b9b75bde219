/*
 * Tests the notice pill of the root overlay on the frame fixture. notice writes the notice text
 * and syncs. The overlay exists only while that text is non-empty, and it keeps the same instance
 * across text changes and across signing out. It is built from plain items only, so a click on it
 * raises nothing. The geometry test checks its width, position and text centring at two window
 * sizes.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "tests/ui/frame/frame_fixture.h"

namespace mirevox::ui::testing {
namespace {

class OverlayTest : public FrameTest {
protected:
    // Null while no notice shows.
    RootOverlay* overlay() { return static_cast<RootOverlay*>(window->root().overlay.instance.get()); }
    void notice(const std::string& text) {
        state().notice.set(text);
        backend().sync();
    }
};

TEST_F(OverlayTest, PillIsCentredNearTheBottomAndTwentyWiderThanItsText) {
    struct Case {
        int width, height;
        std::string text;
    };
    const std::string long_text(60, 'M');  // far wider than 520
    const Case cases[] = {{1200, 800, "노트 폴더를 연결했어요."}, {960, 640, "노트 폴더를 연결했어요."},
                          {1200, 800, "가"},                       {1200, 800, long_text},
                          {960, 640, long_text}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.substr(0, 12) + " at " + std::to_string(c.width));
        resize(c.width, c.height);
        notice(c.text);
        ASSERT_NE(overlay(), nullptr);
        // The pill is the text's preferred width rounded up plus 40, capped at 560: at 1200 the
        // long text gives 560 and x = (1200 − 560) / 2 = 320.
        const float p = std::ceil(overlay()->layout_constraints(0).preferred);
        const float pill_w = std::min(p + 40, 560.0f);
        const ItemRect pill = overlay()->item_rect(0);
        EXPECT_FLOAT_EQ(pill.x, (static_cast<float>(c.width) - pill_w) / 2);
        // The pill is 44 high with its top 70 above the window's bottom: 730 at 800 high.
        EXPECT_EQ(pill.y, static_cast<float>(c.height) - 70);
        EXPECT_FLOAT_EQ(pill.width, pill_w);
        EXPECT_EQ(pill.height, 44);
        const ItemRect text = overlay()->item_rect(node_of<&RootOverlay::text>());
        EXPECT_FLOAT_EQ(text.x + text.width / 2, pill_w / 2);  // centred both ways, also when it runs past
        EXPECT_FLOAT_EQ(text.y + text.height / 2, 22);
        EXPECT_GE(text.width, p - 1);  // the text keeps its full width
    }
    EXPECT_EQ(overlay()->item_rect(0).width, 560);
    EXPECT_EQ(overlay()->item_rect(0).y, 570);  // the 960 x 640 floor
}

TEST_F(OverlayTest, ExistsExactlyWhileTheNoticeIsSetOverEitherScreen) {
    EXPECT_EQ(overlay(), nullptr);
    notice("노트 폴더를 연결했어요.");
    // The weak handle watches the pill without keeping it alive, so alive() can show later that it
    // was dropped.
    const TreeWeak first = window->root().overlay.instance.downgrade();
    notice("다른 알림");  // a new text updates the same pill
    EXPECT_EQ(window->root().overlay.instance.get(), first.peek());
    EXPECT_EQ(overlay()->text.text.get(), "다른 알림");

    state().signed_in.set(false);  // over the login screen too, still drawn last
    backend().sync();
    EXPECT_EQ(window->root().overlay.instance.get(), first.peek());
    // The overlay is drawn last, so its text is the last accessible node.
    const auto nodes = backend().accessible_nodes();
    ASSERT_FALSE(nodes.empty());
    EXPECT_EQ(nodes.back().label, "다른 알림");
    EXPECT_EQ(nodes.back().role, ROLE_TEXT);
    // (600, 752) is the middle of the pill at 1200 × 800, since 730 + 22 = 752, so this reads the
    // pill's fill.
    EXPECT_EQ(pixel(600, 752).rgb(), QColor(0x19, 0x1F, 0x28).rgb());

    notice("");
    EXPECT_EQ(overlay(), nullptr);
    EXPECT_FALSE(first.alive());
}

TEST_F(OverlayTest, NeverTakesAClickAndShowsTextAsItIs) {
    notice("<b>노트</b> & 폴더");
    EXPECT_EQ(overlay()->text.text.get(), "<b>노트</b> & 폴더");
    // Every node is a plain item, with no pointer area to take a press and no text input.
    for (const ItemTreeNode& n : overlay()->item_tree_nodes()) {
        ASSERT_EQ(n.kind, ItemTreeNode::kItem);
        const ItemPointer item = overlay()->item_at(static_cast<std::uint32_t>(&n - overlay()->item_tree_nodes().data()));
        EXPECT_FALSE(item.is(ItemKind::PointerArea));
        EXPECT_FALSE(item.is(ItemKind::TextInput));
    }
    // A press on the pill reaches no item of the pill, and the window keeps working below it.
    const ItemRect pill = overlay()->item_rect(0);
    click(pill.x + pill.width / 2, pill.y + pill.height / 2);
    EXPECT_TRUE(raised.empty());
    click(100, 233);  // the sidebar is still usable while the notice shows
    EXPECT_EQ(state().page.get(), Page::notes);
}

}  // namespace
}  // namespace mirevox::ui::testing
