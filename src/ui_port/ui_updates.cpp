/*
 * Implements the UI updates. Each function captures its owned arguments in a closure, and the
 * local post wraps that closure so it gets the window's views when it runs and applies its writes
 * in the listed order. Closures that carry the shared state together with a start time, attempt
 * number, search number or index lock the state again when they run and drop themselves if it no
 * longer matches, so a late result never overwrites a newer one. Sign-in, sign-out and the start,
 * failure and end of a session each reset a fixed group of views in one update.
 */
#include "src/ui_port/ui_updates.h"

#include <memory>
#include <utility>

#include "src/state/languages.h"
#include "src/ui_port/display_rows.h"
#include "src/ui_port/ui_views.h"

namespace mirevox {

namespace {

// Posts `write` as an update over the window's views.
template <class F>
void post(const WeakWindow& window, F write) {
    // mutable lets write move its captured values out into the views; write is moved into the
    // posted closure once.
    post_ui_update(window, [write = std::move(write)](UiWindow& w) mutable {
        // The views are fetched each time the update runs, not when it is posted.
        UiViews v = w.views();
        write(v);
    });
}

// error_text goes to the page's own error line; notice goes to the overlay, for pages that have no
// error line.
void show_failure(UiViews& v, std::string text, FailureLine where) {
    if (where == FailureLine::notice) {
        v.notices.set_notice(std::move(text));
    } else {
        v.notices.set_error_line(std::move(text));
    }
}

// A language with its name.
void show_my_lang(UiViews& v, std::string code) {
    // The name is looked up before code is moved into the setter.
    std::string name = language_name(code);
    v.languages.set_my_lang(std::move(code), std::move(name));
}

void show_their_lang(UiViews& v, std::string code) {
    std::string name = language_name(code);
    v.languages.set_their_lang(std::move(code), std::move(name));
}

// An empty side stays empty instead of becoming a lone bullet; "a\n· b" becomes "· a\n· b", since
// the points come already joined.
std::string bulleted(std::string points) { return points.empty() ? std::string() : "· " + std::move(points); }

}  // namespace

// Every update in this file ends here, the only place that hands work to the window.
void post_ui_update(const WeakWindow& window, std::function<void(UiWindow&)> update) { window.post(std::move(update)); }

void ui_elapsed(const WeakWindow& window, std::string text) {
    post(window, [text = std::move(text)](UiViews& v) mutable { v.session.set_elapsed(std::move(text)); });
}

void ui_elapsed(const WeakWindow& window, std::shared_ptr<SharedState> state, std::chrono::steady_clock::time_point started,
                std::string text) {
    post(window, [state = std::move(state), started, text = std::move(text)](UiViews& v) mutable {
        // Compares start times: a tick posted before the session ended or was replaced carries the
        // old start and is dropped.
        if (state->lock()->session_started != started) return;
        v.session.set_elapsed(std::move(text));
    });
}

void ui_busy_start(const WeakWindow& window) {
    post(window, [](UiViews& v) {
        v.notices.set_busy(true);
        // Starting a new busy action clears any error left by the previous one.
        v.notices.set_error_line({});
    });
}

void ui_busy_on(const WeakWindow& window) {
    post(window, [](UiViews& v) { v.notices.set_busy(true); });
}

void ui_busy_off(const WeakWindow& window) {
    post(window, [](UiViews& v) { v.notices.set_busy(false); });
}

void ui_error(const WeakWindow& window, std::string text, bool sign_out, FailureLine where) {
    post(window, [text = std::move(text), sign_out, where](UiViews& v) mutable {
        v.notices.set_busy(false);
        // The sign-out flag is cleared before the text is shown, in the same update.
        if (sign_out) v.sign_in.set_signed_in(false);
        show_failure(v, std::move(text), where);
    });
}

void ui_login_error(const WeakWindow& window, std::string text) {
    post(window, [text = std::move(text)](UiViews& v) mutable {
        v.notices.set_busy(false);
        // Unlike ui_error, never signs out and always writes the error line.
        v.notices.set_error_line(std::move(text));
    });
}

void ui_browser_login_busy(const WeakWindow& window) {
    post(window, [](UiViews& v) {
        // Waiting for the browser is shown through the pending flag, not the busy flag, and any
        // old error is cleared.
        v.sign_in.set_login_pending(true);
        v.notices.set_error_line({});
    });
}

namespace {
void end_browser_login_wait(UiViews& v, std::string text) {
    v.sign_in.set_login_pending(false);
    v.notices.set_error_line(std::move(text));
}
}  // namespace

void ui_browser_login_status(const WeakWindow& window, std::string text) {
    post(window, [text = std::move(text)](UiViews& v) mutable { end_browser_login_wait(v, std::move(text)); });
}

void ui_browser_login_status(const WeakWindow& window, std::shared_ptr<SharedState> state, std::uint64_t attempt,
                             std::string text) {
    post(window, [state = std::move(state), attempt, text = std::move(text)](UiViews& v) mutable {
        // Judged when the update runs: whatever order the attempts' updates arrive in, only the
        // newest attempt ends the wait.
        if (state->lock()->browser_login_attempt != attempt) return;
        end_browser_login_wait(v, std::move(text));
    });
}

void ui_login_cancelled(const WeakWindow& window) {
    post(window, [](UiViews& v) { v.sign_in.set_login_pending(false); });
}

void ui_signed_in(const WeakWindow& window, std::string email, std::string name) {
    // Calls post_ui_update directly because, besides the views, it must also show the window
    // itself.
    post_ui_update(window, [email = std::move(email), name = std::move(name)](UiWindow& w) mutable {
        UiViews v = w.views();
        v.sign_in.set_user(std::move(email), std::move(name));
        v.sign_in.set_signed_in(true);
        v.notices.set_busy(false);
        v.sign_in.set_login_pending(false);
        v.notices.set_error_line({});
        v.pages.open_page(Page::home);
        // The window is shown only after the account, flags and home page are set, so its first
        // frame is already signed in.
        w.show();
    });
}

// Sign-out also forgets the meeting list and its selection, the last conversation (its lines,
// summary, answers, title and the words about it) and what was typed for the next meeting or
// question, so whoever signs in next never sees the previous account's meetings, talks or words.
// Nothing is busy any more.
void ui_signed_out(const WeakWindow& window) {
    // All of these writes happen in one update, so the window never shows a partly cleared state
    // between them.
    post(window, [](UiViews& v) {
        v.sign_in.set_signed_in(false);
        v.sign_in.set_user({}, {});
        v.history.show_history({});
        v.history.select_meeting(-1);
        v.notices.set_busy(false);
        v.notices.set_error_line({});
        v.transcript.show_transcript({});
        v.session.set_summary({}, {});
        v.suggestions.show_suggestions({});
        v.suggestions.set_suggestion_status({});
        v.session.set_title({}, false);
        v.session.set_status({});
        v.session.set_elapsed({});
        v.session.set_meeting_name({});
        v.suggestions.set_question({});
    });
}

void ui_providers(const WeakWindow& window, std::vector<std::string> ids) {
    post(window, [ids = std::move(ids)](UiViews& v) mutable { v.sign_in.show_providers(std::move(ids)); });
}

void ui_history(const WeakWindow& window, std::vector<HistoryRow> rows) {
    post(window, [rows = std::move(rows)](UiViews& v) mutable { v.history.show_history(std::move(rows)); });
}

void ui_select_meeting(const WeakWindow& window, std::int32_t index) {
    post(window, [index](UiViews& v) { v.history.select_meeting(index); });
}

void ui_session_started(const WeakWindow& window, std::string title, bool talk) {
    post(window, [title = std::move(title), talk](UiViews& v) mutable {
        // The title and kind are written first; the rest of this update resets what a previous
        // session left.
        v.session.set_title(std::move(title), talk);
        // A new session starts from zero, not live yet, even when it replaced one that ran.
        v.session.set_elapsed("00:00");
        v.session.set_live(false);
        v.session.set_level(0.0f);
        v.session.set_connecting(true);
        v.session.set_status("연결 중");
        v.suggestions.show_suggestions({});
        v.session.set_summary({}, {});
        v.suggestions.set_suggestion_status({});
        // The page opens last, after its views have been reset.
        v.pages.open_page(talk ? Page::talk : Page::meeting);
    });
}

void ui_session_failed(const WeakWindow& window, std::string text, FailureLine where) {
    post(window, [text = std::move(text), where](UiViews& v) mutable {
        v.notices.set_busy(false);
        v.session.set_connecting(false);
        // The failure text goes to the chosen line before the status changes.
        show_failure(v, std::move(text), where);
        v.session.set_status("시작 못 함");
    });
}

void ui_stream_ready(const WeakWindow& window) {
    post(window, [](UiViews& v) {
        v.session.set_live(true);
        v.session.set_connecting(false);
        v.session.set_status("통역 중");
    });
}

void ui_reconnecting(const WeakWindow& window) {
    post(window, [](UiViews& v) { v.session.set_status("다시 연결 중"); });
}

void ui_interpreting(const WeakWindow& window) {
    post(window, [](UiViews& v) { v.session.set_status("통역 중"); });
}

void ui_level(const WeakWindow& window, float level) {
    post(window, [level](UiViews& v) { v.session.set_level(level); });
}

void ui_transcript(const WeakWindow& window, std::vector<TranscriptLine> rows) {
    post(window, [rows = std::move(rows)](UiViews& v) mutable { v.transcript.show_transcript(std::move(rows)); });
}

void ui_transcript_changes(const WeakWindow& window, std::vector<LineChange> changes, std::optional<float> level) {
    // Not mutable: the changes are handed to the transcript view as an lvalue, which reads them in
    // place.
    post(window, [changes = std::move(changes), level](UiViews& v) {
        // The level is written in the same update, before the lines change.
        if (level) v.session.set_level(*level);
        v.transcript.apply_transcript_changes(changes);
    });
}

void ui_session_ended(const WeakWindow& window, std::optional<std::string> error) {
    post(window, [error = std::move(error)](UiViews& v) mutable {
        v.session.set_live(false);
        v.session.set_connecting(false);
        v.session.set_level(0.0f);
        v.session.set_status("끝남");
        // Without an error the existing error line is left as it is.
        if (error) v.notices.set_error_line(std::move(*error));
    });
}

void ui_summary(const WeakWindow& window, std::string mine, std::string theirs) {
    post(window, [mine = std::move(mine), theirs = std::move(theirs)](UiViews& v) mutable {
        v.session.set_summary(bulleted(std::move(mine)), bulleted(std::move(theirs)));
    });
}

void ui_suggest_busy(const WeakWindow& window) {
    post(window, [](UiViews& v) { v.suggestions.set_suggestion_status("답변을 고르는 중…"); });
}

void ui_suggestions(const WeakWindow& window, std::vector<SuggestionRow> rows, std::string footer) {
    post(window, [rows = std::move(rows), footer = std::move(footer)](UiViews& v) mutable {
        // The rows are written before their footer.
        v.suggestions.show_suggestions(std::move(rows));
        v.suggestions.set_suggestion_status(std::move(footer));
    });
}

void ui_suggest_status(const WeakWindow& window, std::string text) {
    post(window, [text = std::move(text)](UiViews& v) mutable { v.suggestions.set_suggestion_status(std::move(text)); });
}

void ui_vault_indexed(const WeakWindow& window, std::string path, std::vector<NoteHit> rows) {
    post(window, [path = std::move(path), rows = std::move(rows)](UiViews& v) mutable {
        v.notes.set_vault_path(std::move(path));
        v.notes.show_notes(std::move(rows));
    });
}

void ui_note_results(const WeakWindow& window, std::vector<NoteHit> rows) {
    post(window, [rows = std::move(rows)](UiViews& v) mutable { v.notes.show_notes(std::move(rows)); });
}

void ui_note_results(const WeakWindow& window, std::shared_ptr<SharedState> state, std::uint64_t search,
                     std::shared_ptr<const NoteIndex> index, std::vector<NoteHit> rows) {
    post(window, [state = std::move(state), search, index = std::move(index),
                  rows = std::move(rows)](UiViews& v) mutable {
        // Judged when the update runs, on the thread that numbers the queries: whatever order the
        // searches end in, only the newest query's rows show, and only over the folder still loaded.
        {
            auto s = state->lock();
            // The index is compared as a pointer: a disconnected folder or a reloaded one is a
            // different object, so results for it are dropped even if the search number still
            // matches.
            if (s->note_search != search || s->note_index != index) return;
        }
        // The lock is released before the rows reach the view.
        v.notes.show_notes(std::move(rows));
    });
}

// Uses the same notice overlay as ui_notice; no reset is spawned here.
void ui_vault_linked(const WeakWindow& window, std::string notice) { ui_notice(window, std::move(notice)); }

void ui_notice(const WeakWindow& window, std::string notice) {
    post(window, [notice = std::move(notice)](UiViews& v) mutable { v.notices.set_notice(std::move(notice)); });
}

void ui_notice_clear(const WeakWindow& window) {
    post(window, [](UiViews& v) { v.notices.set_notice({}); });
}

void ui_vault_disconnected(const WeakWindow& window) {
    post(window, [](UiViews& v) {
        v.notes.set_vault_path({});
        v.notes.show_notes({});
    });
}

void ui_my_lang(const WeakWindow& window, std::string my_code, std::string their_code) {
    post(window, [my = std::move(my_code), their = std::move(their_code)](UiViews& v) mutable {
        // The side that changed is written first, then the other side with its name.
        show_my_lang(v, std::move(my));
        show_their_lang(v, std::move(their));
    });
}

void ui_their_lang(const WeakWindow& window, std::string their_code, std::string my_code) {
    post(window, [their = std::move(their_code), my = std::move(my_code)](UiViews& v) mutable {
        show_their_lang(v, std::move(their));
        show_my_lang(v, std::move(my));
    });
}

void ui_talk_layout(const WeakWindow& window, TalkLayout layout) {
    post(window, [layout](UiViews& v) { v.languages.set_talk_layout(layout); });
}

void post_transcript(const WeakWindow& window, std::span<const TranscriptLine> lines) {
    // The span is copied into an owned vector because the closure runs after the caller's lines
    // may be gone.
    ui_transcript(window, std::vector<TranscriptLine>(lines.begin(), lines.end()));
}

void post_history(const WeakWindow& window, std::span<const Meeting> meetings) {
    // The rows are built on the calling thread, with the wall clock read there, before they are
    // posted.
    ui_history(window, history_rows(meetings));
}

}  // namespace mirevox
