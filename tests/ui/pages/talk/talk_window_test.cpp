// The talk page where the user meets it: in the main window's shell, with real fonts, at the
// smallest window and at a large one. What a page asks of the shell decides its cell there, which
// the component harness (a fixed cell) does not show.
#include <gtest/gtest.h>

#include <QtGui/QColor>
#include <QtGui/QImage>

#include <memory>
#include <string>
#include <vector>

#include "ui/app_state/app_state.h"
#include "ui/frame/main_window.h"
#include "ui/toolkit/qt/qt_window.h"

namespace mirevox::ui {
namespace {

// The sidebar's width in pixels: the page is expected to start here and take the window's width
// minus this.
constexpr float kSidebar = 236;
// Node ids, given by member paths, that window_rect takes together with a tree to return that
// part's rect in window coordinates.
constexpr std::uint32_t kButton = node_of<&TalkPage::main_button, &Button::frame>();
constexpr std::uint32_t kAction = node_of<&TalkPage::action_row>();
constexpr std::uint32_t kSides = node_of<&SummaryPanel::sides>();
constexpr std::uint32_t kTheirs = node_of<&SummaryPanel::theirs>();

// Builds n transcript lines that alternate between the two readings, with even indices taking the
// first; talk(6) gives three of each.
std::vector<TranscriptLine> talk(std::size_t n) {
    std::vector<TranscriptLine> out;
    for (std::size_t i = 0; i < n; ++i)
        out.push_back(i % 2 == 0 ? line_reading("다음 주 화요일까지 초안을 보내 드릴게요.", "I will send the draft by Tuesday.", true)
                                 : line_reading("Could you also include the budget?", "예산도 넣어 주실 수 있나요?", false));
    return out;
}

// What a two-minute talk against the stand-in leaves: about 60 short points.
std::string points(const std::string& point, int n) {
    std::string out;
    // Each point is numbered from 1, and all but the first begin on a new line, so points("x", 2)
    // gives "· x 1\n· x 2".
    for (int i = 0; i < n; ++i) out += (i > 0 ? "\n· " : "· ") + point + " " + std::to_string(i + 1);
    return out;
}

struct WindowSize {
    int width, height;
};

class TalkWindowTest : public ::testing::TestWithParam<WindowSize> {
protected:
    // Creates the window and fills the state as a signed-in user in a talk session, with six
    // transcript lines and 30 points on each side. It then opens the talk page, resizes to the
    // parameter size and syncs, so layout is current before any rect is read.
    void SetUp() override {
        auto created = MainWindow::create();
        ASSERT_TRUE(created) << created.error();
        window = *created;
        AppState& s = state();
        // Counts presses of the main button; the helper checks that one press gives one start.
        s.start_talk.set_handler([this] { ++starts; });
        s.user_name.set("김미래");
        s.signed_in.set(true);
        s.session_is_talk.set(true);
        s.transcript.set(make_model(talk(6)));
        s.summary_mine.set(points("다음 주 화요일까지 초안을 보낸다", 30));
        s.summary_theirs.set(points("일정부터 정하자고 했다", 30));
        s.page.set("talk");
        backend().resized(QSize(GetParam().width, GetParam().height));
        backend().sync();
    }
    AppState& state() { return window->app_state(); }
    qt::QtWindowBackend& backend() { return window->backend(); }
    // Reaches the talk page through the shell's conditional slot and returns null while the shell
    // is not built, which the helper asserts against before use.
    TalkPage* page() {
        auto* shell = static_cast<AppShell*>(window->root().shell.instance.get());
        return shell != nullptr ? static_cast<TalkPage*>(shell->talk_page.instance.get()) : nullptr;
    }
    TreeObject* part(ConditionalState TalkPage::*slot) { return (page()->*slot).instance.get(); }
    // Syncs before every lookup so a rect reflects the latest state and scroll. A node with no
    // rect reads as an empty QRectF, which fails the equality checks instead of crashing.
    QRectF rect(const TreeObject* tree, std::uint32_t node) {
        backend().sync();
        return backend().window_rect(tree, node).value_or(QRectF());
    }
    float width() const { return static_cast<float>(GetParam().width); }
    float height() const { return static_cast<float>(GetParam().height); }

    // The page fills the window beside the sidebar; the action row with "대화 시작" stands at its
    // bottom; the conversation and the summary share what is left, the summary scrolling to its end.
    void expect_the_whole_page_in_the_window(ConditionalState TalkPage::*view) {
        ASSERT_NE(page(), nullptr);
        EXPECT_EQ(rect(page(), 0), QRectF(kSidebar, 0, width() - kSidebar, height()));
        const QRectF button = rect(page(), kButton);
        // The button's bottom sits 24 pixels above the window's bottom; at 960x640 that is 616.
        EXPECT_EQ(button.bottom(), height() - 24);
        EXPECT_EQ(page()->main_button.text.get(), "대화 시작");
        // Renders a frame and samples 4 pixels inside the button's left edge at its vertical
        // middle, checking that the fill is actually drawn there.
        const QImage frame = backend().render(QSize(GetParam().width, GetParam().height));
        EXPECT_EQ(frame.pixelColor(static_cast<int>(button.left()) + 4, static_cast<int>(button.center().y())),
                  QColor(0x2F, 0x6B, 0xFF));
        backend().pointer_press(button.center());
        backend().pointer_release(button.center());
        EXPECT_EQ(starts, 1);
        // Reset so that the check after the page is reopened again expects exactly one start.
        starts = 0;

        const QRectF conversation = rect(part(view), 0);
        const QRectF summary = rect(part(&TalkPage::summary), 0);
        EXPECT_GE(conversation.height(), 150);
        EXPECT_GE(conversation.height(), summary.height());
        // A 14-pixel gap separates the conversation, the summary and the action row, so the three
        // stack without overlap.
        EXPECT_EQ(summary.top(), conversation.bottom() + 14);
        EXPECT_EQ(summary.bottom() + 14, rect(page(), kAction).top());

        auto* panel = static_cast<SummaryPanel*>(part(&TalkPage::summary));
        const QRectF sides = rect(panel, kSides);
        // The scrolled sides area ends 16 pixels above the summary panel's bottom.
        EXPECT_EQ(sides.bottom(), summary.bottom() - 16);
        const qreal end = rect(panel, kTheirs).bottom();
        // With 30 points per side the content runs past the visible area, so there is something to
        // scroll.
        EXPECT_GT(end, sides.bottom());
        backend().wheel(sides.center(), QPointF(0, -120));  // the wheel moves the sides, not the page
        EXPECT_EQ(rect(panel, kTheirs).bottom(), end - 120);
        // An unchanged button rect shows the wheel scrolled only the sides.
        EXPECT_EQ(rect(page(), kButton), button);
        // Scrolls 120 at a time until the last point reaches the end, capped at 200 wheels so a
        // view that never reaches it cannot loop forever.
        for (int i = 0; i < 200 && rect(panel, kTheirs).bottom() > sides.bottom(); ++i)
            backend().wheel(sides.center(), QPointF(0, -120));
        EXPECT_EQ(rect(panel, kTheirs).bottom(), sides.bottom());
        EXPECT_EQ(rect(panel, 0), summary);
        // A huge upward delta overshoots the top and must clamp there.
        backend().wheel(sides.center(), QPointF(0, 1e7));  // back to the first point
        EXPECT_EQ(rect(panel, node_of<&SummaryPanel::mine>()).top(), sides.top());
    }

    std::shared_ptr<MainWindow> window;
    int starts = 0;
};

TEST_P(TalkWindowTest, ALongSummaryLeavesTheConversationAndTheMainButtonInTheWindow) {
    // Layout 0 selects the list view and 1 the face view. Each is checked, then the page is left
    // for home and reopened to check that it lays out the same again.
    for (std::int32_t layout : {0, 1}) {
        SCOPED_TRACE(layout);
        state().talk_layout.set(layout);
        backend().sync();
        expect_the_whole_page_in_the_window(layout == 0 ? &TalkPage::list_view : &TalkPage::face_view);
        // Opened again: the same.
        state().page.set("home");
        backend().sync();
        state().page.set("talk");
        backend().sync();
        expect_the_whole_page_in_the_window(layout == 0 ? &TalkPage::list_view : &TalkPage::face_view);
    }
}

// Runs the suite at 960x640 and 1400x900, each instance named by its size, such as "960x640".
INSTANTIATE_TEST_SUITE_P(SmallestAndLarge, TalkWindowTest, ::testing::Values(WindowSize{960, 640}, WindowSize{1400, 900}),
                         [](const auto& info) {
                             return std::to_string(info.param.width) + "x" + std::to_string(info.param.height);
                         });

}  // namespace
}  // namespace mirevox::ui
