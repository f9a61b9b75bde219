/*
 * Asks the web API for a speech-service key for one event, sending the event id, the kind and the
 * operator code as JSON, and yields the reply's value text or a short reason why none came.
 */
#include "src/soniox/realtime_token.h"

#include "src/account/api.h"
#include "src/account/endpoints.h"
#include "src/account/http_client.h"
#include "src/records/json.h"

namespace mirevox {

Task<Result<std::string>> fetch_realtime_token(std::string event_id, std::string operator_code) {
    const json::Value body{{"eventId", std::move(event_id)}, {"kind", "soniox"}, {"operatorCode", std::move(operator_code)}};
    auto reply = co_await http_client().send(json_request("POST", endpoints().web_origin + "/api/realtime/token", body));
    if (!reply) co_return fail(reply.error());
    // A failed status is reported before the body's size is looked at, so an error reply that was
    // too large reads as "token <status>".
    if (!reply->success()) co_return fail("token " + std::to_string(reply->status));
    if (reply->body_too_large) co_return fail(ApiError::reply_too_large().message);
    auto value = read_json(*reply);
    if (!value) co_return fail(value.error());
    if (value->is_object()) {
        auto key = value->find("value");
        if (key != value->end() && key->is_string()) {
            // The key goes into the connection's request header: one that could not is refused here.
            if (key->get_ref<const std::string&>().size() > BEARER_TOKEN_LIMIT)
                co_return fail(ApiError::reply_too_large().message);
            co_return key->get<std::string>();
        }
    }
    // Reached for a reply that is not a JSON object, or whose value is missing or not a text.
    co_return fail("token");
}

}  // namespace mirevox
