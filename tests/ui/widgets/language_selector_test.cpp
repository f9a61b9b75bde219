// LanguageSelector and its list on the component harness (fake measurer: 14 px is 7 per character,
// 13 px 6.5, 12 px 6).
#include <gtest/gtest.h>

#include "src/state/languages.h"
#include "tests/support/component_harness.h"
#include "tests/support/widget_hosts.h"

namespace mirevox::ui {
namespace {

using testing::ComponentHarness;
using testing::Measure;
using testing::SelectorHost;

ModelHandle<LanguageOption> first_rows(int n) {
    std::vector<LanguageOption> all = language_options();
    all.resize(static_cast<std::size_t>(n));
    return make_model<LanguageOption>(std::move(all));
}

class SelectorTest : public ::testing::Test {
protected:
    SelectorTest() : h(480, 520, Measure::Fake), host(h.component()), s(host.selector) {
        s.x.set(20);
        s.y.set(20);
        s.width.set(200);
        s.current.set("en");
        s.current_name.set("영어");
        s.languages.set(make_model<LanguageOption>(language_options()));
        s.changed.set_handler([this](const std::string& code) { changes.push_back(code); });
        h.sync();
    }
    QRectF box() { return h.rect(host, node_of<&SelectorHost::selector, &LanguageSelector::box>()); }
    QRectF rect_of(std::uint32_t local) { return h.rect(host, s.host_node(local)); }
    LanguageSelectorPopup* open() {
        h.click(box().center());
        return popup();
    }
    LanguageSelectorPopup* popup() { return static_cast<LanguageSelectorPopup*>(h.popup()); }
    TreeObject* row(std::size_t i) { return popup() != nullptr ? h.instance(*popup(), 0, i) : nullptr; }
    QRectF row_rect(std::size_t i, std::uint32_t node = 0) {
        TreeObject* r = row(i);
        return r != nullptr ? h.rect(*r, node) : QRectF();
    }

    ComponentHarness<SelectorHost> h;
    SelectorHost& host;
    LanguageSelector& s;
    std::vector<std::string> changes;
};

TEST_F(SelectorTest, BoxShowsTheNameOrTheCode) {
    struct Case {
        std::string name, code, shown;
    };
    for (const Case& c : {Case{"영어", "en", "영어"}, Case{"", "en", "en"}, Case{"", "", ""}}) {
        s.current_name.set(c.name);
        s.current.set(c.code);
        EXPECT_EQ(s.name.text.get(), c.shown);
        EXPECT_EQ(h.accessible()[0].label, c.shown);
    }
    // Only the chevron is left of an empty name; the box keeps its 40.
    EXPECT_EQ(box(), QRectF(20, 20, 200, 40));
    EXPECT_EQ(rect_of(3), QRectF(20 + 200 - 10 - 14, 20 + 13, 14, 14));
}

TEST_F(SelectorTest, CaptionPartComesAndGoesWithTheCaption) {
    EXPECT_EQ(s.caption_instance(), nullptr);
    EXPECT_EQ(rect_of(2).x(), 20 + 12);  // the name starts 12 in
    s.caption.set("상대");
    h.sync();
    ASSERT_NE(s.caption_instance(), nullptr);
    TreeObject* caption = h.instance(host, 0);
    EXPECT_EQ(h.rect(*caption, 0), QRectF(32, 20, 13, 40));  // 2 x 6.5 wide, 40 high
    EXPECT_EQ(s.caption_instance()->text.color.get(), Brush(Color::rgb(0x8B95A1)));
    EXPECT_EQ(rect_of(2).x(), 32 + 13 + 6);                    // 6 after the caption
    EXPECT_EQ(rect_of(2).right(), 20 + 200 - 10 - 14 - 6);     // up to the chevron
    const auto items = h.accessible();
    ASSERT_GE(items.size(), 3u);
    EXPECT_EQ(items[0].label, "상대");
    EXPECT_EQ(items[1].label, "영어");
    EXPECT_EQ(items[2].role, "image");
    EXPECT_EQ(items[2].label, "");
    s.caption.set("");
    h.sync();
    EXPECT_EQ(s.caption_instance(), nullptr);
    // Horizontal constraints: 22 of padding, 6 between cells, the name and the chevron.
    EXPECT_EQ(s.horizontal_constraints.get().min, 22 + 6 + 14 + 14);
    EXPECT_EQ(s.horizontal_constraints.get().stretch, 1);
}

// In a host's row the box takes its own width, never less than 150, and stretches at most as one.
TEST_F(SelectorTest, ItsCellInARowIsAtLeastTheLeastWidth) {
    struct Case {
        std::string caption, name;
        float preferred;
    };
    const Case cases[] = {
        {"", "영어", 150},                                        // 22 + 14 + 6 + 14 wide: raised to 150
        {"", std::string(30, 'a'), 22 + 210 + 6 + 14},            // wider: its own width
        {"상대", std::string(30, 'a'), 22 + 13 + 6 + 210 + 6 + 14},  // with the caption before it
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.caption + "|" + c.name);
        s.caption.set(c.caption);
        s.current_name.set(c.name);
        h.sync();
        const LayoutConstraints cell = s.cell();
        EXPECT_EQ(cell.min, LanguageSelector::kMinWidth);
        EXPECT_EQ(cell.preferred, c.preferred);
        EXPECT_GE(cell.max, cell.preferred);
        EXPECT_LE(cell.stretch, 1);
    }
}

TEST_F(SelectorTest, ListWidthAndPlace) {
    struct Case {
        float box_width, list_width;
    };
    for (const Case& c : {Case{150, 220}, Case{220, 220}, Case{300, 300}}) {
        s.width.set(c.box_width);
        ASSERT_NE(open(), nullptr);
        EXPECT_EQ(h.rect(*popup(), 0), QRectF(20, 20 + 44, c.list_width, 360)) << c.box_width;
        EXPECT_EQ(popup()->popup_position(), (std::pair{0.0f, 44.0f}));
        h.click(QPointF(470, 510));  // outside: closes, raises nothing
        EXPECT_EQ(h.popup_count(), 0u);
    }
    EXPECT_TRUE(changes.empty());
    s.width.set(NAN);
    ASSERT_NE(open(), nullptr);
    EXPECT_EQ(popup()->list_width.get(), 220);
}

TEST_F(SelectorTest, ListHeightFollowsTheRows) {
    struct Case {
        int rows;
        float height, content;
    };
    for (const Case& c : {Case{0, 12, 12}, Case{1, 48, 48}, Case{9, 336, 336}, Case{10, 360, 372}, Case{30, 360, 1092}}) {
        s.languages.set(first_rows(c.rows));
        ASSERT_NE(open(), nullptr);
        LanguageSelectorPopup& p = *popup();
        EXPECT_EQ(p.list_height.get(), c.height) << c.rows;
        EXPECT_EQ(p.scroll.viewport_height.get(), c.content) << c.rows;
        EXPECT_EQ(p.rows.count(), static_cast<std::size_t>(c.rows));
        EXPECT_EQ(p.layout_constraints(1).min, c.height);
        h.key(Qt::Key_Escape);
    }
    // A model change while the list is open changes its rows and height at once.
    s.languages.set(first_rows(2));
    ASSERT_NE(open(), nullptr);
    s.languages.set(first_rows(3));
    h.sync();
    EXPECT_EQ(popup()->list_height.get(), 120);
    EXPECT_EQ(popup()->rows.count(), 3u);
}

TEST_F(SelectorTest, RowsAreStackedAndTheCurrentOneHighlighted) {
    ASSERT_NE(open(), nullptr);
    const QRectF list = h.rect(*popup(), 0);
    // Row 3 stands 6 + 3 x 36 into the content, 6 in from the left, 12 narrower than the content.
    EXPECT_EQ(row_rect(3), QRectF(list.x() + 6, list.y() + 114, 220 - 12, 36));
    EXPECT_EQ(row_rect(3, 1).x(), list.x() + 6 + 10);                       // the name, 10 in
    EXPECT_EQ(row_rect(3, 2).right(), list.x() + 6 + 220 - 12 - 10);       // the native name ends 10 before
    // "en" is row 1.
    auto& en = *static_cast<LanguageSelectorRow*>(row(1));
    auto& ja = *static_cast<LanguageSelectorRow*>(row(2));
    EXPECT_EQ(en.data.get().code, "en");
    EXPECT_EQ(h.pixel(row_rect(1).topLeft() + QPointF(3, 18)), 0xE8EFFFu);
    EXPECT_EQ(en.name.font_weight.get(), 700);
    EXPECT_EQ(en.name.color.get(), Brush(Color::rgb(0x2F6BFF)));
    EXPECT_EQ(ja.name.font_weight.get(), 400);
    EXPECT_EQ(ja.name.color.get(), Brush(Color::rgb(0x191F28)));
    EXPECT_EQ(h.pixel(row_rect(2).topLeft() + QPointF(3, 18)), 0xFFFFFFu);
    h.hover(row_rect(2).center());
    EXPECT_EQ(h.pixel(row_rect(2).topLeft() + QPointF(3, 18)), 0xF2F4F6u);
    h.hover(row_rect(1).center());
    EXPECT_EQ(h.pixel(row_rect(1).topLeft() + QPointF(3, 18)), 0xE8EFFFu);  // current keeps its fill
    EXPECT_EQ(h.cursor(), Qt::PointingHandCursor);
    // Accessible: each row's name and native name, never the popup's own items.
    std::string label;
    EXPECT_TRUE(ja.accessible_text(1, LABEL, label));
    EXPECT_EQ(label, "일본어");
    EXPECT_TRUE(ja.accessible_text(2, LABEL, label));
    EXPECT_EQ(label, "日本語");
    for (std::uint32_t i = 0; i < 5; ++i) EXPECT_EQ(popup()->table()->item_role(popup(), i), ROLE_NONE);
}

TEST_F(SelectorTest, ARowWithoutANativeNameShowsOnlyItsName) {
    s.languages.set(make_model<LanguageOption>({{"ko", "한국어", ""}}));
    ASSERT_NE(open(), nullptr);
    EXPECT_EQ(row_rect(0, 2).width(), 0);
    EXPECT_EQ(row_rect(0, 1).width(), 220 - 12 - 20);  // the name takes the row
}

TEST_F(SelectorTest, ChoosingRaisesChangedOnceAndClosesTheList) {
    ASSERT_NE(open(), nullptr);
    h.click(row_rect(1).center());  // the current language
    EXPECT_EQ(changes, std::vector<std::string>{"en"});
    EXPECT_EQ(h.popup_count(), 0u);
    ASSERT_NE(open(), nullptr);
    h.click(row_rect(2).center());
    EXPECT_EQ(changes, (std::vector<std::string>{"en", "ja"}));
    // Controlled: the box goes on showing the old language until the host writes the new one.
    EXPECT_EQ(s.name.text.get(), "영어");
    EXPECT_EQ(s.current.get(), "en");
}

TEST_F(SelectorTest, OpeningAgainClosesTheOldListAndBuildsANewOne) {
    ASSERT_NE(open(), nullptr);
    TreeWeak first(popup()->control_block());
    const std::uint64_t first_id = s.popup.id;
    s.open_popup();  // while the first is still shown
    EXPECT_EQ(h.popup_count(), 1u);
    EXPECT_FALSE(first.alive());  // dropped, not rebuilt in place
    EXPECT_NE(popup(), nullptr);
    EXPECT_TRUE(TreeWeak(popup()->control_block()).alive());
    EXPECT_NE(s.popup.id, first_id);
    EXPECT_EQ(popup()->rows.count(), 30u);
}

TEST_F(SelectorTest, TheListScrollsWithinItsContent) {
    ASSERT_NE(open(), nullptr);
    const QRectF list = h.rect(*popup(), 0);
    h.wheel(list.center(), -100);
    EXPECT_EQ(popup()->scroll.viewport_y.get(), -100);
    h.wheel(list.center(), -5000);
    EXPECT_EQ(popup()->scroll.viewport_y.get(), 360 - 1092);
    // The last row is now in view, at the list's bottom.
    EXPECT_EQ(row_rect(29).bottom(), list.bottom() - 6);
    h.click(row_rect(29).center());
    ASSERT_EQ(changes.size(), 1u);
    EXPECT_EQ(changes[0], language_options()[29].code);
}

TEST(SelectorPlacement, TheListIsMovedInsideTheWindow) {
    struct Case {
        float x, y;
        QRectF list;
    };
    // Window 400 x 500; a list is 220 x 360.
    for (const Case& c : {Case{20, 20, QRectF(20, 64, 220, 360)}, Case{300, 20, QRectF(180, 64, 220, 360)},
                          Case{20, 400, QRectF(20, 140, 220, 360)}, Case{350, 450, QRectF(180, 140, 220, 360)}}) {
        ComponentHarness<SelectorHost> h(400, 500, Measure::Fake);
        LanguageSelector& s = h.component().selector;
        s.x.set(c.x);
        s.y.set(c.y);
        s.width.set(50);
        s.languages.set(make_model<LanguageOption>(language_options()));
        s.open_popup();
        ASSERT_EQ(h.popup_count(), 1u);
        EXPECT_EQ(h.rect(*h.popup(), 0), c.list) << c.x << "," << c.y;
    }
}

}  // namespace
}  // namespace mirevox::ui
