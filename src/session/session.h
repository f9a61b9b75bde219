// One live interpretation session: the control block of the running session, its messages, the
// relay of the speech stream's events, the event-status reports and the session task itself, in
// two steps: preparing the session (its event, reported live) and running it (stream, capture and
// messages).
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <variant>

#include "src/account/api.h"
#include "src/audio/audio_input.h"
#include "src/audio/blocking_channel.h"
#include "src/audio/resampler.h"
#include "src/records/meeting.h"
#include "src/records/result.h"
#include "src/runtime/mutex.h"
#include "src/runtime/queue.h"
#include "src/session/control.h"
#include "src/session/request.h"
#include "src/soniox/stream.h"
#include "src/state/guarded.h"
#include "src/state/shared_state.h"
#include "src/ui_port/display_rows.h"
#include "src/ui_port/next_step.h"
#include "src/ui_port/window_handle.h"

namespace mirevox {

namespace session_msg {
struct StreamReady {};  // sent right before every Stream(Connected)
struct Stream {
    StreamEvent event;
};
struct Level {
    float level = 0;
};
}  // namespace session_msg

// Everything that reaches a running session after its start, in one queue.
using SessionMsg = std::variant<session_msg::StreamReady, session_msg::Stream, session_msg::Level>;

// The sentence a session that lost its stream ends with.
std::string connection_lost_text();

// Forwards the stream's events into the session queue until the stream ends; sends to a closed
// session queue are dropped.
Task<void> relay_stream_events(Receiver<StreamEvent> events, Sender<SessionMsg> session);

// Control of the capture thread. Releasing it sends the thread its stop and closes the channel.
class CaptureControl {
public:
    CaptureControl(audio::BlockingSender<Unit> stop, std::string device_name);
    CaptureControl(CaptureControl&&) noexcept = default;
    CaptureControl& operator=(CaptureControl&&) = delete;
    ~CaptureControl();
    const std::string& device_name() const { return device_name_; }

private:
    audio::BlockingSender<Unit> stop_;
    std::string device_name_;
};

// The way audio reaches the stream and the stream is stopped.
using AudioSlot = Guarded<std::optional<RecognizerHandle>>;

struct SessionHandle {
    std::optional<CaptureControl> capture;  // from the capture's start until the stop
    std::string event_id;
    std::string operator_code;  // the credential of the event-status reports and key requests
    std::string my_lang;
    std::optional<std::string> source_lang;
    bool microphone = false;
    std::string device_name;
    std::shared_ptr<AudioSlot> audio_slot = std::make_shared<AudioSlot>();
    Sender<SessionMsg> session_tx;
    bool live = false;  // reported "live" with a 2xx answer, until the stop
};

// The running session as `SharedState` holds it: the handle behind its own async lock.
struct SessionBlock {
    explicit SessionBlock(SessionHandle h) : handle(std::move(h)) {}
    AsyncMutex<SessionHandle> handle;
};

// Stops the session a block holds, under the block's own lock: how a session taken out of the
// state by an end (control.h) is stopped, with the state's lock released. Nothing for no block.
Task<void> stop_session_block(std::shared_ptr<SessionBlock> block);

// Ends a session: stops the capture, empties the audio slot (stopping the stream and closing its
// audio queue) and reports the event "ended" when it was reported live. Needs exclusive access to
// the handle; a second call does nothing visible.
Task<void> stop_session(SessionHandle& handle);

// POST API_ORIGIN/api/rooms/{event id}/event-status with {"status": status} and the operator code
// as bearer token: the reply's status code, or the reason no reply came.
Task<Result<std::uint16_t>> post_event_status(std::string event_id, std::string operator_code, std::string status);

// Starts the relay and the stream of a session and hands back how to feed and stop them.
RecognizerHandle start_recognizer(const SessionHandle& handle, const std::string& other_lang);

// The capture side's ends: chunks go into whatever stream the slot holds (dropped when there is
// none, or its queue is full); levels go into the session queue.
audio::ChunkSink chunk_sink(std::shared_ptr<AudioSlot> slot);
audio::LevelSink level_sink(Sender<SessionMsg> session);

// What a session hands on to the rest of the app, given by whoever starts it: a failed event step
// to show, the end of a session that lost its stream (with the sentence to show; that step stops
// the session and asks for its summary), every change of the transcript (for the suggestion
// debounce), and a start that failed after the session was announced (the sentence to show).
struct SessionNext {
    NextStep<ApiError> show_error;
    NextStep<std::optional<std::string>> request_summary;
    NextStep<> transcript_changed;
    NextStep<std::string> start_failed;
};

// The transcript numbers the lines of every session apart: session `session`'s line n (the
// stream's own number) is `session * kLinesPerSession + n`, after every line of the sessions
// before it, as long as a session has fewer lines than that.
inline constexpr std::uint64_t kLinesPerSession = 1'000'000;
constexpr std::uint64_t transcript_line_number(std::uint64_t session, std::uint64_t stream_line) {
    return session * kLinesPerSession + stream_line;
}

// Applies one batch of the stream's line changes to the transcript of the session of `generation`,
// numbered `number`: its lines in the shared state and, through one posted update, the rows of the
// window. Each change is first given the line's number in the transcript (`transcript_line_number`)
// and whether the line is the user's own. Changes nothing and answers false once the transcript is
// no longer the session's (`owns_transcript`, control.h). The update is posted while the state is
// locked, so that it reaches the window before any later reset of the transcript.
// `level`, when given, is a reading of the level meter that goes to the window in the same update.
bool apply_transcript(SharedState& state, SessionGeneration generation, std::uint64_t number,
                      std::vector<LineChange> lines, const WeakWindow& window,
                      std::optional<float> level = std::nullopt);

// The level meter's readings ride with the replies while replies flow. A reading that comes within
// `kRide` of the last reply shown waits for the next reply, which takes it to the window in the
// same update: one wake of the UI thread and one frame instead of two, some six times a second,
// while the meter lags by less than a reply's spacing. A reading that comes with no reply shown for
// that long goes at once, so the meter moves as before in a pause or before the first words.
class LevelPacing {
public:
    using Clock = std::chrono::steady_clock;
    static constexpr Clock::duration kRide = std::chrono::milliseconds(150);

    // A new reading at `now`: true when it goes to the window at once; otherwise it waits (a newer
    // reading replaces one that waits).
    bool goes_now(float level, Clock::time_point now) {
        if (!last_reply_ || now - *last_reply_ >= kRide) {
            waiting_.reset();
            return true;
        }
        waiting_ = level;
        return false;
    }
    // The reading the next reply takes along, if one waits.
    std::optional<float> waiting() const { return waiting_; }
    // A reply reached the window at `now`, with the reading that waited.
    void reply_shown(Clock::time_point now) {
        last_reply_ = now;
        waiting_.reset();
    }

private:
    std::optional<float> waiting_;
    std::optional<Clock::time_point> last_reply_;
};

// A session made ready to run: its event reported live, its number taken and the session shown.
struct PreparedSession {
    SessionHandle handle;           // live, with its event and languages; no stream and no capture yet
    Receiver<SessionMsg> messages;  // the other end of `handle.session_tx`
    std::uint64_t number = 0;       // the session's number, which fixes its transcript's line numbers
    SessionGeneration generation;   // while it is the state's, the session is the wanted one
};

// How preparing ends when there is no session to run.
namespace session_start {
struct NotSignedIn {};  // nothing was asked of the service and nothing shown
struct Failed {         // the start failed after the session was shown (the sentence to show)
    std::string text;
};
struct Overtaken {};  // ended or replaced on its way: it undid what it did and shows nothing
}  // namespace session_start

// The prepared session, or why there is none: a failed event step (nothing shown yet), a failed
// start after the session was shown, or a stop that came first.
using SessionPreparation = std::variant<PreparedSession, session_start::NotSignedIn, ApiError, session_start::Failed,
                                        session_start::Overtaken>;

// The first step of a session: ends whatever session runs or starts (without a summary) and takes
// the next generation, creates the event (or takes the meeting to start again), fetches its operator
// code, takes the session's number and shows it, and reports the event live. A stop that comes
// meanwhile wins: the start goes no further (a "live" report is followed by "ended").
Task<SessionPreparation> prepare_session(WeakWindow window, std::shared_ptr<SharedState> state,
                                         SessionRequest request);

// The second step: starts the stream and the capture of a prepared session, makes it the running
// one, then applies every message of its queue to the state and the window until the stream has
// ended; once the session is ended only its last lines still reach the transcript. A capture that
// does not start ends the session again and takes `next.start_failed`; a stop that comes before the
// session runs stops what it started (capture, stream, event) and nothing is shown.
Task<void> run_live_session(WeakWindow window, std::shared_ptr<SharedState> state, PreparedSession session,
                            SessionNext next, std::shared_ptr<audio::AudioHost> host);

// The session task: both steps, each failure handed to its step in `next`.
Task<void> run_session(WeakWindow window, std::shared_ptr<SharedState> state, SessionRequest request,
                       SessionNext next, std::shared_ptr<audio::AudioHost> host);

// The same on the platform's audio system.
Task<void> run_session(WeakWindow window, std::shared_ptr<SharedState> state, SessionRequest request,
                       SessionNext next);

}  // namespace mirevox
