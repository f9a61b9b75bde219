/*
 * Builds a new AppState and gives it its starting values; login_providers gets a binding to a
 * default model rather than a value.
 */
#include "ui/app_state/app_state.h"

#include "ui/structure/bindings.h"

namespace mirevox::ui {

namespace {
// Ignores the state it is given and returns a fresh one-row model each time it is called.
ModelHandle<std::string> default_providers(AppState&) { return make_model<std::string>({"google"}); }
}  // namespace

std::shared_ptr<AppState> make_app_state() {
    auto s = std::make_shared<AppState>();
    s->elapsed.set("00:00");
    s->my_lang.set("ko");
    s->my_lang_name.set("한국어");
    s->selected_index.set(-1);
    bind_global(s->login_providers, s, &default_providers);
    s->talk_layout.set(TalkLayout::list);
    s->their_lang.set("en");
    s->their_lang_name.set("영어");
    s->page.set(Page::home);
    return s;
}

}  // namespace mirevox::ui
