// Applying the outcome of a sign-in: a sign-in that succeeded (or a saved one restored at start),
// and a failure to show, possibly because the server no longer accepts the sign-in.
#pragma once

#include <memory>
#include <string_view>

#include "src/account/api.h"
#include "src/login/login_next.h"
#include "src/records/account.h"
#include "src/state/shared_state.h"
#include "src/ui_port/window_handle.h"

namespace mirevox {

// Shown on the login screen when the service hands out a sign-in larger than account.json can
// hold (a token of megabytes).
inline constexpr std::string_view SIGN_IN_TOO_LARGE = "서버가 보낸 로그인 정보가 너무 커서 로그인하지 못했습니다.";

// Saves account.json (a failed write is ignored: the next start asks for a sign-in), stores the
// account, shows the signed-in "home" page and starts the account refresh. A sign-in whose file
// would be too large to read back is refused instead: nothing is stored, the waiting ends and the
// login screen says SIGN_IN_TOO_LARGE, rather than the next start signing the user out unasked.
void apply_login(WeakWindow window, std::shared_ptr<SharedState> state, Account account);

// Signs out, the user's way and an expired sign-in's alike: deletes account.json, forgets the
// account, its tenant and its meeting list; a session that runs or starts ends first, without a
// summary (no capture or stream goes on with no page left to stop it), and its conversation is
// forgotten with the account, in the state and in the window, so that whoever signs in next on this
// computer finds nothing of the previous account. Work begun for the account (a refresh on its way)
// writes and shows nothing any more.
void sign_out(const WeakWindow& window, const std::shared_ptr<SharedState>& state);

// Shows the message and turns busy off. An expired sign-in also signs out (`sign_out`), with the
// message on the login screen.
void show_error(WeakWindow window, std::shared_ptr<SharedState> state, ApiError error);
// The same for an action of the meeting list, which has no error line: the message shows as the
// window's notice for a few seconds. An expired sign-in still signs out, with the message on the
// login screen.
void show_error_notice(WeakWindow window, std::shared_ptr<SharedState> state, ApiError error);

// The next steps of both sign-in flows: `apply_login` once signed in.
LoginNext login_next();

}  // namespace mirevox
