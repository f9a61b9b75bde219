// The process-wide async runtime: two worker threads that run every network request, timer and
// long-running task of the program, plus a pool for work that blocks.
//
// Everything else reaches Boost.Asio only through the wrappers of this folder: `Task<T>` is the one
// completion style (C++20 coroutines), `spawn`/`spawn_abortable` start tasks (task.h), queues and
// one-shot signals are in queue.h, the async mutex in mutex.h, timers below.
#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/awaitable.hpp>

namespace mirevox {

template <class T = void>
using Task = boost::asio::awaitable<T>;

class Runtime {
public:
    static constexpr int worker_count = 2;
    static constexpr std::size_t blocking_count = 8;  // threads of the blocking pool

    Runtime();  // starts the workers; throws std::system_error when a thread cannot start
    Runtime(const Runtime&) = delete;
    Runtime& operator=(const Runtime&) = delete;
    ~Runtime();

    // Executor of the two workers (I/O and timers).
    boost::asio::any_io_executor executor() const;
    // Executor of the blocking pool (whose threads start on the first call).
    boost::asio::any_io_executor blocking_executor() const;
    std::vector<std::thread::id> worker_ids() const;
    bool on_worker() const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

std::unique_ptr<Runtime> build_runtime();

// The one runtime of the process, built by the first caller and never torn down. A runtime that
// cannot be built stops the program with "runtime" and the error.
Runtime& runtime();

// Runs a plain job on the blocking pool, detached. A job that throws is dropped with its exception.
void post_blocking(std::function<void()> job);

// Timers of the current task. An aborted task wakes with operation_aborted and unwinds.
Task<void> sleep_for(std::chrono::steady_clock::duration duration);
Task<void> sleep_until(std::chrono::steady_clock::time_point deadline);

namespace detail {
// Throws operation_aborted when the current task has been asked to stop: called after every wait
// of the runtime's primitives, so that a task aborted while its wait was completing runs no
// further step.
Task<void> stop_if_aborted();
[[noreturn]] void throw_aborted();
}  // namespace detail

}  // namespace mirevox
