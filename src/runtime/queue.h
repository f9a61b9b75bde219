// Queues between tasks and threads: many senders, one receiver.
//
// `try_send` never waits and is safe from any thread; it refuses an item when a bounded queue is
// full or when the receiver is gone. The receiver sees the end (an empty optional) once the last
// sender is gone and every item sent before has been received. One-shot signals are a queue of
// one item with a single sender.
#pragma once

#include <atomic>
#include <cstddef>
#include <limits>
#include <memory>
#include <optional>
#include <utility>

#include <boost/asio/as_tuple.hpp>
// g++ 12 with sanitizers sees an empty payload of a closed channel as maybe uninitialised.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#include <boost/asio/experimental/concurrent_channel.hpp>
#pragma GCC diagnostic pop
#include <boost/asio/use_awaitable.hpp>
#include <boost/system/error_code.hpp>

#include "src/records/result.h"
#include "src/runtime/runtime.h"

namespace mirevox {

namespace detail {

template <class T>
struct QueueCore {
    // The channel itself is unbounded: the end mark must always fit behind the items, so the
    // bound is kept by `held` instead. A missing value is the end mark.
    using Channel =
        boost::asio::experimental::concurrent_channel<void(boost::system::error_code, std::optional<T>)>;

    explicit QueueCore(std::size_t cap)
        : channel(runtime().executor(), std::numeric_limits<std::size_t>::max()), capacity(cap) {}

    bool try_send(T&& value) {
        if (held.fetch_add(1) >= capacity) {
            held.fetch_sub(1);
            return false;
        }
        if (!channel.try_send(boost::system::error_code{}, std::optional<T>(std::move(value)))) {
            held.fetch_sub(1);
            return false;
        }
        return true;
    }

    Channel channel;
    const std::size_t capacity;
    std::atomic<std::size_t> held{0};
};

// Shared by all copies of one queue's sender; its end is the end of the queue.
template <class T>
struct SenderLife {
    explicit SenderLife(std::shared_ptr<QueueCore<T>> c) : core(std::move(c)) {}
    SenderLife(const SenderLife&) = delete;
    SenderLife& operator=(const SenderLife&) = delete;
    ~SenderLife() { (void)core->channel.try_send(boost::system::error_code{}, std::optional<T>()); }
    std::shared_ptr<QueueCore<T>> core;
};

}  // namespace detail

template <class T>
class Sender {
public:
    Sender() = default;
    explicit Sender(std::shared_ptr<detail::SenderLife<T>> life) : life_(std::move(life)) {}

    // False when the queue is full, its receiver is gone or this sender is empty; never waits.
    bool try_send(T value) const { return life_ && life_->core->try_send(std::move(value)); }
    explicit operator bool() const { return life_ != nullptr; }
    void reset() { life_.reset(); }

private:
    std::shared_ptr<detail::SenderLife<T>> life_;
};

template <class T>
class Receiver {
public:
    Receiver() = default;
    explicit Receiver(std::shared_ptr<detail::QueueCore<T>> core) : core_(std::move(core)) {}
    Receiver(Receiver&& other) noexcept : core_(std::move(other.core_)), ended_(other.ended_) {}
    Receiver& operator=(Receiver&& other) noexcept {
        if (this != &other) {
            close();
            core_ = std::move(other.core_);
            ended_ = other.ended_;
        }
        return *this;
    }
    ~Receiver() { close(); }

    // The next item, or nothing once every sender is gone and the queue is drained.
    Task<std::optional<T>> receive() {
        if (!core_ || ended_) co_return std::nullopt;
        auto [ec, item] = co_await core_->channel.async_receive(boost::asio::as_tuple(boost::asio::use_awaitable));
        if (ec) detail::throw_aborted();
        if (!item) {
            ended_ = true;
        } else {
            core_->held.fetch_sub(1);
        }
        co_await detail::stop_if_aborted();
        co_return std::move(item);
    }

private:
    // Refuses every later item; what is still queued is dropped.
    void close() {
        if (core_) core_->channel.close();
        core_.reset();
    }

    std::shared_ptr<detail::QueueCore<T>> core_;
    bool ended_ = false;
};

template <class T>
std::pair<Sender<T>, Receiver<T>> make_bounded_queue(std::size_t capacity) {
    auto core = std::make_shared<detail::QueueCore<T>>(capacity);
    return {Sender<T>(std::make_shared<detail::SenderLife<T>>(core)), Receiver<T>(core)};
}

template <class T>
std::pair<Sender<T>, Receiver<T>> make_queue() {
    return make_bounded_queue<T>(std::numeric_limits<std::size_t>::max());
}

// The sending end of a one-shot signal: `send` delivers at most one value; dropping the sender
// unsent tells the receiver that nothing will come.
template <class T>
class OneshotSender {
public:
    OneshotSender() = default;
    explicit OneshotSender(Sender<T> inner) : inner_(std::move(inner)) {}

    // False when already used or when the receiver is gone; never waits.
    bool send(T value) {
        Sender<T> s = std::move(inner_);
        inner_.reset();
        return s.try_send(std::move(value));
    }

private:
    Sender<T> inner_;
};

template <class T>
class OneshotReceiver {
public:
    OneshotReceiver() = default;
    explicit OneshotReceiver(Receiver<T> inner) : inner_(std::move(inner)) {}

    // The value, or nothing when the sender went away without sending.
    Task<std::optional<T>> receive() { return inner_.receive(); }

private:
    Receiver<T> inner_;
};

template <class T>
std::pair<OneshotSender<T>, OneshotReceiver<T>> make_oneshot() {
    auto [tx, rx] = make_bounded_queue<T>(1);
    return {OneshotSender<T>(std::move(tx)), OneshotReceiver<T>(std::move(rx))};
}

// A one-shot signal without a value.
using SignalSender = OneshotSender<Unit>;
using SignalReceiver = OneshotReceiver<Unit>;
inline std::pair<SignalSender, SignalReceiver> make_signal() { return make_oneshot<Unit>(); }

}  // namespace mirevox
