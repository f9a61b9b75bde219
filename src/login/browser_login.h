// Browser sign-in: one attempt opens the web origin's sign-in page for a provider in a small
// browser window and waits for the page to hand the result back through the attempt's loopback
// callback server. At most one server is current in the process: a new attempt ends the previous
// one's server.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "src/login/callback_server.h"
#include "src/login/login_next.h"
#include "src/records/account.h"
#include "src/runtime/runtime.h"
#include "src/state/shared_state.h"
#include "src/ui_port/window_handle.h"

namespace mirevox {

inline constexpr std::string_view LOGIN_PREPARE_FAILED = "로그인 준비에 실패했습니다. 잠시 뒤 다시 해 주세요.";
inline constexpr std::string_view BROWSER_FAILED = "브라우저를 열지 못했습니다.";
inline constexpr std::string_view LOGIN_CANCELLED = "로그인을 취소했습니다.";

// Starts a new attempt: bumps and answers the state's `browser_login_attempt`, which makes every
// older attempt's report stale.
std::uint64_t begin_browser_login_attempt(SharedState& state);

// One attempt, numbered by `begin_browser_login_attempt`; it reports through
// `ui_browser_login_status` (shown only while it is still the newest attempt) or the `signed_in`
// step.
// Aborting it (a newer attempt, the cancel button) posts nothing and also ends its callback server;
// so does an attempt whose server a newer attempt replaced.
Task<void> browser_login_task(std::string provider, WeakWindow window, std::shared_ptr<SharedState> state,
                              std::uint64_t attempt, LoginNext next);

// `count` lower-case hexadecimal digits from the system's cryptographic random source.
std::string random_hex(std::size_t count);
// The 32-digit state of a new attempt.
std::string new_login_state();

// WEB_ORIGIN/api/app/login?provider=<provider, percent-encoded>&port=<port>&state=<state>.
std::string sign_in_url(std::string_view web_origin, std::string_view provider, std::uint16_t port,
                        std::string_view state);

// The account of an accepted callback with a token, else the text to show; nothing once a newer
// attempt replaced this one (that one's wait is what shows).
std::optional<Result<Account>> account_of_outcome(std::optional<CallbackOutcome> outcome);

// How the sign-in page is opened (default: an app window of the system's browser, else the
// default handler). Tests replace it; an empty function restores the default.
using BrowserOpener = std::function<bool(const std::string& url)>;
void set_browser_opener(BrowserOpener opener);

}  // namespace mirevox
