/*
 * Changes the account together with its generation, and swaps the browser sign-in task's abort
 * inside its guarded cell.
 */
#include "src/state/shared_state.h"

#include <utility>

namespace mirevox {

void replace_account(StateFields& s, std::optional<Account> account) {
    s.account = std::move(account);
    s.account_generation = s.account_generation.next();
}

void LoginTaskCell::replace(Abort abort) { put(std::move(abort)); }

void LoginTaskCell::cancel() { put(std::nullopt); }

void LoginTaskCell::put(std::optional<Abort> next) {
    auto task = task_.lock();
    std::optional<Abort> older = std::exchange(*task, std::move(next));
    // An empty cell or an empty std::function is skipped, so cancelling twice does nothing.
    if (older && *older) (*older)();
}

}  // namespace mirevox
