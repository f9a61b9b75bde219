#include "src/soniox/realtime_token.h"

#include "src/account/endpoints.h"
#include "src/account/http_client.h"
#include "src/records/json.h"

namespace mirevox {

Task<Result<std::string>> fetch_realtime_token(std::string event_id, std::string operator_code) {
    const json::Value body{{"eventId", std::move(event_id)}, {"kind", "soniox"}, {"operatorCode", std::move(operator_code)}};
    auto reply = co_await http_client().send(json_request("POST", endpoints().web_origin + "/api/realtime/token", body));
    if (!reply) co_return fail(reply.error());
    if (!reply->success()) co_return fail("token " + std::to_string(reply->status));
    auto value = read_json(*reply);
    if (!value) co_return fail(value.error());
    if (value->is_object()) {
        auto key = value->find("value");
        if (key != value->end() && key->is_string()) co_return key->get<std::string>();
    }
    co_return fail("token");
}

}  // namespace mirevox
