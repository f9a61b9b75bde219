// Authorised requests to the API server and the failures the user sees.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>

#include "src/records/json.h"
#include "src/runtime/runtime.h"

namespace mirevox {

// The failure of an API request as the user sees it: the finished sentence, and whether the
// server rejected the sign-in (a 401 reply), upon which the caller signs the user out.
struct ApiError {
    std::string message;
    bool expired = false;
    bool operator==(const ApiError&) const = default;

    static ApiError connection_failed();  // no reply: connection, TLS, time-out, unbuildable request
    static ApiError sign_in_expired();    // 401
    static ApiError status(int code);     // any other failed reply without a usable error text
    static ApiError reply_too_large();    // a reply refused for its size (past HTTP_BODY_LIMIT)
};

// The reply's JSON value, or the ApiError.
class [[nodiscard]] ApiResult {
public:
    ApiResult(json::Value value) : v_(std::in_place_index<0>, std::move(value)) {}
    ApiResult(ApiError error) : v_(std::in_place_index<1>, std::move(error)) {}
    bool ok() const { return v_.index() == 0; }
    json::Value& value() { return std::get<0>(v_); }
    const json::Value& value() const { return std::get<0>(v_); }
    const ApiError& error() const { return std::get<1>(v_); }

private:
    std::variant<json::Value, ApiError> v_;
};

// `method` on API_ORIGIN + `path`, with "Authorization: Bearer <token>", "X-Product: mirevox",
// "X-Tenant-Id" when a tenant is given, and `body` as JSON when given.
Task<ApiResult> api_request(std::string method, std::string path, std::string token,
                            std::optional<std::string> tenant, std::optional<json::Value> body);

// Every byte outside A-Z a-z 0-9 - . _ ~ as %XX (upper-case hexadecimal), byte by byte of UTF-8.
std::string encode_path_segment(std::string_view text);

}  // namespace mirevox
