// The speech-service protocol as tables of inputs and the actions they call for, on a fake clock:
// credits, the start request, keepalives, reconnects and their back-off, error replies, the stop
// and the drain of the last words. No sockets and no waits; stream_test.cpp runs the same protocol
// against the stand-in service.
#include "src/soniox/stream_machine.h"

#include <chrono>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/soniox/held_lines.h"

namespace mirevox {
namespace {

using namespace std::chrono_literals;
namespace in = stream_input;
namespace act = stream_action;

// One config for every table; describe() recognises start requests by rebuilding them from it, so
// the machine and the names must use the same one.
const RecognizerConfig kConfig = recognizer_config("ko", "en");

// Lines show whole, as a receiver that applied the earlier changes holds them.
std::string describe_event(const StreamEvent& event, HeldLines& held) {
    if (auto* c = std::get_if<stream_event::Connecting>(&event)) return "Connecting " + std::to_string(c->attempt);
    if (std::holds_alternative<stream_event::Connected>(event)) return "Connected";
    // An empty reason leaves out the trailing space here, so a timer-driven reconnect reads
    // "Reconnecting 1".
    if (auto* r = std::get_if<stream_event::Reconnecting>(&event))
        return "Reconnecting " + std::to_string(r->attempt) + (r->reason.empty() ? "" : " " + r->reason);
    if (auto* e = std::get_if<stream_event::Error>(&event)) return "Error " + e->text;
    if (auto* t = std::get_if<stream_event::Transcript>(&event)) {
        std::string out = "Transcript";
        for (const auto& change : t->lines) {
            // The change is applied on top of what earlier events left in `held`. A reply that
            // only closes a line still shows its text: the finished reply with no tokens gives "[0
            // final Hello]".
            const TranscriptLine& line = held.apply(change);
            out += " [" + std::to_string(line.id) + (line.final ? " final " : " open ") + line.text + "]";
        }
        return out;
    }
    return "Ended";
}

// One action in few words; a chunk is named by its first byte, a start request by its key.
std::string describe(const StreamAction& action, HeldLines& held) {
    // Emit events share `held` with the other steps of the table, so line numbers and texts
    // accumulate across the whole run.
    if (auto* e = std::get_if<act::Emit>(&action)) return describe_event(e->event, held);
    if (std::holds_alternative<act::FetchKey>(action)) return "fetch key";
    if (auto* o = std::get_if<act::Open>(&action)) return "open " + o->key;
    if (auto* t = std::get_if<act::SendText>(&action)) {
        // An empty text frame is how the end of audio goes out.
        if (t->text.empty()) return "end of audio";
        if (t->text == KEEPALIVE_MESSAGE) return "keepalive";
        // A start request is recognised by rebuilding it for each key the tables use; any other
        // text falls through to "text ...".
        for (const char* key : {"K1", "K2", "K3"})
            if (t->text == start_request_text(kConfig, key)) return std::string("start ") + key;
        return "text " + t->text;
    }
    if (auto* a = std::get_if<act::SendAudio>(&action))
        return "audio " + std::to_string(a->chunk.bytes.empty() ? -1 : a->chunk.bytes.front());
    if (std::holds_alternative<act::Listen>(action)) return "listen";
    if (std::holds_alternative<act::Drop>(action)) return "drop";
    if (auto* w = std::get_if<act::Wait>(&action)) return "wait " + std::to_string(w->pause.count()) + "ms";
    if (std::holds_alternative<act::Credit>(action)) return "credit";
    return "done";
}

// Inputs in few words.
StreamInput key(std::string k) { return in::KeyArrived{Result<std::string>(std::move(k))}; }
// The failure text becomes the reason in the machine's Reconnecting or Error event, e.g.
// "Reconnecting 1 no key".
StreamInput no_key(std::string why) { return in::KeyArrived{Result<std::string>(fail(std::move(why)))}; }
// 4800 bytes that all equal `first`, which is what describe() names the chunk by.
StreamInput chunk(std::uint8_t first) { return in::AudioArrived{audio::AudioChunk{std::vector<std::uint8_t>(4800, first)}}; }
StreamInput reply(std::string text) { return in::Reply{std::move(text)}; }
// A reply with one token of speaker 1 in English.
StreamInput words(const std::string& text, bool final) {
    // is_final is only a token flag. In the first test, words("Hello", true) still shows as "[0
    // open Hello]" until the finished reply or a lost connection closes the line.
    return reply(R"({"tokens":[{"text":")" + text + R"(","is_final":)" + (final ? "true" : "false") +
                 R"(,"language":"en","speaker":"1","translation_status":"original"}]})");
}
// Inputs without payload, shared by all tables.
const StreamInput kStart = in::Start{}, kOpened = in::Opened{}, kWritten = in::Written{}, kTick = in::Tick{},
                  kTimer = in::TimerFired{}, kStop = in::Stop{}, kClosed = in::AudioClosed{};

struct Step {
    StreamInput input;
    std::string expected;          // the actions, "; " between them
    std::chrono::milliseconds at{0};  // on the fake clock, from the start
    // Handed to the machine with the time. It says whether the stop signal had fired when this
    // input arrived, and it tells a stop that came with the audio's close from a bare close.
    bool stop_fired = false;
};

// Feeds the steps to a fresh machine and compares every step's actions.
void run_table(const std::vector<Step>& steps, Timings t = Timings{}) {
    // A fresh machine per table, so no credit, attempt count or line number carries over between
    // tables.
    StreamMachine machine(kConfig, t);
    // Each step's `at` is an offset added to this fixed point.
    const auto t0 = std::chrono::steady_clock::time_point{} + 1h;
    std::vector<StreamAction> out;
    HeldLines held;
    for (std::size_t i = 0; i < steps.size(); ++i) {
        // `out` is not cleared here, yet every step is compared alone, so each call must leave
        // only this input's actions in it.
        machine.handle(steps[i].input, {t0 + steps[i].at, steps[i].stop_fired}, out);
        std::string got;
        for (const auto& a : out) got += (got.empty() ? "" : "; ") + describe(a, held);
        EXPECT_EQ(got, steps[i].expected) << "step " << i;
    }
}

// The opening of the first connection with key K1, up to the first credit.
std::vector<Step> connected() {
    // Connected is reported only once the start request is written. Listening then starts and
    // exactly one credit is granted; opening alone sends the request but reports nothing.
    return {{kStart, "Connecting 0; fetch key"},
            {key("K1"), "open K1"},
            {kOpened, "start K1"},
            {kWritten, "Connected; listen; credit"}};
}

// Concatenates tables so a test can continue from connected().
std::vector<Step> operator+(std::vector<Step> a, const std::vector<Step>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// Each chunk needs a credit and each completed audio write grants the next. Once the stop's end of
// audio is written, the machine waits up to 5000 ms for the finished reply. A chunk after the stop
// is ignored, and the finished reply closes the open line before the end.
TEST(StreamMachine, ChunksFlowOneCreditAtATimeAndTheStopKeepsTheLastWords) {
    run_table(connected() + std::vector<Step>{
                                {chunk(1), "audio 1"},
                                {kWritten, "credit"},
                                {words("Hello", true), "Transcript [0 open Hello]"},  // the credit is still out
                                {chunk(2), "audio 2"},
                                {kWritten, "credit"},
                                {kStop, "end of audio"},
                                {kWritten, "wait 5000ms"},
                                {chunk(3), ""},  // too late: the audio ended
                                {kTick, ""},
                                {reply(R"({"tokens":[],"finished":true})"), "Transcript [0 final Hello]; drop; Ended; done"},
                            });
}

// Each of the four ways the drain can end yields "drop; Ended; done" with no Error event.
TEST(StreamMachine, TheDrainEndsAtItsTimeAtAReadFailureAtAnErrorOrWhenTheEndCannotBeSent) {
    const std::vector<std::pair<const char*, std::vector<Step>>> endings = {
        {"drain time", {{kWritten, "wait 5000ms"}, {kTimer, "drop; Ended; done"}}},
        {"read failure", {{kWritten, "wait 5000ms"}, {in::ReadFailed{"closed"}, "drop; Ended; done"}}},
        {"error reply", {{kWritten, "wait 5000ms"}, {reply(R"({"error_code":503})"), "drop; Ended; done"}}},
        {"end not sent", {{in::WriteFailed{"broken pipe"}, "drop; Ended; done"}}},
    };
    for (const auto& [name, ending] : endings) {
        SCOPED_TRACE(name);
        run_table(connected() + std::vector<Step>{{kStop, "end of audio"}} + ending);
    }
}

// A close without the stop drops the connection at once with no end of audio. With stop_fired set,
// the end of audio goes out instead. A chunk still being written delays that until its write
// completes.
TEST(StreamMachine, ClosedAudioEndsTheStreamAndKeepsTheLastWordsOnlyWhenTheStopCameWithIt) {
    run_table(connected() + std::vector<Step>{{kClosed, "drop; Ended; done"}});
    run_table(connected() + std::vector<Step>{{kClosed, "end of audio", 0ms, true}});
    // A chunk taken before the queue closed still goes out first.
    run_table(connected() + std::vector<Step>{{chunk(7), "audio 7"}, {kClosed, ""}, {kWritten, "end of audio", 0ms, true}});
}

// The start request is written at 0, so the tick at 9999 ms is quiet and 10000 ms sends a
// keepalive. That write at 10001 ms restarts the count, so 20000 ms is too soon. The audio written
// at 20500 ms moves the next keepalive to 30500 ms, and a failed write there reconnects.
TEST(StreamMachine, KeepalivesGoOutOnlyAfterTheQuietTimeSinceTheLastWrite) {
    run_table(connected() + std::vector<Step>{
                                {kTick, "", 9'999ms},
                                {kTick, "keepalive", 10'000ms},
                                {kWritten, "", 10'001ms},
                                {kTick, "", 20'000ms},
                                {chunk(4), "audio 4", 20'000ms},
                                {kWritten, "credit", 20'500ms},
                                {kTick, "", 30'499ms},
                                {kTick, "keepalive", 30'500ms},
                                {in::WriteFailed{"reset"}, "drop; Reconnecting 1 reset; wait 1000ms", 30'500ms},
                            });
}

// The waits double from 1000 ms up to the 15000 ms cap. Each failure reports its reason, and the
// timer then repeats the attempt number without one before fetching a key. The ninth failure in a
// row ends with an Error carrying that reason.
TEST(StreamMachine, ReconnectsBackOffAndGiveUpAfterEightInARow) {
    std::vector<Step> steps = {{kStart, "Connecting 0; fetch key"}};
    const char* waits[] = {"1000", "2000", "4000", "8000", "15000", "15000", "15000", "15000"};
    for (int attempt = 1; attempt <= 8; ++attempt) {
        const std::string n = std::to_string(attempt);
        steps.push_back({no_key("no key"), "Reconnecting " + n + " no key; wait " + waits[attempt - 1] + "ms"});
        steps.push_back({kTimer, "Reconnecting " + n + "; fetch key"});
    }
    steps.push_back({no_key("no key"), "Error no key; Ended; done"});
    run_table(steps);
}

// Only Connected resets the count. A connection that opened but failed before its start request
// was written still counts, giving attempt 2 with 2000 ms; after Connected, the next loss is
// attempt 1 again.
TEST(StreamMachine, AConnectionThatStreamedStartsTheCountAgain) {
    run_table(std::vector<Step>{
        {kStart, "Connecting 0; fetch key"},
        {key("K1"), "open K1"},
        {in::OpenFailed{"refused"}, "Reconnecting 1 refused; wait 1000ms"},
        {kTimer, "Reconnecting 1; fetch key"},
        {key("K2"), "open K2"},
        {kOpened, "start K2"},
        {in::WriteFailed{"reset"}, "drop; Reconnecting 2 reset; wait 2000ms"},
        {kTimer, "Reconnecting 2; fetch key"},
        {key("K3"), "open K3"},
        {kOpened, "start K3"},
        {kWritten, "Connected; listen; credit"},
        {in::ReadFailed{"connection closed"}, "drop; Reconnecting 1 connection closed; wait 1000ms"},
    });
}

// The credit granted before the failure lets one chunk be taken while disconnected. That chunk
// goes out right after the next start request, in place of a new credit, and its write then grants
// the credit.
TEST(StreamMachine, ChunksTakenWhileDisconnectedGoOutRightAfterTheNextStartRequest) {
    run_table(connected() + std::vector<Step>{
                                {in::ReadFailed{"gone"}, "drop; Reconnecting 1 gone; wait 1000ms"},
                                {chunk(5), ""},  // the credit given before the failure
                                {kTimer, "Reconnecting 1; fetch key"},
                                {key("K2"), "open K2"},
                                {kOpened, "start K2"},
                                {kWritten, "Connected; listen; audio 5"},
                                {kWritten, "credit"},
                            });
}

// Codes 401 and 400 end the stream, using the message or else "soniox <code>"; 408, 429 and 503
// reconnect. A negative code, a string code or text that is not JSON produces no action at all.
TEST(StreamMachine, ErrorRepliesEndOnFatalCodesAndReconnectOnOthers) {
    struct Case {
        const char* reply;
        const char* expected;
    };
    const Case cases[] = {
        {R"({"error_code":401,"error_message":"Invalid API key"})", "drop; Error Invalid API key; Ended; done"},
        {R"({"error_code":400})", "drop; Error soniox 400; Ended; done"},
        {R"({"error_code":408,"error_message":"timeout"})", "drop; Reconnecting 1 timeout; wait 1000ms"},
        {R"({"error_code":429})", "drop; Reconnecting 1; wait 1000ms"},
        {R"({"error_code":503,"error_message":"busy"})", "drop; Reconnecting 1 busy; wait 1000ms"},
        {R"({"error_code":-1,"error_message":"odd"})", ""},  // not an error reply
        {R"({"error_code":"401"})", ""},
        {"not json", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.reply);
        // Each case runs on its own machine, so every reconnect here is attempt 1.
        run_table(connected() + std::vector<Step>{{reply(c.reply), c.expected}});
    }
}

// The loss marks the open line final before the reconnect, and numbering goes on at 1. The earlier
// credit is still out, so Connected grants none.
TEST(StreamMachine, ALostConnectionCompletesItsOpenLineAndNumbersGoOn) {
    run_table(connected() + std::vector<Step>{
                                {words("Hello", true), "Transcript [0 open Hello]"},
                                {in::ReadFailed{"gone"}, "drop; Transcript [0 final Hello]; Reconnecting 1 gone; wait 1000ms"},
                                {kTimer, "Reconnecting 1; fetch key"},
                                {key("K2"), "open K2"},
                                {kOpened, "start K2"},
                                {kWritten, "Connected; listen"},  // the credit given before is still out
                                {words("Again", false), "Transcript [1 open Again]"},
                            });
}

// While no connection streams, a stop ends at once. A key or timer arriving afterwards produces
// nothing.
TEST(StreamMachine, TheStopEndsAtOnceWhileNoConnectionStreams) {
    run_table({{kStart, "Connecting 0; fetch key"}, {kStop, "Ended; done"}, {key("K1"), ""}});
    run_table({{kStart, "Connecting 0; fetch key"},
               {no_key("no key"), "Reconnecting 1 no key; wait 1000ms"},
               {kStop, "Ended; done"},
               {kTimer, ""}});
}

}  // namespace
}  // namespace mirevox
