// Test helpers around the speech-service stream: an event log that collects what a stream
// reports, rendered as short texts, and audio chunks that carry their own sequence number.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "src/runtime/task.h"
#include "src/soniox/stream.h"
#include "tests/soniox/held_lines.h"

namespace mirevox::testing {

inline std::string render_line(const TranscriptLine& l) {
    return std::to_string(l.id) + (l.final ? "F" : "P") + ":" + l.text + (l.translation.empty() ? "" : "|" + l.translation);
}

// A transcript event shows each line whole, as a receiver holding the earlier ones has it.
inline std::string render(const StreamEvent& e, HeldLines& held) {
    using namespace stream_event;
    if (auto* c = std::get_if<Connecting>(&e)) return "Connecting " + std::to_string(c->attempt);
    if (std::holds_alternative<Connected>(e)) return "Connected";
    if (auto* r = std::get_if<Reconnecting>(&e)) return "Reconnecting " + std::to_string(r->attempt) + " " + r->reason;
    if (auto* x = std::get_if<Error>(&e)) return "Error " + x->text;
    if (auto* t = std::get_if<Transcript>(&e)) {
        std::string out = "Transcript";
        for (const auto& l : t->lines) out += " [" + render_line(held.apply(l)) + "]";
        return out;
    }
    return "Ended";
}

// Collects the events of one stream from a task of its own.
class EventLog {
public:
    explicit EventLog(Receiver<StreamEvent> events) : shared_(std::make_shared<Shared>()) {
        spawn([shared = shared_, rx = std::move(events)]() mutable -> Task<void> {
            HeldLines held;
            while (auto e = co_await rx.receive()) {
                std::lock_guard lock(shared->mutex);
                shared->events.push_back(render(*e, held));
                shared->changed.notify_all();
            }
        });
    }
    std::vector<std::string> events() const {
        std::lock_guard lock(shared_->mutex);
        return shared_->events;
    }
    // Waits (bounded) until an event equal to `event` (or starting with it) arrived.
    bool wait_for(const std::string& event, std::chrono::milliseconds limit = std::chrono::seconds(10)) const {
        std::unique_lock lock(shared_->mutex);
        return shared_->changed.wait_for(lock, limit, [&] {
            for (const auto& e : shared_->events)
                if (e.starts_with(event)) return true;
            return false;
        });
    }
    std::size_t count(const std::string& prefix) const {
        std::lock_guard lock(shared_->mutex);
        return count_locked(prefix);
    }
    // Waits (bounded) until `n` events start with `prefix`.
    bool wait_count(const std::string& prefix, std::size_t n, std::chrono::milliseconds limit = std::chrono::seconds(10)) const {
        std::unique_lock lock(shared_->mutex);
        return shared_->changed.wait_for(lock, limit, [&] { return count_locked(prefix) >= n; });
    }

private:
    std::size_t count_locked(const std::string& prefix) const {
        std::size_t n = 0;
        for (const auto& e : shared_->events) n += e.starts_with(prefix);
        return n;
    }
    struct Shared {
        std::mutex mutex;
        std::condition_variable changed;
        std::vector<std::string> events;
    };
    std::shared_ptr<Shared> shared_;
};

// 100 ms of audio whose first two bytes hold `number` (little-endian).
inline audio::AudioChunk numbered_chunk(std::uint16_t number) {
    audio::AudioChunk c;
    c.bytes.assign(audio::kChunkBytes, static_cast<std::uint8_t>(number));
    c.bytes[0] = static_cast<std::uint8_t>(number & 0xff);
    c.bytes[1] = static_cast<std::uint8_t>(number >> 8);
    return c;
}
inline std::uint16_t chunk_number(const std::string& frame) {
    return static_cast<std::uint16_t>(static_cast<unsigned char>(frame[0]) | static_cast<unsigned char>(frame[1]) << 8);
}

}  // namespace mirevox::testing
