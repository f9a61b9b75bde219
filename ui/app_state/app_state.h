// AppState: the one UI global of a window and the whole interface between the application logic and
// the UI. The logic writes properties (on the UI thread): the domain through the port's views
// (app_views.h), start-up and the handlers of app/ directly; app/ serves the callbacks. The UI reads
// the properties through bindings and raises the callbacks. A list keeps its model object: new rows
// are synced into it (`sync_rows`) or its rows edited in place, so only the rows that differ are
// reported; an empty handle means no rows. Each callback has at most one handler; raising one
// without a handler does nothing.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "src/records/ui_rows.h"
#include "src/state/prefs.h"
#include "src/ui_port/page.h"
#include "ui/toolkit/callback.h"
#include "ui/toolkit/model.h"
#include "ui/toolkit/property.h"

namespace mirevox::ui {

class AppState {
public:
    // Properties, in the order of the record.
    Property<std::string> compose_text;
    Property<std::string> suggestion_status;
    Property<bool> busy;
    Property<bool> connecting;
    Property<std::string> elapsed;
    Property<std::string> error_text;
    Property<float> input_level;
    Property<ModelHandle<TranscriptLine>> transcript;
    Property<bool> live;
    Property<std::string> status_text;
    Property<std::string> session_title;
    Property<ModelHandle<HistoryRow>> history;
    Property<std::string> my_lang;
    Property<std::string> my_lang_name;
    Property<ModelHandle<LanguageOption>> my_lang_options;
    Property<std::string> meeting_name;
    Property<std::string> note_query;
    Property<ModelHandle<NoteHit>> notes;
    Property<std::string> notice;
    Property<std::int32_t> selected_index;
    Property<ModelHandle<std::string>> login_providers;
    Property<bool> signed_in;
    Property<ModelHandle<SuggestionRow>> suggestions;
    Property<std::string> summary_mine;
    Property<std::string> summary_theirs;
    Property<TalkLayout> talk_layout;
    Property<std::string> their_lang;
    Property<std::string> their_lang_name;
    Property<ModelHandle<LanguageOption>> their_lang_options;
    Property<bool> use_microphone;
    Property<std::string> user_email;
    Property<std::string> user_name;
    Property<std::string> vault_path;
    Property<std::string> app_version;
    Property<Page> page;
    Property<bool> browser_login_pending;
    // Whether the session started last is a talk (true) or a meeting (false); written with every
    // session start, so it tells which page a connecting or live session belongs to.
    Property<bool> session_is_talk;

    // Callbacks, in the order of the record.
    Callback<void()> ask;
    Callback<void()> cancel_login;
    Callback<void(const std::string& email, const std::string& password)> email_login;
    Callback<void(const std::string& provider)> browser_login;
    Callback<void()> open_password_reset;
    Callback<void(std::int32_t row)> select_meeting;
    Callback<void()> open_signup;
    Callback<void(const std::string& path)> open_web_path;
    Callback<void()> pick_vault;
    Callback<void()> refresh;
    Callback<void(const std::string& query)> note_search;
    Callback<void(const std::string& code)> my_lang_changed;
    Callback<void(TalkLayout layout)> talk_layout_changed;
    Callback<void(const std::string& code)> their_lang_changed;
    Callback<void()> logout;
    Callback<void(std::int32_t row)> restart_meeting;
    Callback<void()> start_meeting;
    Callback<void()> start_talk;
    Callback<void()> end_session;
    Callback<void()> suggest_now;
    Callback<void()> disconnect_vault;
};

// A new AppState holding its defaults: elapsed "00:00", my_lang "ko" ("한국어"), selected_index -1,
// login_providers bound by default to a one-row model "google" (the first write replaces that
// binding for good), talk_layout `list`, their_lang "en" ("영어"), page `home`; everything else
// empty, 0 or false, and no models.
std::shared_ptr<AppState> make_app_state();

}  // namespace mirevox::ui
