/*
 * Forwards each view call of the port into one or two properties of the shared AppState. List
 * views hand their rows to `sync_rows` on the matching model property, and
 * `apply_transcript_changes` edits the transcript's existing model line by line. Everything else
 * is a plain property write. Where one call writes two properties, the order of the writes is
 * fixed by the code below.
 */
#include "ui/app_state/app_views.h"

#include <utility>

namespace mirevox::ui {

// The title is written before `session_is_talk`, so the flag is set at each title change too.
void AppStateViews::set_title(std::string title, bool talk) {
    state_->session_title.set(std::move(title));
    state_->session_is_talk.set(talk);
}

void AppStateViews::set_elapsed(std::string text) { state_->elapsed.set(std::move(text)); }
void AppStateViews::set_connecting(bool connecting) { state_->connecting.set(connecting); }
void AppStateViews::set_live(bool live) { state_->live.set(live); }
void AppStateViews::set_status(std::string text) { state_->status_text.set(std::move(text)); }
void AppStateViews::set_level(float level) { state_->input_level.set(level); }

void AppStateViews::set_summary(std::string mine, std::string theirs) {
    state_->summary_mine.set(std::move(mine));
    state_->summary_theirs.set(std::move(theirs));
}

void AppStateViews::set_meeting_name(std::string name) { state_->meeting_name.set(std::move(name)); }

// The model synced here is the one that `apply_transcript_changes` later edits in place.
void AppStateViews::show_transcript(std::vector<TranscriptLine> rows) { sync_rows(state_->transcript, std::move(rows)); }

// Changes are applied in order. Each lookup runs against the rows as they stand, including lines
// appended by earlier changes in the same batch.
void AppStateViews::apply_transcript_changes(const std::vector<LineChange>& changes) {
    VectorModel<TranscriptLine>* lines = editable_model(state_->transcript);
    if (lines == nullptr) return;
    for (const LineChange& change : changes) {
        // An index at or past the end of the rows means the line is not shown yet. For example,
        // with 3 rows any result of 3 or more appends a fourth row.
        const std::size_t row = row_of_line(lines->rows(), change.line);
        if (row < lines->rows().size()) {
            lines->edit_row(row, [&](TranscriptLine& line) { apply_change(line, change); });
        } else {
            // A new line starts from a default TranscriptLine, and the change alone fills it in.
            TranscriptLine line;
            apply_change(line, change);
            lines->push_back(std::move(line));
        }
    }
}

void AppStateViews::show_suggestions(std::vector<SuggestionRow> rows) { sync_rows(state_->suggestions, std::move(rows)); }
void AppStateViews::set_suggestion_status(std::string text) { state_->suggestion_status.set(std::move(text)); }
void AppStateViews::set_question(std::string text) { state_->compose_text.set(std::move(text)); }

// The name is written before the email, although the arguments come in the opposite order.
void AppStateViews::set_user(std::string email, std::string name) {
    state_->user_name.set(std::move(name));
    state_->user_email.set(std::move(email));
}

void AppStateViews::set_signed_in(bool signed_in) { state_->signed_in.set(signed_in); }
void AppStateViews::set_login_pending(bool pending) { state_->browser_login_pending.set(pending); }
// Syncs into login_providers, whose starting content is the one-row model bound in
// `make_app_state`.
void AppStateViews::show_providers(std::vector<std::string> ids) { sync_rows(state_->login_providers, std::move(ids)); }

void AppStateViews::show_history(std::vector<HistoryRow> rows) { sync_rows(state_->history, std::move(rows)); }
void AppStateViews::select_meeting(std::int32_t index) { state_->selected_index.set(index); }

void AppStateViews::set_vault_path(std::string path) { state_->vault_path.set(std::move(path)); }
void AppStateViews::show_notes(std::vector<NoteHit> rows) { sync_rows(state_->notes, std::move(rows)); }

// The name first, then the code, so that whatever reads the code finds its name already there.
void AppStateViews::set_my_lang(std::string code, std::string name) {
    state_->my_lang_name.set(std::move(name));
    state_->my_lang.set(std::move(code));
}

// Same order as `set_my_lang`: the name before the code.
void AppStateViews::set_their_lang(std::string code, std::string name) {
    state_->their_lang_name.set(std::move(name));
    state_->their_lang.set(std::move(code));
}

void AppStateViews::set_talk_layout(std::int32_t mode) { state_->talk_layout.set(mode); }

void AppStateViews::set_busy(bool busy) { state_->busy.set(busy); }
void AppStateViews::set_error_line(std::string text) { state_->error_text.set(std::move(text)); }
void AppStateViews::set_notice(std::string text) { state_->notice.set(std::move(text)); }

void AppStateViews::open_page(std::string name) { state_->page.set(std::move(name)); }

}  // namespace mirevox::ui
