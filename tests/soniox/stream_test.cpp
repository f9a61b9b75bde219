// The speech-service connection against the local stand-in of the speech service: start
// requests, audio frames, replies, reconnects, keepalives, the end of a session and TLS.
#include "src/soniox/stream.h"

#include <atomic>
#include <thread>

#include <gtest/gtest.h>

#include "src/account/endpoints.h"
#include "src/platform/tls_roots.h"
#include "src/runtime/timings.h"
#include "src/soniox/websocket.h"
#include "tests/soniox/speech_script.h"
#include "tests/soniox/stream_harness.h"
#include "tests/support/block_on.h"
#include "tests/support/scoped_timings.h"
#include "tests/support/test_ca.h"
#include "tools/devserver/speech_service.h"

namespace mirevox {
namespace {

using namespace std::chrono_literals;
using namespace testing::speech_script;
using testing::EventLog;
using testing::numbered_chunk;

// One non-final English token of speaker 1 with no translation; it shows as a "P" line.
std::string provisional(const std::string& text) { return tokens_reply({{text, false, "en", "1", {}, {}}}); }

devserver::SpeechOptions idle_close(std::chrono::milliseconds limit) {
    devserver::SpeechOptions o;
    o.idle_close = limit;
    return o;
}
devserver::SpeechOptions secure(devserver::TlsIdentity identity) {
    devserver::SpeechOptions o;
    o.tls = std::move(identity);
    return o;
}

// The counter is shared by every copy of the source, so successive fetches give temp-key-1,
// temp-key-2 and so on; the reconnect test expects temp-key-2 on the second connection.
KeySource counting_keys() {
    auto n = std::make_shared<std::atomic<int>>(0);
    return [n]() -> Task<Result<std::string>> { co_return "temp-key-" + std::to_string(++*n); };
}
// Every fetch fails with the same reason, so each reconnect reports "token 503".
KeySource failing_keys() {
    return []() -> Task<Result<std::string>> { co_return fail("token 503"); };
}

class StreamTest : public ::testing::Test {
protected:
    // Back-off measured in milliseconds keeps the reconnect tests short; the drain limit is 3 s.
    testing::ScopedTimings fast{{.backoff_base = 1ms, .backoff_cap = 20ms, .stream_connect = 5s, .stream_drain = 3s}};

    // The stream is ended and its Ended awaited before the endpoints are reset and the server is
    // destroyed.
    void TearDown() override {
        end_stream();
        if (log) {
            EXPECT_TRUE(log->wait_for("Ended"));
        }
        set_endpoints(Endpoints{});
        speech.reset();
    }
    // Points stt_url at the local service; the ASSERT returns from serve only, so callers go on
    // even after a failed start.
    void serve(devserver::SpeechOptions options = {}) {
        speech = std::make_unique<devserver::SpeechServer>(options);
        auto started = speech->start();
        ASSERT_TRUE(started) << started.error();
        Endpoints e;
        e.stt_url = speech->url();
        set_endpoints(e);
    }
    // Moves audio_rx into the stream, so make_audio_queue must run first, as start() does.
    void run(KeySource keys = counting_keys()) {
        auto [etx, erx] = make_queue<StreamEvent>();
        log = std::make_unique<EventLog>(std::move(erx));
        auto [stx, srx] = make_stop_signal();
        stop.emplace(std::move(stx));
        spawn(run_stream(recognizer_config("ko", "en"), std::move(etx), std::move(keys), std::move(audio_rx),
                         std::move(srx)));
    }
    // As the session ends it: fire the stop signal, then let go of the audio queue.
    void end_stream() {
        // Firing before the queue is released lets the stream see the stop together with the
        // close, which is what sends the end of audio.
        if (stop) stop->fire();
        stop.reset();
        audio.reset();
    }
    std::vector<devserver::SpeechConnection> seen() const { return speech->connections(); }
    bool wait_frames(std::size_t connection, std::size_t frames) const {
        // True once the connection at index `connection` exists and has at least `frames` audio
        // frames.
        return speech->wait_until([&](const auto& c) { return c.size() > connection && c[connection].frames.size() >= frames; });
    }

    std::unique_ptr<devserver::SpeechServer> speech;
    Sender<audio::AudioChunk> audio;
    Receiver<audio::AudioChunk> audio_rx;
    std::optional<StopSender> stop;
    std::unique_ptr<EventLog> log;

    void make_audio_queue() {
        // A bounded queue, so try_send returns false once AUDIO_QUEUE_CHUNKS chunks wait unread.
        auto [tx, rx] = make_bounded_queue<audio::AudioChunk>(AUDIO_QUEUE_CHUNKS);
        audio = std::move(tx);
        audio_rx = std::move(rx);
    }
    void start(KeySource keys = counting_keys()) {
        make_audio_queue();
        run(std::move(keys));
    }
};

// The default timings: back-off doubles from 1 s up to a 15 s cap, eight reconnects are allowed,
// and a keepalive follows 10 s of quiet.
TEST(StreamTimings, BackoffTableOfTheProduct) {
    const Timings t;
    const std::vector<long> expected = {1000, 2000, 4000, 8000, 15000, 15000, 15000, 15000};
    for (std::uint32_t attempt = 1; attempt <= 8; ++attempt) EXPECT_EQ(t.backoff(attempt).count(), expected[attempt - 1]);
    EXPECT_EQ(t.max_reconnects, 8u);
    EXPECT_EQ(t.stream_keepalive, 10s);
}

TEST_F(StreamTest, SessionStreamsAudioAndKeepsTheLastWordsAfterTheStop) {
    serve();
    // A plan holds a code, steps run while audio arrives, and replies for after the end of audio.
    // A 0 code accepts the connection, and the 503 plan below refuses it before any start request.
    speech->plan({0,
                  {send_at(2, tokens_reply(sentence_tokens("Hello there.", "en", "1", "안녕하세요.", "ko"))),
                   send_at(3, provisional(" How"))},
                  {tokens_reply(sentence_tokens(" How are you?", "en", "1", "잘 지내세요?", "ko"))}});
    start();
    for (std::uint16_t i = 0; i < 5; ++i) ASSERT_TRUE(audio.try_send(numbered_chunk(i)));
    ASSERT_TRUE(wait_frames(0, 5));
    // Waiting for the provisional line before stopping means "How are you?" can only arrive during
    // the drain.
    ASSERT_TRUE(log->wait_for("Transcript [1P:How]"));
    end_stream();
    ASSERT_TRUE(log->wait_for("Ended"));

    EXPECT_EQ(log->events(), (std::vector<std::string>{
                                 "Connecting 0", "Connected", "Transcript [0F:Hello there.|안녕하세요.]",
                                 "Transcript [1P:How]", "Transcript [1F:How are you?|잘 지내세요?]", "Ended"}));
    const auto c = seen().at(0);
    EXPECT_EQ(c.target, "/transcribe-websocket");
    EXPECT_EQ(c.authorization, "Bearer temp-key-1");
    EXPECT_EQ(c.start_request,
              R"({"api_key":"temp-key-1","audio_format":"pcm_s16le","enable_endpoint_detection":true,)"
              R"("enable_language_identification":true,"enable_speaker_diarization":true,"language_hints":["en","ko"],)"
              R"("model":"stt-rt-v5","num_channels":1,"sample_rate":24000,)"
              R"("translation":{"language_a":"ko","language_b":"en","type":"two_way"}})");
    ASSERT_EQ(c.frames.size(), 5u);
    for (std::uint16_t i = 0; i < 5; ++i) {
        EXPECT_EQ(c.frames[i].size(), 4800u);
        // Frames arrive in the order they were queued, each 4800 bytes long.
        EXPECT_EQ(testing::chunk_number(c.frames[i]), i);
    }
    EXPECT_TRUE(c.end_of_audio);
}

TEST_F(StreamTest, ChunksQueuedWhileDisconnectedGoOutOldestFirstAfterTheNextStartRequest) {
    serve();
    speech->plan({503, {}, {}});
    speech->plan({0, {}, {}});
    make_audio_queue();
    std::size_t accepted = 0;
    // Filling the queue before the stream runs leaves the first connection's refusal with a full
    // backlog.
    for (std::uint16_t i = 0; i < 125; ++i) accepted += audio.try_send(numbered_chunk(i));
    EXPECT_EQ(accepted, AUDIO_QUEUE_CHUNKS);  // 12 seconds; the rest is dropped at the queue
    run();
    // The refused connection got no start request, so all 120 queued chunks go out on the second
    // one, oldest first; chunk 500, sent afterwards, follows them.
    ASSERT_TRUE(wait_frames(1, 120));
    ASSERT_TRUE(audio.try_send(numbered_chunk(500)));
    ASSERT_TRUE(wait_frames(1, 121));

    const auto c = seen();
    EXPECT_TRUE(c[0].start_request.empty());
    EXPECT_TRUE(c[1].start_request.starts_with(R"({"api_key":"temp-key-2",)"));
    for (std::uint16_t i = 0; i < 120; ++i) ASSERT_EQ(testing::chunk_number(c[1].frames[i]), i);
    EXPECT_EQ(testing::chunk_number(c[1].frames[120]), 500);
    const auto events = log->events();
    ASSERT_GE(events.size(), 4u);
    EXPECT_EQ(events[0], "Connecting 0");
    // The first Reconnecting carries the refusal's reason, so it is longer than the bare prefix;
    // the second, from the timer, has an empty reason.
    EXPECT_TRUE(events[1].starts_with("Reconnecting 1 ") && events[1].size() > 15) << events[1];
    EXPECT_EQ(events[2], "Reconnecting 1 ");
    EXPECT_EQ(events[3], "Connected");
}

TEST_F(StreamTest, GivesUpAfterEightReconnectsInARow) {
    start(failing_keys());
    ASSERT_TRUE(log->wait_for("Ended"));
    std::vector<std::string> expected = {"Connecting 0"};
    for (int i = 1; i <= 8; ++i) {
        expected.push_back("Reconnecting " + std::to_string(i) + " token 503");
        expected.push_back("Reconnecting " + std::to_string(i) + " ");
    }
    expected.push_back("Error token 503");
    expected.push_back("Ended");
    EXPECT_EQ(log->events(), expected);
}

struct ErrorCase {
    std::uint64_t code;
    const char* message;
    const char* expected;  // the event that follows Connected
};

class ErrorReplies : public StreamTest, public ::testing::WithParamInterface<ErrorCase> {};

TEST_P(ErrorReplies, FatalCodesEndTheStreamOthersReconnect) {
    const ErrorCase& c = GetParam();
    serve();
    // The error step fires at frame 0, so it comes right after the start request, before any
    // audio.
    speech->plan({0, {{Kind::error, 0, c.message, c.code}}, {}});
    start();
    const bool fatal = std::string(c.expected).starts_with("Error");
    ASSERT_TRUE(log->wait_for(fatal ? "Ended" : "Reconnecting 1 "));
    const auto events = log->events();
    ASSERT_GE(events.size(), 3u);
    EXPECT_EQ(events[1], "Connected");
    EXPECT_EQ(events[2], c.expected);
    if (fatal) {
        // A fatal code leaves exactly Connecting, Connected, Error and Ended, and no second
        // connection is made.
        EXPECT_EQ(events.size(), 4u);
        EXPECT_EQ(seen().size(), 1u);
    } else {
        // Any other code must lead to a second successful connection.
        EXPECT_TRUE(log->wait_count("Connected", 2));
    }
}

// Codes 400, 401, 403, 404 and 499 are fatal; 408, 413, 429, 500 and 0 reconnect. An empty message
// reads "soniox <code>" when fatal and as an empty reason otherwise; each case is named after its
// code.
INSTANTIATE_TEST_SUITE_P(
    Codes, ErrorReplies,
    ::testing::Values(ErrorCase{401, "", "Error soniox 401"}, ErrorCase{400, "Bad request", "Error Bad request"},
                      ErrorCase{403, "", "Error soniox 403"}, ErrorCase{404, "", "Error soniox 404"},
                      ErrorCase{499, "", "Error soniox 499"}, ErrorCase{408, "Timeout", "Reconnecting 1 Timeout"},
                      ErrorCase{413, "", "Reconnecting 1 "}, ErrorCase{429, "Busy", "Reconnecting 1 Busy"},
                      ErrorCase{500, "Internal", "Reconnecting 1 Internal"}, ErrorCase{0, "", "Reconnecting 1 "}),
    [](const ::testing::TestParamInfo<ErrorCase>& info) { return "code" + std::to_string(info.param.code); });

TEST_F(StreamTest, OnlyNonNegativeIntegerCodesMakeAnErrorReply) {
    serve();
    // A string, negative or fractional error_code is not an error reply, so those replies' tokens
    // are read as transcript. An empty token list, text that is not JSON and JSON with trailing
    // text add no line.
    speech->plan({0,
                  {send_at(0, R"({"error_code":"400","tokens":[{"text":"One.","is_final":true}]})"),
                   send_at(0, R"({"error_code":-1,"tokens":[{"text":"Two.","is_final":true}]})"),
                   send_at(0, R"({"error_code":400.5,"tokens":[{"text":"Three.","is_final":true}]})"),
                   send_at(0, R"({"tokens":[]})"), send_at(0, "not json"), send_at(0, R"({"tokens":[]} x)"),
                   send_at(0, R"({"tokens":[{"text":"Four.","is_final":true}]})")},
                  {}});
    start();
    // Line numbers stay consecutive, 0 to 3, across the replies that add nothing.
    ASSERT_TRUE(log->wait_for("Transcript [3F:Four.]"));
    EXPECT_EQ(log->events(), (std::vector<std::string>{"Connecting 0", "Connected", "Transcript [0F:One.]",
                                                       "Transcript [1F:Two.]", "Transcript [2F:Three.]",
                                                       "Transcript [3F:Four.]"}));
}

TEST_F(StreamTest, ADroppedConnectionFlushesItsLineAndNumbersGoOn) {
    serve();
    // The drop step closes the first connection after its second frame, while "Good" is still
    // open.
    speech->plan({0, {send_at(1, tokens_reply({{"Good", true, "en", "1", "original", {}}})), {Kind::drop, 2, "", 0}}, {}});
    speech->plan({0, {send_at(1, tokens_reply(sentence_tokens("Next one.", "en", "1", "다음.", "ko")))}, {}});
    start();
    ASSERT_TRUE(audio.try_send(numbered_chunk(0)));
    ASSERT_TRUE(log->wait_for("Transcript [0P:Good]"));
    ASSERT_TRUE(audio.try_send(numbered_chunk(1)));
    // Waiting for the second connection's start request makes chunk 2 that connection's first
    // frame, which triggers its reply.
    ASSERT_TRUE(speech->wait_until([](const auto& c) { return c.size() == 2 && !c[1].start_request.empty(); }));
    ASSERT_TRUE(audio.try_send(numbered_chunk(2)));
    ASSERT_TRUE(log->wait_for("Transcript [1F:Next one.|다음.]"));

    const auto events = log->events();
    // Connecting, Connected, the open line, its flush as final, two Reconnecting, Connected and
    // the new line.
    ASSERT_EQ(events.size(), 8u);
    EXPECT_EQ(events[3], "Transcript [0F:Good]");
    EXPECT_TRUE(events[4].starts_with("Reconnecting 1 ")) << events[4];
    EXPECT_EQ(events[5], "Reconnecting 1 ");
    EXPECT_EQ(events[6], "Connected");
}

TEST_F(StreamTest, KeepalivesCarryASilentConnection) {
    Timings t = timings();
    // A 50 ms keepalive against a 300 ms idle limit; 1.5 s of silence allows many keepalives, and
    // the check asks for five.
    t.stream_keepalive = 50ms;
    set_timings(t);
    serve(idle_close(300ms));
    start();
    ASSERT_TRUE(log->wait_for("Connected"));
    std::this_thread::sleep_for(1500ms);  // the silence itself, five times the service's limit
    const auto c = seen();
    ASSERT_EQ(c.size(), 1u);
    EXPECT_FALSE(c[0].idle_closed);
    EXPECT_GE(c[0].keepalives, 5u);
    EXPECT_EQ(log->count("Reconnecting"), 0u);
}

TEST_F(StreamTest, WithoutKeepalivesTheServiceClosesASilentConnection) {
    serve(idle_close(100ms));  // the keepalive stays at its 10 s
    start();
    // The service's closing text becomes the reconnect reason.
    ASSERT_TRUE(log->wait_for("Reconnecting 1 Audio data not received in time"));
    EXPECT_TRUE(seen().at(0).idle_closed);
}

TEST_F(StreamTest, APeerThatFallsSilentCountsAsALostConnection) {
    Timings t = timings();
    // With a 300 ms idle limit, a peer that stops answering after the first frame must be taken as
    // lost and reconnected.
    t.stream_idle = 300ms;
    set_timings(t);
    serve();
    speech->plan({0, {{Kind::silence, 1, "", 0}}, {}});
    start();
    ASSERT_TRUE(audio.try_send(numbered_chunk(0)));
    ASSERT_TRUE(log->wait_for("Reconnecting 1 "));
    EXPECT_TRUE(log->wait_count("Connected", 2));
}

TEST_F(StreamTest, StopWhileWaitingForTheKeyEndsAtOnce) {
    // The fetch would take 60 s; ending within 2 s shows the stop does not wait for it.
    start([]() -> Task<Result<std::string>> {
        co_await sleep_for(60s);
        co_return fail("late");
    });
    ASSERT_TRUE(log->wait_for("Connecting 0"));
    end_stream();
    ASSERT_TRUE(log->wait_for("Ended", 2s));
    EXPECT_EQ(log->events(), (std::vector<std::string>{"Connecting 0", "Ended"}));
}

TEST_F(StreamTest, StopDuringTheBackoffEndsAtOnce) {
    Timings t = timings();
    // A 10 s back-off; ending within 2 s shows the stop cuts the wait short.
    t.backoff_base = 10s;
    t.backoff_cap = 15s;
    set_timings(t);
    start(failing_keys());
    ASSERT_TRUE(log->wait_for("Reconnecting 1 token 503"));
    end_stream();
    ASSERT_TRUE(log->wait_for("Ended", 2s));
    EXPECT_EQ(log->events(), (std::vector<std::string>{"Connecting 0", "Reconnecting 1 token 503", "Ended"}));
}

TEST_F(StreamTest, AudioClosedWithoutAStopEndsWithoutTheEndOfAudio) {
    serve();
    speech->plan({0, {send_at(1, provisional("Half"))}, {tokens_reply(sentence_tokens("Half done.", "en", "1"))}});
    start();
    ASSERT_TRUE(audio.try_send(numbered_chunk(0)));
    ASSERT_TRUE(log->wait_for("Transcript [0P:Half]"));
    // The queue is closed without the stop, so the last-words reply is never asked for. The events
    // are Connecting, Connected, the open line and Ended.
    audio.reset();
    ASSERT_TRUE(log->wait_for("Ended"));
    EXPECT_EQ(log->events().size(), 4u);
    EXPECT_TRUE(speech->wait_until([](const auto& c) { return c[0].ended; }));
    EXPECT_FALSE(seen()[0].end_of_audio);
}

TEST_F(StreamTest, AStopThatComesWithTheEndOfAudioKeepsTheLastWords) {
    serve();
    // Five rounds on one server, each with its own plan and a fresh stream; seen().back() is that
    // round's connection.
    for (int round = 0; round < 5; ++round) {
        speech->plan({0, {send_at(1, provisional("Last"))}, {tokens_reply(sentence_tokens("Last words.", "en", "1"))}});
        start();
        ASSERT_TRUE(audio.try_send(numbered_chunk(0)));
        ASSERT_TRUE(log->wait_for("Transcript [0P:Last]"));
        end_stream();
        ASSERT_TRUE(log->wait_for("Ended"));
        const auto events = log->events();
        ASSERT_GE(events.size(), 2u);
        // The event just before Ended must be the finished line from the drain.
        EXPECT_EQ(events[events.size() - 2], "Transcript [0F:Last words.]") << "round " << round;
        EXPECT_TRUE(seen().back().end_of_audio);
    }
}

TEST_F(StreamTest, TrustsOnlyKnownAuthoritiesAndChecksTheHostName) {
    testing::TestCa ca;
    // The first certificate is signed by an authority not yet added, so the connection fails and
    // reconnects.
    serve(secure(ca.identity("IP:127.0.0.1")));
    start();
    ASSERT_TRUE(log->wait_for("Reconnecting 1 "));  // nobody the program knows signed it
    end_stream();
    ASSERT_TRUE(log->wait_for("Ended"));

    // Once the authority is added, the same kind of certificate connects and audio flows.
    platform::add_test_root(ca.pem());
    start();
    ASSERT_TRUE(log->wait_for("Connected"));
    ASSERT_TRUE(audio.try_send(numbered_chunk(7)));
    ASSERT_TRUE(wait_frames(0, 1));
    end_stream();
    ASSERT_TRUE(log->wait_for("Ended"));

    // Trusted, but issued for another host name; the connection must fail before any request
    // target reaches the service.
    serve(secure(ca.identity("DNS:speech.example")));  // trusted authority, another host
    start();
    ASSERT_TRUE(log->wait_for("Reconnecting 1 "));
    EXPECT_TRUE(seen().empty() || seen()[0].target.empty());
}

TEST(WebSocketUrl, RefusesWhatItCannotOpen) {
    // Refused: a non-WebSocket scheme, a missing host, a port above 65535, user info and an
    // unclosed IPv6 bracket.
    for (const char* url : {"http://127.0.0.1/", "ws://", "ws://127.0.0.1:99999/", "ws://user@127.0.0.1/", "wss://[::1/"}) {
        auto opened = testing::block_on(ws::open(url, {}));
        EXPECT_FALSE(opened) << url;
    }
}

}  // namespace
}  // namespace mirevox
