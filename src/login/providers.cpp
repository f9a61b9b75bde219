/*
 * Fetches which social sign-in providers are switched on and keeps only the three known ids, for
 * the login screen's buttons.
 */
#include "src/login/providers.h"

#include <algorithm>
#include <utility>

#include "src/account/endpoints.h"
#include "src/account/http_client.h"
#include "src/ui_port/ui_updates.h"

namespace mirevox {

std::vector<std::string> known_providers(const json::Value& reply) {
    if (!reply.is_object()) return {};
    auto listed = reply.find("providers");
    if (listed == reply.end() || !listed->is_array()) return {};
    std::vector<std::string> out;
    // The output follows this list's order, not the reply's: ["kakao","google"] gives
    // {"google","kakao"}. Unknown and non-text entries are dropped, and an id listed twice still
    // appears once.
    for (const char* id : {"google", "naver", "kakao"}) {
        if (std::any_of(listed->begin(), listed->end(), [&](const json::Value& v) { return v.is_string() && v == id; }))
            out.emplace_back(id);
    }
    return out;
}

Task<std::vector<std::string>> fetch_providers() {
    HttpRequest request;
    request.url = endpoints().web_origin + "/api/app/providers";
    auto reply = co_await http_client().send(std::move(request));
    if (!reply) co_return std::vector<std::string>{"google"};
    auto body = read_json(*reply);
    co_return known_providers(body ? std::move(body).value() : json::Value());
}

Task<void> providers_task(WeakWindow window) { ui_providers(window, co_await fetch_providers()); }

}  // namespace mirevox
