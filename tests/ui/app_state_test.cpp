/*
 * Checks the application state straight after make_app_state: every default value, the one-row
 * default provider list that the first write replaces, and that raising a callback with no handler
 * does nothing.
 */
#include <gtest/gtest.h>

#include "ui/app_state/app_state.h"

namespace mirevox::ui {
namespace {

TEST(AppState, DefaultsBeforeAnyWrite) {
    auto s = make_app_state();
    EXPECT_FALSE(s->signed_in.get());
    EXPECT_EQ(s->page.get(), Page::home);
    EXPECT_EQ(s->selected_index.get(), -1);
    EXPECT_EQ(s->elapsed.get(), "00:00");
    EXPECT_EQ(s->my_lang.get(), "ko");
    EXPECT_EQ(s->my_lang_name.get(), "한국어");
    EXPECT_EQ(s->their_lang.get(), "en");
    EXPECT_EQ(s->their_lang_name.get(), "영어");
    EXPECT_EQ(s->talk_layout.get(), TalkLayout::list);
    EXPECT_EQ(s->app_version.get(), "");
    EXPECT_EQ(s->input_level.get(), 0.0f);
    EXPECT_EQ(s->transcript.get(), nullptr);  // no model: no rows
    const auto& providers = s->login_providers.get();
    // The provider list starts bound to a default model holding the single row "google".
    ASSERT_NE(providers, nullptr);
    ASSERT_EQ(providers->row_count(), 1u);
    EXPECT_EQ(providers->row_data(0), "google");
}

TEST(AppState, FirstWriteOfProvidersReplacesTheDefaultForGood) {
    auto s = make_app_state();
    EXPECT_TRUE(s->login_providers.has_binding());
    // Any write, even an empty model, removes the binding, and later writes are stored as they
    // are, null included.
    s->login_providers.set(make_model<std::string>({}));  // even an empty list
    EXPECT_FALSE(s->login_providers.has_binding());
    EXPECT_EQ(s->login_providers.get()->row_count(), 0u);
    s->login_providers.set(nullptr);
    EXPECT_EQ(s->login_providers.get(), nullptr);
}

TEST(AppState, CallbacksWithoutHandlersDoNothing) {
    auto s = make_app_state();
    // Callbacks with no handler are raised without effect; once a handler is set, it receives the
    // argument.
    s->ask.call();
    s->email_login.call("a@b.c", "pw");
    s->select_meeting.call(3);
    std::string got;
    s->browser_login.set_handler([&](const std::string& p) { got = p; });
    s->browser_login.call("google");
    EXPECT_EQ(got, "google");
}

}  // namespace
}  // namespace mirevox::ui
