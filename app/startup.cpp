#include "app/startup.h"

#include <cstdlib>
#include <string>
#include <utility>

#include "src/account/account_file.h"
#include "src/login/providers.h"
#include "app/demo.h"
#include "src/runtime/task.h"
#include "src/state/languages.h"
#include "src/state/prefs.h"
#include "src/text/text.h"
#include "app/language_model.h"
#include "app/sign_in.h"
#include "ui/app_state/app_state.h"

namespace mirevox {

namespace {

// The demo page, when MIREVOX_DEMO is set to valid text.
std::optional<std::string> demo_page() {
    const char* value = std::getenv("MIREVOX_DEMO");
    if (value == nullptr || !text::is_valid_utf8(value)) return std::nullopt;
    return std::string(value);
}

void set_start_values(ui::AppState& app, const Prefs& prefs) {
    app.app_version.set("0.4.0");
    app.their_lang_options.set(language_model());
    app.my_lang_options.set(language_model());
    // Two equal codes from the file are shown as they are; the clash is noticed at session start.
    const std::string theirs = prefs.their_lang.value_or("en");
    app.their_lang_name.set(language_name(theirs));
    app.their_lang.set(theirs);
    const std::string mine = prefs.my_lang.value_or("ko");
    app.my_lang_name.set(language_name(mine));
    app.my_lang.set(mine);
    app.talk_layout.set(TalkLayout{prefs.talk_layout.value_or(0)});
}

}  // namespace

StartedApp start_app(ui::AppState& app, const WeakWindow& window, const HandlerServices& services) {
    StartedApp started;
    started.state = std::make_shared<SharedState>(load_prefs());

    const Prefs prefs = started.state->lock()->prefs;
    set_start_values(app, prefs);

    // The notes index and the provider list (a request on the network) wait for the first frame.
    auto later = [window, state = started.state, services, vault = prefs.vault] {
        if (vault) services.start_vault_index(window, state, *vault);
        spawn(providers_task(window));
    };
    if (!window.run_now([&](UiWindow& w) { w.after_first_frame(later); })) later();

    if (auto page = demo_page()) {
        fill_demo(app, *page);
    } else if (auto account = load_account()) {
        apply_login(window, started.state, std::move(*account));
    }

    started.login_cell = std::make_shared<LoginTaskCell>();
    install_handlers(app, window, started.state, started.login_cell, services);
    return started;
}

}  // namespace mirevox
