#include <chrono>
#include <cstdlib>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "src/account/api.h"
#include "src/account/endpoints.h"
#include "src/account/http_client.h"
#include "src/runtime/timings.h"
#include "tests/support/block_on.h"
#include "tests/support/service_fixture.h"

namespace mirevox {
namespace {

using namespace std::chrono_literals;
using devserver::Reply;
using testing::block_on;

const std::string connection_failed = "서버에 연결하지 못했습니다. 인터넷 연결을 확인해 주세요.";
const std::string expired = "로그인이 만료되었습니다. 다시 로그인해 주세요.";

class ApiRequestTest : public testing::ServiceTest {
protected:
    ApiResult get(const std::string& path, std::optional<std::string> tenant = std::nullopt) {
        return block_on(api_request("GET", path, "tok-1", std::move(tenant), std::nullopt));
    }
};

struct ErrorRow {
    const char* name;
    Reply reply;
    ApiError want;
};

TEST_F(ApiRequestTest, TurnsEveryFailedReplyIntoTheSentenceTheUserSees) {
    auto body = &Reply::of;
    Reply truncated = body(200, R"({"events":[1,2,3,4,5,6,7,8]})");
    truncated.fault = Reply::Fault::truncate;
    Reply dropped;
    dropped.fault = Reply::Fault::drop;
    const std::vector<ErrorRow> rows = {
        {"401 whatever its body says", body(401, R"({"error":"token revoked"})"), {expired, true}},
        {"403 with a text error", body(403, R"({"error":"이 조직에 접근할 수 없습니다."})"), {"이 조직에 접근할 수 없습니다.", false}},
        {"500 with a text error", body(500, R"({"error":"Internal \"db\" error"})"), {"Internal \"db\" error", false}},
        {"an empty error text", body(400, R"({"error":""})"), {"", false}},
        {"a number as error", body(500, R"({"error":5})"), {"요청이 실패했습니다(500).", false}},
        {"an object as error", body(422, R"({"error":{"code":1}})"), {"요청이 실패했습니다(422).", false}},
        {"an unreadable body", body(502, "<html>Bad gateway</html>"), {"요청이 실패했습니다(502).", false}},
        {"200 with an empty body", body(200, ""), {"요청이 실패했습니다(200).", false}},
        {"200 with a body that is not JSON", body(200, "{oops"), {"요청이 실패했습니다(200).", false}},
        {"200 with JSON null", body(200, "null"), {"요청이 실패했습니다(200).", false}},
        {"204 without a body", body(204, ""), {"요청이 실패했습니다(204).", false}},
        {"200 whose body is cut off", truncated, {"요청이 실패했습니다(200).", false}},
        {"a dropped connection", dropped, {connection_failed, false}},
    };
    for (const auto& row : rows) {
        server->script("GET", "/api/x", row.reply);
        auto result = get("/api/x");
        ASSERT_FALSE(result.ok()) << row.name;
        EXPECT_EQ(result.error(), row.want) << row.name;
    }
}

TEST_F(ApiRequestTest, ReturnsTheValueOfASuccessEvenWithAnErrorMember) {
    server->script("GET", "/api/x", Reply::of(200, R"({"error":"ignored","n":1})"));
    auto result = get("/api/x");
    ASSERT_TRUE(result.ok());
    EXPECT_EQ(result.value()["n"], 1);
    server->script("GET", "/api/x", Reply::of(201, "[]"));
    EXPECT_TRUE(get("/api/x").ok());
}

TEST_F(ApiRequestTest, SendsExactlyTheProductHeaders) {
    json::Value body{{"title", "회의"}, {"mode", "online"}};
    auto result = block_on(api_request("POST", "/api/tenants/t1/events", "tok-1", std::string("t1"), body));
    (void)get("/api/auth/me");
    auto seen = server->requests();
    ASSERT_EQ(seen.size(), 2u);

    const auto& post = seen[0];
    EXPECT_EQ(post.method, "POST");
    EXPECT_EQ(post.target, "/api/tenants/t1/events");
    EXPECT_EQ(post.header("Authorization"), "Bearer tok-1");
    EXPECT_EQ(post.header("X-Product"), "mirevox");
    EXPECT_EQ(post.header("X-Tenant-Id"), "t1");
    EXPECT_EQ(post.header("User-Agent"), "mirevox-desktop/0.4.0");
    EXPECT_EQ(post.header("Content-Type"), "application/json");
    EXPECT_EQ(post.body, R"({"mode":"online","title":"회의"})");

    const auto& me = seen[1];
    EXPECT_EQ(me.method, "GET");
    EXPECT_EQ(me.header("X-Tenant-Id"), std::nullopt);  // not even an empty one
    EXPECT_EQ(me.header("Content-Type"), std::nullopt);
    EXPECT_EQ(me.header("User-Agent"), "mirevox-desktop/0.4.0");
    EXPECT_TRUE(me.body.empty());
}

TEST_F(ApiRequestTest, RefusesHeaderValuesWithLineBreaksAndSendsNothing) {
    for (const std::string& bad : std::vector<std::string>{"tok\r\nX-Injected: 1", "tok\nX", "tok\rX", std::string("tok\0X", 5)}) {
        auto result = block_on(api_request("GET", "/api/auth/me", bad, std::nullopt, std::nullopt));
        ASSERT_FALSE(result.ok());
        EXPECT_EQ(result.error(), (ApiError{connection_failed, false}));
        auto tenant = block_on(api_request("GET", "/api/auth/me", "tok", bad, std::nullopt));
        EXPECT_EQ(tenant.error(), (ApiError{connection_failed, false}));
    }
    EXPECT_TRUE(server->requests().empty());
}

TEST_F(ApiRequestTest, GivesUpAfterTheTimeLimit) {
    Timings fast;
    fast.http_timeout = 300ms;
    set_timings(fast);
    Reply slow = Reply::of(200, "{}");
    slow.delay = 5s;
    server->script("GET", "/api/slow", slow);
    const auto start = std::chrono::steady_clock::now();
    auto result = get("/api/slow");
    EXPECT_LT(std::chrono::steady_clock::now() - start, 4s);
    ASSERT_FALSE(result.ok());
    EXPECT_EQ(result.error().message, connection_failed);
}

TEST_F(ApiRequestTest, ReportsAnUnreachableServerAsAConnectionFailure) {
    const auto url = server->url();
    server.reset();  // its port is closed now
    set_endpoints(Endpoints{url, url, ""});
    auto result = get("/api/auth/me");
    ASSERT_FALSE(result.ok());
    EXPECT_EQ(result.error(), (ApiError{connection_failed, false}));
}

TEST_F(ApiRequestTest, DropsCredentialsWhenARedirectLeavesTheOrigin) {
    devserver::Server other;
    ASSERT_TRUE(other.start());
    other.script("GET", "/elsewhere", Reply::of(200, R"({"moved":true})"));
    server->script("GET", "/api/here", Reply::of(200, R"({"same":true})"));
    Reply to_other = Reply::of(307, "");
    to_other.headers = {{"Location", other.url() + "/elsewhere"}};
    server->script("GET", "/api/away", to_other);
    Reply same_origin = Reply::of(302, "");
    same_origin.headers = {{"Location", "/api/here"}};
    server->script("GET", "/api/stay", same_origin);

    auto moved = get("/api/away", "t1");
    ASSERT_TRUE(moved.ok());
    EXPECT_EQ(moved.value()["moved"], true);
    ASSERT_EQ(other.requests().size(), 1u);
    const auto there = other.requests()[0];
    EXPECT_EQ(there.header("Authorization"), std::nullopt);
    EXPECT_EQ(there.header("X-Tenant-Id"), std::nullopt);
    EXPECT_EQ(there.header("X-Product"), "mirevox");

    auto stayed = get("/api/stay", "t1");
    ASSERT_TRUE(stayed.ok());
    const auto seen = server->requests();
    EXPECT_EQ(seen.back().path, "/api/here");
    EXPECT_EQ(seen.back().header("Authorization"), "Bearer tok-1");
    EXPECT_EQ(seen.back().header("X-Tenant-Id"), "t1");
}

TEST_F(ApiRequestTest, NeverCarriesARequestBodyToAnotherOrigin) {
    devserver::Server other;
    ASSERT_TRUE(other.start());
    other.script("POST", "/elsewhere", Reply::of(200, R"({"moved":true})"));
    server->script("POST", "/api/here", Reply::of(200, R"({"same":true})"), -1);
    for (int status : {307, 308}) {
        Reply away = Reply::of(status, "");
        away.headers = {{"Location", other.url() + "/elsewhere"}};
        server->script("POST", "/api/login", away);
        auto sent = block_on(http_client().send(json_request("POST", server->url() + "/api/login", {{"password", "pw"}})));
        EXPECT_FALSE(sent.ok()) << status;
        // Within the origin the body goes along as before.
        Reply here = Reply::of(status, "");
        here.headers = {{"Location", "/api/here"}};
        server->script("POST", "/api/login", here);
        auto stayed = block_on(http_client().send(json_request("POST", server->url() + "/api/login", {{"password", "pw"}})));
        ASSERT_TRUE(stayed.ok()) << status;
        EXPECT_EQ(stayed->body, R"({"same":true})");
        EXPECT_EQ(server->requests().back().body, R"({"password":"pw"})");
    }
    EXPECT_TRUE(other.requests().empty());
}

TEST_F(ApiRequestTest, AReplyBodyPastTheLimitIsUnreadable) {
    const std::string huge = "[\"" + std::string(HTTP_BODY_LIMIT, 'x') + "\"]";
    server->script("GET", "/api/huge", Reply::of(200, huge), 2);
    auto reply = block_on(http_client().send(HttpRequest{"GET", server->url() + "/api/huge", {}, std::nullopt}));
    ASSERT_TRUE(reply.ok());
    EXPECT_TRUE(reply->body_error);
    EXPECT_TRUE(reply->body_too_large);
    EXPECT_LE(reply->body.size(), HTTP_BODY_LIMIT);
    EXPECT_FALSE(read_json(*reply).ok());
    EXPECT_EQ(get("/api/huge").error(), ApiError::reply_too_large());
}

// A reply refused for its size is said to be too large, not a failed request, whatever JSON it
// holds and whatever its status but 401; a reply of the limit itself is still read.
TEST_F(ApiRequestTest, AReplyRefusedForItsSizeIsSaidToBeTooLarge) {
    const ApiError too_large{"서버의 응답이 너무 커서 읽지 못했습니다.", false};
    json::Value events = json::Value::array();
    for (int i = 0; i < 3; ++i) events.push_back({{"id", "e" + std::to_string(i)}, {"useCase", "meeting"}});
    const std::vector<ErrorRow> rows = {
        {"a 22 MiB meeting list", Reply::json(200, {{"events", events}}).padded_to(22u << 20), too_large},
        {"one byte past the limit", Reply::json(200, {{"n", 1}}).padded_to(HTTP_BODY_LIMIT + 1), too_large},
        {"an error text past the limit", Reply::error(403, "없음").padded_to(HTTP_BODY_LIMIT + 1), too_large},
        {"401 past the limit", Reply::error(401, "revoked").padded_to(HTTP_BODY_LIMIT + 1), {expired, true}},
    };
    for (const auto& row : rows) {
        server->script("GET", "/api/x", row.reply);
        auto result = get("/api/x");
        ASSERT_FALSE(result.ok()) << row.name;
        EXPECT_EQ(result.error(), row.want) << row.name;
    }
    server->script("GET", "/api/x", Reply::json(200, {{"n", 1}}).padded_to(HTTP_BODY_LIMIT));
    auto at_limit = get("/api/x");
    ASSERT_TRUE(at_limit.ok()) << at_limit.error().message;
    EXPECT_EQ(at_limit.value()["n"], 1);
}

TEST_F(ApiRequestTest, StopsFollowingEndlessRedirects) {
    Reply loop = Reply::of(302, "");
    loop.headers = {{"Location", "/api/loop"}};
    server->script("GET", "/api/loop", loop, -1);
    auto result = get("/api/loop");
    EXPECT_EQ(result.error(), (ApiError{connection_failed, false}));
    EXPECT_EQ(server->requests().size(), 11u);  // the request and ten redirects
}

TEST(LoopbackUrl, OnlyThisMachineWithAPort) {
    struct Row {
        const char* url;
        bool loopback;
    } rows[] = {
        {"http://127.0.0.1:8080", true},
        {"http://localhost:1/api", true},
        {"http://127.0.0.1:1@example.com", false},
        {"http://127.0.0.1:1@example.com/", false},
        {"http://127.0.0.1.example.com:80", false},
        {"http://localhost.example.com:80", false},
        {"http://127.0.0.1:80?x=@example.com", false},
        {"http://127.0.0.1", false},
        {"http://127.0.0.1:", false},
        {"https://127.0.0.1:8080", false},
        {"http://user@127.0.0.1:8080", false},
    };
    for (const auto& row : rows) EXPECT_EQ(is_loopback_url(row.url, "http"), row.loopback) << row.url;
    EXPECT_TRUE(is_loopback_url("ws://127.0.0.1:9/transcribe-websocket", "ws"));
    EXPECT_FALSE(is_loopback_url("wss://127.0.0.1:9", "ws"));
}

TEST(EncodePathSegment, EscapesEveryByteOutsideTheUnreservedSet) {
    struct Row {
        std::string in, out;
    };
    for (const auto& [in, out] : std::vector<Row>{
             {"", ""},
             {"AZaz09-._~", "AZaz09-._~"},
             {" ", "%20"},
             {"/", "%2F"},
             {"ç", "%C3%A7"},
             {"회의", "%ED%9A%8C%EC%9D%98"},
             {"a?b#c%d+e", "a%3Fb%23c%25d%2Be"},
             {std::string("\0\xff", 2), "%00%FF"},
             {".", "%2E"},  // a dot segment would be folded into the path before it
             {"..", "%2E%2E"},
             {"...", "..."},
             {"a..b", "a..b"},
         })
        EXPECT_EQ(encode_path_segment(in), out) << in;
}

TEST_F(ApiRequestTest, EncodedIdentifiersReachTheServerIntact) {
    const std::string tenant = "팀 ç/1?";
    server->route("GET", "/api/tenants/{tenant}/events",
                  [](const devserver::Request& r) { return Reply::json(200, {{"tenant", r.params.at("tenant")}}); });
    auto result = get("/api/tenants/" + encode_path_segment(tenant) + "/events", tenant);
    ASSERT_TRUE(result.ok());
    EXPECT_EQ(result.value()["tenant"], tenant);
    EXPECT_EQ(server->requests()[0].target, "/api/tenants/%ED%8C%80%20%C3%A7%2F1%3F/events");
}

TEST_F(ApiRequestTest, TakesTheProxyFromTheEnvironment) {
    devserver::Server proxy;
    ASSERT_TRUE(proxy.start());
    proxy.script("GET", "http://service.invalid/api/auth/me", Reply::of(200, R"({"via":"proxy"})"));
    ::setenv("HTTP_PROXY", proxy.url().c_str(), 1);
    set_endpoints(Endpoints{"http://service.invalid", "http://service.invalid", ""});
    auto result = get("/api/auth/me");
    ::unsetenv("HTTP_PROXY");
    ASSERT_TRUE(result.ok()) << result.error().message;
    EXPECT_EQ(result.value()["via"], "proxy");
    EXPECT_EQ(proxy.requests().at(0).header("Authorization"), "Bearer tok-1");
}

TEST(HttpClient, HasTheProductSettings) {
    auto client = http_client();
    EXPECT_EQ(client.timeout, 20s);
    EXPECT_EQ(client.user_agent, "mirevox-desktop/0.4.0");
    EXPECT_EQ(endpoints().api_origin, std::string(API_ORIGIN));
    EXPECT_EQ(API_ORIGIN.substr(0, 8), "https://");
    EXPECT_EQ(WEB_ORIGIN.substr(0, 8), "https://");
}

TEST(HttpClient, RefusesATlsServerItCannotVerify) {
    // A plain-text listener on loopback cannot complete a TLS handshake: a connection failure.
    devserver::Server plain;
    ASSERT_TRUE(plain.start());
    auto reply = block_on(http_client().send(HttpRequest{"GET", "https://127.0.0.1:" + std::to_string(plain.port()) + "/", {}, {}}));
    EXPECT_FALSE(reply.ok());
}

}  // namespace
}  // namespace mirevox
