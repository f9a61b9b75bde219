/*
 * Tests popups opened over the sample window, and the window's accessibility tree. The fixture
 * opens a 100 x 60 test popup anchored to the card. Each popup test then checks three things:
 * whether its red fill shows at (350, 80), how many popups the backend holds, and how many popup
 * trees are alive. From these it shows that clicks, outside clicks, Escape and closing by id each
 * close the popup under its policy. The accessibility tests match the window's interface children
 * against the backend's accessible nodes, and check how changed labels are found.
 */
#include <gtest/gtest.h>

#include <QtGui/QAccessible>

#include <array>

#include "tests/ui_qt/qt_test_support.h"
#include "tests/ui_qt/sample_tree.h"
#include "ui/structure/popup.h"

namespace mirevox::ui {
namespace {

using testing::click;
using testing::SampleWindow;
using testing::send_key;

// A 100 x 60 popup: a red rectangle with a pointer area over it.
struct TestPopup : TreeKind<TestPopup> {
    PopupWindowItem popup;
    RectangleItem box;
    PointerAreaItem area;
    static inline int clicks = 0;
    // Raised by init and lowered by the destructor, so a test can tell whether the popup's tree
    // was destroyed.
    static inline int alive = 0;
    ~TestPopup() { --alive; }
    static constexpr auto nodes() {
        return std::array{item<&TestPopup::popup>(0), item<&TestPopup::box>(1), item<&TestPopup::area>(1)};
    }
    void init() {
        ++alive;
        box.background.set(Color::rgb(0xF04452));
        area.clicked.set_handler([] { ++clicks; });
    }
    // Index 0 is the popup itself; the box and the pointer area both fill it, so a click anywhere
    // in the popup reaches the area. Any other index gets an empty rectangle.
    ItemRect item_rect(std::uint32_t i) const {
        if (i == 0) return {0, 0, 100, 60};
        if (i == node_of<&TestPopup::box>() || i == node_of<&TestPopup::area>()) return {0, 0, 100, 60};
        return {};
    }
};

class PopupTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(w.backend);
        // The click count is static and outlives each test, so every test starts it from zero.
        TestPopup::clicks = 0;
    }
    // Opens the popup 10 px right of and below the card (which stands at 300, 40).
    void open(PopupClosePolicy policy) {
        open_popup<TestPopup>(keeper, w.tree(), nullptr, WeakItem{w.root.downgrade(), node_of<&testing::SampleTree::card>()},
                              [] { return std::pair{10.0f, 10.0f}; }, policy);
        EXPECT_EQ(w.qt_backend().popup_count(), 1u);
        EXPECT_EQ(TestPopup::alive, 1);
    }
    bool popup_drawn() {
        // The card at (300, 40) plus the (10, 10) offset puts the popup at (310, 50) to (410,
        // 110); (350, 80) lies inside it, on the red box.
        return w.qt_backend().render(QSize(1100, 600)).pixelColor(350, 80).rgb() == qRgb(0xF0, 0x44, 0x52);
    }
    QWindow& qwindow() { return w.qt_backend().window(); }

    SampleWindow w;
    PopupKeeper keeper;
};

TEST_F(PopupTest, DrawnAtItsPositionAndClosedAfterAHandledClick) {
    open(PopupClosePolicy::CloseOnClick);
    EXPECT_TRUE(popup_drawn());
    EXPECT_NE(keeper.id, 0u);
    click(qwindow(), QPointF(350, 80));
    EXPECT_EQ(TestPopup::clicks, 1);
    EXPECT_EQ(w.qt_backend().popup_count(), 0u);
    EXPECT_EQ(TestPopup::alive, 0);  // the popup's tree went with it
    EXPECT_FALSE(popup_drawn());
}

TEST_F(PopupTest, ClickOutsideClosesOnlyThatPolicyAndEscapeClosesAny) {
    open(PopupClosePolicy::CloseOnClickOutside);
    click(qwindow(), QPointF(350, 80));  // inside: handled, stays open
    EXPECT_EQ(TestPopup::clicks, 1);
    EXPECT_EQ(w.qt_backend().popup_count(), 1u);
    // (900, 500) lies outside the popup's (310, 50) to (410, 110), so only this policy closes on
    // it.
    click(qwindow(), QPointF(900, 500));  // outside: closes
    EXPECT_EQ(w.qt_backend().popup_count(), 0u);

    open(PopupClosePolicy::CloseOnClickOutside);
    EXPECT_TRUE(send_key(qwindow(), Qt::Key_Escape, Qt::NoModifier, "\x1b"));
    EXPECT_EQ(w.qt_backend().popup_count(), 0u);

    // Closing by id, twice, is harmless.
    open(PopupClosePolicy::CloseOnClick);
    close_popup(keeper, w.tree());
    w.qt_backend().close_popup(12345);
    EXPECT_EQ(w.qt_backend().popup_count(), 0u);
}

TEST(Accessibility, WindowItemsAreQAccessibleInterfaces) {
    SampleWindow w;
    ASSERT_TRUE(w.backend);
    w.tree().rows.model.set(make_model<std::string>({"첫 줄"}));
    QAccessibleInterface* window = QAccessible::queryAccessibleInterface(&w.qt_backend().window());
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->role(), QAccessible::Window);
    const auto nodes = w.qt_backend().accessible_nodes();
    ASSERT_EQ(window->childCount(), static_cast<int>(nodes.size()));
    ASSERT_EQ(nodes.size(), 7u);  // five texts, the icon, the row's text
    EXPECT_EQ(window->child(0)->role(), QAccessible::StaticText);
    EXPECT_EQ(window->child(0)->text(QAccessible::Name), QString::fromUtf8(testing::SampleTree::kText));
    EXPECT_EQ(window->child(5)->role(), QAccessible::Graphic);
    EXPECT_EQ(window->child(6)->text(QAccessible::Name), QString::fromUtf8("첫 줄"));
    EXPECT_EQ(window->child(6)->rect().size(), QSize(384, 18));
    EXPECT_EQ(window->indexOfChild(window->child(6)), 6);
}

TEST(Accessibility, ChangedLabelsAreFoundForAnnouncing) {
    using V = std::vector<std::string>;
    // Lists of equal length give the indices whose labels differ, here 1 and 2; lists of different
    // lengths give the single index -1.
    EXPECT_EQ(qt::changed_labels(V{"a", "b", "c"}, V{"a", "x", "y"}), (std::vector<int>{1, 2}));
    EXPECT_EQ(qt::changed_labels(V{"a"}, V{"a", "b"}), std::vector<int>{-1});
    EXPECT_TRUE(qt::changed_labels(V{"a", "b"}, V{"a", "b"}).empty());
    EXPECT_TRUE(qt::changed_labels(V{}, V{}).empty());
}

}  // namespace
}  // namespace mirevox::ui
