#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "src/account/api.h"
#include "src/account/http_client.h"
#include "src/soniox/realtime_token.h"
#include "tests/support/block_on.h"
#include "tests/support/service_fixture.h"

namespace mirevox {
namespace {

using devserver::Reply;
using testing::block_on;

class RealtimeTokenTest : public testing::ServiceTest {
protected:
    // The default ids serve tests that do not care which event is asked for; block_on waits for
    // the asynchronous fetch so the result can be checked right away.
    Result<std::string> fetch(std::string event = "evt-1", std::string code = "op-1") {
        return block_on(fetch_realtime_token(std::move(event), std::move(code)));
    }
};

TEST_F(RealtimeTokenTest, SendsOnlyTheEventIdKindAndOperatorCode) {
    server->script("POST", "/api/realtime/token", Reply::of(200, R"({"value":"key-1"})"));
    // A quote and Hangul test the JSON encoding: the quote reaches the body escaped, while the
    // Hangul is sent as it is.
    auto key = fetch("evt \"7\"", "코드");
    ASSERT_TRUE(key) << key.error();
    EXPECT_EQ(*key, "key-1");
    auto seen = server->requests();
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].body, R"({"eventId":"evt \"7\"","kind":"soniox","operatorCode":"코드"})");
    EXPECT_EQ(seen[0].header("Content-Type"), "application/json");
    EXPECT_EQ(seen[0].header("User-Agent"), "mirevox-desktop/0.4.0");
    // The request carries no account token, product or tenant header; only the body's three fields
    // go with it.
    for (const char* h : {"Authorization", "X-Product", "X-Tenant-Id"}) EXPECT_EQ(seen[0].header(h), std::nullopt) << h;
}

TEST_F(RealtimeTokenTest, ReadsTheKeyOrSaysWhyThereIsNone) {
    const std::string too_large = ApiError::reply_too_large().message;
    struct Row {
        Reply reply;
        bool ok;
        std::string want;  // the key, or the error text ("" means the client's own text)
    };
    // An empty value is still a key. A non-string value, a missing field, an array or null gives
    // "token", and a non-200 status gives "token" and the code even when the body holds a value.
    // An empty or non-JSON body gives the client's own parse text. The limit rows check the edges:
    // a body of exactly HTTP_BODY_LIMIT and a key of exactly BEARER_TOKEN_LIMIT pass, and one byte
    // more fails. The padded 403 shows the status wins over the size.
    const std::vector<Row> rows = {
        {Reply::of(200, R"({"value":"k","expiresAt":1})"), true, "k"},
        {Reply::of(200, R"({"value":""})"), true, ""},
        {Reply::of(200, R"({"value":5})"), false, "token"},
        {Reply::of(200, R"({"token":"k"})"), false, "token"},
        {Reply::of(200, R"(["k"])"), false, "token"},
        {Reply::of(200, "null"), false, "token"},
        {Reply::of(403, R"({"value":"k"})"), false, "token 403"},
        {Reply::of(401, ""), false, "token 401"},
        {Reply::of(200, ""), false, ""},
        {Reply::of(200, "not json"), false, ""},
        // Too large to take: the reply, or the key that would have to go in a request header.
        {Reply::of(200, R"({"value":"k"})").padded_to(HTTP_BODY_LIMIT + 1), false, too_large},
        {Reply::json(200, {{"value", std::string(6'000'000, 'k')}}), false, too_large},
        {Reply::json(200, {{"value", std::string(BEARER_TOKEN_LIMIT + 1, 'k')}}), false, too_large},
        {Reply::json(200, {{"value", std::string(BEARER_TOKEN_LIMIT, 'k')}}), true, std::string(BEARER_TOKEN_LIMIT, 'k')},
        {Reply::of(200, R"({"value":"k"})").padded_to(HTTP_BODY_LIMIT), true, "k"},
        {Reply::of(403, R"({"value":"k"})").padded_to(HTTP_BODY_LIMIT + 1), false, "token 403"},
    };
    for (const auto& row : rows) {
        // The label holds at most 40 bytes of the body plus its size, so a failing multi-megabyte
        // row stays readable.
        const std::string body = row.reply.body.substr(0, 40) + " (" + std::to_string(row.reply.body.size()) + " bytes)";
        server->script("POST", "/api/realtime/token", row.reply);
        auto key = fetch();
        ASSERT_EQ(key.ok(), row.ok) << body;
        if (row.ok) {
            EXPECT_EQ(*key, row.want) << body;
        } else if (!row.want.empty()) {
            EXPECT_EQ(key.error(), row.want) << body;
        } else {
            // Rows without an expected text only require some message other than the generic
            // "token", i.e. the client's own.
            EXPECT_NE(key.error(), "token") << body;
            EXPECT_FALSE(key.error().empty());
        }
    }
}

TEST_F(RealtimeTokenTest, GetsAFreshKeyFromTheServiceForEveryCall) {
    auto event = server->add_event({});
    const std::string id = event["id"], code = event["operatorCode"];
    auto first = fetch(id, code);
    auto second = fetch(id, code);
    ASSERT_TRUE(first && second);
    EXPECT_NE(*first, *second);
    EXPECT_EQ(fetch(id, "wrong").error(), "token 403");
}

TEST_F(RealtimeTokenTest, ReportsAnUnreachableServiceWithTheClientsText) {
    const auto url = server->url();
    // Dropping the server closes its port, so both endpoints point at an address where nothing
    // listens.
    server.reset();
    set_endpoints(Endpoints{url, url, ""});
    auto key = fetch();
    ASSERT_FALSE(key);
    EXPECT_FALSE(key.error().empty());
    EXPECT_NE(key.error(), "token");
}

}  // namespace
}  // namespace mirevox
