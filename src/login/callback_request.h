// What the loopback sign-in server makes of one request it has received: the parameters, and the
// page it answers with. Plain functions of bytes, apart from the server's networking.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace mirevox {

using QueryMap = std::map<std::string, std::string>;

inline constexpr std::size_t CALLBACK_READ_SIZE = 8192;
inline constexpr std::size_t CALLBACK_HEAD_LIMIT = 65536;
inline constexpr std::size_t CALLBACK_BODY_LIMIT = 65536;

// "+" is a space, "%XX" with two hexadecimal digits is that byte, anything else stays; the bytes
// are then read as UTF-8 with U+FFFD for every ill-formed sequence.
std::string percent_decode(std::string_view text);
// Pieces at every "&" (empty ones too), key and value at the first "=", decoded; the last
// occurrence of a key wins.
QueryMap parse_query(std::string_view text);
// The value of the first well-formed Content-Length line of a request head, capped at
// CALLBACK_BODY_LIMIT; 0 without one.
std::uint64_t content_length(std::string_view head);

struct CallbackReply {
    std::string status;  // "200 OK"
    std::string title;
    std::string heading;
};
CallbackReply choose_callback_reply(std::string_view target, const QueryMap& params, std::string_view expected_state);
// The whole reply: head and page.
std::string callback_reply_bytes(const CallbackReply& reply);

// Equality of two secrets in a time that does not depend on where they differ.
bool same_secret(std::string_view a, std::string_view b);

// The title of the success page, which the window closer looks for.
std::string login_window_title(std::string_view state);

struct CallbackRequest {
    CallbackReply reply;
    QueryMap params;  // the query's parameters, then the body's
};
// A request as received: the head up to its first empty line, then the body up to its
// Content-Length (or as far as it came). None when it gets no reply at all: no empty line, a
// head over CALLBACK_HEAD_LIMIT bytes, or a request line without a target.
std::optional<CallbackRequest> answer_callback_request(std::string_view received, std::string_view expected_state);

}  // namespace mirevox
