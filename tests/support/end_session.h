// What the end of a session does before its summary, for tests and benchmarks that run a session
// without the notes tasks: take the running session out of the state, then stop it under its own
// lock. Header-only; users link the session library.
#pragma once

#include <memory>
#include <utility>

#include "src/session/session.h"

namespace mirevox::testing {

inline Task<void> end_running_session(std::shared_ptr<SharedState> state) {
    std::shared_ptr<SessionBlock> block;
    {
        auto s = state->lock();
        s->session_started.reset();
        block = std::move(s->session);
        s->session.reset();
    }
    if (block) co_await stop_session_block(std::move(block));
}

}  // namespace mirevox::testing
