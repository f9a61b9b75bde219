// The UI updates: the one way for handlers and background work to change what the window shows.
//
// Each `ui_*` function packs its values (owned, moved in) into a one-shot closure and posts it
// through the weak window handle. It never blocks. The closure runs later on the UI thread, does
// nothing when the window is gone or when it runs on another thread, and otherwise tells the
// window's views (ui_views.h) what it names, in the order listed. A row list keeps its model: new
// rows are synced into it (only the rows that differ are rewritten, added or removed), and a
// running session's transcript changes edit its lines in place, so that a refresh, a new search or
// a long line costs only what changed and the window keeps every row that stayed.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "src/records/meeting.h"
#include "src/records/transcript_line.h"
#include "src/records/ui_rows.h"
#include "src/ui_port/display_rows.h"
#include "src/state/shared_state.h"
#include "src/ui_port/window_handle.h"

namespace mirevox {

void post_ui_update(const WeakWindow& window, std::function<void(UiWindow&)> update);

// Where the sentence of a failure shows: `error_text`, the error line of the pages that have one
// (and of the login screen), or the `notice` overlay, for the actions of a page without one (the
// meeting list), so that the sentence shows where the user acted and not later on another page.
enum class FailureLine : std::uint8_t { error_text, notice };

void ui_elapsed(const WeakWindow& window, std::string text);                 // elapsed
// The same for the session that started at `started`, only while it is still the one `state`
// holds when the update runs: a ticker's late tick never shows an ended or replaced session's time.
void ui_elapsed(const WeakWindow& window, std::shared_ptr<SharedState> state, std::chrono::steady_clock::time_point started,
                std::string text);
void ui_busy_start(const WeakWindow& window);                                 // busy on, error_text cleared
void ui_busy_on(const WeakWindow& window);                                    // busy on
void ui_busy_off(const WeakWindow& window);                                   // busy off
void ui_error(const WeakWindow& window, std::string text, bool sign_out,     // busy off, [signed_in off], the text
              FailureLine where = FailureLine::error_text);
void ui_login_error(const WeakWindow& window, std::string text);              // busy off, error_text
void ui_browser_login_busy(const WeakWindow& window);                         // pending on, error_text cleared
// Pending off, error_text := text.
void ui_browser_login_status(const WeakWindow& window, std::string text);
// The same for browser sign-in `attempt`, only while it is still the newest attempt of `state`
// (`browser_login_attempt`) when the update runs; a replaced or cancelled attempt changes nothing.
void ui_browser_login_status(const WeakWindow& window, std::shared_ptr<SharedState> state, std::uint64_t attempt,
                             std::string text);
void ui_login_cancelled(const WeakWindow& window);                            // pending off
// Shows the account, signs in, clears busy, pending and error, opens the meeting list, shows the window.
void ui_signed_in(const WeakWindow& window, std::string email, std::string name);
// Signed out: user, meeting list and selection, busy, error line, the last conversation (lines,
// summary, answers, title, status, elapsed time) and the typed meeting name and question cleared.
void ui_signed_out(const WeakWindow& window);
void ui_providers(const WeakWindow& window, std::vector<std::string> ids);    // login_providers
void ui_history(const WeakWindow& window, std::vector<HistoryRow> rows);      // history
void ui_select_meeting(const WeakWindow& window, std::int32_t index);         // selected_index, unchecked
// Title, talk or meeting, elapsed "00:00", not live, level 0, connecting, "연결 중", empty
// suggestions and summaries, the talk's page or the live meeting's.
void ui_session_started(const WeakWindow& window, std::string title, bool talk);
// Busy and connecting off, the text, "시작 못 함".
void ui_session_failed(const WeakWindow& window, std::string text, FailureLine where = FailureLine::error_text);
void ui_stream_ready(const WeakWindow& window);                               // live, not connecting, "통역 중"
void ui_reconnecting(const WeakWindow& window);                               // "다시 연결 중"
void ui_interpreting(const WeakWindow& window);                               // "통역 중"
void ui_level(const WeakWindow& window, float level);                         // input_level, unclamped
void ui_transcript(const WeakWindow& window, std::vector<TranscriptLine> rows);
// Applies the changes, in order, to the lines of the transcript model the window holds (the one the
// last `ui_transcript` or `post_transcript` gave it): each to the line of its number, a line not
// there yet added at the end. Lines that did not change are neither copied nor compared. `level`,
// when given, goes to input_level in the same update.
void ui_transcript_changes(const WeakWindow& window, std::vector<LineChange> changes,
                           std::optional<float> level = std::nullopt);
// Not live, not connecting, level 0, "끝남"; error_text only when a text is given.
void ui_session_ended(const WeakWindow& window, std::optional<std::string> error);
// Each side "· " + its points (already joined with "\n· "), or empty for an empty side.
void ui_summary(const WeakWindow& window, std::string mine, std::string theirs);
void ui_suggest_busy(const WeakWindow& window);                               // "답변을 고르는 중…"
void ui_suggestions(const WeakWindow& window, std::vector<SuggestionRow> rows, std::string footer);
void ui_suggest_status(const WeakWindow& window, std::string text);
void ui_vault_indexed(const WeakWindow& window, std::string path, std::vector<NoteHit> rows);
void ui_note_results(const WeakWindow& window, std::vector<NoteHit> rows);
// The same for note search `search` over `index` (none: no folder), only while that is still the
// newest search of `state` (`note_search`) and `index` is still the one it holds when the update
// runs: an older query's rows, or those of a folder disconnected or replaced meanwhile, never show.
void ui_note_results(const WeakWindow& window, std::shared_ptr<SharedState> state, std::uint64_t search,
                     std::shared_ptr<const NoteIndex> index, std::vector<NoteHit> rows);
void ui_vault_linked(const WeakWindow& window, std::string notice);
void ui_notice(const WeakWindow& window, std::string notice);                 // the notice overlay's text
void ui_notice_clear(const WeakWindow& window);
void ui_vault_disconnected(const WeakWindow& window);                         // vault_path cleared, no notes
// Both languages with their names; the side that changed is written first.
void ui_my_lang(const WeakWindow& window, std::string my_code, std::string their_code);
void ui_their_lang(const WeakWindow& window, std::string their_code, std::string my_code);
void ui_talk_layout(const WeakWindow& window, TalkLayout layout);             // talk_layout, unchecked

// Posts the whole transcript.
void post_transcript(const WeakWindow& window, std::span<const TranscriptLine> lines);
void post_history(const WeakWindow& window, std::span<const Meeting> meetings);

}  // namespace mirevox
