// The stand-in service as the program sees it: one whole sign-in and session road over real HTTP.
#include <atomic>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "src/account/api.h"
#include "src/account/endpoints.h"
#include "src/account/http_client.h"
#include "src/runtime/task.h"
#include "tests/support/block_on.h"
#include "tests/support/service_fixture.h"

namespace mirevox {
namespace {

using devserver::Reply;
using testing::block_on;

// Each test runs against the server that the ServiceTest fixture provides, reached through the
// program's own HTTP client and endpoints.
class DevServerTest : public testing::ServiceTest {
protected:
    // Sends a JSON POST to the API origin and waits for the answer; extra headers are added after
    // the ones json_request sets. The Result is an error only when the exchange itself fails, so
    // an HTTP 401 still comes back as a value.
    Result<HttpResponse> post(const std::string& path, const json::Value& body, std::vector<HttpHeader> extra = {}) {
        auto request = json_request("POST", endpoints().api_origin + path, body);
        for (auto& h : extra) request.headers.push_back(std::move(h));
        return block_on(http_client().send(std::move(request)));
    }
};

TEST_F(DevServerTest, ServesTheWholeRoadFromSignInToTheEndedEvent) {
    // A wrong password must be refused with a status, not with a transport error.
    auto refused = post("/api/auth/login", {{"email", "tester@mirevox.test"}, {"password", "wrong"}});
    ASSERT_TRUE(refused);
    EXPECT_EQ(refused->status, 401);

    auto login = post("/api/auth/login", {{"email", "tester@mirevox.test"}, {"password", testing::test_password}});
    ASSERT_TRUE(login);
    auto signed_in = *read_json(*login);
    // The token returned here authorises the api_request calls that follow.
    const std::string token = signed_in["jwt"];
    EXPECT_EQ(signed_in["user"]["displayName"], "테스터");

    auto me = block_on(api_request("GET", "/api/auth/me", token, std::nullopt, std::nullopt));
    ASSERT_TRUE(me.ok());
    // The first membership's tenant scopes the event calls, and its id is encoded before it goes
    // into the path.
    const std::string tenant = me.value()["memberships"][0]["tenant"]["id"];
    const std::string events_path = "/api/tenants/" + encode_path_segment(tenant) + "/events";

    json::Value create{{"mode", "online"}, {"sourceLang", "en"}, {"targetLangs", {"ko"}}, {"title", "주간 회의"}, {"useCase", "meeting"}};
    auto created = block_on(api_request("POST", events_path, token, tenant, create));
    ASSERT_TRUE(created.ok());
    const json::Value event = created.value()["event"];
    EXPECT_EQ(event["title"], "주간 회의");
    // Creating an event does not reveal the operator code; only the detail call below returns it.
    EXPECT_FALSE(event.contains("operatorCode"));

    const std::string id = event["id"];
    auto detail = block_on(api_request("GET", events_path + "/" + encode_path_segment(id), token, tenant, std::nullopt));
    ASSERT_TRUE(detail.ok());
    const std::string code = detail.value()["event"]["operatorCode"];

    // Status changes are authorised by the operator code sent as a bearer token, not by the
    // sign-in token.
    auto wrong = post("/api/rooms/" + id + "/event-status", {{"status", "live"}}, {{"Authorization", "Bearer nope"}});
    EXPECT_EQ(wrong->status, 401);
    auto live = post("/api/rooms/" + id + "/event-status", {{"status", "live"}}, {{"Authorization", "Bearer " + code}});
    EXPECT_EQ(live->status, 200);
    // Reads the server's own record to confirm that the change took effect.
    EXPECT_EQ((*server->event(id))["status"], "live");

    auto list = block_on(api_request("GET", events_path, token, tenant, std::nullopt));
    ASSERT_TRUE(list.ok());
    ASSERT_EQ(list.value()["events"].size(), 1u);
    EXPECT_EQ(list.value()["events"][0]["status"], "live");

    // The summary call carries the operator code in its body rather than in a header.
    auto summary = post("/api/mirevox/summary",
                        {{"eventId", id}, {"operatorCode", code}, {"myLang", "ko"}, {"theirLang", "en"},
                         {"lines", {{{"text", "안녕하세요"}, {"translation", "Hello"}, {"who", "me"}},
                                    {{"text", "Hi"}, {"translation", "안녕"}, {"who", "them"}}}}});
    auto points = *read_json(*summary);
    // Both points come back in Korean, the myLang: the text of the "me" line and the translation
    // of the "them" line.
    EXPECT_EQ(points["summary"]["mine"], json::Value({"안녕하세요"}));
    EXPECT_EQ(points["summary"]["theirs"], json::Value({"안녕"}));

    // A tenant the user has no membership in is refused with an error message, not with data.
    auto other_tenant = block_on(api_request("GET", "/api/tenants/other/events", token, std::string("other"), std::nullopt));
    EXPECT_EQ(other_tenant.error().message, "Forbidden");
}

// The script answers the next two matching requests with 500, and after that the route answers
// normally again.
TEST_F(DevServerTest, ScriptsReplaceTheRouteForAsManyRequestsAsAsked) {
    server->script("GET", "/api/app/providers", Reply::of(500, "boom"), 2);
    auto get = [&] {
        // The query string does not stop the request from matching the scripted path.
        return block_on(http_client().send(HttpRequest{"GET", endpoints().web_origin + "/api/app/providers?x=1", {}, {}}));
    };
    EXPECT_EQ(get()->status, 500);
    EXPECT_EQ(get()->status, 500);
    auto normal = get();
    EXPECT_EQ(normal->status, 200);
    EXPECT_EQ(normal->body, R"({"providers":["google","kakao"]})");
    // Requests are recorded in order, with the query kept apart from the path.
    ASSERT_TRUE(server->wait_for_requests(3));
    EXPECT_EQ(server->requests()[2].query, "x=1");
    server->clear_requests();
    EXPECT_TRUE(server->requests().empty());
}

// A held route keeps its requests unanswered, recorded, until it is let go; other routes answer.
TEST_F(DevServerTest, HoldKeepsARoutesRequestsWaitingUntilReleased) {
    // A hold can match requests through a path pattern.
    server->hold("GET", "/api/{what}/providers");
    // The spawned task shares ownership of the counter. 0 means no answer yet, -1 a failed
    // request, and anything else the status.
    auto answered = std::make_shared<std::atomic<int>>(0);
    spawn([answered]() -> Task<void> {
        const HttpClient client = http_client();
        HttpRequest request{"GET", endpoints().web_origin + "/api/app/providers", {}, {}};
        auto reply = co_await client.send(std::move(request));
        *answered = reply.ok() ? reply->status : -1;
    });
    // Waits until the held request has reached the server before checking that it is still
    // unanswered.
    ASSERT_TRUE(server->wait_for_requests(1));
    auto other = block_on(http_client().send(HttpRequest{"GET", endpoints().web_origin + "/api/auth/me", {}, {}}));
    ASSERT_TRUE(other.ok());
    EXPECT_EQ(other->status, 401);  // answered while the other waits
    EXPECT_EQ(answered->load(), 0);
    server->release("GET", "/api/{what}/providers");
    // Once released, the held request gets the route's normal answer.
    EXPECT_TRUE(testing::wait_until([&] { return answered->load() == 200; }));
}

TEST_F(DevServerTest, StopClosesTheListener) {
    // After stop, a request must fail when it tries to connect.
    server->stop();
    // Refused at once, not accepted and left waiting for the client's time limit.
    auto reply = block_on(http_client().send(HttpRequest{"GET", endpoints().web_origin + "/api/app/providers", {}, {}}));
    ASSERT_FALSE(reply.ok());
    // Matching "onnect" accepts both "Connect" and "connect" in the error text.
    EXPECT_NE(reply.error().find("onnect"), std::string::npos) << reply.error();
}

}  // namespace
}  // namespace mirevox
