#include "src/ui_port/ui_updates.h"

#include <memory>
#include <utility>

#include "src/state/languages.h"
#include "src/ui_port/display_rows.h"
#include "ui/frame/app_state.h"
#include "ui/toolkit/model.h"

namespace mirevox {

namespace {

using ui::AppState;

// Posts `write` as an update over the window's AppState.
template <class F>
void post(const WeakWindow& window, F write) {
    post_ui_update(window, [write = std::move(write)](UiWindow& w) mutable { write(w.app_state()); });
}

void set_language(ui::Property<std::string>& code_prop, ui::Property<std::string>& name_prop, std::string code) {
    name_prop.set(language_name(code));
    code_prop.set(std::move(code));
}

void show_failure(AppState& s, std::string text, FailureLine where) {
    (where == FailureLine::notice ? s.notice : s.error_text).set(std::move(text));
}

std::string bulleted(std::string points) { return points.empty() ? std::string() : "· " + std::move(points); }

}  // namespace

void post_ui_update(const WeakWindow& window, std::function<void(UiWindow&)> update) { window.post(std::move(update)); }

void ui_elapsed(const WeakWindow& window, std::string text) {
    post(window, [text = std::move(text)](AppState& s) mutable { s.elapsed.set(std::move(text)); });
}

void ui_elapsed(const WeakWindow& window, std::shared_ptr<SharedState> state, std::chrono::steady_clock::time_point started,
                std::string text) {
    post(window, [state = std::move(state), started, text = std::move(text)](AppState& s) mutable {
        if (state->lock()->session_started != started) return;
        s.elapsed.set(std::move(text));
    });
}

void ui_busy_start(const WeakWindow& window) {
    post(window, [](AppState& s) {
        s.busy.set(true);
        s.error_text.set({});
    });
}

void ui_busy_on(const WeakWindow& window) {
    post(window, [](AppState& s) { s.busy.set(true); });
}

void ui_busy_off(const WeakWindow& window) {
    post(window, [](AppState& s) { s.busy.set(false); });
}

void ui_error(const WeakWindow& window, std::string text, bool sign_out, FailureLine where) {
    post(window, [text = std::move(text), sign_out, where](AppState& s) mutable {
        s.busy.set(false);
        if (sign_out) s.signed_in.set(false);
        show_failure(s, std::move(text), where);
    });
}

void ui_login_error(const WeakWindow& window, std::string text) {
    post(window, [text = std::move(text)](AppState& s) mutable {
        s.busy.set(false);
        s.error_text.set(std::move(text));
    });
}

void ui_browser_login_busy(const WeakWindow& window) {
    post(window, [](AppState& s) {
        s.browser_login_pending.set(true);
        s.error_text.set({});
    });
}

namespace {
void end_browser_login_wait(AppState& s, std::string text) {
    s.browser_login_pending.set(false);
    // A replaced attempt says so only to end its own wait; the newer attempt is what counts.
    if (text != NEW_LOGIN_STARTED) s.error_text.set(std::move(text));
}
}  // namespace

void ui_browser_login_status(const WeakWindow& window, std::string text) {
    post(window, [text = std::move(text)](AppState& s) mutable { end_browser_login_wait(s, std::move(text)); });
}

void ui_browser_login_status(const WeakWindow& window, std::shared_ptr<SharedState> state, std::uint64_t attempt,
                             std::string text) {
    post(window, [state = std::move(state), attempt, text = std::move(text)](AppState& s) mutable {
        // Judged when the update runs: whatever order the attempts' updates arrive in, only the
        // newest attempt ends the wait.
        if (state->lock()->browser_login_attempt != attempt) return;
        end_browser_login_wait(s, std::move(text));
    });
}

void ui_login_cancelled(const WeakWindow& window) {
    post(window, [](AppState& s) { s.browser_login_pending.set(false); });
}

void ui_signed_in(const WeakWindow& window, std::string email, std::string name) {
    post_ui_update(window, [email = std::move(email), name = std::move(name)](UiWindow& w) mutable {
        AppState& s = w.app_state();
        s.user_name.set(std::move(name));
        s.user_email.set(std::move(email));
        s.signed_in.set(true);
        s.busy.set(false);
        s.browser_login_pending.set(false);
        s.error_text.set({});
        s.page.set("home");
        w.show();
    });
}

// Sign-out also forgets the meeting list and its selection, so whoever signs in next never sees
// the previous account's meetings.
void ui_signed_out(const WeakWindow& window) {
    post(window, [](AppState& s) {
        s.signed_in.set(false);
        s.user_name.set({});
        s.user_email.set({});
        ui::sync_rows(s.history, std::vector<HistoryRow>{});
        s.selected_index.set(-1);
    });
}

void ui_providers(const WeakWindow& window, std::vector<std::string> ids) {
    post(window, [ids = std::move(ids)](AppState& s) mutable { ui::sync_rows(s.login_providers, std::move(ids)); });
}

void ui_history(const WeakWindow& window, std::vector<HistoryRow> rows) {
    post(window, [rows = std::move(rows)](AppState& s) mutable { ui::sync_rows(s.history, std::move(rows)); });
}

void ui_select_meeting(const WeakWindow& window, std::int32_t index) {
    post(window, [index](AppState& s) { s.selected_index.set(index); });
}

void ui_session_started(const WeakWindow& window, std::string title, bool talk) {
    post(window, [title = std::move(title), talk](AppState& s) mutable {
        s.session_title.set(std::move(title));
        s.session_is_talk.set(talk);
        // A new session starts from zero, not live yet, even when it replaced one that ran.
        s.elapsed.set("00:00");
        s.live.set(false);
        s.input_level.set(0.0f);
        s.connecting.set(true);
        s.status_text.set("연결 중");
        ui::sync_rows(s.suggestions, std::vector<SuggestionRow>{});
        s.summary_mine.set({});
        s.summary_theirs.set({});
        s.suggestion_status.set({});
        s.page.set(talk ? "talk" : "meeting");
    });
}

void ui_session_failed(const WeakWindow& window, std::string text, FailureLine where) {
    post(window, [text = std::move(text), where](AppState& s) mutable {
        s.busy.set(false);
        s.connecting.set(false);
        show_failure(s, std::move(text), where);
        s.status_text.set("시작 못 함");
    });
}

void ui_stream_ready(const WeakWindow& window) {
    post(window, [](AppState& s) {
        s.live.set(true);
        s.connecting.set(false);
        s.status_text.set("통역 중");
    });
}

void ui_reconnecting(const WeakWindow& window) {
    post(window, [](AppState& s) { s.status_text.set("다시 연결 중"); });
}

void ui_interpreting(const WeakWindow& window) {
    post(window, [](AppState& s) { s.status_text.set("통역 중"); });
}

void ui_level(const WeakWindow& window, float level) {
    post(window, [level](AppState& s) { s.input_level.set(level); });
}

void ui_transcript(const WeakWindow& window, std::vector<TranscriptLine> rows) {
    post(window, [rows = std::move(rows)](AppState& s) mutable { ui::sync_rows(s.transcript, std::move(rows)); });
}

void ui_transcript_changes(const WeakWindow& window, std::vector<LineChange> changes) {
    post(window, [changes = std::move(changes)](AppState& s) {
        auto* rows = dynamic_cast<ui::VectorModel<TranscriptLine>*>(s.transcript.get_untracked().get());
        if (rows == nullptr) return;
        for (const LineChange& change : changes) {
            const std::size_t row = row_of_line(rows->rows(), change.line);
            if (row < rows->rows().size()) {
                rows->edit_row(row, [&](TranscriptLine& line) { apply_change(line, change); });
            } else {
                TranscriptLine line;
                apply_change(line, change);
                rows->push_back(std::move(line));
            }
        }
    });
}

void ui_session_ended(const WeakWindow& window, std::optional<std::string> error) {
    post(window, [error = std::move(error)](AppState& s) mutable {
        s.live.set(false);
        s.connecting.set(false);
        s.input_level.set(0.0f);
        s.status_text.set("끝남");
        if (error) s.error_text.set(std::move(*error));
    });
}

void ui_summary(const WeakWindow& window, std::string mine, std::string theirs) {
    post(window, [mine = std::move(mine), theirs = std::move(theirs)](AppState& s) mutable {
        s.summary_mine.set(bulleted(std::move(mine)));
        s.summary_theirs.set(bulleted(std::move(theirs)));
    });
}

void ui_suggest_busy(const WeakWindow& window) {
    post(window, [](AppState& s) { s.suggestion_status.set("답변을 고르는 중…"); });
}

void ui_suggestions(const WeakWindow& window, std::vector<SuggestionRow> rows, std::string footer) {
    post(window, [rows = std::move(rows), footer = std::move(footer)](AppState& s) mutable {
        ui::sync_rows(s.suggestions, std::move(rows));
        s.suggestion_status.set(std::move(footer));
    });
}

void ui_suggest_status(const WeakWindow& window, std::string text) {
    post(window, [text = std::move(text)](AppState& s) mutable { s.suggestion_status.set(std::move(text)); });
}

void ui_vault_indexed(const WeakWindow& window, std::string path, std::vector<NoteHit> rows) {
    post(window, [path = std::move(path), rows = std::move(rows)](AppState& s) mutable {
        s.vault_path.set(std::move(path));
        ui::sync_rows(s.notes, std::move(rows));
    });
}

void ui_note_results(const WeakWindow& window, std::vector<NoteHit> rows) {
    post(window, [rows = std::move(rows)](AppState& s) mutable { ui::sync_rows(s.notes, std::move(rows)); });
}

void ui_vault_linked(const WeakWindow& window, std::string notice) { ui_notice(window, std::move(notice)); }

void ui_notice(const WeakWindow& window, std::string notice) {
    post(window, [notice = std::move(notice)](AppState& s) mutable { s.notice.set(std::move(notice)); });
}

void ui_notice_clear(const WeakWindow& window) {
    post(window, [](AppState& s) { s.notice.set({}); });
}

void ui_vault_disconnected(const WeakWindow& window) {
    post(window, [](AppState& s) {
        s.vault_path.set({});
        ui::sync_rows(s.notes, std::vector<NoteHit>{});
    });
}

void ui_my_lang(const WeakWindow& window, std::string my_code, std::string their_code) {
    post(window, [my = std::move(my_code), their = std::move(their_code)](AppState& s) mutable {
        set_language(s.my_lang, s.my_lang_name, std::move(my));
        set_language(s.their_lang, s.their_lang_name, std::move(their));
    });
}

void ui_their_lang(const WeakWindow& window, std::string their_code, std::string my_code) {
    post(window, [their = std::move(their_code), my = std::move(my_code)](AppState& s) mutable {
        set_language(s.their_lang, s.their_lang_name, std::move(their));
        set_language(s.my_lang, s.my_lang_name, std::move(my));
    });
}

void ui_talk_layout(const WeakWindow& window, std::int32_t mode) {
    post(window, [mode](AppState& s) { s.talk_layout.set(mode); });
}

void post_transcript(const WeakWindow& window, std::span<const TranscriptLine> lines) {
    ui_transcript(window, std::vector<TranscriptLine>(lines.begin(), lines.end()));
}

void post_history(const WeakWindow& window, std::span<const Meeting> meetings) {
    ui_history(window, history_rows(meetings));
}

}  // namespace mirevox
