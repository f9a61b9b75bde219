#include "app/sign_in.h"

#include <utility>

#include "src/account/account_file.h"
#include "src/runtime/task.h"
#include "app/launchers.h"
#include "src/ui_port/ticker.h"
#include "src/ui_port/ui_updates.h"

namespace mirevox {

void apply_login(WeakWindow window, std::shared_ptr<SharedState> state, Account account) {
    if (save_account(account) == AccountSave::too_large) {
        ui_login_error(window, std::string(SIGN_IN_TOO_LARGE));
        ui_login_cancelled(window);  // a browser sign-in's waiting ends too
        return;
    }
    state->lock()->account = account;
    ui_signed_in(window, std::move(account.email), std::move(account.name));
    refresh_account(std::move(window), std::move(state));
}

void show_error(WeakWindow window, std::shared_ptr<SharedState> state, ApiError error) {
    if (error.expired) {
        save_account(std::nullopt);
        auto s = state->lock();
        s->account.reset();
        s->tenant_id.reset();
    }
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
