// The launchers through which handlers and start-up start the domain's tasks, each with the next
// steps it may take (more launchers, the sign-in application). Each spawns one detached task on the
// process-wide runtime and returns at once; nothing can await or cancel the task, and it reports
// its own failures. Safe from the UI thread and from runtime workers.
#pragma once

#include <chrono>
#include <memory>
#include <optional>
#include <string>

#include "src/session/request.h"
#include "src/state/shared_state.h"
#include "src/ui_port/window_handle.h"

namespace mirevox {

struct SessionNext;  // src/session/session.h

// A live session: a new meeting, a talk, or the request's meeting started again. Its failures are
// said where the user is: before the session is shown, on the error line of the new-meeting page or
// the talk page it was started from, and as the window's notice for a start from the header above
// another page or from the meeting list; once it is shown, on the talk page's error line, or as the
// notice above a meeting's live page, which has no error line.
void start_session(WeakWindow window, std::shared_ptr<SharedState> state, SessionRequest request);
// The next steps `start_session` gives the session asked for by `request`: its failures said where
// the user is (above), a lost stream ended through the summary with its sentence said in the same
// place, every transcript change handed to the suggestion debounce.
SessionNext session_steps(const SessionRequest& request);
// Answer suggestions, for the typed question when one is given.
void request_suggestions(WeakWindow window, std::shared_ptr<SharedState> state, std::optional<std::string> question);
// Ends the running session (showing `error` when given), then asks for its summary.
void request_summary(WeakWindow window, std::shared_ptr<SharedState> state, std::optional<std::string> error);
// Reads and indexes the notes folder.
void start_vault_index(WeakWindow window, std::shared_ptr<SharedState> state, std::string path);
// The tenant and its meeting list; a failure shows as the window's notice.
void refresh_account(WeakWindow window, std::shared_ptr<SharedState> state);
// Starts one suggestion debounce when `suggestions_due` holds now.
void schedule_suggestions(WeakWindow window, std::shared_ptr<SharedState> state);

// Automatic suggestions are for meetings with a loaded notes folder, right after a completed line
// of the other party: its time point is at most `freshness` old (a point in the future counts as 0).
bool suggestions_due(const StateFields& s, std::chrono::steady_clock::time_point now,
                     std::chrono::steady_clock::duration freshness);

}  // namespace mirevox
