#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "tests/ui_qt/qt_test_support.h"
#include "ui/app_state/app_state.h"
#include "ui/frame/main_window.h"
#include "ui/toolkit/qt/qt_platform.h"
#include "ui/toolkit/qt/qt_window.h"

namespace mirevox::ui {
namespace {

using testing::send_key;
using testing::wait_until;

class MainWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        auto created = MainWindow::create();
        ASSERT_TRUE(created) << created.error();
        window = *created;
    }
    AppState& state() { return window->app_state(); }
    QWindow& qwindow() { return window->backend().window(); }
    std::vector<std::string> labels() {
        std::vector<std::string> out;
        for (const auto& n : window->backend().accessible_nodes()) out.push_back(n.label);
        return out;
    }
    static long index_of(const std::vector<std::string>& v, const std::string& s) {
        auto it = std::find(v.begin(), v.end(), s);
        return it == v.end() ? -1 : it - v.begin();
    }

    std::shared_ptr<MainWindow> window;
};

TEST_F(MainWindowTest, OpensAt1200By800AndNeverShrinksBelow960By640) {
    EXPECT_EQ(qwindow().size(), QSize(1200, 800));
    EXPECT_EQ(qwindow().minimumSize(), QSize(960, 640));
    EXPECT_EQ(qwindow().title(), QString("mirevox"));
    EXPECT_FALSE(qwindow().icon().isNull());
    EXPECT_EQ(window->root().window.width.get(), 1200.0f);
    EXPECT_EQ(window->root().window.height.get(), 800.0f);

    window->show();
    qwindow().resize(700, 500);
    EXPECT_TRUE(wait_until([&] { return qwindow().size() == QSize(960, 640); })) << qwindow().size().width();
    EXPECT_EQ(window->root().window.width.get(), 960.0f);
    EXPECT_EQ(window->root().window.height.get(), 640.0f);

    qwindow().resize(2400, 1600);  // no upper limit
    EXPECT_TRUE(wait_until([&] { return window->root().window.width.get() == 2400.0f; }));
}

// A paint that comes right after the window was brought up to date does not update its conditional
// parts again, but one that comes after something they read has changed does: it paints what a
// window brought up to date first paints.
TEST_F(MainWindowTest, APaintShowsAConditionalPartThatCameSinceTheLastUpdate) {
    const QSize size(1200, 800);
    window->backend().sync();
    const QImage before = window->backend().render(size);
    EXPECT_EQ(window->backend().render(size), before);
    state().notice.set("알림");  // the notice's part comes
    const QImage painted = window->backend().render(size);
    EXPECT_NE(painted, before);
    window->backend().sync();
    EXPECT_EQ(painted, window->backend().render(size));
}

// Start-up work that waits for the first frame: after it on a shown window, at once once it is
// up, and without a frame on a window that is never shown.
TEST_F(MainWindowTest, WorkWaitingForTheFirstFrameRunsAfterIt) {
    int frames = 0;
    window->backend().on_frame_painted([&] { ++frames; });
    std::vector<int> frames_seen;  // the frame count each piece of work saw when it ran
    window->after_first_frame([&] { frames_seen.push_back(frames); });
    window->after_first_frame([&] { frames_seen.push_back(frames); });
    window->show();
    EXPECT_TRUE(frames_seen.empty());
    ASSERT_TRUE(wait_until([&] { return frames_seen.size() == 2; }));
    EXPECT_EQ(frames_seen, (std::vector<int>{1, 1}));
    window->after_first_frame([&] { frames_seen.push_back(-1); });
    EXPECT_EQ(frames_seen.back(), -1);

    auto hidden = MainWindow::create();
    ASSERT_TRUE(hidden) << hidden.error();
    bool ran = false;
    (*hidden)->after_first_frame([&] { ran = true; });
    EXPECT_FALSE(ran);
    EXPECT_TRUE(wait_until([&] { return ran; }));
}

TEST_F(MainWindowTest, PaintsWhenShownAndRepaintsAfterADrawnValueChanges) {
    window->show();
    ASSERT_TRUE(wait_until([&] { return qwindow().isExposed() && !window->backend().frame_outdated(); }));
    state().signed_in.set(true);  // swaps the login screen for the shell
    EXPECT_TRUE(window->backend().frame_outdated());
    EXPECT_TRUE(wait_until([&] { return !window->backend().frame_outdated(); }));
    EXPECT_NE(window->root().shell.instance.get(), nullptr);
}

TEST_F(MainWindowTest, CtrlNOpensTheNewMeetingPageOnlyWhileSignedInAndNotLive) {
    struct Case {
        bool signed_in, live, connecting;
        Qt::KeyboardModifiers mods;
        QString text;  // what Qt types for the key
        Page page;
    };
    const Case cases[] = {
        {false, false, false, Qt::ControlModifier, "\x0e", Page::home},        // login screen
        {true, false, false, Qt::ControlModifier, "\x0e", Page::new_meeting},
        {true, true, false, Qt::ControlModifier, "\x0e", Page::home},          // live session
        {true, false, true, Qt::ControlModifier, "\x0e", Page::new_meeting},   // still connecting
        {true, false, false, Qt::NoModifier, "n", Page::home},                  // plain n passes on
        {true, false, false, Qt::ControlModifier | Qt::ShiftModifier, "\x0e", Page::home},  // text "N"
    };
    for (const Case& c : cases) {
        state().page.set(Page::home);
        state().signed_in.set(c.signed_in);
        state().live.set(c.live);
        state().connecting.set(c.connecting);
        window->backend().sync();
        const bool accepted = send_key(qwindow(), Qt::Key_N, c.mods, c.text);
        EXPECT_EQ(state().page.get(), c.page) << c.signed_in << c.live << c.connecting << c.text.toStdString();
        EXPECT_EQ(accepted, c.page == Page::new_meeting);
    }
}

TEST_F(MainWindowTest, KeyHandlerRejectsEverythingButControlN) {
    state().signed_in.set(true);
    EXPECT_EQ(MainWindow::key_pressed(state(), KeyEvent{"n", {}}), EventResult::Reject);
    EXPECT_EQ(MainWindow::key_pressed(state(), KeyEvent{"m", {false, true, false, false}}), EventResult::Reject);
    EXPECT_EQ(state().page.get(), Page::home);
    EXPECT_EQ(MainWindow::key_pressed(state(), KeyEvent{"n", {false, true, true, false}}), EventResult::Accept);
    EXPECT_EQ(state().page.get(), Page::new_meeting);
}

TEST_F(MainWindowTest, SignedInSwitchesThePartsAndTheNoticeIsDrawnLast) {
    auto shown = labels();
    EXPECT_GE(index_of(shown, "로그인"), 0);
    EXPECT_EQ(index_of(shown, "회의 목록"), -1);

    state().signed_in.set(true);
    state().notice.set("노트 폴더를 연결했어요.");
    window->backend().sync();
    shown = labels();
    EXPECT_EQ(index_of(shown, "로그인"), -1);
    ASSERT_GE(index_of(shown, "회의 목록"), 0);
    EXPECT_EQ(index_of(shown, "노트 폴더를 연결했어요."), static_cast<long>(shown.size()) - 1);

    // Signing out while the notice shows keeps the overlay above the login screen.
    state().signed_in.set(false);
    window->backend().sync();
    shown = labels();
    EXPECT_EQ(index_of(shown, "회의 목록"), -1);
    ASSERT_GE(index_of(shown, "로그인"), 0);
    EXPECT_LT(index_of(shown, "로그인"), index_of(shown, "노트 폴더를 연결했어요."));
    const QImage frame = window->backend().render(QSize(1200, 800));
    EXPECT_EQ(frame.pixelColor(600, 752).rgb(), QColor(0x19, 0x1F, 0x28).rgb());  // the notice pill
    EXPECT_EQ(frame.pixelColor(40, 400).rgb(), QColor(0xF5, 0xF6, 0xF8).rgb());  // the login screen

    state().notice.set("");
    window->backend().sync();
    EXPECT_EQ(window->root().overlay.instance.get(), nullptr);
}

// Where the window first stands: 1200 x 800 where that fits with the frame around it on the
// screen's free area, else as much as fits, the 960 x 640 minimum giving way on a smaller screen;
// the frame centred on the free area.
TEST(WindowPlacement, NoLargerThanTheScreensFreeAreaAndCentredOnIt) {
    struct Case {
        const char* name;
        QRect available;
        QMargins frame;
        qt::WindowPlacement expected;
    };
    const Case cases[] = {
        {"roomy", {0, 0, 1920, 1080}, {}, {{960, 640}, {1200, 800}, {360, 140}}},
        {"roomy, framed", {0, 0, 1920, 1040}, {8, 31, 8, 8}, {{960, 640}, {1200, 800}, {352, 100}}},
        {"just the minimum", {0, 0, 960, 640}, {}, {{960, 640}, {960, 640}, {0, 0}}},
        {"just the minimum, framed", {0, 0, 960, 640}, {8, 31, 8, 8}, {{944, 601}, {944, 601}, {0, 0}}},
        {"laptop, taskbar above", {0, 40, 1366, 728}, {1, 30, 1, 1}, {{960, 640}, {1200, 697}, {82, 40}}},
        {"smaller than the minimum", {0, 0, 800, 600}, {}, {{800, 600}, {800, 600}, {0, 0}}},
        {"screen left of the main one", {-1280, 0, 1280, 1024}, {}, {{960, 640}, {1200, 800}, {-1240, 112}}},
        {"smaller than the frame", {10, 10, 12, 12}, {10, 10, 10, 10}, {{1, 1}, {1, 1}, {10, 10}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const qt::WindowPlacement p = qt::place_window({960, 640}, {1200, 800}, c.available, c.frame);
        EXPECT_EQ(p.minimum, c.expected.minimum);
        EXPECT_EQ(p.size, c.expected.size);
        EXPECT_EQ(p.frame_position, c.expected.frame_position);
    }
}

TEST(Platform, WindowsNeedADisplayOrANamedPlatform) {
    struct Case {
        const char* platform;
        const char* display;
        const char* wayland;
        bool available;
    };
    const Case cases[] = {
        {"", "", "", false},           {"", ":0", "", true},           {"", "", "wayland-0", true},
        {"offscreen", "", "", true},   {"xcb", "", "", false},         {"xcb", ":1", "", true},
        {"wayland", ":1", "", false},  {"wayland;xcb", ":1", "", true}, {"wayland-egl", "", "w", true},
        {"xcb:nograb", "", "", false}, {";", "", "", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(qt::display_available(c.platform, c.display, c.wayland), c.available)
            << c.platform << "|" << c.display << "|" << c.wayland;
}

}  // namespace
}  // namespace mirevox::ui
