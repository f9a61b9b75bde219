/*
 * Starts each background task of the app with spawn and hands it the next steps it may take, so
 * that a task calls back into these launchers instead of starting other tasks itself. run_session
 * gets show_error, request_summary and schedule_suggestions; summary_task gets stop_session_block
 * and refresh_account; the debounce gets request_suggestions; the account refresh gets show_error.
 * Two launchers touch the shared state under its lock before they spawn: the vault load numbers
 * itself, and the suggestion debounce first checks whether it is due.
 */
#include "src/ui_bridge/launchers.h"

#include <cstdint>
#include <utility>

#include "src/account/refresh.h"
#include "src/knowledge/suggest.h"
#include "src/knowledge/tasks.h"
#include "src/runtime/task.h"
#include "src/runtime/timings.h"
#include "src/session/session.h"
#include "src/ui_bridge/sign_in.h"

namespace mirevox {

namespace {

// The steps each task takes next: these launchers and the sign-in application, so that the tasks
// never start one another themselves.
SessionNext session_next() { return {show_error, request_summary, schedule_suggestions}; }
SummaryNext summary_next() { return {stop_session_block, refresh_account}; }
DebounceNext debounce_next() { return {request_suggestions}; }
RefreshNext refresh_next() { return {show_error}; }

}  // namespace

void start_session(WeakWindow window, std::shared_ptr<SharedState> state, std::optional<Meeting> meeting,
                   bool is_talk, bool use_microphone, std::string title) {
    spawn(run_session(std::move(window), std::move(state), std::move(meeting), is_talk, use_microphone,
                      std::move(title), session_next()));
}

void request_suggestions(WeakWindow window, std::shared_ptr<SharedState> state, std::optional<std::string> question) {
    spawn(suggestions_task(std::move(window), std::move(state), std::move(question)));
}

void request_summary(WeakWindow window, std::shared_ptr<SharedState> state, std::optional<std::string> error) {
    spawn(summary_task(std::move(window), std::move(state), std::move(error), summary_next()));
}

void start_vault_index(WeakWindow window, std::shared_ptr<SharedState> state, std::string path) {
    // Every load gets a generation of its own; an older load that ends later is dropped.
    const std::uint64_t generation = ++state->lock()->vault_generation;
    spawn(vault_load_task(std::move(window), std::move(state), std::move(path), generation));
}

void refresh_account(WeakWindow window, std::shared_ptr<SharedState> state) {
    spawn(account_refresh_task(std::move(window), std::move(state), refresh_next()));
}

// Only decides and never spawns: passes debounce_should_start whether this is a talk, whether a
// note index is loaded, the last transcript change, now and the freshness window; the caller must
// already hold the lock on the fields it passes.
bool suggestions_due(const StateFields& s, std::chrono::steady_clock::time_point now,
                     std::chrono::steady_clock::duration freshness) {
    return debounce_should_start(s.is_talk, s.note_index != nullptr, s.last_transcript_change, now, freshness);
}

// Spawns the debounce only when suggestions_due says so; otherwise the call does nothing.
void schedule_suggestions(WeakWindow window, std::shared_ptr<SharedState> state) {
    const auto freshness = timings().debounce_freshness;
    bool due = false;
    {
        // The guard lives only inside this block, so the check runs under the lock and spawn runs
        // after it is released.
        auto s = state->lock();
        due = suggestions_due(*s, std::chrono::steady_clock::now(), freshness);
    }
    if (due) spawn(suggestion_debounce_task(std::move(window), std::move(state), debounce_next()));
}

}  // namespace mirevox
