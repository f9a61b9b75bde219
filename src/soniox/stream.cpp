#include "src/soniox/stream.h"

#include <chrono>
#include <exception>
#include <span>

#include <boost/asio/bind_cancellation_slot.hpp>
#include <boost/asio/cancellation_signal.hpp>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/this_coro.hpp>

#include "src/account/endpoints.h"
#include "src/records/json.h"
#include "src/records/soniox_token.h"
#include "src/runtime/timings.h"
#include "src/soniox/line_assembler.h"
#include "src/soniox/realtime_token.h"
#include "src/soniox/reply.h"
#include "src/soniox/websocket.h"

namespace mirevox {

namespace asio = boost::asio;
using Clock = std::chrono::steady_clock;

void StopSender::fire() {
    state_->fired = true;
    (void)wake_.send(Unit{});
}

Task<void> StopReceiver::wait() { (void)co_await wake_.receive(); }

std::function<bool()> StopReceiver::probe() const {
    return [state = state_] { return state->fired.load(); };
}

std::pair<StopSender, StopReceiver> make_stop_signal() {
    auto state = std::make_shared<detail::StopState>();
    auto [tx, rx] = make_signal();
    return {StopSender(state, std::move(tx)), StopReceiver(state, std::move(rx))};
}

KeySource realtime_key_source(std::string event_id, std::string operator_code) {
    auto ids = std::make_shared<const std::pair<std::string, std::string>>(std::move(event_id), std::move(operator_code));
    return [ids] { return fetch_realtime_token(ids->first, ids->second); };
}


namespace {

// What the stream's helper tasks hand to it, in one queue, so that every wait of the stream is a
// wait on that queue and nothing received is ever lost to a wait that lost a race.
struct StopArrived {};
struct AudioArrived {
    audio::AudioChunk chunk;
};
struct AudioClosed {};
struct KeyArrived {
    std::uint64_t id;
    Result<std::string> key;
};
struct TimerFired {
    std::uint64_t id;
};
struct ReplyArrived {
    std::uint64_t id;
    std::string text;
};
struct ReadFailed {
    std::uint64_t id;
    std::string reason;
};
using Note = std::variant<StopArrived, AudioArrived, AudioClosed, KeyArrived, TimerFired, ReplyArrived, ReadFailed>;

// A task on the stream's strand that lives no longer than its owner: destroying the helper stops
// the task at its current wait.
class Helper {
public:
    template <class F>
    Helper(const asio::any_io_executor& ex, F body) : signal_(std::make_shared<asio::cancellation_signal>()) {
        asio::co_spawn(ex, std::move(body),
                       asio::bind_cancellation_slot(signal_->slot(), [keep = signal_](std::exception_ptr) {}));
    }
    Helper(const Helper&) = delete;
    Helper& operator=(const Helper&) = delete;
    ~Helper() { signal_->emit(asio::cancellation_type::terminal); }

private:
    std::shared_ptr<asio::cancellation_signal> signal_;
};

class StreamRun {
public:
    StreamRun(RecognizerConfig config, Sender<StreamEvent> events, KeySource key_source)
        : config_(std::move(config)), events_(std::move(events)), key_source_(std::move(key_source)), t_(timings()) {
        auto [tx, rx] = make_queue<Note>();
        notes_tx_ = std::move(tx);
        notes_ = std::move(rx);
        auto [ctx, crx] = make_queue<Unit>();
        credit_tx_ = std::move(ctx);
        credit_rx_ = std::move(crx);
    }

    Task<void> run(Receiver<audio::AudioChunk> audio, StopReceiver stop) {
        ex_ = co_await asio::this_coro::executor;
        stop_fired_ = stop.probe();
        Helper stop_watch(ex_, [stop = std::move(stop), tx = notes_tx_]() mutable -> Task<void> {
            co_await stop.wait();
            (void)tx.try_send(StopArrived{});
        });
        // Takes one chunk from the audio queue per credit, so that chunks stay queued (oldest
        // first) while no connection streams.
        Helper audio_feed(ex_, [audio = std::move(audio), credits = std::move(credit_rx_),
                                tx = notes_tx_]() mutable -> Task<void> {
            while (co_await credits.receive()) {
                auto chunk = co_await audio.receive();
                if (!chunk) {
                    (void)tx.try_send(AudioClosed{});
                    co_return;
                }
                (void)tx.try_send(AudioArrived{std::move(*chunk)});
            }
        });

        emit(stream_event::Connecting{0});
        std::uint32_t attempt = 0;
        for (;;) {
            std::string reason;
            auto key = co_await fetch_key();
            if (!key) break;  // stopped
            if (!key->ok()) {
                reason = key->error();
            } else {
                ws::OpenOptions options;
                options.headers = {{"Authorization", "Bearer " + key->value()}};
                options.connect_timeout = t_.stream_connect;
                options.idle_timeout = t_.stream_idle;
                auto conn = co_await ws::open(endpoints().stt_url, std::move(options));
                if (!conn) {
                    reason = conn.error();
                } else {
                    auto failed = co_await stream(std::move(*conn), key->value(), attempt);
                    if (!failed) break;  // the run ends
                    reason = std::move(*failed);
                }
            }
            flush();
            if (attempt >= t_.max_reconnects) {
                emit(stream_event::Error{reason});
                break;
            }
            ++attempt;
            emit(stream_event::Reconnecting{reason, attempt});
            if (co_await stopped_during(t_.backoff(attempt))) break;
            emit(stream_event::Reconnecting{"", attempt});
        }
        emit(stream_event::Ended{});
    }

private:
    void emit(StreamEvent event) { (void)events_.try_send(std::move(event)); }

    // The half-finished line as a completed one, when there is one.
    void flush() {
        if (lines_.text.empty() && lines_.translation.empty()) return;
        std::vector<RecognizedLine> out;
        flush_pending_line(lines_, out);
        if (!out.empty()) emit(stream_event::Transcript{std::move(out)});
    }

    // Handles what any wait may receive besides its own note; true for the stop signal.
    bool absorb(Note& note) {
        if (std::holds_alternative<StopArrived>(note)) return true;
        if (auto* a = std::get_if<AudioArrived>(&note)) {
            held_ = std::move(a->chunk);
            credit_out_ = false;
        } else if (std::holds_alternative<AudioClosed>(note)) {
            audio_closed_ = true;
            credit_out_ = false;
        }
        return false;
    }

    Task<Note> next() {
        auto note = co_await notes_.receive();
        co_return std::move(*note);  // never ends: this run holds a sender itself
    }

    // The key of one attempt, or nothing when the stop signal came first.
    Task<std::optional<Result<std::string>>> fetch_key() {
        const auto id = ++next_id_;
        Helper request(ex_, [source = key_source_, tx = notes_tx_, id]() -> Task<void> {
            auto key = co_await source();
            (void)tx.try_send(KeyArrived{id, std::move(key)});
        });
        for (;;) {
            Note note = co_await next();
            if (auto* k = std::get_if<KeyArrived>(&note); k && k->id == id) co_return std::move(k->key);
            if (absorb(note)) co_return std::nullopt;
        }
    }

    // Waits `pause`; true when the stop signal came first.
    Task<bool> stopped_during(std::chrono::milliseconds pause) {
        const auto id = ++next_id_;
        Helper timer(ex_, [tx = notes_tx_, id, pause]() -> Task<void> {
            co_await sleep_for(pause);
            (void)tx.try_send(TimerFired{id});
        });
        for (;;) {
            Note note = co_await next();
            if (auto* f = std::get_if<TimerFired>(&note); f && f->id == id) co_return false;
            if (absorb(note)) co_return true;
        }
    }

    void grant_credit() {
        if (credit_out_ || held_ || audio_closed_) return;
        credit_out_ = credit_tx_.try_send(Unit{});
    }

    // One connection from its start request on. Nothing when the run ends; otherwise the reason
    // the connection failed. The connection is dropped in every case.
    Task<std::optional<std::string>> stream(std::shared_ptr<ws::Connection> connection, const std::string& key,
                                            std::uint32_t& attempt) {
        ws::Connection& conn = *connection;
        struct DropOnExit {
            ws::Connection& c;
            ~DropOnExit() { c.drop(); }
        } drop_on_exit{conn};

        if (auto sent = co_await conn.write_text(start_request_text(config_, key)); !sent) co_return sent.error();
        attempt = 0;
        emit(stream_event::Connected{});
        auto last_sent = Clock::now();

        const auto id = ++next_id_;
        Helper reader(ex_, [connection, tx = notes_tx_, id]() -> Task<void> {
            for (;;) {
                auto message = co_await connection->read();
                if (!message) {
                    (void)tx.try_send(ReadFailed{id, message.error()});
                    co_return;
                }
                if (message->text) (void)tx.try_send(ReplyArrived{id, std::move(message->payload)});
            }
        });
        Helper ticker(ex_, [tx = notes_tx_, id, period = std::max(t_.stream_keepalive / 5, std::chrono::milliseconds(1))]()
                               -> Task<void> {
            for (;;) {
                co_await sleep_for(period);
                (void)tx.try_send(TimerFired{id});
            }
        });

        auto send_held = [&]() -> Task<std::optional<std::string>> {
            audio::AudioChunk chunk = std::move(*held_);
            held_.reset();
            auto sent = co_await conn.write_binary(chunk.bytes);
            if (!sent) co_return sent.error();  // the chunk is lost
            last_sent = Clock::now();
            co_return std::nullopt;
        };

        for (;;) {
            if (held_) {
                if (auto failed = co_await send_held()) co_return failed;
                continue;
            }
            if (audio_closed_) {
                // The session let go of its audio: a stop that came with it wins, so that the
                // last words are kept.
                if (stop_fired_()) co_await finish(conn, id);
                co_return std::nullopt;
            }
            grant_credit();
            Note note = co_await next();
            if (std::holds_alternative<StopArrived>(note)) {
                co_await finish(conn, id);
                co_return std::nullopt;
            }
            absorb(note);  // audio notes are taken care of at the top of the loop
            if (auto* r = std::get_if<ReplyArrived>(&note); r && r->id == id) {
                SpeechReply reply = read_reply(r->text, lines_);
                if (reply.error_code) {
                    if (!is_fatal_error_code(*reply.error_code)) co_return reply.error_text;
                    emit(stream_event::Error{reply.error_text});
                    co_return std::nullopt;
                }
                if (!reply.lines.empty()) emit(stream_event::Transcript{std::move(reply.lines)});
            } else if (auto* f = std::get_if<ReadFailed>(&note); f && f->id == id) {
                co_return f->reason;
            } else if (auto* tick = std::get_if<TimerFired>(&note); tick && tick->id == id) {
                if (Clock::now() - last_sent >= t_.stream_keepalive) {
                    if (auto sent = co_await conn.write_text(KEEPALIVE_MESSAGE); !sent) co_return sent.error();
                    last_sent = Clock::now();
                }
            }
        }
    }

    // After the stop: tells the service that the audio ended, reads its last words until it
    // reports `finished`, closes, fails or the drain time passes, then completes the open line.
    Task<void> finish(ws::Connection& conn, std::uint64_t conn_id) {
        if (auto sent = co_await conn.write_text(""); sent) {
            const auto id = ++next_id_;
            Helper timer(ex_, [tx = notes_tx_, id, pause = t_.stream_drain]() -> Task<void> {
                co_await sleep_for(pause);
                (void)tx.try_send(TimerFired{id});
            });
            for (bool done = false; !done;) {
                Note note = co_await next();
                if (auto* r = std::get_if<ReplyArrived>(&note); r && r->id == conn_id) {
                    SpeechReply reply = read_reply(r->text, lines_);
                    if (!reply.lines.empty()) emit(stream_event::Transcript{std::move(reply.lines)});
                    done = reply.finished || reply.error_code.has_value();
                } else if (auto* f = std::get_if<ReadFailed>(&note); f && f->id == conn_id) {
                    done = true;
                } else if (auto* t = std::get_if<TimerFired>(&note); t && t->id == id) {
                    done = true;
                }
            }
        }
        flush();
    }

    RecognizerConfig config_;
    Sender<StreamEvent> events_;
    KeySource key_source_;
    const Timings t_;
    asio::any_io_executor ex_;
    std::function<bool()> stop_fired_;
    Sender<Note> notes_tx_;
    Receiver<Note> notes_;
    Sender<Unit> credit_tx_;
    Receiver<Unit> credit_rx_;
    LineAssembler lines_;
    std::uint64_t next_id_ = 0;
    std::optional<audio::AudioChunk> held_;  // taken from the queue, not yet written
    bool credit_out_ = false;
    bool audio_closed_ = false;
};

}  // namespace

Task<void> run_stream(RecognizerConfig config, Sender<StreamEvent> events, KeySource key_source,
                      Receiver<audio::AudioChunk> audio, StopReceiver stop) {
    StreamRun run(std::move(config), std::move(events), std::move(key_source));
    co_await run.run(std::move(audio), std::move(stop));
}

}  // namespace mirevox
