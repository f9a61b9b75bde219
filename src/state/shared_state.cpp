#include "src/state/shared_state.h"

namespace mirevox {

void LoginTaskCell::replace(Abort abort) { put(std::move(abort)); }

void LoginTaskCell::cancel() { put(std::nullopt); }

void LoginTaskCell::put(std::optional<Abort> next) {
    auto task = task_.lock();
    std::optional<Abort> older = std::exchange(*task, std::move(next));
    if (older && *older) (*older)();
}

}  // namespace mirevox
