// Runs one task on the runtime and waits for its result on the calling (test) thread, with a
// bound so that a hung task fails the test instead of hanging it.
#pragma once

#include <chrono>
#include <exception>
#include <future>
#include <memory>
#include <stdexcept>
#include <type_traits>
#include <utility>

#include "src/runtime/task.h"

namespace mirevox::testing {

template <class T>
T block_on(Task<T> task, std::chrono::seconds limit = std::chrono::seconds(30)) {
    auto promise = std::make_shared<std::promise<T>>();
    auto future = promise->get_future();
    spawn([promise, t = std::move(task)]() mutable -> Task<void> {
        try {
            if constexpr (std::is_void_v<T>) {
                co_await std::move(t);
                promise->set_value();
            } else {
                promise->set_value(co_await std::move(t));
            }
        } catch (...) {
            promise->set_exception(std::current_exception());
        }
    });
    if (future.wait_for(limit) != std::future_status::ready) throw std::runtime_error("block_on: task did not finish");
    return future.get();
}

// Polls `condition` until it holds or `limit` passes; true when it held.
template <class F>
bool wait_until(F condition, std::chrono::milliseconds limit = std::chrono::milliseconds(10'000)) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > end) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

}  // namespace mirevox::testing
