/*
 * Builds authorised API requests and turns their replies into ApiResult values. api_request sends
 * through http_client and sorts the outcome in a fixed order: no reply, then 401, then an
 * oversized body, then a successful non-null JSON value, then the server's own "error" text, and
 * finally the bare status. The ApiError constructors hold the sentences the user sees, and only
 * sign_in_expired sets expired. encode_path_segment percent-encodes text so that it can be placed
 * in the path passed to api_request as one segment.
 */
#include "src/account/api.h"

#include "src/account/endpoints.h"
#include "src/account/http_client.h"

namespace mirevox {

ApiError ApiError::connection_failed() { return {"서버에 연결하지 못했습니다. 인터넷 연결을 확인해 주세요.", false}; }

ApiError ApiError::sign_in_expired() { return {"로그인이 만료되었습니다. 다시 로그인해 주세요.", true}; }

ApiError ApiError::status(int code) { return {"요청이 실패했습니다(" + std::to_string(code) + ").", false}; }

ApiError ApiError::reply_too_large() { return {"서버의 응답이 너무 커서 읽지 못했습니다.", false}; }

Task<ApiResult> api_request(std::string method, std::string path, std::string token,
                            std::optional<std::string> tenant, std::optional<json::Value> body) {
    std::string url = endpoints().api_origin + path;
    HttpRequest request = body ? json_request(std::move(method), std::move(url), *body)
                               : HttpRequest{std::move(method), std::move(url), {}, std::nullopt};
    request.headers.push_back({"Authorization", "Bearer " + token});
    request.headers.push_back({"X-Product", "mirevox"});
    if (tenant) request.headers.push_back({"X-Tenant-Id", *tenant});

    auto reply = co_await http_client().send(std::move(request));
    if (!reply) co_return ApiError::connection_failed();
    // A 401 is checked before the body, so an expired sign-in is reported even when the reply is
    // too large or unreadable.
    if (reply->status == 401) co_return ApiError::sign_in_expired();
    // Whatever the status, the body was wanted (the value, or the server's error text).
    if (reply->body_too_large) co_return ApiError::reply_too_large();
    auto parsed = read_json(*reply);
    // A body that is not JSON becomes null, so a successful reply with an unreadable or null body
    // falls through to the error-text and status cases.
    json::Value value = parsed ? std::move(parsed.value()) : json::Value();
    if (reply->success() && !value.is_null()) co_return value;
    if (value.is_object()) {
        auto error = value.find("error");
        if (error != value.end() && error->is_string()) co_return ApiError{error->get<std::string>(), false};
    }
    co_return ApiError::status(reply->status);
}

std::string encode_path_segment(std::string_view text) {
    static constexpr char hex[] = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : text) {
        if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
            c == '_' || c == '~') {
            out += static_cast<char>(c);
        } else {
            out += '%';
            // The high four bits come first, then the low four. For example, a space (0x20)
            // becomes %20, and the UTF-8 byte 0xEA becomes %EA.
            out += hex[c >> 4];
            out += hex[c & 15];
        }
    }
    // "." and ".." would be folded into the path before them: never let a segment be one.
    if (out == ".") return "%2E";
    if (out == "..") return "%2E%2E";
    return out;
}

}  // namespace mirevox
