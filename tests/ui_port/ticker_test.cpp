// The elapsed-time ticker of a running session and the notice reset.
#include "src/ui_port/ticker.h"

#include <atomic>

#include <gtest/gtest.h>

#include "src/runtime/task.h"
#include "tests/support/block_on.h"
#include "tests/support/scoped_timings.h"
#include "tests/ui_port/fake_window.h"
#include "ui/app_state/app_state.h"

namespace mirevox {
namespace {

using namespace std::chrono_literals;

// Below 3600 seconds the text is mm:ss; from there it is hours unpadded, then mm:ss, so 3909 gives
// 1:05:09.
TEST(ElapsedText, MinutesBelowAnHourHoursFromThere) {
    const std::vector<std::pair<std::uint64_t, std::string>> cases = {
        {0, "00:00"}, {65, "01:05"}, {3599, "59:59"}, {3600, "1:00:00"}, {3909, "1:05:09"}, {36000, "10:00:00"}};
    for (const auto& [seconds, text] : cases) EXPECT_EQ(elapsed_text(seconds), text) << seconds;
}

class TickerTest : public ::testing::Test {
protected:
    // The ticker's interval and the notice's lifetime are cut to milliseconds for the duration of
    // each test.
    testing::ScopedTimings fast{{.notice = 10ms, .ticker = 5ms}};
    testing::FakeUi ui;
};

TEST_F(TickerTest, PostsTheTimeSinceTheStartUntilTheSessionEnds) {
    auto state = std::make_shared<SharedState>(Prefs{});
    // A start 65 seconds back should show as 01:05 on the next tick.
    state->lock()->session_started = std::chrono::steady_clock::now() - 65s;
    auto ended = std::make_shared<std::atomic<bool>>(false);
    spawn([state, ended, window = ui.handle]() -> Task<void> {
        co_await elapsed_ticker(state, window);
        *ended = true;
    });
    ASSERT_TRUE(ui.loop->pump_until([&] { return ui.app().elapsed.get() == "01:05"; }));
    // The ticker reads session_started on every tick, so a changed start is picked up without
    // restarting it.
    state->lock()->session_started = std::chrono::steady_clock::now() + 10s;  // a start in the future counts as 0
    ASSERT_TRUE(ui.loop->pump_until([&] { return ui.app().elapsed.get() == "00:00"; }));
    state->lock()->session_started.reset();
    // Clearing the start ends the coroutine; its flag is awaited without pumping, since ending
    // needs no posted update to run.
    EXPECT_TRUE(testing::wait_until([&] { return ended->load(); }));
}

TEST_F(TickerTest, TheNoticeIsClearedAfterItsTime) {
    ui.app().notice.set("노트 폴더를 연결했어요.");
    // notice_reset waits the shortened notice time, then posts the clear through the window
    // handle.
    spawn(notice_reset(ui.handle));
    EXPECT_TRUE(ui.loop->pump_until([&] { return ui.app().notice.get().empty(); }));
}

}  // namespace
}  // namespace mirevox
