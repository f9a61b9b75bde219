/*
 * Each step is a plain edit of StateFields under the lock the caller holds. Every end or start
 * moves session_generation on, and the later steps of a start (settle_failed_start, begin_running)
 * change state only while its generation is still current, so a start that was overtaken leaves
 * nothing behind.
 */
#include "src/session/control.h"

#include <utility>

namespace mirevox {

EndedSession end_session(StateFields& s) {
    // Any start still holding the old generation now fails is_current at its next step.
    s.session_generation = s.session_generation.next();
    EndedSession ended;
    ended.start_cut_short = std::exchange(s.session_starting, false);
    ended.running = std::move(s.session);
    s.session.reset();
    s.session_started.reset();
    ended.after = s.session_generation;
    return ended;
}

void forget_conversation(StateFields& s) {
    s.transcript.clear();
    s.transcript_owner.reset();
    s.current_event.reset();
    s.last_transcript_change.reset();
}

SessionStart begin_start(StateFields& s) {
    SessionStart start;
    start.replaced = end_session(s);
    // Read after end_session advanced it, so the new start owns the fresh generation.
    start.generation = s.session_generation;
    s.session_starting = true;
    return start;
}

bool settle_failed_start(StateFields& s, SessionGeneration generation) {
    if (!s.is_current(generation)) return false;
    s.session_starting = false;
    return true;
}

void take_transcript(StateFields& s, SessionGeneration generation) {
    s.transcript.clear();
    s.transcript_owner = generation;
}

bool owns_transcript(const StateFields& s, SessionGeneration generation) { return s.transcript_owner == generation; }

bool begin_running(StateFields& s, SessionGeneration generation, std::shared_ptr<SessionBlock> block,
                   std::chrono::steady_clock::time_point now) {
    if (!s.is_current(generation)) return false;
    s.session = std::move(block);
    s.session_started = now;
    s.session_starting = false;
    return true;
}

}  // namespace mirevox
