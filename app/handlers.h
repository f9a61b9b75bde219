// The handlers behind the window's 21 callbacks: the only road from a user action to the logic.
// They run on the UI thread and never wait on the network: each takes the SharedState lock for a
// few fields (and, when a setting changes, for rewriting prefs.json), then posts a UI update or
// starts a detached task. A setting that cannot be saved still holds for the session, and the
// first such failure is said as a notice (again only after a save has worked meanwhile). The one that keeps the UI thread longer is the folder pick, which shows
// its modal dialog before it touches any state. The note search runs off the UI thread, one search
// at a time, and never holds the lock while it searches.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "src/platform/desktop.h"
#include "src/records/meeting.h"
#include "src/records/ui_rows.h"
#include "src/runtime/runtime.h"
#include "src/state/prefs.h"
#include "src/state/shared_state.h"
#include "app/launchers.h"
#include "src/ui_port/window_handle.h"

namespace mirevox {

namespace ui {
class AppState;
}

inline constexpr std::string_view VAULT_DIALOG_TITLE = "옵시디언 볼트(노트 폴더) 고르기";
inline constexpr std::string_view VAULT_LINKED = "노트 폴더를 연결했어요.";
// Shown once when a changed setting could not be written to prefs.json; the change holds until
// the program ends.
inline constexpr std::string_view SETTINGS_NOT_SAVED = "설정을 저장하지 못했어요. 바꾼 설정은 앱을 닫으면 사라져요.";

// What the handlers reach beyond SharedState and the UI updates. The launchers default to the real
// ones; tests record the calls instead.
struct HandlerServices {
    std::shared_ptr<platform::FolderPicker> folder_picker;
    std::shared_ptr<platform::UrlOpener> url_opener;
    std::function<void(WeakWindow, std::shared_ptr<SharedState>, SessionRequest)> start_session =
        mirevox::start_session;
    std::function<void(WeakWindow, std::shared_ptr<SharedState>, std::optional<std::string>)> request_suggestions =
        mirevox::request_suggestions;
    std::function<void(WeakWindow, std::shared_ptr<SharedState>, std::optional<std::string>)> request_summary =
        mirevox::request_summary;
    std::function<void(WeakWindow, std::shared_ptr<SharedState>, std::string)> start_vault_index =
        mirevox::start_vault_index;
    std::function<void(WeakWindow, std::shared_ptr<SharedState>)> refresh_account = mirevox::refresh_account;
    // The note search (empty: `search_notes` of src/knowledge/search.h), and how a search leaves
    // the UI thread (a job on the blocking pool).
    std::function<std::vector<NoteHit>(const NoteIndex&, std::string_view)> search_notes;
    std::function<void(std::function<void()>)> run_blocking = post_blocking;
};

// Installs one handler on each callback of `app`, once, in a fixed order. Each handler keeps its
// own clone of `window` and references to `state` and `login_cell` as it needs them.
void install_handlers(ui::AppState& app, const WeakWindow& window, const std::shared_ptr<SharedState>& state,
                      const std::shared_ptr<LoginTaskCell>& login_cell, const HandlerServices& services);

// The two languages of a pair never hold the same code. Sets my language to `code`; when the
// other side (unset reads "en") holds it too, that side moves to "ko" when `code` is "en", else to
// "en". Answers the other side's code as it now reads ("en" when still unset).
std::string choose_my_lang(Prefs& prefs, const std::string& code);
// The mirror: sets their language; my side (unset reads "ko") moves to "en" when `code` is "ko",
// else to "ko". Answers my side's code ("ko" when still unset).
std::string choose_their_lang(Prefs& prefs, const std::string& code);

// A page of the web origin: the origin followed by `path`, only when the path begins with exactly
// one "/" (so no text can name another host); none otherwise.
std::optional<std::string> web_page_url(std::string_view origin, std::string_view path);

}  // namespace mirevox
