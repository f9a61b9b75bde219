#include "app/launchers.h"

#include <cstdint>
#include <utility>

#include "src/account/refresh.h"
#include "src/knowledge/suggest.h"
#include "src/knowledge/tasks.h"
#include "src/runtime/task.h"
#include "src/runtime/timings.h"
#include "src/session/session.h"
#include "app/sign_in.h"
#include "src/ui_port/ticker.h"
#include "src/ui_port/ui_updates.h"

namespace mirevox {

namespace {

// The steps each task takes next: these launchers and the sign-in application, so that the tasks
// never start one another themselves.
// A session's failures are said where the user is: before the session is shown, on the error line
// of the page they acted on when it has one (the new-meeting page, the talk page), else as the
// window's notice (the header above another page, the meeting list); once it is shown, on the page
// of the session: a talk's page has an error line, a meeting's live page has none, so there it is
// the window's notice.
struct FailureLines {
    FailureLine before_shown;
    FailureLine once_shown;
};

FailureLines failure_lines(const SessionRequest& request) {
    const FailureLine once_shown = request.kind == SessionKind::talk ? FailureLine::error_text : FailureLine::notice;
    switch (request.from) {
        case StartedFrom::new_meeting_page:
        case StartedFrom::talk_page: return {FailureLine::error_text, once_shown};
        case StartedFrom::header:
        case StartedFrom::meeting_list: break;
    }
    return {FailureLine::notice, once_shown};
}
SummaryNext summary_next() { return {stop_session_block, refresh_account}; }
DebounceNext debounce_next() { return {request_suggestions}; }
// The refresh fills only the meeting list: its failures show as a notice wherever it was started
// (the list's button or entry, a sign-in, the end of a session).
RefreshNext refresh_next() { return {show_error_notice}; }

}  // namespace

SessionNext session_steps(const SessionRequest& request) {
    const FailureLines where = failure_lines(request);
    SessionNext next{show_error, {}, schedule_suggestions, {}};
    if (where.before_shown == FailureLine::notice) next.show_error = show_error_notice;
    next.start_failed = [line = where.once_shown](WeakWindow window, std::shared_ptr<SharedState>, std::string text) {
        ui_session_failed(window, std::move(text), line);
        if (line == FailureLine::notice) spawn(notice_reset(std::move(window)));
    };
    // A lost stream: the end says its sentence on the session's page, or as the notice above a meeting.
    next.request_summary = [line = where.once_shown](WeakWindow window, std::shared_ptr<SharedState> state,
                                                     std::optional<std::string> error) {
        if (error && line == FailureLine::notice) {
            show_notice(window, std::move(*error));
            error.reset();
        }
        request_summary(std::move(window), std::move(state), std::move(error));
    };
    return next;
}

void start_session(WeakWindow window, std::shared_ptr<SharedState> state, SessionRequest request) {
    SessionNext next = session_steps(request);
    spawn(run_session(std::move(window), std::move(state), std::move(request), std::move(next)));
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

bool suggestions_due(const StateFields& s, std::chrono::steady_clock::time_point now,
                     std::chrono::steady_clock::duration freshness) {
    return debounce_should_start(s.is_talk, s.note_index != nullptr, s.last_transcript_change, now, freshness);
}

void schedule_suggestions(WeakWindow window, std::shared_ptr<SharedState> state) {
    const auto freshness = timings().debounce_freshness;
    bool due = false;
    {
        auto s = state->lock();
        due = suggestions_due(*s, std::chrono::steady_clock::now(), freshness);
    }
    if (due) spawn(suggestion_debounce_task(std::move(window), std::move(state), debounce_next()));
}

}  // namespace mirevox
