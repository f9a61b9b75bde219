// The one way the program talks HTTP. Every request gets a client of its own from `http_client`
// (whole-request time limit, the program's user agent) and a connection of its own.
//
// Transfers run on one dedicated thread that drives libcurl's multi interface for all requests at
// once, so the runtime's two workers never wait on the network; the waiting task is resumed when
// its reply is complete. TLS trusts only the compiled-in roots, with host names checked.
// Redirects are followed (at most 10): never from https to http, and `Authorization` and
// `X-Tenant-Id` are dropped once a redirect leaves the origin, and a redirect that would carry
// a request body to another origin (307, 308) is refused. A reply body larger than
// HTTP_BODY_LIMIT is not read further (it counts as unread, refused for its size). Proxies come
// from HTTP_PROXY, HTTPS_PROXY, ALL_PROXY and NO_PROXY (upper or lower case).
#pragma once

#include <chrono>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "src/records/json.h"
#include "src/records/result.h"
#include "src/runtime/runtime.h"

namespace mirevox {

inline constexpr std::string_view USER_AGENT = "mirevox-desktop/0.4.0";
// Far above any reply of the service; a larger body is cut off there and set as `body_error`.
inline constexpr std::size_t HTTP_BODY_LIMIT = 8u << 20;
// The longest bearer token taken from a reply (a sign-in token, a speech-service key). It goes
// back in a request header, where servers refuse far less than a reply body may hold, and into
// the saved sign-in; the service's own are a few hundred bytes.
inline constexpr std::size_t BEARER_TOKEN_LIMIT = 64u << 10;

struct HttpHeader {
    std::string name;
    std::string value;
};

struct HttpRequest {
    std::string method = "GET";
    std::string url;
    std::vector<HttpHeader> headers;
    std::optional<std::string> body;
};

struct HttpResponse {
    int status = 0;
    std::vector<HttpHeader> headers;  // of the final reply
    std::string body;
    // Set when the reply head arrived but its body could not be read in full (dropped connection,
    // time-out, a body past HTTP_BODY_LIMIT); `body` then holds what did arrive.
    std::optional<std::string> body_error;
    // The body went past HTTP_BODY_LIMIT: the reply was refused for its size, which the user is
    // told in those words rather than as a failed request.
    bool body_too_large = false;

    bool success() const { return status >= 200 && status <= 299; }
    // The first header of that name, compared without regard to letter case.
    std::optional<std::string> header(std::string_view name) const;
};

class HttpClient {
public:
    std::chrono::milliseconds timeout;
    std::string user_agent;

    // The reply, or a failure when no reply came: no connection, TLS failure, time-out, a refused
    // redirect, or a request that cannot be built (a bad URL, a header value holding CR, LF or
    // NUL). Nothing is sent for a request that cannot be built. An aborted task abandons the
    // transfer.
    Task<Result<HttpResponse>> send(HttpRequest request) const;
};

// A new client with the program's settings: the time limit of the runtime's timings (20 s) and
// USER_AGENT.
HttpClient http_client();

// A request whose body is the compact JSON text of `body`, sent as application/json.
HttpRequest json_request(std::string method, std::string url, const json::Value& body);

// The reply body as JSON; a failure with the client's description when the body could not be
// read in full or is not JSON.
Result<json::Value> read_json(const HttpResponse& response);

}  // namespace mirevox
