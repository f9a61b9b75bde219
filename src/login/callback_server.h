// The loopback callback server of one browser sign-in attempt: a small HTTP/1.1 server on
// 127.0.0.1 that takes the sign-in result the web page sends the browser back with.
//
// It serves its connections side by side, each within one time limit for the whole connection.
// "/callback" with the attempt's state gets the 200 page, the window closer is started, the
// parameters go to the attempt and the server ends; another state gets 409 and any other path
// 404, and the server waits on. It also ends at its deadline, when a newer attempt replaces it,
// and when its own attempt no longer waits for it, at once, with every connection still open: a
// late callback is refused instead of showing "signed in" in a browser while the app is not.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>

#include "src/records/result.h"
#include "src/runtime/queue.h"
#include "src/runtime/runtime.h"

namespace mirevox {

using QueryMap = std::map<std::string, std::string>;

// What the server hands its attempt: the accepted callback's parameters, or a failure text.
using CallbackOutcome = Result<QueryMap>;

inline constexpr std::string_view LOGIN_TIMED_OUT = "로그인 시간이 지났습니다. 다시 시도해 주세요.";
inline constexpr std::size_t CALLBACK_READ_SIZE = 8192;
inline constexpr std::size_t CALLBACK_HEAD_LIMIT = 65536;
inline constexpr std::size_t CALLBACK_BODY_LIMIT = 65536;

// A TCP listener bound to 127.0.0.1 at a port chosen by the system.
class LoopbackListener {
public:
    struct Impl;
    // The failure is the system's description.
    static Result<LoopbackListener> bind();
    // The port, or the system's error text.
    Result<std::uint16_t> port() const;

    LoopbackListener(LoopbackListener&&) noexcept;
    LoopbackListener& operator=(LoopbackListener&&) noexcept;
    ~LoopbackListener();
    Impl& impl() const { return *impl_; }

private:
    explicit LoopbackListener(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> impl_;
};

// The server. `replaced` fires (or its sender goes) when a newer attempt starts; `attempt` ends
// when the attempt stops waiting. Delivers at most one outcome; the listener closes when it ends.
Task<void> login_callback_task(LoopbackListener listener, std::string expected_state,
                               OneshotSender<CallbackOutcome> outcome, SignalReceiver replaced,
                               SignalReceiver attempt);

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

}  // namespace mirevox
