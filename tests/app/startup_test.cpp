/*
 * Tests what start_app puts on screen and on disk under different files and environments. Each
 * test starts the app on the fixture's UI or on a fresh FakeUi, then checks the app state's
 * properties, the recorded launches, the written files and the requests the test server saw. The
 * files cover missing and odd prefs.json and account.json. The MIREVOX_DEMO variable selects a
 * page and fills sample rows without touching the shared state or the saved account.
 */
#include "app/startup.h"

#include <gtest/gtest.h>

#include "src/account/account_file.h"
#include "tests/app/fixture.h"
#include "ui/app_state/app_state.h"

namespace mirevox::testing {
namespace {

class StartupTest : public AppTest {
protected:
    // start runs start_app on the fixture's own UI, providers reads the login provider rows, and
    // requests_to counts the server's requests whose path matches exactly.
    StartedApp start() { return start_app(app(), ui.handle, services); }
    std::vector<std::string> providers() { return rows_of(app().login_providers.get()); }
    std::size_t requests_to(const std::string& path) const {
        std::size_t n = 0;
        // The comparison yields 0 or 1, so n grows by one for each matching request.
        for (const auto& r : server->requests()) n += r.path == path;
        return n;
    }
};

TEST_F(StartupTest, WithoutFilesTheDefaultsAndTheLoginScreen) {
    StartedApp started = start();
    EXPECT_EQ(app().app_version.get(), "0.4.0");
    EXPECT_EQ(app().their_lang.get(), "en");
    EXPECT_EQ(app().their_lang_name.get(), "영어");
    EXPECT_EQ(app().my_lang.get(), "ko");
    EXPECT_EQ(app().my_lang_name.get(), "한국어");
    EXPECT_EQ(app().talk_layout.get(), 0);
    const auto mine = app().my_lang_options.get();
    const auto theirs = app().their_lang_options.get();
    ASSERT_TRUE(mine && theirs);
    // The pickers are compared by pointer, so each must get its own model even though both hold
    // the same 30 rows.
    EXPECT_NE(mine, theirs);  // one model per picker
    EXPECT_EQ(mine->row_count(), 30u);
    EXPECT_EQ(rows_of(mine), rows_of(theirs));
    EXPECT_TRUE(launches->empty());  // no notes folder
    EXPECT_EQ(started.state->lock()->prefs, Prefs{});
    EXPECT_EQ(read_file("prefs.json"), std::nullopt);  // nothing is written at start

    // Providers come in asynchronously, so the loop is pumped until both rows appear. With no
    // saved account, no /api/auth/me request is made.
    EXPECT_TRUE(pump_until([&] { return providers() == std::vector<std::string>{"google", "kakao"}; }));
    EXPECT_FALSE(app().signed_in.get());
    EXPECT_EQ(requests_to("/api/auth/me"), 0u);
}

TEST_F(StartupTest, SettingsAreShownAsStored) {
    struct Case {
        const char* file;
        const char* their, *their_name, *mine, *my_name;
        int layout;
        std::optional<std::string> vault;
    };
    // Unknown codes show the code as their name ("xx-yy"), and matching is case-sensitive ("KO").
    // talk_layout is taken as stored even at 7 or -2. A null vault launches nothing, while an
    // empty string still launches a vault load. Text that does not parse falls back to the
    // defaults.
    const Case cases[] = {
        {R"({"their_lang":"ja","my_lang":"ko","vault":null,"talk_layout":7})", "ja", "일본어", "ko", "한국어", 7, {}},
        {R"({"their_lang":"ko","my_lang":"ko","vault":null,"talk_layout":1})", "ko", "한국어", "ko", "한국어", 1, {}},
        {R"({"their_lang":"xx-yy","my_lang":"KO"})", "xx-yy", "xx-yy", "KO", "KO", 0, {}},
        {R"({"vault":""})", "en", "영어", "ko", "한국어", 0, ""},
        {R"({"vault":"/home/me/노트","talk_layout":-2})", "en", "영어", "ko", "한국어", -2, "/home/me/노트"},
        {"not json", "en", "영어", "ko", "한국어", 0, {}},
    };
    for (const Case& c : cases) {
        FakeUi fresh;
        // launches belongs to the fixture and outlives each FakeUi, so it is cleared by hand
        // before every case.
        launches->clear();
        write_file("prefs.json", c.file);
        (void)start_app(fresh.app(), fresh.handle, services);
        EXPECT_EQ(fresh.app().their_lang.get(), c.their) << c.file;
        EXPECT_EQ(fresh.app().their_lang_name.get(), c.their_name) << c.file;
        EXPECT_EQ(fresh.app().my_lang.get(), c.mine) << c.file;
        EXPECT_EQ(fresh.app().my_lang_name.get(), c.my_name) << c.file;
        EXPECT_EQ(fresh.app().talk_layout.get(), c.layout) << c.file;
        // A stored vault path becomes exactly one "vault" launch carrying that path.
        if (c.vault)
            EXPECT_EQ(*launches, (std::vector<Launch>{{"vault", {}, false, false, *c.vault}})) << c.file;
        else
            EXPECT_TRUE(launches->empty()) << c.file;
        EXPECT_EQ(fresh.app().vault_path.get(), "") << c.file;  // set only when the load reports
    }
}

TEST_F(StartupTest, ASavedAccountIsRestoredAndRefreshed) {
    const Account account{server->issue_token(), server->options().email, "테스터"};
    // Spaced out, so that the rewrite at start shows.
    write_file("account.json", "{ \"token\": \"" + account.token + "\", \"email\": \"" + account.email +
                                   "\", \"name\": \"테스터\" }");
    StartedApp started = start();
    // The spaced-out file comes back as account_json's form, so the loaded account was written
    // again at start.
    EXPECT_EQ(read_file("account.json"), account_json(account));
    EXPECT_EQ(started.state->lock()->account, account);
    // The refresh runs before the loop has shown anything.
    EXPECT_TRUE(wait_until([&] { return requests_to("/api/auth/me") == 1; }));
    // signed_in is still false here, so the refresh result only reaches the UI once the loop is
    // pumped.
    EXPECT_FALSE(app().signed_in.get());
    EXPECT_TRUE(pump_until([&] { return app().signed_in.get() && started.state->lock()->tenant_id.has_value(); }));
    EXPECT_EQ(app().page.get(), "home");
    EXPECT_EQ(app().user_email.get(), account.email);
    // The window is shown exactly once across the restore and the refresh.
    EXPECT_EQ(ui.window->shown, 1);
}

TEST_F(StartupTest, ANormalStartWithAnUnusableAccountFileOpensTheLoginScreen) {
    // A numeric token makes the file unusable, and start falls back to the login screen instead of
    // failing.
    write_file("account.json", "{\"token\":1}");
    (void)start();
    EXPECT_TRUE(pump_until([&] { return providers().size() == 2; }));
    EXPECT_FALSE(app().signed_in.get());
}

// The expected state for one MIREVOX_DEMO value. selected is -1 in every case but "home", which
// selects row 0.
struct DemoCase {
    const char* value;
    bool signed_in;
    const char* page;
    bool live;
    int layout;
    int selected;
    bool talk;  // the session shown is a talk
};

// Page names are matched case-sensitively: "Login", "Meeting" and "" open no known page, yet still
// show as signed in with the value as the page. Only "talk" drops the layout to 0, while
// "talk-face" keeps the stored 1. live is set only for the meeting and talk pages.
TEST_F(StartupTest, DemoModeOpensThePageItNames) {
    const DemoCase cases[] = {
        {"login", false, "login", false, 1, -1, false}, {"home", true, "home", false, 1, 0, false},
        {"new", true, "new", false, 1, -1, false},      {"meeting", true, "meeting", true, 1, -1, false},
        {"talk", true, "talk", true, 0, -1, true},      {"talk-face", true, "talk", true, 1, -1, true},
        {"notes", true, "notes", false, 1, -1, false},  {"", true, "", false, 1, -1, false},
        {"Login", true, "Login", false, 1, -1, false},  {"Meeting", true, "Meeting", false, 1, -1, false},
    };
    // Written once before the loop, so every case reads the same stored layout of 1.
    write_file("prefs.json", R"({"their_lang":null,"my_lang":null,"vault":null,"talk_layout":1})");
    for (const DemoCase& c : cases) {
        ::setenv("MIREVOX_DEMO", c.value, 1);
        FakeUi fresh;
        (void)start_app(fresh.app(), fresh.handle, services);
        ui::AppState& a = fresh.app();
        EXPECT_EQ(a.signed_in.get(), c.signed_in) << c.value;
        EXPECT_EQ(a.page.get(), c.page) << c.value;
        EXPECT_EQ(a.live.get(), c.live) << c.value;
        EXPECT_EQ(a.talk_layout.get(), c.layout) << c.value;
        EXPECT_EQ(a.selected_index.get(), c.selected) << c.value;
        EXPECT_EQ(a.session_is_talk.get(), c.talk) << c.value;
    }
    // "talk" shows the list view for this run only.
    EXPECT_EQ(read_file("prefs.json"), R"({"their_lang":null,"my_lang":null,"vault":null,"talk_layout":1})");
}

TEST_F(StartupTest, DemoModeShowsTheSampleData) {
    ::setenv("MIREVOX_DEMO", "meeting", 1);
    StartedApp started = start();
    ui::AppState& a = app();
    EXPECT_EQ(a.user_name.get(), "도담");
    EXPECT_EQ(a.user_email.get(), "dodam@example.com");
    const auto history = rows_of(a.history.get());
    ASSERT_EQ(history.size(), 4u);
    EXPECT_EQ(history[0].title, "Northwind 정기 미팅");
    EXPECT_EQ(history[2].subtitle, "대화 · 일본어 ↔ 한국어");
    EXPECT_EQ(history[2].last_used, "1일 전");
    EXPECT_TRUE(history[2].is_talk);
    EXPECT_EQ(history[3].id, "4");
    const auto lines = rows_of(a.transcript.get());
    ASSERT_EQ(lines.size(), 3u);
    // The second line is the speaker's own ("나"): Korean first, English second, final, and not
    // waiting for a translation.
    EXPECT_EQ(first_text(lines[1]), "두께는 0.1mm로 생각하시나요?");
    EXPECT_EQ(second_text(lines[1]), "Are you thinking of the 0.1mm thickness?");
    EXPECT_EQ(speaker_label(lines[1]), "나");
    EXPECT_TRUE(lines[1].final);
    EXPECT_FALSE(waits_for_translation(lines[1]));
    const auto suggestions = rows_of(a.suggestions.get());
    ASSERT_EQ(suggestions.size(), 2u);
    EXPECT_EQ(suggestions[0].text, "For 2,000 rolls of 0.1mm, the price is $3.90 per roll, FOB Busan.");
    EXPECT_EQ(suggestions[1].sources, "표준 납기");
    const auto notes = rows_of(a.notes.get());
    ASSERT_EQ(notes.size(), 3u);
    // A note hit holds a title, a kind and a quoted snippet. The status line names the notes the
    // suggestions drew on.
    EXPECT_EQ(notes[1], (NoteHit{"HB-200 가격표", "가격표", "1,000롤 이상 롤당 3.90달러(FOB 부산)"}));
    EXPECT_EQ(a.suggestion_status.get(), "참고한 노트: HB-200 가격표, 표준 납기");
    EXPECT_EQ(a.vault_path.get(), "C:/Users/me/Documents/영업 노트");
    EXPECT_EQ(a.session_title.get(), "Northwind 정기 미팅");
    EXPECT_EQ(a.status_text.get(), "통역 중");
    EXPECT_EQ(a.elapsed.get(), "12:48");
    EXPECT_FLOAT_EQ(a.input_level.get(), 0.12f);
    // None of it is in the shared state.
    auto s = started.state->lock();
    EXPECT_TRUE(s->meetings.empty());
    EXPECT_TRUE(s->transcript.empty());
    // No account is loaded in demo mode, which is why no /api/auth/me refresh follows.
    EXPECT_FALSE(s->account);
}

TEST_F(StartupTest, DemoModeLeavesTheSavedAccountAloneButFetchesProviders) {
    const std::string saved = "{ \"token\": \"t\", \"email\": \"a@example.com\", \"name\": \"A\" }";
    write_file("account.json", saved);
    write_file("prefs.json", R"({"vault":"/notes"})");
    ::setenv("MIREVOX_DEMO", "home", 1);
    StartedApp started = start();
    // Demo mode still launches the stored vault, just as a normal start does.
    EXPECT_EQ(*launches, (std::vector<Launch>{{"vault", {}, false, false, "/notes"}}));
    EXPECT_TRUE(pump_until([&] { return providers().size() == 2; }));
    // The saved account file is left byte for byte as it was, with no rewrite as in a normal
    // start.
    EXPECT_EQ(read_file("account.json"), saved);
    EXPECT_FALSE(started.state->lock()->account);
    EXPECT_EQ(requests_to("/api/auth/me"), 0u);
    EXPECT_TRUE(app().signed_in.get());

    // The handlers work on the empty state: restarting a sample row finds no meeting.
    app().restart_meeting.call(0);
    // The one vault launch stays the only launch, because sample row 0 has no meeting behind it in
    // the shared state.
    EXPECT_EQ(launches->size(), 1u);
}

TEST_F(StartupTest, ADemoValueThatIsNotTextIsIgnored) {
    const Account account{server->issue_token(), server->options().email, "테스터"};
    save_account(account);
    ::setenv("MIREVOX_DEMO", "home\xff", 1);
    StartedApp started = start();
    EXPECT_EQ(started.state->lock()->account, account);
    EXPECT_TRUE(pump_until([&] { return app().signed_in.get(); }));
    EXPECT_EQ(rows_of(app().history.get()).size(), 0u);  // no sample rows
}

}  // namespace
}  // namespace mirevox::testing
