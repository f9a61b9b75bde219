#include "src/session/session.h"
#include "app/handlers.h"

#include <climits>

#include <gtest/gtest.h>

#include "src/account/account_file.h"
#include "src/knowledge/note_index.h"
#include "app/launchers.h"
#include "tests/app/fixture.h"
#include "ui/app_state/app_state.h"

namespace mirevox::testing {
namespace {

struct PairCase {
    std::optional<std::string> mine, theirs;  // before
    bool my_side;                             // which selector chose
    std::string code;
    std::optional<std::string> mine_after, theirs_after;
    std::string answered;  // the other side's code as posted
};

TEST(LanguagePair, KeepsTheTwoSidesApart) {
    const PairCase cases[] = {
        {"ko", "en", true, "en", "en", "ko", "ko"},   // a ko/en pair turns around
        {"ko", "ja", true, "ja", "ja", "en", "en"},   // any other clash moves their side to "en"
        {"ko", "en", false, "ko", "en", "ko", "en"},  // ... and my side to "en" when they chose "ko"
        {"ja", "fr", false, "ja", "ko", "ja", "ko"},  // ... else to "ko"
        {std::nullopt, std::nullopt, true, "en", "en", "ko", "ko"},  // unset their side reads "en"
        {std::nullopt, std::nullopt, true, "fr", "fr", std::nullopt, "en"},
        {std::nullopt, std::nullopt, false, "ko", "en", "ko", "en"},  // unset my side reads "ko"
        {std::nullopt, std::nullopt, false, "de", std::nullopt, "de", "ko"},
        {"ko", "en", true, "ko", "ko", "en", "en"},  // the code a side holds is simply stored again
    };
    for (const auto& c : cases) {
        Prefs p;
        p.my_lang = c.mine;
        p.their_lang = c.theirs;
        const std::string other = c.my_side ? choose_my_lang(p, c.code) : choose_their_lang(p, c.code);
        EXPECT_EQ(p.my_lang, c.mine_after) << c.code;
        EXPECT_EQ(p.their_lang, c.theirs_after) << c.code;
        EXPECT_EQ(other, c.answered) << c.code;
    }
}

TEST(WebPage, OnlyPathsOfTheWebOrigin) {
    EXPECT_EQ(web_page_url("https://w.test", "/ko/legal/terms"), "https://w.test/ko/legal/terms");
    EXPECT_EQ(web_page_url("https://w.test", "/"), "https://w.test/");
    for (const char* path : {"", "ko/signup", "//evil.test/x", "@evil.test", ".evil.test/", "https://evil.test/",
                             ":8080/", "\\evil.test"})
        EXPECT_EQ(web_page_url("https://w.test", path), std::nullopt) << path;
}

class HandlersTest : public AppTest {
protected:
    void SetUp() override {
        AppTest::SetUp();
        install_handlers(app(), ui.handle, state, cell, services);
    }
    std::string saved() const { return read_file("prefs.json").value_or("<none>"); }

    std::shared_ptr<SharedState> state = std::make_shared<SharedState>(Prefs{});
    std::shared_ptr<LoginTaskCell> cell = std::make_shared<LoginTaskCell>();
};

TEST_F(HandlersTest, EveryCallbackHasAHandler) {
    ui::AppState& a = app();
    const bool installed[] = {
        a.ask.has_handler(),         a.cancel_login.has_handler(),       a.email_login.has_handler(),
        a.browser_login.has_handler(), a.open_password_reset.has_handler(), a.select_meeting.has_handler(),
        a.open_signup.has_handler(), a.open_web_path.has_handler(),      a.pick_vault.has_handler(),
        a.refresh.has_handler(),     a.note_search.has_handler(),        a.my_lang_changed.has_handler(),
        a.talk_layout_changed.has_handler(), a.their_lang_changed.has_handler(), a.logout.has_handler(),
        a.restart_meeting.has_handler(), a.start_meeting.has_handler(),  a.start_talk.has_handler(),
        a.end_session.has_handler(), a.suggest_now.has_handler(),        a.disconnect_vault.has_handler()};
    for (bool b : installed) EXPECT_TRUE(b);
}

TEST_F(HandlersTest, LanguageChoicesAreSavedAndShown) {
    state->lock()->prefs = Prefs{"en", "ko", std::nullopt, 1};
    app().my_lang_changed.call("en");
    EXPECT_EQ(saved(), R"({"their_lang":"ko","my_lang":"en","vault":null,"talk_layout":1})");
    ui.pump();
    EXPECT_EQ(app().my_lang.get(), "en");
    EXPECT_EQ(app().my_lang_name.get(), "영어");
    EXPECT_EQ(app().their_lang.get(), "ko");
    EXPECT_EQ(app().their_lang_name.get(), "한국어");

    app().their_lang_changed.call("en");  // their side takes my "en": mine moves to "ko"
    EXPECT_EQ(saved(), R"({"their_lang":"en","my_lang":"ko","vault":null,"talk_layout":1})");
    app().their_lang_changed.call("xx");
    EXPECT_EQ(saved(), R"({"their_lang":"xx","my_lang":"ko","vault":null,"talk_layout":1})");
    ui.pump();
    EXPECT_EQ(app().their_lang.get(), "xx");
    EXPECT_EQ(app().their_lang_name.get(), "xx");
    EXPECT_EQ(app().my_lang.get(), "ko");
}

TEST_F(HandlersTest, TalkLayoutIsSavedUnchecked) {
    app().talk_layout_changed.call(5);
    EXPECT_EQ(saved(), R"({"their_lang":null,"my_lang":null,"vault":null,"talk_layout":5})");
    ui.pump();
    EXPECT_EQ(app().talk_layout.get(), 5);
}

// A setting that cannot be saved holds for the session, and the user is told once: not at each
// later change that cannot be saved either, but again after a save that worked.
TEST_F(HandlersTest, SettingsThatCannotBeSavedAreKeptAndSaidOnce) {
    struct Case {
        const char* what;
        std::filesystem::path blocker;  // made as a folder or a file where the settings go
        bool folder;
    } cases[] = {
        {"a folder in place of prefs.json", config_dir() / "prefs.json", true},
        {"a file in place of the settings folder", config_dir(), false},
    };
    auto block = [&](const Case& c) {
        std::filesystem::remove_all(config_dir());
        if (c.folder) std::filesystem::create_directories(c.blocker / "inner");
        else std::ofstream(c.blocker) << "x";
    };
    auto notice_after = [&](auto&& change) {
        ASSERT_TRUE(pump_until([&] { return app().notice.get().empty(); }));
        change();
        ui.pump();
    };
    for (const Case& c : cases) {
        block(c);
        notice_after([&] { app().my_lang_changed.call("ja"); });
        EXPECT_EQ(app().notice.get(), SETTINGS_NOT_SAVED) << c.what;
        EXPECT_EQ(app().my_lang.get(), "ja") << c.what;
        EXPECT_EQ(state->lock()->prefs.my_lang, "ja") << c.what;

        // Every other change that cannot be saved is kept without a word.
        notice_after([&] {
            app().their_lang_changed.call("fr");
            app().talk_layout_changed.call(1);
            app().disconnect_vault.call();
        });
        EXPECT_EQ(app().notice.get(), "") << c.what;
        EXPECT_EQ(state->lock()->prefs, (Prefs{"fr", "ja", std::nullopt, 1})) << c.what;
        EXPECT_EQ(app().talk_layout.get(), 1) << c.what;

        // A save that works is silent, and the next failure is said again.
        std::filesystem::remove_all(config_dir());
        notice_after([&] { app().talk_layout_changed.call(0); });
        EXPECT_EQ(saved(), R"({"their_lang":"fr","my_lang":"ja","vault":null,"talk_layout":0})") << c.what;
        EXPECT_EQ(app().notice.get(), "") << c.what;
        block(c);
        notice_after([&] { app().their_lang_changed.call("de"); });
        EXPECT_EQ(app().notice.get(), SETTINGS_NOT_SAVED) << c.what;

        state->lock()->settings_unsaved_told = false;
        state->lock()->prefs = Prefs{};
    }

    // Picking a folder that cannot be saved links it all the same, and says the settings were
    // not saved rather than that the folder was linked.
    block(cases[0]);
    picker->answer = "/notes";
    notice_after([&] { app().pick_vault.call(); });
    EXPECT_EQ(app().notice.get(), SETTINGS_NOT_SAVED);
    EXPECT_EQ(state->lock()->prefs.vault, "/notes");
    EXPECT_EQ(launches->back(), (Launch{"vault", {}, false, false, "/notes"}));
    notice_after([&] { app().pick_vault.call(); });
    EXPECT_EQ(app().notice.get(), "노트 폴더를 연결했어요.");
}

TEST_F(HandlersTest, PickingAFolderLinksItAndTheNoticeGoesAway) {
    app().pick_vault.call();  // cancelled: nothing changes
    EXPECT_EQ(picker->titles, std::vector<std::string>{"옵시디언 볼트(노트 폴더) 고르기"});
    EXPECT_EQ(read_file("prefs.json"), std::nullopt);
    EXPECT_EQ(ui.loop->queued(), 0u);
    EXPECT_TRUE(launches->empty());

    picker->answer = "/notes/영업";
    for (int round = 0; round < 2; ++round) {  // the same folder again is linked again
        app().pick_vault.call();
        EXPECT_EQ(saved(), R"({"their_lang":null,"my_lang":null,"vault":"/notes/영업","talk_layout":null})");
        ASSERT_EQ(launches->size(), round + 1u);
        EXPECT_EQ(launches->back(), (Launch{"vault", {}, false, false, "/notes/영업"}));
        ui.pump();
        EXPECT_EQ(app().notice.get(), "노트 폴더를 연결했어요.");
        EXPECT_TRUE(pump_until([&] { return app().notice.get().empty(); }));
    }
}

TEST_F(HandlersTest, DisconnectingForgetsTheFolderAndItsNotes) {
    {
        auto s = state->lock();
        s->prefs.vault = "/notes";
        s->note_index = std::make_shared<NoteIndex>(build_note_index({{"a.md", "# a\nbody"}}));
    }
    app().vault_path.set("/notes");
    app().disconnect_vault.call();
    EXPECT_EQ(saved(), R"({"their_lang":null,"my_lang":null,"vault":null,"talk_layout":null})");
    EXPECT_FALSE(state->lock()->note_index);
    EXPECT_EQ(state->lock()->vault_generation, 1u);  // a load still running is outdated now
    ui.pump();
    EXPECT_EQ(app().vault_path.get(), "");
    ASSERT_TRUE(app().notes.get());
    EXPECT_EQ(app().notes.get()->row_count(), 0u);
}

TEST_F(HandlersTest, NoteSearch) {
    app().notes.set(std::make_shared<ui::VectorModel<NoteHit>>(std::vector<NoteHit>{{"old", "", ""}}));
    app().note_search.call("tape");  // no folder linked: the list empties
    ui.pump();
    ASSERT_TRUE(app().notes.get());
    EXPECT_EQ(app().notes.get()->row_count(), 0u);

    state->lock()->note_index = std::make_shared<NoteIndex>(
        build_note_index({{"tape.md", "양면 테이프 HB-200\n"}, {"other.md", "nothing here\n"}}));
    app().note_search.call("  hb-200 ");  // searched on the blocking pool
    EXPECT_TRUE(pump_until([&] { return rows_of(app().notes.get()).size() == 1u; }));
    const auto rows = rows_of(app().notes.get());
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].title, "tape");
}

TEST_F(HandlersTest, AskSendsOnlyAQuestionWithText) {
    for (const char* blank : {"", "   ", "\t\n", "\u00a0\u3000"}) {
        app().compose_text.set(blank);
        app().ask.call();
        EXPECT_EQ(app().compose_text.get(), "");
    }
    EXPECT_TRUE(launches->empty());

    app().compose_text.set("  price? ");
    app().ask.call();
    EXPECT_EQ(app().compose_text.get(), "");
    EXPECT_EQ(*launches, (std::vector<Launch>{{"suggestions", {}, false, false, "  price? "}}));

    app().suggest_now.call();
    EXPECT_EQ(launches->back(), (Launch{"suggestions", {}, false, false, std::nullopt}));
}

TEST_F(HandlersTest, StartingSessions) {
    app().page.set("new");
    app().use_microphone.set(true);
    app().meeting_name.set(" 주간 회의 ");
    app().start_meeting.call();
    EXPECT_EQ(app().meeting_name.get(), "");
    app().use_microphone.set(false);
    app().start_meeting.call();  // an empty name stays empty: the session names itself
    app().start_talk.call();
    app().end_session.call();
    EXPECT_EQ(*launches, (std::vector<Launch>{{"session", std::nullopt, false, true, " 주간 회의 ", StartedFrom::new_meeting_page},
                                              {"session", std::nullopt, false, false, "", StartedFrom::new_meeting_page},
                                              {"session", std::nullopt, true, true, "", StartedFrom::talk_page},
                                              {"summary", {}, false, false, std::nullopt}}));
}

// The header's start button raises the same callback above every page but the live ones; only on
// the new-meeting page is there an error line for its failures.
TEST_F(HandlersTest, AMeetingStartedAboveAnotherPageIsTheHeaders) {
    for (const char* page : {"home", "notes", "settings", "new"}) {
        app().page.set(page);
        app().start_meeting.call();
        ASSERT_FALSE(launches->empty());
        EXPECT_EQ(launches->back().from,
                  std::string(page) == "new" ? StartedFrom::new_meeting_page : StartedFrom::header)
            << page;
    }
}

TEST_F(HandlersTest, RestartTakesOnlyARowThatExists) {
    Meeting talk;
    talk.id = "t";
    talk.useCase = "talk";
    Meeting meeting;
    meeting.id = "m";
    meeting.useCase = "meeting";
    Meeting plain;
    plain.id = "p";
    state->lock()->meetings = {talk, meeting, plain};

    for (std::int32_t row : {-1, 3, 4, INT_MIN, INT_MAX}) app().restart_meeting.call(row);
    EXPECT_TRUE(launches->empty());

    for (std::int32_t row : {0, 1, 2}) app().restart_meeting.call(row);
    EXPECT_EQ(*launches, (std::vector<Launch>{{"session", talk, true, true, "", StartedFrom::meeting_list},
                                              {"session", meeting, false, false, "", StartedFrom::meeting_list},
                                              {"session", plain, false, false, "", StartedFrom::meeting_list}}));
}

TEST_F(HandlersTest, WithoutTheWindowAskAndStartDoNothing) {
    ui::AppState& a = app();
    auto keep = ui.window->state;  // the AppState outlives the window here
    ui.window.reset();
    a.compose_text.set("question");
    a.meeting_name.set("name");
    a.ask.call();
    a.start_meeting.call();
    EXPECT_TRUE(launches->empty());
    EXPECT_EQ(a.compose_text.get(), "question");
    EXPECT_EQ(a.meeting_name.get(), "name");
}

// The two ways an account goes on this computer: the user signs out, or the service rejects its
// token (here the meeting list's refresh is answered 401). Both forget the same, so that nothing of
// the account is left for whoever signs in next; an expired sign-in says so on the login screen.
struct AccountGoes {
    const char* name;
    bool expired;
    std::string said;  // the login screen's error line afterwards
};
const AccountGoes kAccountGoes[] = {
    {"sign-out", false, ""},
    {"expired sign-in", true, "로그인이 만료되었습니다. 다시 로그인해 주세요."},
};

class AccountGoesTest : public HandlersTest {
protected:
    void let_go(const AccountGoes& way) {
        if (!way.expired) {
            app().logout.call();
            return;
        }
        server->script("GET", "/api/tenants/tenant-1/events", devserver::Reply::error(401, "Unauthorized"));
        mirevox::refresh_account(ui.handle, state);
        ASSERT_TRUE(wait_until([&] { return !state->lock()->account; }));
    }
};

TEST_F(AccountGoesTest, TheAccountItsMeetingsItsLastTalkAndWhatWasTypedAreForgotten) {
    for (const AccountGoes& way : kAccountGoes) {
        SCOPED_TRACE(way.name);
        save_account(Account{server->issue_token(), "a@example.com", "A"});
        {
            auto s = state->lock();
            replace_account(*s, load_account());
            s->tenant_id = "tenant-1";
            s->meetings.resize(2);
            s->current_event = CurrentEvent{"event-1", "operator"};
            s->transcript.push_back(TranscriptLine{});
        }
        app().signed_in.set(true);
        app().user_name.set("A");
        app().history.set(std::make_shared<ui::VectorModel<HistoryRow>>(std::vector<HistoryRow>(2)));
        app().selected_index.set(1);
        app().page.set("talk");
        // A talk that has ended, as the talk page shows it.
        app().session_title.set("대화 05/02 10:00");
        app().status_text.set("끝남");
        app().elapsed.set("12:34");
        app().error_text.set("통역 서버 연결이 끊겼습니다.");
        app().transcript.set(ui::make_model<TranscriptLine>({line_reading("가격은 얼마인가요?", "", true)}));
        app().summary_mine.set("· 가격을 물었다");
        app().summary_theirs.set("· 다음 주에 답하기로 했다");
        app().suggestions.set(ui::make_model<SuggestionRow>({{"Let me check.", "확인해 볼게요.", ""}}));
        app().suggestion_status.set("답변 2개");
        // What the user typed and did not send: the next meeting's name, a question.
        app().meeting_name.set("인수 협상");
        app().compose_text.set("다음 분기 가격은?");

        let_go(way);
        EXPECT_EQ(read_file("account.json"), std::nullopt);
        {
            auto s = state->lock();
            EXPECT_FALSE(s->account);
            EXPECT_FALSE(s->tenant_id);
            EXPECT_TRUE(s->meetings.empty());
            EXPECT_TRUE(s->transcript.empty());
            EXPECT_FALSE(s->current_event);  // no answer or summary can be asked for it any more
        }
        ASSERT_TRUE(pump_until([&] { return !app().signed_in.get() && app().error_text.get() == way.said; }));
        EXPECT_EQ(app().user_name.get(), "");
        EXPECT_EQ(rows_of(app().history.get()).size(), 0u);
        EXPECT_EQ(app().selected_index.get(), -1);
        EXPECT_EQ(app().page.get(), "talk");  // the page is left as it was, with nothing of the talk on it
        EXPECT_EQ(rows_of(app().transcript.get()).size(), 0u);
        EXPECT_EQ(rows_of(app().suggestions.get()).size(), 0u);
        for (const auto* text : {&app().session_title, &app().status_text, &app().elapsed, &app().summary_mine,
                                 &app().summary_theirs, &app().suggestion_status, &app().meeting_name,
                                 &app().compose_text})
            EXPECT_EQ(text->get(), "");
    }
}

TEST_F(AccountGoesTest, ARunningSessionEndsFirst) {
    for (const AccountGoes& way : kAccountGoes) {
        SCOPED_TRACE(way.name);
        server->clear_requests();
        {
            auto s = state->lock();
            replace_account(*s, Account{server->issue_token(), "a@example.com", "A"});
            s->tenant_id = "tenant-1";
        }
        app().signed_in.set(true);
        {
            mirevox::SessionHandle handle;
            handle.event_id = "event-live";
            handle.operator_code = "operator";
            handle.live = true;
            auto s = state->lock();
            s->session = std::make_shared<mirevox::SessionBlock>(std::move(handle));
            s->session_started = std::chrono::steady_clock::now();
            s->transcript.push_back(TranscriptLine{});
        }
        app().live.set(true);
        app().transcript.set(ui::make_model<TranscriptLine>({line_reading("안녕하세요", "", true)}));
        const SessionGeneration before = state->lock()->session_generation;

        let_go(way);
        {
            auto s = state->lock();
            EXPECT_FALSE(s->session);
            EXPECT_FALSE(s->session_started);
            EXPECT_TRUE(s->transcript.empty());
            EXPECT_NE(s->session_generation, before);  // a session still starting stops itself
        }
        // The stop reports the event ended, as ending it from its page does; no summary is asked for.
        const auto reports = [&] {
            std::vector<std::string> bodies;
            for (const auto& r : server->requests())
                if (r.path == "/api/rooms/event-live/event-status") bodies.push_back(r.body);
            return bodies;
        };
        ASSERT_TRUE(wait_until([&] { return !reports().empty(); }));
        EXPECT_EQ(reports(), std::vector<std::string>{R"({"status":"ended"})"});
        for (const auto& r : server->requests()) EXPECT_EQ(r.path.find("summary"), std::string::npos) << r.path;
        ASSERT_TRUE(pump_until([&] { return !app().signed_in.get() && app().error_text.get() == way.said; }));
        EXPECT_FALSE(app().live.get());
        EXPECT_EQ(rows_of(app().transcript.get()).size(), 0u);
    }
}

TEST_F(HandlersTest, WebPagesOpenOnTheWebOriginOnly) {
    app().open_signup.call();
    app().open_password_reset.call();
    app().open_web_path.call("/ko/legal/privacy");
    app().open_web_path.call("//evil.test/ko");
    app().open_web_path.call("@evil.test");
    const std::string o = server->url();
    EXPECT_EQ(opener->opened, (std::vector<std::string>{o + "/ko/signup", o + "/ko/auth/forgot", o + "/ko/legal/privacy"}));
}

TEST_F(HandlersTest, SmallForwarders) {
    app().refresh.call();
    EXPECT_EQ(launches->back().what, "refresh");
    app().select_meeting.call(-7);  // unchecked
    ui.pump();
    EXPECT_EQ(app().selected_index.get(), -7);
}

TEST_F(HandlersTest, CancelWithoutASignInStillEndsTheWait) {
    app().browser_login_pending.set(true);
    app().cancel_login.call();
    ui.pump();
    EXPECT_FALSE(app().browser_login_pending.get());
}

TEST_F(HandlersTest, EmailSignInThroughTheService) {
    app().error_text.set("old");
    app().email_login.call(server->options().email, "correct horse");
    ui.pump();
    EXPECT_TRUE(app().busy.get() || app().signed_in.get());
    EXPECT_TRUE(pump_until([&] { return app().signed_in.get(); }));
    EXPECT_EQ(app().error_text.get(), "");
    EXPECT_TRUE(read_file("account.json").has_value());
}

}  // namespace
}  // namespace mirevox::testing
