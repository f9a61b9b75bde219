// A blocking thread-to-thread channel: unbounded, any number of senders, one receiver. Sends
// never wait. The receiver sees the end once every sender is gone and the buffer is drained; a
// send after the receiver is gone is refused and drops its value.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>

namespace mirevox::audio {

namespace detail {

template <class T>
struct ChannelState {
    std::mutex mutex;
    std::condition_variable ready;
    std::deque<T> items;
    std::size_t senders = 1;
    bool receiver_alive = true;
};

}  // namespace detail

template <class T>
class BlockingSender {
public:
    BlockingSender() = default;
    explicit BlockingSender(std::shared_ptr<detail::ChannelState<T>> state) : state_(std::move(state)) {}
    BlockingSender(const BlockingSender& other) : state_(other.state_) {
        if (state_) {
            std::lock_guard lock(state_->mutex);
            ++state_->senders;
        }
    }
    BlockingSender(BlockingSender&& other) noexcept : state_(std::move(other.state_)) {}
    BlockingSender& operator=(BlockingSender other) noexcept {
        std::swap(state_, other.state_);
        return *this;
    }
    ~BlockingSender() { release(); }

    // False when the receiver is gone (or this sender was released); the value is then dropped.
    bool send(T value) {
        if (!state_) return false;
        {
            std::lock_guard lock(state_->mutex);
            if (!state_->receiver_alive) return false;
            state_->items.push_back(std::move(value));
        }
        state_->ready.notify_one();
        return true;
    }

    // Gives up this sender; the last one to go ends the channel for the receiver.
    void release() {
        if (!state_) return;
        bool last = false;
        {
            std::lock_guard lock(state_->mutex);
            last = --state_->senders == 0;
        }
        if (last) state_->ready.notify_all();
        state_.reset();
    }

private:
    std::shared_ptr<detail::ChannelState<T>> state_;
};

template <class T>
class BlockingReceiver {
public:
    BlockingReceiver() = default;
    explicit BlockingReceiver(std::shared_ptr<detail::ChannelState<T>> state) : state_(std::move(state)) {}
    BlockingReceiver(const BlockingReceiver&) = delete;
    BlockingReceiver& operator=(const BlockingReceiver&) = delete;
    BlockingReceiver(BlockingReceiver&& other) noexcept : state_(std::move(other.state_)) {}
    BlockingReceiver& operator=(BlockingReceiver&& other) noexcept {
        if (this != &other) {
            release();
            state_ = std::move(other.state_);
        }
        return *this;
    }
    ~BlockingReceiver() { release(); }

    // Waits without a time limit for the next value; nothing once every sender is gone and the
    // buffer is empty.
    std::optional<T> receive() {
        if (!state_) return std::nullopt;
        std::unique_lock lock(state_->mutex);
        state_->ready.wait(lock, [&] { return !state_->items.empty() || state_->senders == 0; });
        if (state_->items.empty()) return std::nullopt;
        T value = std::move(state_->items.front());
        state_->items.pop_front();
        return value;
    }

    // Gives up the receiving end: buffered values are dropped and later sends are refused.
    void release() {
        if (!state_) return;
        std::deque<T> dropped;
        {
            std::lock_guard lock(state_->mutex);
            state_->receiver_alive = false;
            dropped.swap(state_->items);
        }
        state_.reset();
    }

private:
    std::shared_ptr<detail::ChannelState<T>> state_;
};

template <class T>
std::pair<BlockingSender<T>, BlockingReceiver<T>> blocking_channel() {
    auto state = std::make_shared<detail::ChannelState<T>>();
    return {BlockingSender<T>(state), BlockingReceiver<T>(state)};
}

}  // namespace mirevox::audio
