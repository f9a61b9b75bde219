/*
 * Applies the outcome of a sign-in to the shared state and the window. apply_login saves and
 * stores a new account, then starts its refresh. sign_out clears the file, the session, the
 * conversation, the account, the tenant and the meeting list. The two error functions show an
 * ApiError, signing out first when it has expired. login_next hands apply_login to the sign-in
 * flows.
 */
#include "app/sign_in.h"

#include <utility>

#include "src/account/account_file.h"
#include "src/runtime/task.h"
#include "src/session/session.h"
#include "app/launchers.h"
#include "src/ui_port/ticker.h"
#include "src/ui_port/ui_updates.h"

namespace mirevox {

void apply_login(WeakWindow window, std::shared_ptr<SharedState> state, Account account) {
    // The file is written before anything else changes, so a refused sign-in leaves the state and
    // the window as they were.
    if (save_account(account) == AccountSave::too_large) {
        ui_login_error(window, std::string(SIGN_IN_TOO_LARGE));
        ui_login_cancelled(window);  // a browser sign-in's waiting ends too
        return;
    }
    replace_account(*state->lock(), account);
    ui_signed_in(window, std::move(account.email), std::move(account.name));
    refresh_account(std::move(window), std::move(state));
}

void sign_out(const WeakWindow& window, const std::shared_ptr<SharedState>& state) {
    save_account(std::nullopt);
    EndedSession ended;
    {
        // Every clearing step happens under this one lock, so another thread never sees the
        // account gone with its session or meetings still there.
        auto s = state->lock();
        ended = end_session(*s);
        forget_conversation(*s);
        replace_account(*s, std::nullopt);
        s->tenant_id.reset();
        s->meetings.clear();
    }
    // The session's running parts are stopped in a spawned task only after the lock above is
    // released.
    spawn(stop_session_block(std::move(ended.running)));
    ui_session_ended(window, std::nullopt);
    ui_signed_out(window);
}

void show_error(WeakWindow window, std::shared_ptr<SharedState> state, ApiError error) {
    // Signing out comes before ui_error, so the message is raised on the login screen rather than
    // the page just left.
    if (error.expired) sign_out(window, state);
    ui_error(window, std::move(error.message), error.expired);
}

void show_error_notice(WeakWindow window, std::shared_ptr<SharedState> state, ApiError error) {
    if (error.expired) {
        show_error(std::move(window), std::move(state), std::move(error));
        return;
    }
    ui_error(window, std::move(error.message), false, FailureLine::notice);
    spawn(notice_reset(std::move(window)));
}

LoginNext login_next() { return {apply_login}; }

}  // namespace mirevox
