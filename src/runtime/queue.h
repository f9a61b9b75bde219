// Queues between tasks and threads: many senders, one receiver.
//
// `try_send` never waits and is safe from any thread; it refuses an item when a bounded queue is
// full or when the receiver is gone. The receiver sees the end (an empty optional) once the last
// sender is gone and every item sent before has been received. One-shot signals are a queue of
// one item with a single sender.
#pragma once

#include <cstddef>
#include <deque>
#include <limits>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>

#include <boost/asio/as_tuple.hpp>
#include <boost/asio/any_completion_handler.hpp>
#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/associated_cancellation_slot.hpp>
#include <boost/asio/associated_executor.hpp>
#include <boost/asio/async_result.hpp>
#include <boost/asio/error.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/system/error_code.hpp>

#include "src/records/result.h"
#include "src/runtime/runtime.h"

namespace mirevox {

namespace detail {

// One queue's shared part. A single receiver waits at a time; its wait is a completion handler
// kept here until an item or the end arrives, or until the wait is cancelled.
template <class T>
struct QueueCore {
    using Signature = void(boost::system::error_code, std::optional<T>);
    using Handler = boost::asio::any_completion_handler<Signature>;
    struct Waiter {
        Handler handler;
        boost::asio::any_io_executor executor;  // where the handler runs
    };

    explicit QueueCore(std::size_t cap) : capacity(cap) {}

    bool try_send(T&& value) {
        std::unique_lock lock(mutex);
        if (receiver_gone || items.size() >= capacity) return false;
        if (waiter) {
            hand_over(lock, {}, std::optional<T>(std::move(value)));
            return true;
        }
        items.push_back(std::move(value));
        return true;
    }

    void senders_gone() {
        std::unique_lock lock(mutex);
        ended = true;
        if (waiter) hand_over(lock, {}, std::nullopt);
    }

    void receiver_left() {
        std::lock_guard lock(mutex);
        receiver_gone = true;
        items.clear();
    }

    // An item taken by a wait that was cancelled goes back to the front.
    void put_back(T&& value) {
        std::lock_guard lock(mutex);
        if (!receiver_gone) items.push_front(std::move(value));
    }

    template <class Token>
    auto async_receive(Token&& token) {
        return boost::asio::async_initiate<Token, Signature>(
            [this](auto handler) {
                std::unique_lock lock(mutex);
                if (!items.empty() || ended) {
                    std::optional<T> item;
                    if (!items.empty()) {
                        item = std::move(items.front());
                        items.pop_front();
                    }
                    lock.unlock();
                    auto ex = boost::asio::get_associated_executor(handler, runtime().executor());
                    deliver(Waiter{Handler(std::move(handler)), ex}, {}, std::move(item));
                    return;
                }
                auto ex = boost::asio::get_associated_executor(handler, runtime().executor());
                Handler erased(std::move(handler));
                // The erased handler forwards the caller's cancellation to a slot of its own.
                auto slot = erased.get_cancellation_slot();
                if (slot.is_connected()) {
                    slot.assign([this](boost::asio::cancellation_type) {
                        std::unique_lock lock(mutex);
                        if (waiter) hand_over(lock, boost::asio::error::operation_aborted, std::nullopt);
                    });
                }
                waiter.emplace(Waiter{std::move(erased), ex});
            },
            token);
    }

    // Completes the waiting receive (the lock is released first).
    void hand_over(std::unique_lock<std::mutex>& lock, boost::system::error_code ec, std::optional<T> item) {
        Waiter w = std::move(*waiter);
        waiter.reset();
        lock.unlock();
        deliver(std::move(w), ec, std::move(item));
    }

    // Runs the handler on its own executor, never inside the sender's call.
    static void deliver(Waiter w, boost::system::error_code ec, std::optional<T> item) {
        boost::asio::post(w.executor, [h = std::move(w.handler), ec, item = std::move(item)]() mutable {
            boost::asio::get_associated_cancellation_slot(h).clear();
            std::move(h)(ec, std::move(item));
        });
    }

    std::mutex mutex;
    std::deque<T> items;
    const std::size_t capacity;
    bool ended = false;
    bool receiver_gone = false;
    std::optional<Waiter> waiter;
};

// Shared by all copies of one queue's sender; its end is the end of the queue.
template <class T>
struct SenderLife {
    explicit SenderLife(std::shared_ptr<QueueCore<T>> c) : core(std::move(c)) {}
    SenderLife(const SenderLife&) = delete;
    SenderLife& operator=(const SenderLife&) = delete;
    ~SenderLife() { core->senders_gone(); }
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
        auto [ec, item] = co_await core_->async_receive(boost::asio::as_tuple(boost::asio::use_awaitable));
        if (ec) detail::throw_aborted();
        if (!item) ended_ = true;
        auto state = co_await boost::asio::this_coro::cancellation_state;
        if (state.cancelled() != boost::asio::cancellation_type::none) {
            // Stopped while the item was on its way: keep it for the next receive.
            if (item) core_->put_back(std::move(*item));
            ended_ = false;
            detail::throw_aborted();
        }
        co_return std::move(item);
    }

private:
    // Refuses every later item; what is still queued is dropped.
    void close() {
        if (core_) core_->receiver_left();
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
