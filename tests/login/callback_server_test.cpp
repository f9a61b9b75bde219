// The loopback callback server, spoken to over raw TCP.
#include "src/login/callback_server.h"

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "src/runtime/task.h"
#include "src/runtime/timings.h"
#include "src/ui_port/ui_updates.h"
#include "tests/login/raw_tcp.h"
#include "tests/support/block_on.h"

namespace mirevox {
namespace {

using testing::RawTcp;
using testing::refused_soon;

const std::string kState = "0123456789abcdef0123456789abcdef";

std::string page(const std::string& title, const std::string& heading) {
    return "<!doctype html><meta charset=utf-8><title>" + title +
           "</title><body style=\"font-family:-apple-system,'Segoe UI',sans-serif;padding:48px;background:#f5f6f8;"
           "color:#191f28\"><h2>" +
           heading +
           "</h2><p style=\"color:#6b7684\">이 탭은 닫으셔도 돼요.</p><script>setTimeout(function(){window.close()},300)"
           "</script></body>";
}

std::string reply(const std::string& status, const std::string& title, const std::string& heading) {
    const std::string body = page(title, heading);
    return "HTTP/1.1 " + status + "\r\nContent-Type: text/html; charset=utf-8\r\nContent-Length: " +
           std::to_string(body.size()) + "\r\nCache-Control: no-store\r\nConnection: close\r\n\r\n" + body;
}

const std::string kNotFound = reply("404 Not Found", "mirevox", "");
const std::string kConflict =
    reply("409 Conflict", "mirevox", "이 로그인 창은 지난 시도예요. 앱에서 가장 최근에 연 창으로 로그인해 주세요.");
const std::string kSignedIn = reply("200 OK", "mirevox-login-0123456789ab", "로그인됐어요. 미레복스 앱으로 돌아갔어요.");
const std::string kCancelled = reply("200 OK", "mirevox-login-0123456789ab", "로그인을 취소했어요. 앱으로 돌아가 주세요.");

std::string get(const std::string& target) { return "GET " + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n"; }

// One running server with the ends its attempt would hold.
class CallbackServer : public ::testing::Test {
protected:
    void start(Timings t = {}) {
        set_timings(t);
        auto listener = LoopbackListener::bind();
        ASSERT_TRUE(listener.ok());
        port = *listener->port();
        auto [otx, orx] = make_oneshot<CallbackOutcome>();
        auto [rtx, rrx] = make_signal();
        auto [wtx, wrx] = make_signal();
        outcome = std::move(orx);
        replace = std::move(rtx);
        waiting = std::move(wtx);
        spawn(login_callback_task(std::move(*listener), kState, std::move(otx), std::move(rrx), std::move(wrx)));
    }
    std::optional<CallbackOutcome> result() { return testing::block_on(outcome.receive()); }
    // The parameters of the callback the server accepted, or none when it ended otherwise.
    std::optional<QueryMap> accepted() {
        std::optional<CallbackOutcome> got = result();
        if (!got || !std::holds_alternative<QueryMap>(*got)) return std::nullopt;
        return std::get<QueryMap>(std::move(*got));
    }
    std::string exchange(const std::string& request) { return RawTcp(port).exchange(request); }

    std::uint16_t port = 0;
    OneshotReceiver<CallbackOutcome> outcome;
    SignalSender replace;
    SignalSender waiting;
};

TEST_F(CallbackServer, WrongPathsAndStatesGetErrorPagesAndTheServerWaitsOn) {
    start();
    EXPECT_EQ(exchange(get("/favicon.ico")), kNotFound);
    EXPECT_EQ(exchange(get("/")), kNotFound);
    EXPECT_EQ(exchange(get("/call?state=" + kState)), kNotFound);
    // The path is matched whole.
    for (const char* path : {"/callback/", "/callbackXYZ/../x", "/callback.html", "/x/callback", "/Callback"})
        EXPECT_EQ(exchange(get(path + ("?state=" + kState))), kNotFound) << path;
    EXPECT_EQ(exchange(get("/callback")), kConflict);
    EXPECT_EQ(exchange(get("/callback?state=" + kState.substr(0, 31))), kConflict);
    EXPECT_EQ(exchange(get("/callback?state=" + kState + "0")), kConflict);
    EXPECT_EQ(exchange(get("/callback?state=" + kState + "&state=wrong")), kConflict);  // the later one counts
    // The body's value beats the query's.
    EXPECT_EQ(exchange("POST /callback?state=" + kState +
                       " HTTP/1.1\r\nContent-Type: application/x-www-form-urlencoded\r\nContent-Length: 11\r\n\r\n"
                       "state=wrong"),
              kConflict);
    // Connection-level faults get no reply at all.
    EXPECT_EQ(exchange("GARBAGE\r\n\r\n"), "");
    EXPECT_EQ(exchange("\r\n\r\n"), "");
    {
        RawTcp half(port);
        half.send("GET /callback?state=" + kState + " HTTP/1.1\r\n");
        half.close_sending();
        EXPECT_EQ(half.read_all(), "");
    }
    // Still waiting: the right callback is accepted, any method, the state at the end of the query.
    EXPECT_EQ(exchange("PUT /callback?state=wrong&token=t%20k&email=a%40b.c&state=" + kState +
                       " HTTP/1.0\r\n\r\n"),
              kSignedIn);
    auto got = accepted();
    ASSERT_TRUE(got);
    // The empty body is parsed too and gives its one empty piece.
    EXPECT_EQ(*got, (QueryMap{{"state", kState}, {"token", "t k"}, {"email", "a@b.c"}, {"", ""}}));
    EXPECT_TRUE(refused_soon(port));
}

TEST_F(CallbackServer, ErrorParameterGivesTheCancelPageAndIsDeliveredWhole) {
    start();
    EXPECT_EQ(exchange(get("/callback?state=" + kState + "&token=tok&error=")), kCancelled);
    auto got = accepted();
    ASSERT_TRUE(got);
    EXPECT_EQ(*got, (QueryMap{{"state", kState}, {"token", "tok"}, {"error", ""}, {"", ""}}));
}

TEST_F(CallbackServer, BodyIsReadToItsContentLength) {
    start();
    // The first Content-Length line that reads as a number counts; only its 5 bytes are parsed.
    EXPECT_EQ(exchange("POST /callback?state=" + kState +
                       " HTTP/1.1\r\nContent-Length: abc\r\n  content-LENGTH :  +5 \r\nContent-Length: 99\r\n\r\n"
                       "error&token=x"),
              kCancelled);
    auto got = accepted();
    ASSERT_TRUE(got);
    EXPECT_EQ(*got, (QueryMap{{"state", kState}, {"error", ""}}));
}

TEST_F(CallbackServer, BodyCutShortByTheClientIsUsedAsReceived) {
    start();
    RawTcp client(port);
    client.send("POST /callback?state=" + kState + " HTTP/1.1\r\nContent-Length: 10\r\n\r\nerror=");
    client.close_sending();
    EXPECT_EQ(client.read_all(), kCancelled);
}

TEST_F(CallbackServer, BodyBeyond64KiBIsNotParsed) {
    start();
    const std::string body = "a=" + std::string(65536 - 2, 'x') + "&error=1";
    EXPECT_EQ(exchange("POST /callback?state=" + kState + " HTTP/1.1\r\nContent-Length: " +
                       std::to_string(body.size()) + "\r\n\r\n" + body),
              kSignedIn);
    auto got = accepted();
    ASSERT_TRUE(got);
    EXPECT_FALSE(got->count("error"));
    EXPECT_EQ(got->at("a").size(), 65534u);
}

TEST_F(CallbackServer, HeadOver64KiBIsDroppedWithoutReply) {
    start();
    EXPECT_EQ(exchange("GET /callback?state=" + kState + " HTTP/1.1\r\nX: " + std::string(70000, 'x')), "");
    // The limit holds even when the head's end comes with the same bytes: 65,536 bytes of head
    // are read, one more is not.
    const std::string line = "GET /favicon.ico HTTP/1.1\r\nX: ";
    EXPECT_EQ(exchange(line + std::string(65536 - line.size(), 'x') + "\r\n\r\n"), kNotFound);
    EXPECT_EQ(exchange(line + std::string(65537 - line.size(), 'x') + "\r\n\r\n"), "");
    EXPECT_EQ(exchange(line + std::string(72000, 'x') + "\r\n\r\n"), "");
}

TEST_F(CallbackServer, SilentClientsDoNotDelayTheCallback) {
    start();  // the product's limit of 5 s for a connection
    std::vector<std::unique_ptr<RawTcp>> silent;
    for (int i = 0; i < 8; ++i) silent.push_back(std::make_unique<RawTcp>(port));
    const auto before = std::chrono::steady_clock::now();
    EXPECT_EQ(exchange(get("/callback?state=" + kState + "&token=t")), kSignedIn);
    EXPECT_LT(std::chrono::steady_clock::now() - before, std::chrono::seconds(4));  // served beside them
    ASSERT_TRUE(result());
    // The server has ended, and so have the silent connections: each reads the end at once.
    for (auto& s : silent) EXPECT_EQ(s->read_all(), "");
    EXPECT_LT(std::chrono::steady_clock::now() - before, std::chrono::seconds(4));
    EXPECT_TRUE(refused_soon(port));
}

TEST_F(CallbackServer, OneTimeLimitForTheWholeConnection) {
    Timings t;
    t.callback_connection = std::chrono::milliseconds(300);
    start(t);
    {
        RawTcp silent(port);
        EXPECT_EQ(silent.read_all(), "");  // dropped at the limit
    }
    // A client dripping its request, each byte well within the limit, is dropped all the same.
    RawTcp drip(port);
    const std::string request = get("/callback?state=" + kState + "&token=t");
    const auto before = std::chrono::steady_clock::now();
    for (char c : request) {
        if (!drip.send(std::string(1, c))) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        if (std::chrono::steady_clock::now() - before > std::chrono::seconds(2)) break;
    }
    EXPECT_EQ(drip.read_all(), "");
    EXPECT_EQ(exchange(get("/callback?state=" + kState + "&token=t")), kSignedIn);
}

// Whatever ends the server ends its open connections at once: the rest of a callback that was
// on its way gets nothing, a silent client reads the end, and the port refuses.
void expect_everything_ended(std::uint16_t port, RawTcp& drip, RawTcp& silent) {
    const auto ended = std::chrono::steady_clock::now();
    drip.send("&token=t HTTP/1.1\r\n\r\n");
    EXPECT_EQ(drip.read_all(), "");
    EXPECT_EQ(silent.read_all(), "");
    EXPECT_LT(std::chrono::steady_clock::now() - ended, std::chrono::seconds(2));  // not the 5 s limit
    EXPECT_TRUE(refused_soon(port));
}

TEST_F(CallbackServer, DeadlineEndsTheServerWithItsSentence) {
    Timings t;
    t.callback_deadline = std::chrono::milliseconds(300);
    start(t);  // connections may last 5 s, the server far less
    EXPECT_EQ(exchange(get("/callback")), kConflict);  // a wrong callback does not restart the deadline
    RawTcp drip(port), silent(port);
    drip.send("GET /callback?state=" + kState);
    auto got = result();
    ASSERT_TRUE(got && std::holds_alternative<Failure>(*got));
    EXPECT_EQ(std::get<Failure>(*got).message, LOGIN_TIMED_OUT);
    expect_everything_ended(port, drip, silent);
}

TEST_F(CallbackServer, ReplacementEndsTheServerAndSaysSo) {
    start();
    RawTcp drip(port), silent(port);
    drip.send("GET /callback?state=" + kState);
    replace.send(Unit{});
    auto got = result();
    ASSERT_TRUE(got);
    EXPECT_TRUE(std::holds_alternative<LoginReplaced>(*got));
    expect_everything_ended(port, drip, silent);
}

TEST_F(CallbackServer, EndsWhenItsAttemptNoLongerWaits) {
    start();
    waiting = SignalSender();  // the attempt went away (aborted or failed)
    EXPECT_FALSE(result());
    // A late callback is refused instead of showing "signed in" in the browser.
    EXPECT_TRUE(refused_soon(port));
}

TEST(PercentDecode, DecodesEscapesAndKeepsTheRest) {
    struct Case {
        const char* in;
        const char* out;
    } cases[] = {
        {"%41", "A"},
        {"a%4", "a%4"},
        {"%", "%"},
        {"%zz1", "%zz1"},
        {"%4g", "%4g"},
        {"a+b", "a b"},
        {"%2B+%2b", "+ +"},
        {"%ED%95%9C", "한"},
        {"%FF", "\xEF\xBF\xBD"},
        {"%ED%95", "\xEF\xBF\xBD"},
        {"", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(percent_decode(c.in), c.out) << c.in;
}

TEST(ParseQuery, SplitsEveryPieceAndTheLastKeyWins) {
    EXPECT_EQ(parse_query(""), (QueryMap{{"", ""}}));
    EXPECT_EQ(parse_query("a=1&"), (QueryMap{{"a", "1"}, {"", ""}}));
    EXPECT_EQ(parse_query("a=1&a=2&b&c=x=y"), (QueryMap{{"a", "2"}, {"b", ""}, {"c", "x=y"}}));
    EXPECT_EQ(parse_query("n%61me=%EA%B9%80+%EC%B2%A0"), (QueryMap{{"name", "김 철"}}));
}

TEST(ContentLength, FirstReadableLineCountsAndIsCapped) {
    EXPECT_EQ(content_length("POST / HTTP/1.1"), 0u);
    EXPECT_EQ(content_length("POST / HTTP/1.1\r\nContent-Length: 12"), 12u);
    EXPECT_EQ(content_length("POST / HTTP/1.1\r\nContent-Length: ++3\r\ncontent-length: 4"), 4u);
    EXPECT_EQ(content_length("POST / HTTP/1.1\r\nContent-Length: -3\r\nContent-Length:"), 0u);
    EXPECT_EQ(content_length("POST / HTTP/1.1\r\nContent-Length: 99999999999999999999\r\nContent-Length: 7"), 7u);
    EXPECT_EQ(content_length("POST / HTTP/1.1\r\nContent-Length: 18446744073709551615"), 65536u);
    EXPECT_EQ(content_length("POST / HTTP/1.1\r\nX-Content-Length: 3\r\nContent-Length : 1 2"), 0u);
}

}  // namespace
}  // namespace mirevox
