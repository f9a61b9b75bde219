#include "tools/devserver/speech_service.h"

#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

#include <boost/asio/as_tuple.hpp>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/ssl.hpp>
#include <boost/beast/websocket.hpp>
#include <boost/beast/websocket/ssl.hpp>

#include "tools/devserver/loopback.h"

namespace mirevox::devserver {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
namespace websocket = beast::websocket;
namespace ssl = asio::ssl;
using tcp = asio::ip::tcp;
using Clock = std::chrono::steady_clock;

namespace {

// Makes each awaited operation return its error in a tuple instead of throwing, so every failure
// path below is an ordinary branch.
constexpr auto tuple_awaitable = asio::as_tuple(asio::use_awaitable);
constexpr std::string_view PATH = "/transcribe-websocket";

// Optional token members are written only when set, so a plain token carries just text and
// is_final.
json::Value token_value(const SpeechToken& t) {
    json::Value v{{"text", t.text}, {"is_final", t.final}};
    if (t.language) v["language"] = *t.language;
    if (t.speaker) v["speaker"] = *t.speaker;
    if (t.translation_status) v["translation_status"] = *t.translation_status;
    if (t.source_language) v["source_language"] = *t.source_language;
    return v;
}

// Splits at spaces but keeps each space at the front of the following word, so joining the pieces
// gives the text back; "Hello, thanks" gives "Hello," and " thanks", and an empty text gives no
// words.
std::vector<std::string> words(const std::string& text) {
    std::vector<std::string> out;
    std::size_t start = 0;
    while (start < text.size()) {
        // Searching from start + 1 skips the space the current word begins with; without it every
        // word after the first would be empty.
        auto next = text.find(' ', start + 1);
        if (next == std::string::npos) next = text.size();
        out.push_back(text.substr(start, next - start));
        start = next;
    }
    return out;
}

// The message member is left out when empty, so a bare code is a valid reply.
std::string error_reply(std::uint64_t code, const std::string& message) {
    json::Value v{{"error_code", code}};
    if (!message.empty()) v["error_message"] = message;
    return json::write(v);
}

// Why a start request is refused: the error code and message.
using Refusal = std::pair<std::uint64_t, std::string>;

// Checks in a fixed order and returns the first refusal: not an object (400), key missing or
// without the "temp-" prefix (401), header mismatch (401), wrong audio format (400), missing model
// (400); nothing means the start is accepted.
std::optional<Refusal> check_start(const std::string& text,
                                                                 const std::optional<std::string>& authorization) {
    auto v = json::parse(text);
    if (!v || !v->is_object()) return Refusal{400, std::string("Start request is not a JSON object")};
    auto key = v->find("api_key");
    if (key == v->end() || !key->is_string() || !key->get<std::string>().starts_with("temp-"))
        return Refusal{401, std::string("Invalid API key")};
    // An absent header compares unequal to the expected string, so a connection without
    // Authorization is refused here too.
    if (authorization != "Bearer " + key->get<std::string>())
        return Refusal{401, std::string("Authorization header missing or not matching the API key")};
    auto is = [&](const char* name, const json::Value& want) {
        auto it = v->find(name);
        return it != v->end() && *it == want;
    };
    // Compared as JSON values, so a sample rate sent as the string "24000" does not match the
    // number.
    if (!is("audio_format", "pcm_s16le") || !is("sample_rate", 24000) || !is("num_channels", 1))
        return Refusal{400, std::string("Unsupported audio format")};
    if (auto model = v->find("model"); model == v->end() || !model->is_string())
        return Refusal{400, std::string("Missing model")};
    return std::nullopt;
}

// The looping conversation of a connection without a plan: a sentence every 3 s of audio, first
// heard provisionally, then final with its translation and an endpoint.
class Demo {
public:
    // `frames` counts audio frames from 1. At frame 10 (and 40, 70, …) half the sentence is sent
    // as provisional; at frame 30 (60, 90, …) the open sentence is completed. For the first
    // sentence's 7 words, (7 + 1) / 2 = 4 words are heard: "Hello, thanks for joining".
    std::vector<std::string> on_frame(std::size_t frames) {
        if (frames % 30 == 10) {
            open_ = true;
            const auto& s = current();
            const auto w = words(s.text);
            std::string heard;
            for (std::size_t i = 0; i < (w.size() + 1) / 2; ++i) heard += w[i];
            return {tokens_reply({{heard, false, s.language, s.speaker, "original", {}}})};
        }
        // `open_` keeps a final from being sent for a sentence that was never started
        // provisionally.
        if (frames % 30 == 0 && open_) return complete();
        return {};
    }
    // At the end of the audio: the sentence being heard, completed.
    std::vector<std::string> finish() { return open_ ? complete() : std::vector<std::string>{}; }

private:
    struct Sentence {
        std::string speaker, language, text, translation_language, translation;
    };
    // The index wraps, so the four sentences repeat for as long as audio keeps coming.
    const Sentence& current() const { return sentences_[index_ % std::size(sentences_)]; }
    // Advances to the next sentence before returning, so the following provisional reply starts a
    // new one.
    std::vector<std::string> complete() {
        const auto& s = current();
        ++index_;
        open_ = false;
        return {tokens_reply(sentence_tokens(s.text, s.language, s.speaker, s.translation, s.translation_language))};
    }

    static inline const Sentence sentences_[] = {
        {"1", "en", "Hello, thanks for joining the call today.", "ko", "오늘 통화에 참여해 주셔서 감사합니다."},
        {"2", "ko", "네, 반갑습니다. 일정부터 확인할까요?", "en", "Yes, nice to meet you. Shall we check the schedule first?"},
        {"1", "en", "Sure. The launch is planned for next month.", "ko", "네. 출시는 다음 달로 계획되어 있습니다."},
        {"2", "ko", "좋습니다. 테스트는 언제 끝나나요?", "en", "Great. When will the testing be finished?"},
    };
    std::size_t index_ = 0;
    bool open_ = false;
};

}  // namespace

// Serialises the tokens as {"tokens":[…]} in the order given.
std::string tokens_reply(const std::vector<SpeechToken>& tokens) {
    json::Value list = json::Value::array();
    for (const auto& t : tokens) list.push_back(token_value(t));
    return json::write(json::Value{{"tokens", list}});
}

// Original words come first, then the translation's words marked with the source language, then
// "<end>" when `endpoint` is set; all are final.
std::vector<SpeechToken> sentence_tokens(const std::string& text, const std::string& language,
                                         const std::string& speaker, const std::string& translation,
                                         const std::string& translation_language, bool endpoint) {
    std::vector<SpeechToken> out;
    for (auto& w : words(text)) out.push_back({w, true, language, speaker, "original", {}});
    for (auto& w : words(translation))
        out.push_back({w, true, translation_language, speaker, "translation", language});
    if (endpoint) out.push_back({"<end>", true, {}, {}, {}, {}});
    return out;
}

// State shared between the server thread and callers; the members from `options` to `held` are
// read and written under `mutex`.
struct SpeechServer::Impl {
    explicit Impl(SpeechOptions o) : options(std::move(o)) {}

    SpeechOptions options;
    mutable std::mutex mutex;
    mutable std::condition_variable changed;
    std::deque<SpeechPlan> plans;
    std::vector<SpeechConnection> log;
    bool holding = false;
    std::vector<std::shared_ptr<asio::steady_timer>> held;  // the waits of connections held

    // Declared before `io` so that it is destroyed after it, as the streams using it go with the
    // context.
    std::optional<ssl::context> tls;  // outlives the connections of the context below
    // A concurrency hint of one matches the single serving thread.
    asio::io_context io{1};
    tcp::acceptor acceptor{io};
    std::thread thread;
    std::uint16_t port = 0;

    // Applies `change` to one logged connection under the lock, then wakes waiters after unlocking
    // so they can take the lock at once.
    template <class F>
    void update(std::size_t index, F change) {
        {
            std::lock_guard lock(mutex);
            change(log[index]);
        }
        changed.notify_all();
    }

    // Ends when the acceptor is cancelled or closed by stop; any other accept error is skipped so
    // one bad connection does not stop serving.
    asio::awaitable<void> accept_loop() {
        for (;;) {
            auto accepted = co_await acceptor.async_accept(tuple_awaitable);
            const auto error = std::get<0>(accepted);
            if (error == asio::error::operation_aborted || !acceptor.is_open()) co_return;
            if (error) continue;
            tcp::socket& socket = std::get<1>(accepted);
            if (tls) {
                auto ws = std::make_shared<websocket::stream<beast::ssl_stream<beast::tcp_stream>>>(std::move(socket), *tls);
                asio::co_spawn(io, secure_upgrade(std::move(ws)), asio::detached);
            } else {
                auto ws = std::make_shared<websocket::stream<beast::tcp_stream>>(std::move(socket));
                asio::co_spawn(io, upgrade(std::move(ws)), asio::detached);
            }
        }
    }

    // A connection whose TLS handshake fails or exceeds 5 s is dropped without a log entry.
    template <class WS>
    asio::awaitable<void> secure_upgrade(std::shared_ptr<WS> ws) {
        beast::get_lowest_layer(*ws).expires_after(std::chrono::seconds(5));
        auto [error] = co_await ws->next_layer().async_handshake(ssl::stream_base::server, tuple_awaitable);
        if (!error) co_await upgrade(std::move(ws));
    }

    template <class WS>
    asio::awaitable<void> upgrade(std::shared_ptr<WS> ws) {
        // The 5 s limit covers reading the upgrade request; a failed or slow read leaves no log
        // entry.
        beast::get_lowest_layer(*ws).expires_after(std::chrono::seconds(5));
        beast::flat_buffer buffer;
        http::request<http::string_body> request;
        auto [read_error, size] = co_await http::async_read(ws->next_layer(), buffer, request, tuple_awaitable);
        if (read_error) co_return;

        std::optional<SpeechPlan> plan;
        std::size_t index = 0;
        std::shared_ptr<asio::steady_timer> wait;
        {
            std::lock_guard lock(mutex);
            // The entry's position is its index for every later `update`; entries are only
            // appended, so it stays valid.
            index = log.size();
            SpeechConnection& c = log.emplace_back();
            c.target = std::string(request.target());
            if (auto it = request.find(http::field::authorization); it != request.end())
                c.authorization = std::string(it->value());
            // Plans are taken oldest first, one per connection, even by a connection refused
            // below.
            if (!plans.empty()) {
                plan = std::move(plans.front());
                plans.pop_front();
            }
            if (holding) {
                // A timer set to the farthest time point never fires by itself; only the cancel
                // posted by release ends the wait.
                wait = std::make_shared<asio::steady_timer>(ws->get_executor(), asio::steady_timer::time_point::max());
                held.push_back(wait);
            }
        }
        changed.notify_all();
        if (wait) {
            // Lifts the read timeout so a held connection is not closed while it waits.
            beast::get_lowest_layer(*ws).expires_never();
            (void)co_await wait->async_wait(tuple_awaitable);
        }
        // Marks the connection ended on every way out of this coroutine from here, refusals
        // included.
        struct Ended {
            Impl& impl;
            std::size_t index;
            ~Ended() {
                impl.update(index, [](SpeechConnection& c) { c.ended = true; });
            }
        } ended{*this, index};

        const std::string target(request.target());
        // Refusal precedence: 426 for a request that is not an upgrade, 404 for a path other than
        // PATH (query ignored), then the plan's refuse_status, where 0 means accept.
        const int refuse = !websocket::is_upgrade(request) ? 426
                           : target.substr(0, target.find('?')) != PATH ? 404
                           : plan ? plan->refuse_status
                                  : 0;
        if (refuse) {
            // Replies with plain HTTP and closes instead of accepting the WebSocket.
            http::response<http::string_body> out{static_cast<http::status>(refuse), request.version()};
            out.set(http::field::content_type, "application/json");
            out.body() = R"({"error":"refused"})";
            out.keep_alive(false);
            out.prepare_payload();
            co_await http::async_write(ws->next_layer(), out, tuple_awaitable);
            beast::get_lowest_layer(*ws).close();
            co_return;
        }
        beast::get_lowest_layer(*ws).expires_never();
        websocket::stream_base::timeout timeout;
        timeout.handshake_timeout = std::chrono::seconds(5);
        // No idle timeout or pings of the stream's own: idleness is judged by the session against
        // options.idle_close.
        timeout.idle_timeout = websocket::stream_base::none();
        timeout.keep_alive_pings = false;
        ws->set_option(timeout);
        auto [accept_error] = co_await ws->async_accept(request, tuple_awaitable);
        if (accept_error) co_return;
        co_await session(ws, index, std::move(plan));
        beast::get_lowest_layer(*ws).close();
    }

    // What the reader hands to the session: one message, or the end of the connection.
    struct Incoming {
        // False once the read failed; the session then ends.
        bool ok = true;
        bool text = true;
        std::string payload;
        bool outgoing = false;  // a reply to send now, handed in by `send_now`
    };
    struct Inbox {
        explicit Inbox(asio::any_io_executor ex) : wake(ex) {}
        std::deque<Incoming> items;
        // Cancelled whenever an item is pushed, which cuts the session's idle wait short so it
        // drains the inbox.
        asio::steady_timer wake;
    };
    // send_now reaches only this connection; once its session ends the inbox is freed and later
    // texts are dropped.
    std::weak_ptr<Inbox> newest;  // of the latest connection; used on the server's thread only

    // Reads until the connection ends or, for a plan that goes silent, right after the audio
    // frame after which it does: with no read in progress not even pings are answered.
    template <class WS>
    static asio::awaitable<void> reader(std::shared_ptr<WS> ws, std::shared_ptr<Inbox> inbox,
                                        std::optional<std::size_t> silent_after) {
        // Counts binary messages after the first, matching the session's frame count, since the
        // first message is the start request.
        std::size_t frames = 0;
        bool first = true;
        for (;;) {
            beast::flat_buffer buffer;
            auto [error, size] = co_await ws->async_read(buffer, tuple_awaitable);
            // The failed read is also pushed, so the session learns the connection ended.
            inbox->items.push_back({!error, ws->got_text(), beast::buffers_to_string(buffer.data())});
            inbox->wake.cancel();
            if (error) co_return;
            if (!first && !ws->got_text()) ++frames;
            first = false;
            // Stopping here leaves no read pending, which is what makes the connection go silent.
            if (silent_after && frames >= *silent_after) co_return;
        }
    }

    // Runs on the server thread: start request, audio frames, end of audio, keepalives and idle
    // timeout, with scripted steps or the demo answering.
    template <class WS>
    asio::awaitable<void> session(std::shared_ptr<WS> ws, std::size_t index, std::optional<SpeechPlan> plan) {
        auto inbox = std::make_shared<Inbox>(ws->get_executor());
        std::optional<std::size_t> silent_after;
        // Only the first silence step sets where the reader stops.
        if (plan)
            for (const auto& step : plan->steps)
                if (step.kind == SpeechStep::Kind::silence && !silent_after) silent_after = step.after_frames;
        asio::co_spawn(io, reader(ws, inbox, silent_after), asio::detached);
        newest = inbox;

        auto send = [&](const std::string& text) -> asio::awaitable<bool> {
            // Stamped as the write begins: the time the reply leaves the service.
            update(index, [&](SpeechConnection& c) { c.sent.push_back({text, Clock::now()}); });
            ws->text(true);
            auto [error, size] = co_await ws->async_write(asio::buffer(text), tuple_awaitable);
            co_return !error;
        };
        auto close = [&]() -> asio::awaitable<void> {
            co_await ws->async_close(websocket::close_code::normal, tuple_awaitable);
        };
        // Takes the scripted steps that are due; false once the connection is over.
        std::size_t frames = 0, next_step = 0;
        // Steps are taken in order and stop at the first one not yet due, so a plan's after_frames
        // values must not decrease; steps with after_frames 0 run as soon as the start is
        // accepted.
        auto run_steps = [&]() -> asio::awaitable<bool> {
            while (plan && next_step < plan->steps.size() && plan->steps[next_step].after_frames <= frames) {
                const SpeechStep& step = plan->steps[next_step++];
                switch (step.kind) {
                case SpeechStep::Kind::send:
                    if (!co_await send(step.text)) co_return false;
                    break;
                case SpeechStep::Kind::error:
                    // The connection is closed normally only if the error reply was written; the
                    // session ends either way.
                    if (co_await send(error_reply(step.code, step.text))) co_await close();
                    co_return false;
                case SpeechStep::Kind::drop:
                    // Closes the TCP socket with no close frame.
                    beast::get_lowest_layer(*ws).close();
                    co_return false;
                case SpeechStep::Kind::close:
                    co_await close();
                    co_return false;
                case SpeechStep::Kind::silence: {
                    // Keeps the session alive, answering nothing, for a day; the reader has
                    // already stopped reading.
                    asio::steady_timer forever(ws->get_executor(), std::chrono::hours(24));
                    co_await forever.async_wait(tuple_awaitable);
                    co_return false;
                }
                }
            }
            co_return true;
        };

        Demo demo;
        bool started = false;
        auto last_activity = Clock::now();
        for (;;) {
            while (!inbox->items.empty()) {
                Incoming in = std::move(inbox->items.front());
                inbox->items.pop_front();
                // Anything queued after a failed read is discarded.
                if (!in.ok) co_return;
                // Replies handed in by send_now go out even before the start request.
                if (in.outgoing) {
                    if (!co_await send(in.payload)) co_return;
                } else if (!started) {
                    std::optional<std::string> authorization;
                    {
                        std::lock_guard lock(mutex);
                        authorization = log[index].authorization;
                    }
                    // The first message is always taken as the start request, so a binary frame or
                    // a keepalive sent first is refused with 400.
                    auto refused = in.text ? check_start(in.payload, authorization)
                                           : std::optional<Refusal>(Refusal{400, "Start request expected"});
                    update(index, [&](SpeechConnection& c) {
                        c.start_request = in.payload;
                        if (refused) c.refusal = refused->second;
                    });
                    if (refused) {
                        if (co_await send(error_reply(refused->first, refused->second))) co_await close();
                        co_return;
                    }
                    started = true;
                    last_activity = Clock::now();
                    if (!co_await run_steps()) co_return;
                } else if (!in.text) {
                    ++frames;
                    last_activity = Clock::now();
                    update(index, [&](SpeechConnection& c) { c.frames.push_back(std::move(in.payload)); });
                    if (!co_await run_steps()) co_return;
                    // The demo plays only when there is no plan; a plan's steps replace it
                    // completely.
                    if (!plan)
                        for (const auto& reply : demo.on_frame(frames))
                            if (!co_await send(reply)) co_return;
                } else if (in.payload.empty()) {
                    update(index, [](SpeechConnection& c) { c.end_of_audio = true; });
                    for (const auto& reply : plan ? plan->at_end : demo.finish())
                        if (!co_await send(reply)) co_return;
                    if (co_await send(R"({"finished":true,"tokens":[]})")) co_await close();
                    co_return;
                } else if (auto v = json::parse(in.payload); v && v->is_object() && v->value("type", "") == "keepalive") {
                    last_activity = Clock::now();
                    update(index, [](SpeechConnection& c) { ++c.keepalives; });
                }
            }
            // Set from the last activity each round, so frames and keepalives push the deadline
            // back; idle_close also runs before the start request arrives.
            inbox->wake.expires_at(last_activity + options.idle_close);
            auto [error] = co_await inbox->wake.async_wait(tuple_awaitable);
            // A cancelled wait means a new item arrived; the time check guards against a wake that
            // came before the deadline.
            if (!error && Clock::now() >= last_activity + options.idle_close) {
                update(index, [](SpeechConnection& c) { c.idle_closed = true; });
                if (co_await send(error_reply(408, "Audio data not received in time"))) co_await close();
                co_return;
            }
        }
    }
};

// The server does nothing until start.
SpeechServer::SpeechServer(SpeechOptions options) : impl_(std::make_unique<Impl>(std::move(options))) {}

// stop does nothing when the server never started.
SpeechServer::~SpeechServer() { stop(); }

// Loads the certificate chain and key from the PEM text in the options before listening; either
// failing returns an error and nothing is bound.
Status SpeechServer::start() {
    beast::error_code ec;
    if (impl_->options.tls) {
        impl_->tls.emplace(ssl::context::tls_server);
        impl_->tls->use_certificate_chain(asio::buffer(impl_->options.tls->certificate_pem), ec);
        if (!ec) impl_->tls->use_private_key(asio::buffer(impl_->options.tls->key_pem), ssl::context::pem, ec);
        if (ec) return fail("speech devserver TLS: " + ec.message());
    }
    return serve_loopback(impl_->io, impl_->acceptor, impl_->options.port, "speech devserver",
                          [impl = impl_.get()] { return impl->accept_loop(); }, impl_->thread, impl_->port);
}

// After this, further connections are refused and pending sessions stop with the context.
void SpeechServer::stop() { stop_serving(impl_->io, impl_->acceptor, impl_->thread); }

std::uint16_t SpeechServer::port() const { return impl_->port; }

// The scheme follows whether TLS is configured; the port is 0 until start succeeds.
std::string SpeechServer::url(const std::string& host) const {
    return std::string(impl_->options.tls ? "wss://" : "ws://") + host + ":" + std::to_string(impl_->port) +
           std::string(PATH);
}

// Posted to the server thread, the only one that touches `newest` and the inboxes.
void SpeechServer::send_now(std::string text) {
    asio::post(impl_->io, [impl = impl_.get(), text = std::move(text)]() mutable {
        if (auto inbox = impl->newest.lock()) {
            inbox->items.push_back({true, true, std::move(text), true});
            inbox->wake.cancel();
        }
    });
}

// Affects connections whose upgrade request is read from now on; those already past that point are
// not held.
void SpeechServer::hold() {
    std::lock_guard lock(impl_->mutex);
    impl_->holding = true;
}

// Moves the held waits out under the lock so that connections arriving after this are not held and
// are not cancelled twice.
void SpeechServer::release() {
    std::vector<std::shared_ptr<asio::steady_timer>> held;
    {
        std::lock_guard lock(impl_->mutex);
        impl_->holding = false;
        held = std::move(impl_->held);
        impl_->held.clear();
    }
    // The waits belong to the server's thread: they are ended there.
    asio::post(impl_->io, [held = std::move(held)] {
        for (const auto& wait : held) wait->cancel();
    });
}

// Queued behind earlier plans; each new connection takes one.
void SpeechServer::plan(SpeechPlan plan) {
    std::lock_guard lock(impl_->mutex);
    impl_->plans.push_back(std::move(plan));
}

// A copy taken under the lock, so the caller can read it while connections go on.
std::vector<SpeechConnection> SpeechServer::connections() const {
    std::lock_guard lock(impl_->mutex);
    return impl_->log;
}

// The predicate is evaluated under the lock at first and after each change; false means `limit`
// passed with it still false.
bool SpeechServer::wait_until(const std::function<bool(const std::vector<SpeechConnection>&)>& done,
                              std::chrono::milliseconds limit) const {
    std::unique_lock lock(impl_->mutex);
    return impl_->changed.wait_for(lock, limit, [&] { return done(impl_->log); });
}

}  // namespace mirevox::devserver
