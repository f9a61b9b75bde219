#include "src/session/session.h"

#include <algorithm>
#include <chrono>
#include <thread>
#include <utility>
#include <vector>


#include "src/account/api.h"
#include "src/account/endpoints.h"
#include "src/account/http_client.h"
#include "src/audio/capture.h"
#include "src/runtime/task.h"
#include "src/state/languages.h"
#include "src/text/text.h"
#include "src/ui_port/display_rows.h"
#include "src/ui_port/ticker.h"
#include "src/ui_port/ui_updates.h"

namespace mirevox {

namespace {

using Clock = std::chrono::steady_clock;

constexpr const char* SAME_LANGUAGES = "두 언어가 같습니다. 상대 언어를 바꿔 주세요.";
constexpr const char* NO_SERVER = "서버에 연결하지 못했습니다.";
constexpr const char* NOT_STARTED = "시작하지 못했습니다. 잠시 뒤 다시 해 주세요.";
constexpr const char* CAPTURE_DIED = "소리 장치를 여는 중 멈췄습니다";
constexpr const char* NO_SOUND = "소리를 받지 못했습니다.";
constexpr const char* NOT_CREATED = "회의를 만들지 못했습니다.";
constexpr const char* NOT_ALLOWED = "이 회의를 시작할 권한이 없습니다.";

// Reports the event live. A failure carries the sentence to show; nothing is reported then.
Task<Status> go_live(SessionHandle& h) {
    if (h.my_lang == h.source_lang.value_or("")) co_return fail(SAME_LANGUAGES);
    auto live = co_await post_event_status(h.event_id, h.operator_code, "live");
    if (!live) co_return fail(NO_SERVER);
    if (*live < 200 || *live > 299) co_return fail(NOT_STARTED);
    h.live = true;
    co_return ok_status();
}

// Starts the stream and the capture, and waits for the capture's start report off the runtime's
// workers. A failure carries the sentence to show; by then the session is stopped again.
Task<Status> start_audio(SessionHandle& h, std::shared_ptr<audio::AudioHost> host) {
    RecognizerHandle recognizer = start_recognizer(h, h.source_lang.value_or(""));
    {
        auto slot = h.audio_slot->lock();
        *slot = std::move(recognizer);
    }

    auto stop = audio::blocking_channel<Unit>();
    audio::BlockingSender<Unit>& stop_tx = stop.first;
    auto report_channel = audio::blocking_channel<audio::StartReport>();
    std::thread(audio::capture_thread_main, std::move(host), std::move(stop.second), std::move(report_channel.first),
                chunk_sink(h.audio_slot), level_sink(h.session_tx), h.microphone)
        .detach();
    // The blocking receive runs in the blocking pool, so no runtime worker waits for the device.
    auto wait_for_report = [rx = std::move(report_channel.second)]() mutable { return rx.receive(); };
    std::optional<audio::StartReport> report = co_await spawn_blocking(std::move(wait_for_report));
    if (report && report->ok()) {
        h.device_name = report->value();
        h.capture.emplace(std::move(stop_tx), report->value());
        co_return ok_status();
    }
    std::string text = report ? report->error() : CAPTURE_DIED;
    stop_tx.release();
    co_await stop_session(h);
    co_return fail(text.empty() ? NO_SOUND : std::move(text));
}

// Whether a start has been overtaken by an end or a newer start since it took `generation`.
bool overtaken(SharedState& state, SessionGeneration generation) { return !state.lock()->is_current(generation); }

// The "operatorCode" text of the detail reply's "event", when there is one.
std::optional<std::string> operator_code_of(const json::Value& reply) {
    if (!reply.is_object()) return std::nullopt;
    auto event = reply.find("event");
    if (event == reply.end() || !event->is_object()) return std::nullopt;
    auto code = event->find("operatorCode");
    if (code == event->end() || !code->is_string()) return std::nullopt;
    return code->get<std::string>();
}

}  // namespace

bool apply_transcript(SharedState& state, SessionGeneration generation, std::uint64_t number,
                      std::vector<LineChange> lines, const WeakWindow& window, std::optional<float> level) {
    auto s = state.lock();
    if (!owns_transcript(*s, generation)) return false;
    const std::string my_lang = s->prefs.my_lang.value_or("ko");
    for (LineChange& change : lines) {
        change.line = transcript_line_number(number, change.line);
        change.mine = is_mine(change.language, my_lang);
        TranscriptLine& line = edit_line(s->transcript, change.line);
        apply_change(line, change);
        if (line.final && !line.mine) s->last_transcript_change = Clock::now();
    }
    ui_transcript_changes(window, std::move(lines), level);
    return true;
}

std::string connection_lost_text() { return "통역 서버 연결이 끊겼습니다."; }

Task<void> relay_stream_events(Receiver<StreamEvent> events, Sender<SessionMsg> session) {
    while (auto event = co_await events.receive()) {
        if (std::holds_alternative<stream_event::Connected>(*event)) (void)session.try_send(session_msg::StreamReady{});
        (void)session.try_send(session_msg::Stream{std::move(*event)});
    }
}

CaptureControl::CaptureControl(audio::BlockingSender<Unit> stop, std::string device_name)
    : stop_(std::move(stop)), device_name_(std::move(device_name)) {}

CaptureControl::~CaptureControl() { (void)stop_.send(Unit{}); }

Task<void> stop_session_block(std::shared_ptr<SessionBlock> block) {
    if (!block) co_return;
    auto handle = co_await block->handle.lock();
    co_await stop_session(*handle);
}

Task<void> stop_session(SessionHandle& handle) {
    const bool was_live = std::exchange(handle.live, false);
    handle.capture.reset();
    {
        auto slot = handle.audio_slot->lock();
        std::optional<RecognizerHandle> recognizer = std::move(*slot);
        slot->reset();
        if (recognizer && recognizer->stop) recognizer->stop->fire();
    }  // the recognizer goes here, closing the audio queue
    if (was_live) (void)co_await post_event_status(handle.event_id, handle.operator_code, "ended");
}

Task<Result<std::uint16_t>> post_event_status(std::string event_id, std::string operator_code, std::string status) {
    // The id comes from a server reply: escaped like every other event path, so that "/", "?" or
    // ".." in it cannot send the operator code elsewhere.
    HttpRequest request = json_request("POST",
                                       endpoints().api_origin + "/api/rooms/" + encode_path_segment(event_id) +
                                           "/event-status",
                                       json::Value{{"status", std::move(status)}});
    request.headers.push_back({"Authorization", "Bearer " + operator_code});
    auto reply = co_await http_client().send(std::move(request));
    if (!reply) co_return fail(reply.error());
    co_return static_cast<std::uint16_t>(reply->status);
}

RecognizerHandle start_recognizer(const SessionHandle& handle, const std::string& other_lang) {
    auto [events_tx, events_rx] = make_queue<StreamEvent>();
    spawn(relay_stream_events(std::move(events_rx), handle.session_tx));
    auto [audio_tx, audio_rx] = make_bounded_queue<audio::AudioChunk>(AUDIO_QUEUE_CHUNKS);
    auto [stop_tx, stop_rx] = make_stop_signal();
    spawn(run_stream(recognizer_config(handle.my_lang, other_lang), std::move(events_tx),
                     realtime_key_source(handle.event_id, handle.operator_code), std::move(audio_rx),
                     std::move(stop_rx)));
    return RecognizerHandle{std::move(stop_tx), std::move(audio_tx)};
}

audio::ChunkSink chunk_sink(std::shared_ptr<AudioSlot> slot) {
    return [slot = std::move(slot)](audio::AudioChunk chunk) {
        auto recognizer = slot->lock();
        if (*recognizer) (void)(*recognizer)->audio.try_send(std::move(chunk));
    };
}

audio::LevelSink level_sink(Sender<SessionMsg> session) {
    return [session = std::move(session)](float level) { (void)session.try_send(session_msg::Level{level}); };
}

Task<void> run_session(WeakWindow window, std::shared_ptr<SharedState> state, SessionRequest request,
                       SessionNext next) {
    return run_session(std::move(window), std::move(state), std::move(request), std::move(next),
                       audio::platform_audio_host());
}

// g++ 12 takes Asio's recycling frame allocator for a mismatched new/delete pair in these coroutines.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
Task<SessionPreparation> prepare_session(WeakWindow window, std::shared_ptr<SharedState> state,
                                         SessionRequest request) {
    const bool is_talk = request.kind == SessionKind::talk;
    std::string their_lang, my_lang;
    std::optional<Account> account;
    std::optional<std::string> tenant;
    SessionStart start;
    {
        auto s = state->lock();
        their_lang = s->prefs.their_lang.value_or("en");
        my_lang = s->prefs.my_lang.value_or("ko");
        account = s->account;
        tenant = s->tenant_id;
        if (!account || !tenant) co_return session_start::NotSignedIn{};
        ui_busy_start(window);

        // This start takes over, under the same lock as the account it starts for (a sign-out comes
        // before or after, never between): whatever session runs or starts ends first, without a
        // summary, so that no capture, stream or live event goes on unseen; the window shows it
        // ended until this one is shown (or fails).
        start = begin_start(*s);
        if (start.replaced.running || start.replaced.start_cut_short) ui_session_ended(window, std::nullopt);
    }
    const SessionGeneration generation = start.generation;
    co_await stop_session_block(std::move(start.replaced.running));
    // After every step that waits: a stop that came meanwhile wins, and a failure of a start that was
    // stopped is not shown.
    if (overtaken(*state, generation)) co_return session_start::Overtaken{};
    auto stopped_with = [&](SessionPreparation failure) -> SessionPreparation {
        if (!settle_failed_start(*state->lock(), generation)) return session_start::Overtaken{};
        return failure;
    };

    // The event: the one given, or a new one.
    Meeting event;
    if (request.meeting) {
        event = std::move(*request.meeting);
    } else {
        std::string name(text::trim(request.title));
        if (name.empty()) name = std::string(is_talk ? "대화" : "회의") + " " + now_label();
        const json::Value body{{"mode", "online"},
                               {"sourceLang", their_lang},
                               {"targetLangs", json::Value::array({my_lang})},
                               {"title", name},
                               {"useCase", is_talk ? "talk" : "meeting"}};
        auto created = co_await api_request("POST", "/api/tenants/" + encode_path_segment(*tenant) + "/events",
                                            account->token, tenant, body);
        if (overtaken(*state, generation)) co_return session_start::Overtaken{};
        if (!created.ok()) co_return stopped_with(created.error());
        const json::Value& reply = created.value();
        auto read = meeting_from_value(reply.is_object() && reply.contains("event") ? reply.at("event") : json::Value());
        if (!read) co_return stopped_with(ApiError{NOT_CREATED, false});
        event = std::move(*read);
    }
    auto detail = co_await api_request(
        "GET", "/api/tenants/" + encode_path_segment(*tenant) + "/events/" + encode_path_segment(event.id),
        account->token, tenant, std::nullopt);
    if (overtaken(*state, generation)) co_return session_start::Overtaken{};
    if (!detail.ok()) co_return stopped_with(detail.error());
    auto operator_code = operator_code_of(detail.value());
    if (!operator_code) co_return stopped_with(ApiError{NOT_ALLOWED, false});

    auto session_queue = make_queue<SessionMsg>();
    PreparedSession prepared{SessionHandle{}, std::move(session_queue.second), 0, generation};
    SessionHandle& handle = prepared.handle;
    handle.event_id = event.id;
    handle.operator_code = *operator_code;
    handle.my_lang = my_lang;
    handle.source_lang = is_talk || event.kind() == MeetingKind::talk ? their_lang : event.sourceLang;
    handle.microphone = is_talk || request.source == AudioSource::microphone;
    handle.session_tx = std::move(session_queue.first);

    // This session's number fixes its line numbers. It is shown under the same lock, so that an end
    // that comes later shows the ended state after it.
    {
        auto s = state->lock();
        if (!s->is_current(generation)) co_return session_start::Overtaken{};
        take_transcript(*s, generation);
        prepared.number = ++s->session_count;
        s->current_event = CurrentEvent{event.id, *operator_code};
        s->is_talk = is_talk;
        post_transcript(window, {});
        ui_session_started(window, event.title, is_talk);
    }

    Status live = co_await go_live(handle);
    if (overtaken(*state, generation)) {
        co_await stop_session(handle);  // reports "ended" when the "live" report went through
        co_return session_start::Overtaken{};
    }
    if (!live) co_return stopped_with(session_start::Failed{live.error()});
    co_return std::move(prepared);
}

Task<void> run_live_session(WeakWindow window, std::shared_ptr<SharedState> state, PreparedSession session,
                            SessionNext next, std::shared_ptr<audio::AudioHost> host) {
    const SessionGeneration generation = session.generation;
    // A session stopped before this point starts neither its stream nor its capture.
    if (!overtaken(*state, generation)) {
        if (Status started = co_await start_audio(session.handle, std::move(host)); !started) {
            if (settle_failed_start(*state->lock(), generation))
                take_step(next.start_failed, window, state, started.error());
            co_return;
        }
    }

    const std::uint64_t number = session.number;
    auto block = std::make_shared<SessionBlock>(std::move(session.handle));
    if (!begin_running(*state->lock(), generation, block, Clock::now())) {
        // Ended or replaced while its audio started: nothing of it may go on.
        co_await stop_session_block(std::move(block));
        co_return;
    }
    ui_busy_off(window);
    spawn(elapsed_ticker(state, window));

    // Until the stream has ended. Once the session is ended (its generation gone) the stream only
    // flushes its last lines: they still reach the transcript, but nothing shows it running again.
    auto show = [&](auto post) { return while_current(*state, generation, post); };
    LevelPacing levels;
    while (auto msg = co_await session.messages.receive()) {
        if (std::holds_alternative<session_msg::StreamReady>(*msg)) {
            show([&] { ui_stream_ready(window); });
            continue;
        }
        if (auto* level = std::get_if<session_msg::Level>(&*msg)) {
            if (levels.goes_now(level->level, Clock::now())) show([&] { ui_level(window, level->level); });
            continue;
        }
        StreamEvent& event_of_stream = std::get<session_msg::Stream>(*msg).event;
        if (std::holds_alternative<stream_event::Connected>(event_of_stream)) {
            show([&] { ui_interpreting(window); });
        } else if (std::holds_alternative<stream_event::Reconnecting>(event_of_stream)) {
            show([&] { ui_reconnecting(window); });
        } else if (std::holds_alternative<stream_event::Ended>(event_of_stream)) {
            co_return;
        } else if (std::holds_alternative<stream_event::Error>(event_of_stream)) {
            // Only the wanted session may end itself; one already ended or replaced just goes.
            if (show([] {})) take_step(next.request_summary, window, state, connection_lost_text());
            co_return;
        } else if (auto* transcript = std::get_if<stream_event::Transcript>(&event_of_stream)) {
            if (!apply_transcript(*state, generation, number, std::move(transcript->lines), window, levels.waiting()))
                continue;
            levels.reply_shown(Clock::now());
            take_step(next.transcript_changed, window, state);
        }
    }
}

Task<void> run_session(WeakWindow window, std::shared_ptr<SharedState> state, SessionRequest request,
                       SessionNext next, std::shared_ptr<audio::AudioHost> host) {
    SessionPreparation prepared = co_await prepare_session(window, state, std::move(request));
    if (auto* session = std::get_if<PreparedSession>(&prepared)) {
        co_await run_live_session(std::move(window), std::move(state), std::move(*session), std::move(next),
                                  std::move(host));
    } else if (const auto* error = std::get_if<ApiError>(&prepared)) {
        take_step(next.show_error, window, state, *error);
    } else if (auto* failed = std::get_if<session_start::Failed>(&prepared)) {
        take_step(next.start_failed, window, state, std::move(failed->text));
    }
}

#pragma GCC diagnostic pop

}  // namespace mirevox
