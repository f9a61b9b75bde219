#include "app/handlers.h"

#include <mutex>
#include <optional>
#include <utility>

#include "src/account/endpoints.h"
#include "src/knowledge/search.h"
#include "src/login/browser_login.h"
#include "src/login/password_login.h"
#include "src/runtime/task.h"
#include "src/session/request.h"
#include "src/text/text.h"
#include "app/sign_in.h"
#include "src/ui_port/ticker.h"
#include "src/ui_port/ui_updates.h"
#include "ui/app_state/app_state.h"

namespace mirevox {

namespace {

using StatePtr = std::shared_ptr<SharedState>;

void open_web_page(const HandlerServices& services, std::string_view path) {
    if (!services.url_opener) return;
    if (auto url = web_page_url(endpoints().web_origin, path)) (void)services.url_opener->open_url(*url);
}

// Writes the settings while the caller holds the lock. True when the user should now be told
// that they could not be saved: the first failure, and the first again after a save that worked
// (a disk that was full and has room again, say). Every other failure is silent, so that each
// change of a read-only setup does not repeat it.
bool save_settings(StateFields& s) {
    if (save_prefs(s.prefs)) {
        s.settings_unsaved_told = false;
        return false;
    }
    return !std::exchange(s.settings_unsaved_told, true);
}

void say_settings_not_saved(const WeakWindow& window) { show_notice(window, std::string(SETTINGS_NOT_SAVED)); }

void on_browser_login(const WeakWindow& window, const StatePtr& state, LoginTaskCell& cell,
                      const std::string& provider) {
    // Numbered before anything is posted: from here on the replaced attempt's reports are stale.
    const std::uint64_t attempt = begin_browser_login_attempt(*state);
    ui_browser_login_busy(window);
    // The new attempt starts before the one it replaces is aborted.
    TaskHandle task = spawn_abortable(browser_login_task(provider, window, state, attempt, login_next()));
    cell.replace([task] { task.abort(); });
}

void on_restart_meeting(const WeakWindow& window, const StatePtr& state, const HandlerServices& services,
                        std::int32_t row) {
    std::optional<Meeting> meeting;
    {
        auto s = state->lock();
        if (row < 0 || static_cast<std::size_t>(row) >= s->meetings.size()) return;
        meeting = s->meetings[static_cast<std::size_t>(row)];
    }
    const bool talk = meeting->useCase == "talk";
    services.start_session(window, state,
                           SessionRequest{talk ? SessionKind::talk : SessionKind::meeting,
                                          talk ? AudioSource::microphone : AudioSource::computer_sound,
                                          std::move(meeting), std::string(), StartedFrom::meeting_list});
}

// The user's input is read from `app` only while the window is there, on the UI thread. Both the
// new-meeting page and the header start a meeting; the page shown tells them apart.
void on_start_meeting(ui::AppState& app, const WeakWindow& window, const StatePtr& state,
                      const HandlerServices& services) {
    bool microphone = false;
    std::string name;
    StartedFrom from = StartedFrom::header;
    const bool ran = window.run_now([&](UiWindow&) {
        microphone = app.use_microphone.get();
        name = app.meeting_name.get();
        app.meeting_name.set(std::string());
        if (app.page.get() == "new") from = StartedFrom::new_meeting_page;
    });
    if (!ran) return;
    services.start_session(window, state,
                           SessionRequest{SessionKind::meeting,
                                          microphone ? AudioSource::microphone : AudioSource::computer_sound,
                                          std::nullopt, std::move(name), from});
}

void on_my_lang(const WeakWindow& window, const StatePtr& state, const std::string& code) {
    auto s = state->lock();
    std::string theirs = choose_my_lang(s->prefs, code);
    const bool tell = save_settings(*s);
    ui_my_lang(window, code, std::move(theirs));
    if (tell) say_settings_not_saved(window);
}

void on_their_lang(const WeakWindow& window, const StatePtr& state, const std::string& code) {
    auto s = state->lock();
    std::string mine = choose_their_lang(s->prefs, code);
    const bool tell = save_settings(*s);
    ui_their_lang(window, code, std::move(mine));
    if (tell) say_settings_not_saved(window);
}

void on_talk_layout(const WeakWindow& window, const StatePtr& state, std::int32_t mode) {
    auto s = state->lock();
    s->prefs.talk_layout = mode;
    const bool tell = save_settings(*s);
    ui_talk_layout(window, mode);
    if (tell) say_settings_not_saved(window);
}

void on_ask(ui::AppState& app, const WeakWindow& window, const StatePtr& state, const HandlerServices& services) {
    std::string question;
    const bool ran = window.run_now([&](UiWindow&) {
        question = app.compose_text.get();
        app.compose_text.set(std::string());
    });
    if (!ran || text::trim(question).empty()) return;
    services.request_suggestions(window, state, std::move(question));
}

void on_pick_vault(const WeakWindow& window, const StatePtr& state, const HandlerServices& services) {
    if (!services.folder_picker) return;
    std::optional<std::string> folder = services.folder_picker->pick_folder(std::string(VAULT_DIALOG_TITLE));
    if (!folder) return;
    bool tell = false;
    {
        auto s = state->lock();
        s->prefs.vault = *folder;
        tell = save_settings(*s);
    }
    services.start_vault_index(window, state, std::move(*folder));
    // The folder is linked all the same; that the next start will not know it matters more.
    ui_vault_linked(window, std::string(tell ? SETTINGS_NOT_SAVED : VAULT_LINKED));
    spawn(notice_reset(window));
}

void on_disconnect_vault(const WeakWindow& window, const StatePtr& state) {
    bool tell = false;
    {
        auto s = state->lock();
        s->prefs.vault.reset();
        s->note_index.reset();
        ++s->vault_generation;  // a load still running must not bring the folder back
        tell = save_settings(*s);
    }
    ui_vault_disconnected(window);
    if (tell) say_settings_not_saved(window);
}

// The note searches of one window, off the UI thread. One search runs at a time; while it runs,
// only the newest query typed meanwhile waits for its turn (a newer one replaces it), so a burst of
// keys over a large folder costs the running search and the newest one, not one search per key.
class NoteSearches : public std::enable_shared_from_this<NoteSearches> {
public:
    struct Query {
        std::shared_ptr<const NoteIndex> index;
        std::string text;
        std::uint64_t number = 0;  // StateFields::note_search when it was typed
    };

    NoteSearches(WeakWindow window, StatePtr state, const HandlerServices& services)
        : window_(std::move(window)),
          state_(std::move(state)),
          search_(services.search_notes ? services.search_notes : mirevox::search_notes),
          run_blocking_(services.run_blocking) {}

    void start(Query query) {
        {
            std::lock_guard lock(mutex_);
            if (running_) {
                waiting_ = std::move(query);
                return;
            }
            running_ = true;
        }
        run_blocking_([self = shared_from_this(), query = std::move(query)]() mutable { self->run(std::move(query)); });
    }

private:
    // A newer query was typed, or the folder was disconnected or replaced: its rows would never show.
    bool outdated(const Query& query) const {
        auto s = state_->lock();
        return s->note_search != query.number || s->note_index != query.index;
    }

    void run(Query query) {
        for (;;) {
            try {
                if (!outdated(query)) {
                    std::vector<NoteHit> rows = search_(*query.index, query.text);
                    ui_note_results(window_, state_, query.number, std::move(query.index), std::move(rows));
                }
            } catch (...) {
                // A search that failed (out of memory, say) shows nothing; the next query still runs.
            }
            std::lock_guard lock(mutex_);
            if (!waiting_) {
                running_ = false;
                return;
            }
            query = std::move(*waiting_);
            waiting_.reset();
        }
    }

    const WeakWindow window_;
    const StatePtr state_;
    const std::function<std::vector<NoteHit>(const NoteIndex&, std::string_view)> search_;
    const std::function<void(std::function<void()>)> run_blocking_;
    std::mutex mutex_;
    bool running_ = false;
    std::optional<Query> waiting_;
};

// The lock is held only to number the query and take the index; the rows are posted by the
// search, and only while the query is still the newest.
void on_note_search(NoteSearches& searches, const WeakWindow& window, const StatePtr& state, const std::string& query) {
    std::shared_ptr<const NoteIndex> index;
    std::uint64_t number = 0;
    {
        auto s = state->lock();
        number = ++s->note_search;
        index = s->note_index;
    }
    if (!index) {
        ui_note_results(window, state, number, nullptr, {});
        return;
    }
    searches.start({std::move(index), query, number});
}

}  // namespace

std::string choose_my_lang(Prefs& prefs, const std::string& code) {
    if (prefs.their_lang.value_or("en") == code) prefs.their_lang = code == "en" ? "ko" : "en";
    prefs.my_lang = code;
    return prefs.their_lang.value_or("en");
}

std::string choose_their_lang(Prefs& prefs, const std::string& code) {
    if (prefs.my_lang.value_or("ko") == code) prefs.my_lang = code == "ko" ? "en" : "ko";
    prefs.their_lang = code;
    return prefs.my_lang.value_or("ko");
}

std::optional<std::string> web_page_url(std::string_view origin, std::string_view path) {
    if (!path.starts_with('/') || path.starts_with("//")) return std::nullopt;
    return std::string(origin) + std::string(path);
}

void install_handlers(ui::AppState& app, const WeakWindow& window, const std::shared_ptr<SharedState>& state,
                      const std::shared_ptr<LoginTaskCell>& login_cell, const HandlerServices& services) {
    // Each handler owns its captures; `svc` is one shared copy of the services.
    auto svc = std::make_shared<const HandlerServices>(services);
    const WeakWindow& w = window;
    const StatePtr& st = state;
    ui::AppState* a = &app;  // each handler lives inside `app`, so it never outlives it

    app.browser_login.set_handler([w, st, cell = login_cell](const std::string& provider) {
        on_browser_login(w, st, *cell, provider);
    });
    app.cancel_login.set_handler([cell = login_cell, w, st] {
        begin_browser_login_attempt(*st);  // whatever the aborted attempt still reports is stale
        cell->cancel();
        ui_login_cancelled(w);
    });
    app.email_login.set_handler([w, st](const std::string& email, const std::string& password) {
        ui_busy_start(w);
        spawn(password_login_task(w, st, email, password, login_next()));
    });
    app.open_signup.set_handler([svc] { open_web_page(*svc, "/ko/signup"); });
    app.open_password_reset.set_handler([svc] { open_web_page(*svc, "/ko/auth/forgot"); });
    app.open_web_path.set_handler([svc](const std::string& path) { open_web_page(*svc, path); });
    app.logout.set_handler([w, st] { sign_out(w, st); });
    app.refresh.set_handler([w, st, svc] { svc->refresh_account(w, st); });
    app.select_meeting.set_handler([w](std::int32_t row) { ui_select_meeting(w, row); });
    app.start_meeting.set_handler([a, w, st, svc] { on_start_meeting(*a, w, st, *svc); });
    app.start_talk.set_handler([w, st, svc] {
        const SessionRequest talk{SessionKind::talk, AudioSource::microphone, std::nullopt, std::string(),
                                  StartedFrom::talk_page};
        svc->start_session(w, st, talk);
    });
    app.restart_meeting.set_handler([w, st, svc](std::int32_t row) { on_restart_meeting(w, st, *svc, row); });
    app.end_session.set_handler([w, st, svc] { svc->request_summary(w, st, std::nullopt); });
    app.their_lang_changed.set_handler([w, st](const std::string& code) { on_their_lang(w, st, code); });
    app.my_lang_changed.set_handler([w, st](const std::string& code) { on_my_lang(w, st, code); });
    app.talk_layout_changed.set_handler([w, st](std::int32_t mode) { on_talk_layout(w, st, mode); });
    app.suggest_now.set_handler([w, st, svc] { svc->request_suggestions(w, st, std::nullopt); });
    app.ask.set_handler([a, w, st, svc] { on_ask(*a, w, st, *svc); });
    app.pick_vault.set_handler([w, st, svc] { on_pick_vault(w, st, *svc); });
    app.disconnect_vault.set_handler([w, st] { on_disconnect_vault(w, st); });
    app.note_search.set_handler([w, st, searches = std::make_shared<NoteSearches>(w, st, services)](
                                    const std::string& query) { on_note_search(*searches, w, st, query); });
}

}  // namespace mirevox
