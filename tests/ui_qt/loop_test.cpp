#include <gtest/gtest.h>

#include <QtCore/QEventLoop>
#include <QtCore/QTimer>

#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "src/ui_port/ui_views.h"
#include "src/ui_port/window_handle.h"
#include "tests/ui_qt/qt_test_support.h"
#include "ui/app_state/app_state.h"
#include "ui/frame/main_window.h"
#include "ui/toolkit/qt/qt_loop.h"
#include "ui/toolkit/qt/qt_window.h"

namespace mirevox::ui {
namespace {

using testing::wait_until;

std::shared_ptr<MainWindow> make_window() {
    auto created = MainWindow::create();
    if (!created) ADD_FAILURE() << created.error();
    return created ? *created : nullptr;
}

TEST(UiLoop, ClosuresFromFourThreadsRunInPerThreadOrder) {
    auto window = make_window();
    ASSERT_TRUE(window);
    WeakWindow weak(std::weak_ptr<UiWindow>(window), window->loop());
    constexpr int kThreads = 4, kEach = 500;
    std::vector<std::pair<int, int>> seen;  // touched on the UI thread only
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&, t] {
            for (int i = 0; i < kEach; ++i)
                weak.post([&seen, t, i](UiWindow& w) {
                    seen.emplace_back(t, i);
                    w.views().session.set_elapsed(std::to_string(i));
                });
        });
    for (auto& th : threads) th.join();
    weak.post([](UiWindow& w) { w.views().notices.set_notice("알림"); });
    ASSERT_TRUE(wait_until([&] { return seen.size() == kThreads * kEach && window->app_state().notice.get() == "알림"; }));
    // After the batch the window has brought its conditional parts up to date by itself.
    EXPECT_NE(window->root().overlay.instance.get(), nullptr);
    std::vector<int> next(kThreads, 0);
    for (auto [t, i] : seen) EXPECT_EQ(i, next[static_cast<std::size_t>(t)]++);
}

// A closure posted when fewer than two batches ran in the frame before runs at once, in the next
// turn of the event loop; what arrives after that within the frame waits for it to end and then
// runs, in order, as one batch.
TEST(UiLoop, AClosureRunsAtOnceUnlessTwoBatchesRanInTheFrameAndABurstRunsAsOneBatch) {
    auto window = make_window();
    ASSERT_TRUE(window);
    constexpr std::chrono::milliseconds kFrame{800};
    qt::set_batch_spacing(kFrame);
    std::vector<std::string> ran;
    std::vector<int> turns;  // the event-loop turn each closure ran in
    int turn = 0;
    QTimer counter;
    QObject::connect(&counter, &QTimer::timeout, [&] { ++turn; });
    counter.start(0);
    const auto post = [&](std::string name) {
        std::thread([&, name] {
            qt::ui_loop()->post([&, name] {
                ran.push_back(name);
                turns.push_back(turn);
            });
        }).join();
    };
    const auto quiet_frame = [&] {
        QEventLoop quiet;
        QTimer::singleShot(kFrame + std::chrono::milliseconds(100), &quiet, &QEventLoop::quit);
        quiet.exec();
    };
    quiet_frame();
    for (const char* name : {"first", "second"}) {  // the level, and a reply right after it
        post(name);
        QCoreApplication::processEvents(QEventLoop::AllEvents);
    }
    ASSERT_EQ(ran.size(), 2u);  // no wait
    post("third");
    post("fourth");
    QCoreApplication::processEvents(QEventLoop::AllEvents);
    EXPECT_EQ(ran.size(), 2u);  // still within the frame of the first
    ASSERT_TRUE(wait_until([&] { return ran.size() == 4; }));
    EXPECT_EQ(turns[2], turns[3]);  // one batch
    EXPECT_GT(turns[2], turns[1] + 2);
    quiet_frame();
    post("fifth");
    QCoreApplication::processEvents(QEventLoop::AllEvents);
    EXPECT_EQ(ran.size(), 5u);  // a quiet frame again: no wait
    EXPECT_EQ(ran, (std::vector<std::string>{"first", "second", "third", "fourth", "fifth"}));
    qt::set_batch_spacing(qt::kBatchSpacing);
}

// What a batch changes is painted: the window checks it when the batch ends. A change made in an
// event loop that a closure runs is checked and painted while that loop runs.
TEST(UiLoop, WhatABatchChangesIsPaintedAndSoIsAChangeInALoopItRuns) {
    auto window = make_window();
    ASSERT_TRUE(window);
    int frames = 0;
    window->backend().on_frame_painted([&] { ++frames; });
    window->show();
    ASSERT_TRUE(wait_until([&] { return frames > 0; }));
    WeakWindow weak(std::weak_ptr<UiWindow>(window), window->loop());

    const int before = frames;
    std::thread([&] { weak.post([](UiWindow& w) { w.views().notices.set_notice("알림"); }); }).join();
    ASSERT_TRUE(wait_until([&] { return frames > before; }));

    int painted_in_loop = -1;
    std::thread([&] {
        weak.post([&](UiWindow& w) {
            const int at = frames;
            QEventLoop inner;
            QTimer::singleShot(0, &inner, [&] { w.views().notices.set_notice("다른 알림"); });
            QTimer poll;
            QObject::connect(&poll, &QTimer::timeout, &inner, [&] {
                if (frames > at) inner.quit();
            });
            poll.start(5);
            QTimer::singleShot(3000, &inner, &QEventLoop::quit);
            inner.exec();
            painted_in_loop = frames - at;
        });
    }).join();
    ASSERT_TRUE(wait_until([&] { return painted_in_loop >= 0; }));
    EXPECT_GT(painted_in_loop, 0);
}

TEST(UiLoop, AClosurePostedAfterTheWindowIsGoneDoesNothing) {
    auto window = make_window();
    ASSERT_TRUE(window);
    WeakWindow weak(std::weak_ptr<UiWindow>(window), window->loop());
    window.reset();
    auto ran = std::make_shared<std::atomic<bool>>(false);
    std::atomic<bool> done = false;
    std::thread([&] {
        weak.post([ran](UiWindow&) { *ran = true; });
        qt::ui_loop()->post([&done] { done = true; });
    }).join();
    ASSERT_TRUE(wait_until([&] { return done.load(); }));
    EXPECT_FALSE(*ran);
    EXPECT_EQ(ran.use_count(), 1);  // the closure and what it held are gone
}

TEST(UiLoop, ClosuresPostedAfterTheLoopEndedAreDropped) {
    auto window = make_window();
    ASSERT_TRUE(window);
    auto kept = std::make_shared<int>(0);
    QTimer::singleShot(0, [] { QCoreApplication::quit(); });
    EXPECT_EQ(qt::run_event_loop(), 0);
    qt::ui_loop()->post([kept] { ++*kept; });
    EXPECT_EQ(kept.use_count(), 1);  // dropped at post time
    QCoreApplication::processEvents();
    EXPECT_EQ(*kept, 0);
}

}  // namespace
}  // namespace mirevox::ui
