// What the end of a session does before its summary, for tests and benchmarks that run a session
// without the notes tasks: the end every stop takes, then the stop of the session taken out under
// its own lock. Header-only; users link the session library.
#pragma once

#include <memory>
#include <utility>

#include "src/session/session.h"

namespace mirevox::testing {

inline Task<void> end_running_session(std::shared_ptr<SharedState> state) {
    EndedSession ended;
    {
        auto s = state->lock();
        ended = end_session(*s);
    }
    co_await stop_session_block(std::move(ended.running));
}

}  // namespace mirevox::testing
