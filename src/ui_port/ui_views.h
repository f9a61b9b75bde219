// What the domain tells the window, one small view per subject. The window implements each view
// over what it shows; the UI updates (ui_updates.h) write through them, on the UI thread only.
// The views take plain records and own nothing of the window's: a list given to a view becomes
// the rows the window shows, the view keeps no copy the caller can reach.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "src/records/ui_rows.h"
#include "src/ui_port/display_rows.h"

namespace mirevox {

// The session started last, as its page and the window's header show it.
class SessionView {
public:
    virtual ~SessionView() = default;
    // Its title, and whether it is a talk (true) or a meeting (false).
    virtual void set_title(std::string title, bool talk) = 0;
    virtual void set_elapsed(std::string text) = 0;
    virtual void set_connecting(bool connecting) = 0;
    virtual void set_live(bool live) = 0;
    virtual void set_status(std::string text) = 0;  // the state word beside the title
    virtual void set_level(float level) = 0;        // the input level, unclamped
    // Each side's summary as shown, empty for none.
    virtual void set_summary(std::string mine, std::string theirs) = 0;
    // The name typed for the next meeting.
    virtual void set_meeting_name(std::string name) = 0;
};

// The lines of the running session.
class TranscriptView {
public:
    virtual ~TranscriptView() = default;
    // The whole list; only the lines that differ from those shown change.
    virtual void show_transcript(std::vector<TranscriptLine> rows) = 0;
    // Applies the changes, in order, to the lines shown: each to the line of its number, a line not
    // there yet added at the end. Lines that did not change are neither copied nor compared.
    virtual void apply_transcript_changes(const std::vector<LineChange>& changes) = 0;
};

// The answers offered to the user and the line under them.
class SuggestionsView {
public:
    virtual ~SuggestionsView() = default;
    virtual void show_suggestions(std::vector<SuggestionRow> rows) = 0;
    virtual void set_suggestion_status(std::string text) = 0;
    // The question being typed to ask for answers.
    virtual void set_question(std::string text) = 0;
};

// Who is signed in and how a sign-in goes.
class SignInView {
public:
    virtual ~SignInView() = default;
    virtual void set_user(std::string email, std::string name) = 0;
    virtual void set_signed_in(bool signed_in) = 0;
    // A browser sign-in waits for its callback.
    virtual void set_login_pending(bool pending) = 0;
    // The sign-in providers offered, by id.
    virtual void show_providers(std::vector<std::string> ids) = 0;
};

// The meeting list.
class HistoryView {
public:
    virtual ~HistoryView() = default;
    virtual void show_history(std::vector<HistoryRow> rows) = 0;
    virtual void select_meeting(std::int32_t index) = 0;  // -1 for none; not checked against the rows
};

// The notes folder and the notes found in it.
class NotesView {
public:
    virtual ~NotesView() = default;
    virtual void set_vault_path(std::string path) = 0;  // empty: no folder
    virtual void show_notes(std::vector<NoteHit> rows) = 0;
};

// The language pair and the talk page's layout.
class LanguagesView {
public:
    virtual ~LanguagesView() = default;
    virtual void set_my_lang(std::string code, std::string name) = 0;
    virtual void set_their_lang(std::string code, std::string name) = 0;
    virtual void set_talk_layout(std::int32_t mode) = 0;  // 0 list, 1 face to face; not checked
};

// What the window tells the user of the last action: the busy mark, the error line of the page
// (or of the login screen) and the notice overlay (empty: none).
class NoticeView {
public:
    virtual ~NoticeView() = default;
    virtual void set_busy(bool busy) = 0;
    virtual void set_error_line(std::string text) = 0;
    virtual void set_notice(std::string text) = 0;
};

// Which page the window shows: "home", "new", "meeting", "talk", "notes" or "settings".
class PageView {
public:
    virtual ~PageView() = default;
    virtual void open_page(std::string name) = 0;
};

// The views of one window, as `UiWindow::views` hands them out.
struct UiViews {
    SessionView& session;
    TranscriptView& transcript;
    SuggestionsView& suggestions;
    SignInView& sign_in;
    HistoryView& history;
    NotesView& notes;
    LanguagesView& languages;
    NoticeView& notices;
    PageView& pages;
};

}  // namespace mirevox
