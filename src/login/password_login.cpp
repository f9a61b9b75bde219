/*
 * Signs in with e-mail and password. password_login posts both as JSON, then turns the reply into
 * an Account or a failure sentence. password_login_task passes a success to the signed_in step and
 * a failure to the login error display.
 */
#include "src/login/password_login.h"

#include <utility>

#include "src/account/api.h"
#include "src/account/endpoints.h"
#include "src/account/http_client.h"
#include "src/ui_port/ui_updates.h"

namespace mirevox {

namespace {

// Gives the text at `key` only when `v` is an object whose member there is a string; a missing
// member, a non-string member or a non-object `v` all give nullopt.
std::optional<std::string> text_at(const json::Value& v, const char* key) {
    if (!v.is_object()) return std::nullopt;
    auto it = v.find(key);
    if (it == v.end() || !it->is_string()) return std::nullopt;
    return it->get<std::string>();
}

}  // namespace

Task<Result<Account>> password_login(std::string email, std::string password) {
    HttpRequest request = json_request("POST", endpoints().api_origin + "/api/auth/login",
                                       json::Value{{"email", email}, {"password", std::move(password)}});
    request.headers.push_back({"X-Product", "mirevox"});
    auto reply = co_await http_client().send(std::move(request));
    if (!reply) co_return fail(ApiError::connection_failed().message);
    // A refusal is told by its status alone; an accepted sign-in needs the whole body, and a token
    // that could not go back in a request header is no sign-in either.
    if (reply->success() && reply->body_too_large) co_return fail(ApiError::reply_too_large().message);

    auto body = read_json(*reply);
    // An unreadable body becomes a null value, so the token lookup finds nothing and the reply
    // counts as a wrong password.
    const json::Value value = body ? std::move(body).value() : json::Value();
    auto token = text_at(value, "jwt");
    if (!reply->success() || !token) co_return fail(std::string(WRONG_PASSWORD));
    if (token->size() > BEARER_TOKEN_LIMIT) co_return fail(ApiError::reply_too_large().message);

    const json::Value none;
    const json::Value* user = &none;
    // Without a `user` member the lookups run on a null value, so the typed e-mail and an empty
    // display name are used.
    if (auto it = value.find("user"); it != value.end()) user = &*it;
    co_return Account{std::move(*token), text_at(*user, "email").value_or(std::move(email)),
                      text_at(*user, "displayName").value_or("")};
}

Task<void> password_login_task(WeakWindow window, std::shared_ptr<SharedState> state, std::string email,
                               std::string password, LoginNext next) {
    Result<Account> account = co_await password_login(std::move(email), std::move(password));
    if (account) {
        take_step(next.signed_in, std::move(window), std::move(state), std::move(account).value());
    } else {
        ui_login_error(window, account.error());
    }
}

}  // namespace mirevox
