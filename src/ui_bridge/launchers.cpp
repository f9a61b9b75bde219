#include "src/ui_bridge/launchers.h"

#include <utility>

#include "src/account/refresh.h"
#include "src/runtime/task.h"
#include "src/runtime/timings.h"

namespace mirevox {

namespace {

// Stand-ins for the tasks of the session and notes subsystems: each does nothing until the real
// task replaces it at its launcher below.
Task<void> session_task_stand_in(WeakWindow, std::shared_ptr<SharedState>, std::optional<Meeting>, bool, bool,
                                 std::string) {
    co_return;
}
Task<void> suggestions_task_stand_in(WeakWindow, std::shared_ptr<SharedState>, std::optional<std::string>) {
    co_return;
}
Task<void> summary_task_stand_in(WeakWindow, std::shared_ptr<SharedState>, std::optional<std::string>) {
    co_return;
}
Task<void> vault_load_task_stand_in(WeakWindow, std::shared_ptr<SharedState>, std::string) { co_return; }
Task<void> suggestion_debounce_task_stand_in(WeakWindow, std::shared_ptr<SharedState>) { co_return; }

}  // namespace

void start_session(WeakWindow window, std::shared_ptr<SharedState> state, std::optional<Meeting> meeting,
                   bool is_talk, bool use_microphone, std::string title) {
    spawn(session_task_stand_in(std::move(window), std::move(state), std::move(meeting), is_talk, use_microphone,
                                std::move(title)));
}

void request_suggestions(WeakWindow window, std::shared_ptr<SharedState> state, std::optional<std::string> question) {
    spawn(suggestions_task_stand_in(std::move(window), std::move(state), std::move(question)));
}

void request_summary(WeakWindow window, std::shared_ptr<SharedState> state, std::optional<std::string> error) {
    spawn(summary_task_stand_in(std::move(window), std::move(state), std::move(error)));
}

void start_vault_index(WeakWindow window, std::shared_ptr<SharedState> state, std::string path) {
    spawn(vault_load_task_stand_in(std::move(window), std::move(state), std::move(path)));
}

void refresh_account(WeakWindow window, std::shared_ptr<SharedState> state) {
    spawn(account_refresh_task(std::move(window), std::move(state)));
}

bool suggestions_due(const StateFields& s, std::chrono::steady_clock::time_point now,
                     std::chrono::steady_clock::duration freshness) {
    if (s.is_talk || !s.note_index || !s.last_transcript_change) return false;
    const auto age = now > *s.last_transcript_change ? now - *s.last_transcript_change
                                                     : std::chrono::steady_clock::duration::zero();
    return age <= freshness;
}

void schedule_suggestions(WeakWindow window, std::shared_ptr<SharedState> state) {
    const auto freshness = timings().debounce_freshness;
    bool due = false;
    {
        auto s = state->lock();
        due = suggestions_due(*s, std::chrono::steady_clock::now(), freshness);
    }
    if (due) spawn(suggestion_debounce_task_stand_in(std::move(window), std::move(state)));
}

}  // namespace mirevox
