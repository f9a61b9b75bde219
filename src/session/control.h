// The session control: which session is the wanted one and which one runs, and the few steps that
// change it. A start replaces whatever session runs or starts and becomes the wanted one; it shows
// its session and takes the transcript; its session runs; an end (the end button and a lost stream
// through the summary, a sign-out, a newer start) moves past it. Each step works under the state's
// lock, which the caller holds and shares with whatever else it reads or writes there, and never
// waits; stopping a session that was taken out (`stop_session_block`, session.h) is the caller's,
// with the lock released.
#pragma once

#include <chrono>
#include <memory>

#include "src/state/shared_state.h"

namespace mirevox {

struct SessionBlock;  // session.h

// What an end took out of the state.
struct EndedSession {
    std::shared_ptr<SessionBlock> running;  // the session that ran, still to be stopped
    bool start_cut_short = false;           // a start was on its way: it stops itself at its next step
    SessionGeneration after;                // the state's generation from here on: what the end still
                                            // shows belongs to it while no newer start or end came
};

// How every session ends: moves to the next generation, so that a start on its way finds itself
// overtaken at its next step and undoes what it did (its capture, its stream, its "live" report),
// takes the running session out and clears its start time, which ends the elapsed-time ticker.
EndedSession end_session(StateFields& s);

// Forgets the conversation the state holds, as a sign-out does: its lines, its event and the time of
// its last line. No late line of a session that is still stopping comes back.
void forget_conversation(StateFields& s);

// A start on its way, and what it replaced.
struct SessionStart {
    SessionGeneration generation;  // the start's own: it goes on only while the state holds it
    EndedSession replaced;         // whatever ran or started before, ended without a summary
};

// A start takes over: whatever session runs or starts ends, and the start becomes the wanted one.
SessionStart begin_start(StateFields& s);

// A start that stopped with a failure is no longer on its way. Answers whether it is still the
// wanted one, whose failure is said; one that was overtaken says nothing.
bool settle_failed_start(StateFields& s, SessionGeneration generation);

// The wanted start shows its session: the transcript, emptied, holds its lines from now on.
void take_transcript(StateFields& s, SessionGeneration generation);

// Whether the transcript holds the lines of the session of `generation`: until a newer session is
// shown or the conversation is forgotten, also after the session ended.
bool owns_transcript(const StateFields& s, SessionGeneration generation);

// The started session runs: when its start is still the wanted one it becomes the running session,
// started at `now`. Answers whether it did; one that was overtaken is the caller's to stop.
bool begin_running(StateFields& s, SessionGeneration generation, std::shared_ptr<SessionBlock> block,
                   std::chrono::steady_clock::time_point now);

}  // namespace mirevox
