// The background tasks of the notes subsystem: loading the notes folder, answer suggestions with
// their debounce, and the end of a session with the talk summary. Each is started detached by its
// launcher with the next steps it may take, holds the shared state's lock only to copy or swap a few
// fields, and reports only through posted UI updates.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "src/account/http_client.h"
#include "src/knowledge/suggest.h"
#include "src/knowledge/vault.h"
#include "src/records/result.h"
#include "src/runtime/runtime.h"
#include "src/state/shared_state.h"
#include "src/ui_port/next_step.h"
#include "src/ui_port/window_handle.h"

namespace mirevox {

// Shown for a while when a load of the notes folder broke off (out of memory, say), or the folder
// could not be read at all (missing, an unplugged drive, not a folder, taken away while it was
// read), and the folder therefore shows no notes. The folder stays linked: the next start or pick
// reads it again.
inline constexpr std::string_view VAULT_LOAD_FAILED = "노트 폴더를 읽지 못했어요.";
// Shown for a while when some folders inside the notes folder could not be read: the notes shown
// are not all the folder holds.
inline constexpr std::string_view VAULT_PARTLY_READ = "노트 폴더의 일부를 읽지 못했어요.";

// One load of the notes folder. The walk, the index and the first rows are made on the blocking
// pool; a failure there gives an empty index and the notice VAULT_LOAD_FAILED, folders left out
// the notice VAULT_PARTLY_READ. The index and the
// folder reach the shared state and the window only while `generation` is still
// `StateFields::vault_generation`: the launcher bumps that number for every load it starts, and
// disconnecting the folder bumps it too. `before_open` is the walk's hook (see walk_vault).
Task<void> vault_load_task(WeakWindow window, std::shared_ptr<SharedState> state, std::string folder,
                           std::uint64_t generation, BeforeFolderOpen before_open = {});

// One run of answer suggestions: the final lines of the transcript, the notes that fit the latest
// of them (and the question, as the newest text), one request, and its outcome shown. Without a
// current event nothing happens.
Task<void> suggestions_task(WeakWindow window, std::shared_ptr<SharedState> state, std::optional<std::string> question);

// What the debounce hands on: a run of answer suggestions (no typed question).
struct DebounceNext {
    NextStep<std::optional<std::string>> request_suggestions;
};

// Waits out the quiet time, then asks for suggestions only when no newer completed line of the
// other party came meanwhile.
Task<void> suggestion_debounce_task(WeakWindow window, std::shared_ptr<SharedState> state, DebounceNext next);

// Stops the session held by the block: waits for the block's own lock and, holding it, awaits
// the session's stop (capture ended, last line flushed, "ended" reported when it went live).
using StopSession = std::function<Task<void>(std::shared_ptr<SessionBlock>)>;

// What the end of a session needs beyond the notes: how the session is stopped, and the account
// refresh it starts last.
struct SummaryNext {
    StopSession stop;
    NextStep<> refresh_account;
};

// The end of a session: ends it as every stop does (`end_session`: a start on its way is cut short,
// the running session is taken out of the shared state and stopped), shows the ended state (with
// `error` when given), asks for and shows the summary of a talk in which both sides have final
// lines, and always starts the account refresh last. No failure of the summary request is shown;
// after a sign-out or a newer start neither the ended state nor the summary is shown any more.
Task<void> summary_task(WeakWindow window, std::shared_ptr<SharedState> state, std::optional<std::string> error,
                        SummaryNext next);

// A reply as the request readers take it: none when no reply came, else its status and body, and
// whether that body arrived whole.
std::optional<WebReply> web_reply(const Result<HttpResponse>& response);

}  // namespace mirevox
