/*
 * Connects the two selectors of a LanguagePair to the AppState of their host. Options, the current
 * code and its name flow in through bindings. A choice flows out through each selector's `changed`
 * callback to AppState's `their_lang_changed` or `my_lang_changed`.
 */
#include "ui/widgets/language_pair.h"

#include "ui/app_state/app_state.h"

namespace mirevox::ui {

namespace {

AppState& state_of(const LanguageSelector& s) { return s.host().app_state(); }

// A chosen code goes to AppState while the host lives.
template <Callback<void(const std::string&)> AppState::*Changed>
void raise_on_change(LanguageSelector& s, TreeInstance& host) {
    // The handler holds only a weak reference to the host. Once the host is gone, `upgrade` fails
    // and the choice is dropped. While it lives, `keep` holds it for the length of AppState's
    // call.
    s.changed.set_handler([me = host.self.weak](const std::string& code) {
        if (TreeHandle keep = me.upgrade()) (static_cast<TreeInstance*>(keep.get())->app_state().*Changed).call(code);
    });
}

}  // namespace

void LanguagePair::init(TreeInstance& host) {
    using S = LanguageSelector;
    bind_owned(their.languages, host, their, [](S& s) { return state_of(s).their_lang_options.get(); });
    bind_owned(their.current, host, their, [](S& s) { return state_of(s).their_lang.get(); });
    bind_owned(their.current_name, host, their, [](S& s) { return state_of(s).their_lang_name.get(); });
    raise_on_change<&AppState::their_lang_changed>(their, host);
    bind_owned(mine.languages, host, mine, [](S& s) { return state_of(s).my_lang_options.get(); });
    bind_owned(mine.current, host, mine, [](S& s) { return state_of(s).my_lang.get(); });
    bind_owned(mine.current_name, host, mine, [](S& s) { return state_of(s).my_lang_name.get(); });
    raise_on_change<&AppState::my_lang_changed>(mine, host);
}

}  // namespace mirevox::ui
