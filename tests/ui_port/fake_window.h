// A window and event loop for tests: the loop queues what is posted from any thread and runs it
// only when the test pumps it, on the test thread (which made the weak handle, so it is the UI
// thread). The window holds a fresh AppState with its defaults, written through the window's views.
#pragma once

#include <chrono>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <utility>

#include "src/ui_port/window_handle.h"
#include "ui/app_state/app_state.h"
#include "ui/app_state/app_views.h"

namespace mirevox::testing {

class FakeLoop : public UiLoop {
public:
    void post(std::function<void()> closure) override {
        std::lock_guard lock(mutex_);
        if (running_) queue_.push_back(std::move(closure));
    }
    // Runs what is queued now (and what those closures post); returns how many ran.
    int pump() {
        int ran = 0;
        for (;;) {
            std::function<void()> next;
            {
                std::lock_guard lock(mutex_);
                if (queue_.empty()) return ran;
                next = std::move(queue_.front());
                queue_.pop_front();
            }
            next();
            ++ran;
        }
    }
    // Pumps until `condition` holds, within `limit`.
    template <class F>
    bool pump_until(F condition, std::chrono::milliseconds limit = std::chrono::seconds(10)) {
        const auto end = std::chrono::steady_clock::now() + limit;
        for (;;) {
            pump();
            if (condition()) return true;
            if (std::chrono::steady_clock::now() > end) return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    }
    // A loop that does not run drops what is posted.
    void set_running(bool running) {
        std::lock_guard lock(mutex_);
        running_ = running;
    }
    std::size_t queued() {
        std::lock_guard lock(mutex_);
        return queue_.size();
    }

private:
    std::mutex mutex_;
    std::deque<std::function<void()>> queue_;
    bool running_ = true;
};

class FakeWindow : public UiWindow {
public:
    UiViews views() override { return app_views.views(); }
    void show() override { ++shown; }
    std::shared_ptr<ui::AppState> state = ui::make_app_state();
    ui::AppStateViews app_views{state};
    int shown = 0;
};

// The pair a test holds, with the weak handle made on the test thread.
struct FakeUi {
    std::shared_ptr<FakeLoop> loop = std::make_shared<FakeLoop>();
    std::shared_ptr<FakeWindow> window = std::make_shared<FakeWindow>();
    WeakWindow handle{window, loop};
    ui::AppState& app() { return *window->state; }
    int pump() { return loop->pump(); }
};

}  // namespace mirevox::testing
