#include "src/soniox/stream.h"

#include <algorithm>
#include <chrono>
#include <exception>
#include <span>

#include <boost/asio/bind_cancellation_slot.hpp>
#include <boost/asio/cancellation_signal.hpp>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/this_coro.hpp>

#include "src/account/endpoints.h"
#include "src/runtime/timings.h"
#include "src/soniox/realtime_token.h"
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
// wait on that queue and nothing received is ever lost to a wait that lost a race. Each note of a
// key request, connection or timer carries its id; the runner passes on only the current ones.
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
struct Ticked {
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
using Note =
    std::variant<StopArrived, AudioArrived, AudioClosed, KeyArrived, TimerFired, Ticked, ReplyArrived, ReadFailed>;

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

// Carries out the machine's actions with Asio: the key requests, the connection, its reader and
// keepalive clock, the timers and the audio credits. It decides nothing itself.
class StreamRunner {
public:
    StreamRunner(RecognizerConfig config, Sender<StreamEvent> events, KeySource key_source)
        : machine_(std::move(config), timings()), events_(std::move(events)), key_source_(std::move(key_source)),
          t_(timings()) {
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
        // Takes one chunk from the audio queue per credit.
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

        co_await feed(stream_input::Start{});
        while (!machine_.done()) {
            auto note = co_await notes_.receive();  // never ends: this runner holds a sender itself
            if (auto input = current(std::move(*note))) co_await feed(std::move(*input));
        }
        drop();
    }

private:
    // The machine's input for a note, or none for a note of an earlier key request, connection or timer.
    std::optional<StreamInput> current(Note note) {
        namespace in = stream_input;
        if (std::holds_alternative<StopArrived>(note)) return in::Stop{};
        if (auto* a = std::get_if<AudioArrived>(&note)) return in::AudioArrived{std::move(a->chunk)};
        if (std::holds_alternative<AudioClosed>(note)) return in::AudioClosed{};
        if (auto* k = std::get_if<KeyArrived>(&note); k && k->id == key_id_) return in::KeyArrived{std::move(k->key)};
        if (auto* f = std::get_if<TimerFired>(&note); f && f->id == timer_id_) return in::TimerFired{};
        if (auto* t = std::get_if<Ticked>(&note); t && t->id == conn_id_) return in::Tick{};
        if (auto* r = std::get_if<ReplyArrived>(&note); r && r->id == conn_id_) return in::Reply{std::move(r->text)};
        if (auto* f = std::get_if<ReadFailed>(&note); f && f->id == conn_id_) return in::ReadFailed{std::move(f->reason)};
        return std::nullopt;
    }

    StreamMoment moment() const { return {Clock::now(), stop_fired_()}; }

    // Hands the input to the machine and carries out its actions; an open or a write is awaited
    // here and its outcome handed back before any other note is read.
    Task<void> feed(StreamInput input) {
        std::optional<StreamInput> next = std::move(input);
        while (next) {
            machine_.handle(std::move(*next), moment(), actions_);
            next.reset();
            for (StreamAction& action : actions_) next = co_await perform(action);
        }
    }

    Task<std::optional<StreamInput>> perform(StreamAction& action) {
        namespace act = stream_action;
        namespace in = stream_input;
        if (auto* e = std::get_if<act::Emit>(&action)) {
            (void)events_.try_send(std::move(e->event));
        } else if (std::holds_alternative<act::FetchKey>(action)) {
            const auto id = key_id_ = ++next_id_;
            key_request_.emplace(ex_, [source = key_source_, tx = notes_tx_, id]() -> Task<void> {
                auto key = co_await source();
                (void)tx.try_send(KeyArrived{id, std::move(key)});
            });
        } else if (auto* o = std::get_if<act::Open>(&action)) {
            key_request_.reset();
            ws::OpenOptions options;
            options.headers = {{"Authorization", "Bearer " + o->key}};
            options.connect_timeout = t_.stream_connect;
            options.idle_timeout = t_.stream_idle;
            auto conn = co_await ws::open(endpoints().stt_url, std::move(options));
            if (!conn) co_return in::OpenFailed{conn.error()};
            conn_ = std::move(*conn);
            co_return in::Opened{};
        } else if (auto* t = std::get_if<act::SendText>(&action)) {
            co_return written(co_await conn_->write_text(std::move(t->text)));
        } else if (auto* a = std::get_if<act::SendAudio>(&action)) {
            co_return written(co_await conn_->write_binary(a->chunk.bytes));
        } else if (std::holds_alternative<act::Listen>(action)) {
            listen();
        } else if (std::holds_alternative<act::Drop>(action)) {
            drop();
        } else if (auto* w = std::get_if<act::Wait>(&action)) {
            const auto id = timer_id_ = ++next_id_;
            timer_.emplace(ex_, [tx = notes_tx_, id, pause = w->pause]() -> Task<void> {
                co_await sleep_for(pause);
                (void)tx.try_send(TimerFired{id});
            });
        } else if (std::holds_alternative<act::Credit>(action)) {
            (void)credit_tx_.try_send(Unit{});
        }
        co_return std::nullopt;
    }

    static StreamInput written(const Status& sent) {
        if (!sent) return stream_input::WriteFailed{sent.error()};
        return stream_input::Written{};
    }

    // Reads the open connection's replies and ticks its keepalive clock.
    void listen() {
        const auto id = conn_id_ = ++next_id_;
        reader_.emplace(ex_, [connection = conn_, tx = notes_tx_, id]() -> Task<void> {
            for (;;) {
                auto message = co_await connection->read();
                if (!message) {
                    (void)tx.try_send(ReadFailed{id, message.error()});
                    co_return;
                }
                if (message->text) (void)tx.try_send(ReplyArrived{id, std::move(message->payload)});
            }
        });
        const auto period = std::max(t_.stream_keepalive / 5, std::chrono::milliseconds(1));
        ticker_.emplace(ex_, [tx = notes_tx_, id, period]() -> Task<void> {
            for (;;) {
                co_await sleep_for(period);
                (void)tx.try_send(Ticked{id});
            }
        });
    }

    void drop() {
        ticker_.reset();
        reader_.reset();
        conn_id_ = 0;
        if (conn_) conn_->drop();
        conn_.reset();
    }

    StreamMachine machine_;
    std::vector<StreamAction> actions_;
    Sender<StreamEvent> events_;
    KeySource key_source_;
    const Timings t_;
    asio::any_io_executor ex_;
    std::function<bool()> stop_fired_;
    Sender<Note> notes_tx_;
    Receiver<Note> notes_;
    Sender<Unit> credit_tx_;
    Receiver<Unit> credit_rx_;
    std::shared_ptr<ws::Connection> conn_;
    std::uint64_t next_id_ = 0, key_id_ = 0, conn_id_ = 0, timer_id_ = 0;
    // Declared last, so that they stop before anything they use goes.
    std::optional<Helper> key_request_, timer_, reader_, ticker_;
};

}  // namespace

Task<void> run_stream(RecognizerConfig config, Sender<StreamEvent> events, KeySource key_source,
                      Receiver<audio::AudioChunk> audio, StopReceiver stop) {
    StreamRunner runner(std::move(config), std::move(events), std::move(key_source));
    co_await runner.run(std::move(audio), std::move(stop));
}

}  // namespace mirevox
