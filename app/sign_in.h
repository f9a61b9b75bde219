// Applying the outcome of a sign-in: a sign-in that succeeded (or a saved one restored at start),
// and a failure to show, possibly because the server no longer accepts the sign-in.
#pragma once

#include <memory>

#include "src/account/api.h"
#include "src/login/login_next.h"
#include "src/records/account.h"
#include "src/state/shared_state.h"
#include "src/ui_port/window_handle.h"

namespace mirevox {

// Saves account.json (a failure is ignored), stores the account, shows the signed-in "home" page
// and starts the account refresh.
void apply_login(WeakWindow window, std::shared_ptr<SharedState> state, Account account);

// Shows the message and turns busy off. An expired sign-in also deletes account.json, forgets the
// account and the tenant (the meeting list stays until the next refresh) and shows the login screen.
void show_error(WeakWindow window, std::shared_ptr<SharedState> state, ApiError error);
// The same for an action of the meeting list, which has no error line: the message shows as the
// window's notice for a few seconds. An expired sign-in still signs out, with the message on the
// login screen.
void show_error_notice(WeakWindow window, std::shared_ptr<SharedState> state, ApiError error);

// The next steps of both sign-in flows: `apply_login` once signed in.
LoginNext login_next();

}  // namespace mirevox
