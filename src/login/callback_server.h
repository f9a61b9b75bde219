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
#include <memory>
#include <string>
#include <string_view>
#include <variant>

#include "src/login/callback_request.h"
#include "src/records/result.h"
#include "src/runtime/queue.h"
#include "src/runtime/runtime.h"

namespace mirevox {

// A newer attempt replaced the server's own. Nothing to show: the newer attempt's wait is what
// the window shows.
struct LoginReplaced {};

// What the server hands its attempt: the accepted callback's parameters, the sentence of its
// failure (its deadline passed), or that a newer attempt replaced it.
using CallbackOutcome = std::variant<QueryMap, Failure, LoginReplaced>;

inline constexpr std::string_view LOGIN_TIMED_OUT = "로그인 시간이 지났습니다. 다시 시도해 주세요.";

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

}  // namespace mirevox
