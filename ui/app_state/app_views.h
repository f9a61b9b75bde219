// The window's side of the port's views: each view written into the window's AppState, on the UI
// thread. Each list keeps its model: the rows a view is given are synced into the model the list
// property holds (`sync_rows`), so only the rows that differ change and the window keeps every
// row that stayed; the session's transcript changes edit the lines of that model in place.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "src/ui_port/ui_views.h"
#include "ui/app_state/app_state.h"
#include "ui/toolkit/model.h"

namespace mirevox::ui {

class AppStateViews final : public SessionView,
                            public TranscriptView,
                            public SuggestionsView,
                            public SignInView,
                            public HistoryView,
                            public NotesView,
                            public LanguagesView,
                            public NoticeView,
                            public PageView {
public:
    explicit AppStateViews(std::shared_ptr<AppState> state) : state_(std::move(state)) {}

    UiViews views() { return {*this, *this, *this, *this, *this, *this, *this, *this, *this}; }

    void set_title(std::string title, bool talk) override;
    void set_elapsed(std::string text) override;
    void set_connecting(bool connecting) override;
    void set_live(bool live) override;
    void set_status(std::string text) override;
    void set_level(float level) override;
    void set_summary(std::string mine, std::string theirs) override;
    void set_meeting_name(std::string name) override;

    void show_transcript(std::vector<TranscriptLine> rows) override;
    // Changes nothing while the transcript shows no model whose lines can be edited in place.
    void apply_transcript_changes(const std::vector<LineChange>& changes) override;

    void show_suggestions(std::vector<SuggestionRow> rows) override;
    void set_suggestion_status(std::string text) override;
    void set_question(std::string text) override;

    void set_user(std::string email, std::string name) override;
    void set_signed_in(bool signed_in) override;
    void set_login_pending(bool pending) override;
    void show_providers(std::vector<std::string> ids) override;

    void show_history(std::vector<HistoryRow> rows) override;
    void select_meeting(std::int32_t index) override;

    void set_vault_path(std::string path) override;
    void show_notes(std::vector<NoteHit> rows) override;

    void set_my_lang(std::string code, std::string name) override;
    void set_their_lang(std::string code, std::string name) override;
    void set_talk_layout(std::int32_t mode) override;

    void set_busy(bool busy) override;
    void set_error_line(std::string text) override;
    void set_notice(std::string text) override;

    void open_page(std::string name) override;

private:
    std::shared_ptr<AppState> state_;
};

}  // namespace mirevox::ui
