// Starting tasks on the runtime. Every task runs on a strand of its own, so its steps never run
// at the same time even when it waits on several things at once. An exception that leaves a task
// ends that task only; it never reaches the runtime or the caller.
//
// Pass a callable that returns `Task<void>` (a lambda's captures live as long as the task), or a
// `Task<void>` made by calling a coroutine function whose parameters are values.
#pragma once

#include <atomic>
#include <exception>
#include <memory>
#include <optional>
#include <type_traits>
#include <utility>

#include <boost/asio/bind_cancellation_slot.hpp>
#include <boost/asio/bind_executor.hpp>
#include <boost/asio/cancellation_signal.hpp>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/strand.hpp>
#include <boost/asio/use_awaitable.hpp>

#include "src/runtime/runtime.h"

namespace mirevox {

namespace detail {

struct TaskControl {
    explicit TaskControl(boost::asio::strand<boost::asio::any_io_executor> s) : strand(std::move(s)) {}
    boost::asio::strand<boost::asio::any_io_executor> strand;
    boost::asio::cancellation_signal signal;  // emitted on the strand only
    bool done = false;                         // read and written on the strand only
    std::atomic<bool> finished{false};
};

}  // namespace detail

// Handle of a spawned task. Dropping it leaves the task running; `abort` stops it at its next wait
// (or at once when it is waiting): the task unwinds and runs no further step of its own.
class TaskHandle {
public:
    TaskHandle() = default;
    explicit TaskHandle(std::shared_ptr<detail::TaskControl> control) : control_(std::move(control)) {}

    void abort() const {
        if (!control_) return;
        boost::asio::post(control_->strand, [c = control_] {
            if (!c->done) c->signal.emit(boost::asio::cancellation_type::terminal);
        });
    }
    bool finished() const { return control_ && control_->finished.load(); }

private:
    std::shared_ptr<detail::TaskControl> control_;
};

template <class F>
TaskHandle spawn_abortable(F&& task) {
    auto control = std::make_shared<detail::TaskControl>(boost::asio::make_strand(runtime().executor()));
    auto on_end = [control](std::exception_ptr) {
        control->done = true;
        control->finished = true;
    };
    boost::asio::co_spawn(control->strand, std::forward<F>(task),
                          boost::asio::bind_cancellation_slot(
                              control->signal.slot(), boost::asio::bind_executor(control->strand, std::move(on_end))));
    return TaskHandle(control);
}

// A detached task: nobody waits for it and nothing stops it.
template <class F>
void spawn(F&& task) {
    (void)spawn_abortable(std::forward<F>(task));
}

namespace detail {
template <class F>
Task<void> run_void(F work) {
    work();
    co_return;
}
template <class F, class R = std::invoke_result_t<F&>>
Task<std::optional<R>> run_value(F work) {
    co_return std::optional<R>(work());
}
}  // namespace detail

// Runs `work` on the blocking pool and resumes the calling task with its result. An exception
// thrown by `work` is rethrown in the calling task.
//
// g++ 12 destroys twice a lambda with captures (or any brace-initialised aggregate) that is made
// inside a co_await expression. Name the work first and move it in:
//     auto scan = [folder] { return load_vault(folder); };
//     auto index = co_await spawn_blocking(std::move(scan));
// For the same reason the pool's own task is made in a statement of its own below.
template <class F>
Task<std::invoke_result_t<F&>> spawn_blocking(F work) {
    using R = std::invoke_result_t<F&>;
    if constexpr (std::is_void_v<R>) {
        Task<void> job = detail::run_void(std::move(work));
        co_await boost::asio::co_spawn(runtime().blocking_executor(), std::move(job), boost::asio::use_awaitable);
        co_await detail::stop_if_aborted();
    } else {
        // Held in an optional: the pool's completion needs a default value it never uses.
        Task<std::optional<R>> job = detail::run_value(std::move(work));
        std::optional<R> out =
            co_await boost::asio::co_spawn(runtime().blocking_executor(), std::move(job), boost::asio::use_awaitable);
        co_await detail::stop_if_aborted();
        co_return std::move(*out);
    }
}

}  // namespace mirevox
