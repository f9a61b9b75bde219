// The speech-service connection of one session: fetches a fresh key, opens the WebSocket, sends
// the start request and then the audio chunks, turns the replies into transcript lines and
// reconnects with a growing pause when the connection fails. Everything it does is reported as
// `StreamEvent` values. What to do when is decided by the stream machine (stream_machine.h); this
// is the runner that carries it out on the runtime.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "src/soniox/reply.h"
#include "src/audio/resampler.h"
#include "src/records/transcript_line.h"
#include "src/records/result.h"
#include "src/runtime/queue.h"
#include "src/runtime/runtime.h"
#include "src/soniox/recognizer_config.h"
#include "src/soniox/stream_machine.h"

namespace mirevox {

// Chunks waiting between the resampler and the connection: 12 seconds of audio.
inline constexpr std::size_t AUDIO_QUEUE_CHUNKS = 120;

namespace detail {
struct StopState {
    std::atomic<bool> fired{false};
};
}  // namespace detail

// The one-shot stop signal of a stream. Dropping the sender unfired also stops the stream.
class StopSender {
public:
    StopSender(std::shared_ptr<detail::StopState> state, SignalSender wake)
        : state_(std::move(state)), wake_(std::move(wake)) {}
    void fire();

private:
    std::shared_ptr<detail::StopState> state_;
    SignalSender wake_;
};

class StopReceiver {
public:
    StopReceiver(std::shared_ptr<detail::StopState> state, SignalReceiver wake)
        : state_(std::move(state)), wake_(std::move(wake)) {}
    // Returns once the signal fired or its sender is gone.
    Task<void> wait();
    // Whether the signal has fired; usable from any thread, also after `wait` was handed away.
    std::function<bool()> probe() const;

private:
    std::shared_ptr<detail::StopState> state_;
    SignalReceiver wake_;
};

std::pair<StopSender, StopReceiver> make_stop_signal();

// How the session feeds and stops its stream: releasing it closes the audio queue.
struct RecognizerHandle {
    std::optional<StopSender> stop;
    Sender<audio::AudioChunk> audio;
};

// Each call starts one speech-service key request: the key text or the reason there is none.
using KeySource = std::function<Task<Result<std::string>>()>;

// Key requests for the event, with its operator code as the credential.
KeySource realtime_key_source(std::string event_id, std::string operator_code);

// Runs the stream until it is stopped, its audio queue is closed and drained, the service refuses
// it, or the reconnects are used up. `Ended` is always its last event. Sends to a closed event
// queue are dropped.
//
// After a stop the service is told that the audio ended, and its last words are still read and
// assembled until it reports `finished`, closes, or the drain time passes. While no audio flows a
// keepalive message goes out; the upgrade request carries the key as a bearer token too.
Task<void> run_stream(RecognizerConfig config, Sender<StreamEvent> events, KeySource key_source,
                      Receiver<audio::AudioChunk> audio, StopReceiver stop);

}  // namespace mirevox
