// A mutex that tasks wait for without blocking a worker. Waiters get the lock in arrival order.
#pragma once

#include <utility>

#include <boost/asio/as_tuple.hpp>
// g++ 12 with sanitizers sees an empty payload of a closed channel as maybe uninitialised.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#include <boost/asio/experimental/concurrent_channel.hpp>
#pragma GCC diagnostic pop
#include <boost/asio/use_awaitable.hpp>
#include <boost/system/error_code.hpp>

#include "src/runtime/runtime.h"

namespace mirevox {

template <class T>
class AsyncMutex {
public:
    template <class... Args>
    explicit AsyncMutex(Args&&... args) : value_(std::forward<Args>(args)...) {}
    AsyncMutex(const AsyncMutex&) = delete;
    AsyncMutex& operator=(const AsyncMutex&) = delete;

    class Guard {
    public:
        Guard(Guard&& other) noexcept : owner_(std::exchange(other.owner_, nullptr)) {}
        Guard& operator=(Guard&&) = delete;
        ~Guard() {
            if (owner_) owner_->unlock();
        }
        T* operator->() const { return &owner_->value_; }
        T& operator*() const { return owner_->value_; }

    private:
        friend AsyncMutex;
        explicit Guard(AsyncMutex* owner) : owner_(owner) {}
        AsyncMutex* owner_;
    };

    Task<Guard> lock() {
        // Holding the lock is holding the one place of the token channel.
        auto [ec] = co_await token_.async_send(boost::system::error_code{},
                                               boost::asio::as_tuple(boost::asio::use_awaitable));
        if (ec) detail::throw_aborted();
        Guard guard(this);
        co_await detail::stop_if_aborted();
        co_return guard;
    }

private:
    void unlock() { (void)token_.try_receive([](boost::system::error_code) {}); }

    boost::asio::experimental::concurrent_channel<void(boost::system::error_code)> token_{runtime().executor(), 1};
    T value_;
};

}  // namespace mirevox
