/*
 * Formats elapsed seconds and runs two timer coroutines on the runtime. elapsed_ticker wakes on
 * every timings().ticker, copies the session's start time from the shared state and posts the
 * formatted time since then; it ends at the first wake-up that finds no start. show_notice posts a
 * notice and spawns notice_reset, which clears it after timings().notice.
 */
#include "src/ui_port/ticker.h"

#include <chrono>
#include <cstdio>
#include <optional>
#include <utility>

#include "src/runtime/task.h"
#include "src/runtime/timings.h"
#include "src/ui_port/ui_updates.h"

namespace mirevox {

std::string elapsed_text(std::uint64_t seconds) {
    // 3725 s gives h 1, m 2, s 5 and "1:02:05"; 125 s gives "02:05", because the hour is left out
    // below one hour.
    const std::uint64_t h = seconds / 3600, m = seconds % 3600 / 60, s = seconds % 60;
    char text[40];
    if (h > 0)
        std::snprintf(text, sizeof text, "%llu:%02llu:%02llu", static_cast<unsigned long long>(h),
                      static_cast<unsigned long long>(m), static_cast<unsigned long long>(s));
    else
        std::snprintf(text, sizeof text, "%02llu:%02llu", static_cast<unsigned long long>(m),
                      static_cast<unsigned long long>(s));
    return text;
}

Task<void> elapsed_ticker(std::shared_ptr<SharedState> state, WeakWindow window) {
    using Clock = std::chrono::steady_clock;
    for (;;) {
        // Sleeps before it reads the state, so the first update comes one tick after the ticker
        // starts.
        co_await sleep_until(Clock::now() + timings().ticker);
        std::optional<Clock::time_point> started;
        {
            auto s = state->lock();
            // The start is copied under the lock and the guard is dropped before anything is
            // posted.
            started = s->session_started;
        }
        if (!started) co_return;
        const auto now = Clock::now();
        // A start that is later than now gives zero rather than a negative duration.
        const auto since = now > *started ? now - *started : Clock::duration::zero();
        // The start goes along with the text, so the update is dropped if another session has
        // replaced this one by the time it runs.
        ui_elapsed(window, state, *started,
                   elapsed_text(static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::seconds>(since).count())));
    }
}

Task<void> notice_reset(WeakWindow window) {
    co_await sleep_until(std::chrono::steady_clock::now() + timings().notice);
    ui_notice_clear(window);
}

void show_notice(const WeakWindow& window, std::string text) {
    ui_notice(window, std::move(text));
    // Each notice spawns a reset of its own.
    spawn(notice_reset(window));
}

}  // namespace mirevox
