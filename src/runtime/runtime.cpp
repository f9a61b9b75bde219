#include "src/runtime/runtime.h"

#if defined(__linux__)
#include <pthread.h>
#endif

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <mutex>
#include <system_error>

#include <boost/asio/cancellation_state.hpp>
#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/thread_pool.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/system/system_error.hpp>

namespace mirevox {

namespace asio = boost::asio;

struct Runtime::Impl {
    // The workers' handlers are short and never block, so the work a handler posts runs on its
    // own worker once it returns: a hint of more threads would have every such post wake the other
    // worker (a context switch for each hop of a reply or an audio chunk). Work posted from other
    // threads, timers and sockets still wake whichever worker is idle.
    asio::io_context io{1};
    asio::executor_work_guard<asio::io_context::executor_type> work = asio::make_work_guard(io);
    std::vector<std::thread> workers;
    // File scans and index builds: the pool's threads start with its first job, so a program that
    // has none yet (one that is just starting) does not pay for them.
    std::once_flag blocking_started;
    std::unique_ptr<asio::thread_pool> blocking;

    asio::thread_pool& blocking_pool() {
        std::call_once(blocking_started, [this] {
            try {
                blocking = std::make_unique<asio::thread_pool>(Runtime::blocking_count);
            } catch (const std::exception& e) {
                std::fprintf(stderr, "runtime: %s\n", e.what());
                std::abort();
            }
        });
        return *blocking;
    }
};

Runtime::Runtime() : impl_(std::make_unique<Impl>()) {
    for (int i = 0; i < worker_count; ++i) {
        impl_->workers.emplace_back([io = &impl_->io] {
#if defined(__linux__)
            pthread_setname_np(pthread_self(), "runtime-worker");  // named for profilers and /proc
#endif
            // A plain handler that throws must not take a worker down with it.
            for (;;) {
                try {
                    io->run();
                    return;
                } catch (...) {
                }
            }
        });
    }
}

Runtime::~Runtime() {
    impl_->work.reset();
    impl_->io.stop();
    for (auto& t : impl_->workers) t.join();
    if (impl_->blocking) impl_->blocking->join();
}

asio::any_io_executor Runtime::executor() const { return impl_->io.get_executor(); }
asio::any_io_executor Runtime::blocking_executor() const { return impl_->blocking_pool().get_executor(); }

std::vector<std::thread::id> Runtime::worker_ids() const {
    std::vector<std::thread::id> ids;
    for (const auto& t : impl_->workers) ids.push_back(t.get_id());
    return ids;
}

bool Runtime::on_worker() const {
    const auto me = std::this_thread::get_id();
    for (const auto& t : impl_->workers)
        if (t.get_id() == me) return true;
    return false;
}

void post_blocking(std::function<void()> job) {
    asio::post(runtime().blocking_executor(), [job = std::move(job)] {
        try {
            job();
        } catch (...) {
        }
    });
}

std::unique_ptr<Runtime> build_runtime() { return std::make_unique<Runtime>(); }

Runtime& runtime() {
    // Deliberately never destroyed: tasks may still run while the process ends.
    static Runtime* const instance = [] {
        try {
            return build_runtime().release();
        } catch (const std::exception& e) {
            std::fprintf(stderr, "runtime: %s\n", e.what());
            std::abort();
        }
    }();
    return *instance;
}

namespace detail {

void throw_aborted() { throw boost::system::system_error(asio::error::operation_aborted); }

Task<void> stop_if_aborted() {
    auto state = co_await asio::this_coro::cancellation_state;
    if (state.cancelled() != asio::cancellation_type::none) throw_aborted();
}

}  // namespace detail

Task<void> sleep_until(std::chrono::steady_clock::time_point deadline) {
    asio::steady_timer timer(co_await asio::this_coro::executor, deadline);
    co_await timer.async_wait(asio::use_awaitable);
    co_await detail::stop_if_aborted();
}

Task<void> sleep_for(std::chrono::steady_clock::duration duration) {
    co_await sleep_until(std::chrono::steady_clock::now() + duration);
}

}  // namespace mirevox
