// The speech-service stream as a machine: it takes what happened (a key arrived, the connection
// opened, a write finished, a reply came, a timer fired, the stop, a chunk) and answers what to do
// next (fetch a key, open, send the start request, a chunk or a keepalive, wait, drop, report an
// event, done). It does no input or output and reads no clock: the runner in stream.cpp carries
// out its actions and hands it the time with every input, so the whole protocol (credits,
// keepalive, reconnect and back-off, the drain after the stop) is tested without sockets or waits.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "src/audio/resampler.h"
#include "src/records/transcript_line.h"
#include "src/records/result.h"
#include "src/runtime/timings.h"
#include "src/soniox/line_assembler.h"
#include "src/soniox/recognizer_config.h"
#include "src/soniox/reply.h"

namespace mirevox {

namespace stream_event {
struct Connecting {
    std::uint32_t attempt = 0;  // always 0: the first connection of the run
};
struct Connected {};
struct Reconnecting {
    std::string reason;  // empty the second time, right before the next key request
    std::uint32_t attempt = 0;
};
struct Error {
    std::string text;
};
struct Transcript {
    std::vector<LineChange> lines;  // in the order made; see LineChange
};
struct Ended {};
}  // namespace stream_event

using StreamEvent = std::variant<stream_event::Connecting, stream_event::Connected, stream_event::Reconnecting,
                                 stream_event::Error, stream_event::Transcript, stream_event::Ended>;

// The message that keeps a connection open while no audio flows (the computer is silent).
inline constexpr const char* KEEPALIVE_MESSAGE = R"({"type":"keepalive"})";

// What the runner hands the machine. The runner passes on only what belongs to the current key
// request, connection and timer; anything left over from an earlier one is its own to discard.
namespace stream_input {
struct Start {};
struct KeyArrived {
    Result<std::string> key;
};
struct Opened {};
struct OpenFailed {
    std::string reason;
};
struct Written {};  // the last Send* finished
struct WriteFailed {
    std::string reason;
};
struct Reply {
    std::string text;
};
struct ReadFailed {
    std::string reason;
};
struct Tick {};        // the keepalive clock of a listening connection
struct TimerFired {};  // the end of the last Wait
struct Stop {};
struct AudioArrived {
    audio::AudioChunk chunk;
};
struct AudioClosed {};
}  // namespace stream_input

using StreamInput = std::variant<stream_input::Start, stream_input::KeyArrived, stream_input::Opened,
                                 stream_input::OpenFailed, stream_input::Written, stream_input::WriteFailed,
                                 stream_input::Reply, stream_input::ReadFailed, stream_input::Tick,
                                 stream_input::TimerFired, stream_input::Stop, stream_input::AudioArrived,
                                 stream_input::AudioClosed>;

// What the machine asks for. Open and the two sends are always the last action of a batch: the
// runner answers them with Opened/OpenFailed or Written/WriteFailed before anything else.
namespace stream_action {
struct Emit {
    StreamEvent event;
};
struct FetchKey {};  // one key request; answered by KeyArrived
struct Open {
    std::string key;  // also the bearer token of the upgrade request
};
struct SendText {
    std::string text;  // the start request, a keepalive, or "" for the end of audio
};
struct SendAudio {
    audio::AudioChunk chunk;
};
struct Listen {};  // read replies and tick the keepalive clock on the open connection
struct Drop {};    // give the connection up, without a close frame
struct Wait {
    std::chrono::milliseconds pause;  // answered by TimerFired; replaces an earlier wait
};
struct Credit {};  // take one more chunk from the audio queue
struct Done {};
}  // namespace stream_action

using StreamAction = std::variant<stream_action::Emit, stream_action::FetchKey, stream_action::Open,
                                  stream_action::SendText, stream_action::SendAudio, stream_action::Listen,
                                  stream_action::Drop, stream_action::Wait, stream_action::Credit,
                                  stream_action::Done>;

// The moment an input is handled: the time, and whether the session has fired its stop signal
// (it may have before the Stop input gets here).
struct StreamMoment {
    std::chrono::steady_clock::time_point now;
    bool stop_fired = false;
};

class StreamMachine {
public:
    StreamMachine(RecognizerConfig config, Timings timings);

    // Clears `out` and fills it with the actions the input calls for, in order.
    void handle(StreamInput input, StreamMoment moment, std::vector<StreamAction>& out);

    bool done() const { return state_ == State::done; }

private:
    enum class State {
        idle, fetching_key, opening, sending_start, streaming, writing, sending_end, draining, backing_off, done
    };

    void begin_attempt();
    void fail_attempt(std::string reason);
    void end_run();
    void begin_finish();
    void finish_done();
    void pump(const StreamMoment& moment);
    void while_disconnected(StreamInput& input);
    bool lost_connection(StreamInput& input);
    void take_audio(StreamInput& input);
    void on_reply(const std::string& text, const StreamMoment& moment);
    void on_drain_reply(const std::string& text);
    void flush();
    void emit(StreamEvent event);

    RecognizerConfig config_;
    Timings t_;
    State state_ = State::idle;
    std::vector<StreamAction>* out_ = nullptr;
    LineAssembler lines_;
    std::string key_;
    std::uint32_t attempt_ = 0;
    std::chrono::steady_clock::time_point last_sent_{};
    std::optional<audio::AudioChunk> held_;  // taken from the queue, not yet written
    bool credit_out_ = false;
    bool audio_closed_ = false;
};

}  // namespace mirevox
