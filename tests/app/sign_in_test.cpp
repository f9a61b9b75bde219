// Applying sign-ins and failures, and the account refresh, against the local stand-in service.
#include <chrono>
#include <filesystem>
#include <future>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "src/account/account_file.h"
#include "src/account/refresh.h"
#include "src/records/meeting.h"
#include "app/launchers.h"
#include "app/sign_in.h"
#include "tests/support/block_on.h"
#include "tests/support/scoped_timings.h"
#include "tests/ui_port/service_fixture.h"
#include "ui/toolkit/model.h"

namespace mirevox {
namespace {

using devserver::Reply;
using Clock = std::chrono::steady_clock;

const char* kExpired = "로그인이 만료되었습니다. 다시 로그인해 주세요.";

class SignIn : public testing::ServiceTest {
protected:
    Account account() { return Account{server->issue_token(), "tester@mirevox.test", "테스터"}; }
    std::vector<std::string> history_ids() {
        std::vector<std::string> ids;
        auto model = ui.app().history.get();
        for (std::size_t i = 0; model && i < model->row_count(); ++i) ids.push_back(model->row_data(i)->id);
        return ids;
    }
    std::vector<std::string> stored_ids() {
        std::vector<std::string> ids;
        for (const auto& m : state->lock()->meetings) ids.push_back(m.id);
        return ids;
    }
    bool refreshed() { return ui.app().history.get() != nullptr && !ui.app().busy.get(); }
};

TEST_F(SignIn, ApplyLoginSavesShowsHomeAndRefreshes) {
    server->add_event(json::Value{{"id", "e1"}, {"useCase", "meeting"}});
    const Account a = account();
    ui.app().page.set("settings");
    ui.app().error_text.set("틀림");
    apply_login(ui.handle, state, a);
    EXPECT_EQ(load_account(), a);
    EXPECT_EQ(state->lock()->account, a);
    ASSERT_TRUE(pump_until([&] { return refreshed(); }));
    EXPECT_TRUE(ui.app().signed_in.get());
    EXPECT_EQ(ui.app().page.get(), "home");
    EXPECT_EQ(ui.app().user_email.get(), a.email);
    EXPECT_EQ(ui.app().user_name.get(), "테스터");
    EXPECT_EQ(ui.app().error_text.get(), "");
    EXPECT_EQ(ui.window->shown, 1);
    EXPECT_EQ(history_ids(), std::vector<std::string>{"e1"});
    EXPECT_EQ(state->lock()->tenant_id, "tenant-1");
    EXPECT_EQ(stored_ids(), std::vector<std::string>{"e1"});
}

// A sign-in whose saved file the next start could not read back (a token of megabytes) is
// refused now, with a sentence on the login screen, rather than kept for this session and lost
// without a word at the next start. A file saved before goes too: it would sign in someone else.
TEST_F(SignIn, ASignInTooLargeToKeepIsRefusedAndSaid) {
    save_account(account());
    ui.app().busy.set(true);
    ui.app().browser_login_pending.set(true);
    const Account huge{std::string(6 << 20, 'x'), "tester@mirevox.test", "테스터"};
    apply_login(ui.handle, state, huge);
    ui.pump();
    EXPECT_EQ(ui.app().error_text.get(), SIGN_IN_TOO_LARGE);
    EXPECT_FALSE(ui.app().signed_in.get());
    EXPECT_FALSE(ui.app().busy.get());
    EXPECT_FALSE(ui.app().browser_login_pending.get());
    EXPECT_FALSE(state->lock()->account);
    EXPECT_EQ(load_account(), std::nullopt);
    EXPECT_FALSE(std::filesystem::exists(*account_path()));
    EXPECT_TRUE(server->requests().empty());  // no refresh

    const Account fits = account();
    apply_login(ui.handle, state, fits);
    EXPECT_EQ(load_account(), fits);
    // Signed in, up to the end of its refresh (a task still running when the test ends outlives it).
    ASSERT_TRUE(pump_until([&] { return ui.app().signed_in.get() && refreshed(); }));
}

TEST_F(SignIn, ShowErrorSignsOutOnlyWhenExpired) {
    const Account a = account();
    save_account(a);
    {
        auto s = state->lock();
        s->account = a;
        s->tenant_id = "tenant-1";
        s->meetings.push_back(Meeting{});
    }
    ui.app().signed_in.set(true);
    ui.app().busy.set(true);
    show_error(ui.handle, state, ApiError{"요청이 실패했습니다(500).", false});
    ui.pump();
    EXPECT_TRUE(ui.app().signed_in.get());
    EXPECT_FALSE(ui.app().busy.get());
    EXPECT_EQ(ui.app().error_text.get(), "요청이 실패했습니다(500).");
    EXPECT_EQ(load_account(), a);

    show_error(ui.handle, state, ApiError::sign_in_expired());
    ui.pump();
    EXPECT_FALSE(ui.app().signed_in.get());
    EXPECT_EQ(ui.app().error_text.get(), kExpired);
    EXPECT_EQ(load_account(), std::nullopt);
    auto s = state->lock();
    EXPECT_FALSE(s->account);
    EXPECT_FALSE(s->tenant_id);
    EXPECT_TRUE(s->meetings.empty());  // forgotten with the account, as a sign-out forgets them
}

TEST_F(SignIn, RefreshWithoutAccountDoesNothing) {
    testing::block_on(account_refresh_task(ui.handle, state, {show_error}));
    EXPECT_EQ(ui.pump(), 0);
    EXPECT_TRUE(server->requests().empty());
}

TEST_F(SignIn, RefreshFiltersMeetingsAndTalksNewestFirst) {
    const json::Value events = json::Value::array({
        {{"id", "old-created"}, {"useCase", "meeting"}, {"createdAt", 1000.0}},
        {{"id", "webinar"}, {"useCase", "webinar"}, {"lastUsedAt", 9e12}},
        {{"id", "upper"}, {"useCase", "Meeting"}, {"lastUsedAt", 9e12}},
        {{"id", "none"}, {"lastUsedAt", 9e12}},
        {{"id", "null-use"}, {"useCase", nullptr}, {"lastUsedAt", 9e12}},
        {{"id", "talk-a"}, {"useCase", "talk"}, {"lastUsedAt", 5000.0}, {"createdAt", 1.0}},
        {{"id", "no-time"}, {"useCase", "talk"}},
        {{"id", "talk-b"}, {"useCase", "talk"}, {"lastUsedAt", 5000.0}},
        {{"id", "newest"}, {"useCase", "meeting"}, {"lastUsedAt", 8000.0}, {"createdAt", 1.0}},
        {{"id", "created-mid"}, {"useCase", "meeting"}, {"createdAt", 6000.0}},
    });
    const json::Value common = {{"slug", "s"}, {"title", "t"}, {"sourceLang", "en"},
                                {"targetLangs", json::Value::array({"ko"})}, {"status", "ended"}};
    json::Value full = json::Value::array();
    for (auto e : events) {
        e.update(common);
        full.push_back(e);
    }
    server->script("GET", "/api/tenants/tenant-1/events", Reply::json(200, {{"events", full}}));
    state->lock()->account = account();
    refresh_account(ui.handle, state);
    ASSERT_TRUE(pump_until([&] { return refreshed(); }));
    const std::vector<std::string> want = {"newest", "created-mid", "talk-a", "talk-b", "old-created", "no-time"};
    EXPECT_EQ(history_ids(), want);
    EXPECT_EQ(stored_ids(), want);
    EXPECT_EQ(count_requests("/api/auth/me"), 1u);

    // The tenant is known now: only the events are asked for; one unreadable event empties the list.
    full[0]["title"] = nullptr;
    server->script("GET", "/api/tenants/tenant-1/events", Reply::json(200, {{"events", full}}));
    ui.app().history.set(nullptr);
    refresh_account(ui.handle, state);
    ASSERT_TRUE(pump_until([&] { return refreshed(); }));
    EXPECT_TRUE(history_ids().empty());
    EXPECT_TRUE(stored_ids().empty());
    EXPECT_EQ(count_requests("/api/auth/me"), 1u);
    EXPECT_EQ(count_requests("/api/tenants/tenant-1/events"), 2u);
    const auto last = server->requests().back();
    EXPECT_EQ(last.header("X-Tenant-Id"), "tenant-1");
}

TEST_F(SignIn, UserWithoutTenantInItsFirstMembershipIsNotReady) {
    server->script("GET", "/api/auth/me",
                   Reply::json(200, {{"memberships", json::Value::array({{{"role", "owner"}},
                                                                          {{"tenant", {{"id", "tenant-2"}}}}})}}));
    state->lock()->account = account();
    ui.app().signed_in.set(true);
    refresh_account(ui.handle, state);
    ASSERT_TRUE(pump_until([&] { return !ui.app().notice.get().empty(); }));
    EXPECT_EQ(ui.app().notice.get(), ACCOUNT_NOT_READY);
    EXPECT_EQ(ui.app().error_text.get(), "");
    EXPECT_FALSE(ui.app().busy.get());
    EXPECT_TRUE(ui.app().signed_in.get());
    EXPECT_FALSE(state->lock()->tenant_id);
    EXPECT_EQ(count_requests("/api/tenants/tenant-2/events"), 0u);
}

TEST_F(SignIn, RejectedTokenOnEventsSignsOut) {
    const Account a = account();
    save_account(a);
    {
        auto s = state->lock();
        s->account = a;
        s->meetings.push_back(Meeting{});
    }
    ui.app().signed_in.set(true);
    server->script("GET", "/api/tenants/tenant-1/events", Reply::error(401, "Unauthorized"));
    refresh_account(ui.handle, state);
    ASSERT_TRUE(pump_until([&] { return !ui.app().signed_in.get(); }));
    EXPECT_EQ(ui.app().error_text.get(), kExpired);
    EXPECT_FALSE(ui.app().busy.get());
    EXPECT_EQ(load_account(), std::nullopt);
    auto s = state->lock();
    EXPECT_FALSE(s->account);
    EXPECT_FALSE(s->tenant_id);
    EXPECT_TRUE(s->meetings.empty());
}

// A refresh still on its way when its account goes (signed out, perhaps with another account signed
// in since) writes and shows nothing and goes no further: neither the old account's tenant nor its
// meeting list, nor its failure; a rejected token of the old account does not sign out the next one.
TEST_F(SignIn, ARefreshWhoseAccountWentWritesAndShowsNothing) {
    server->add_event(json::Value{{"id", "old"}, {"useCase", "meeting"}});
    const std::string events = "/api/tenants/tenant-1/events";
    const Account next{server->issue_token(), "next@mirevox.test", "다음 사람"};
    struct Case {
        const char* name;
        bool tenant_known;           // else the refresh looks the tenant up first
        std::optional<Reply> reply;  // none: the stand-in's own answer
        bool next_signs_in;          // another account signs in while the refresh waits
    } const cases[] = {
        {"looking the tenant up, signed out", false, std::nullopt, false},
        {"the tenant lookup failing, signed out", false, Reply::error(500, "서버 오류"), false},
        {"fetching the list, signed out", true, std::nullopt, false},
        {"fetching the list, another account signed in", true, std::nullopt, true},
        {"the list refused as expired, another account signed in", true, Reply::error(401, "Unauthorized"), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = c.tenant_known ? events : "/api/auth/me";
        const std::string held = c.tenant_known ? "/api/tenants/{tenant}/events" : "/api/auth/me";
        server->clear_requests();
        {
            auto s = state->lock();
            replace_account(*s, account());
            s->tenant_id = c.tenant_known ? std::optional<std::string>("tenant-1") : std::nullopt;
        }
        ui.app().signed_in.set(true);
        if (c.reply) server->script("GET", path, *c.reply);
        server->hold("GET", held);
        auto refresh = std::async(std::launch::async, [&] {
            testing::block_on(account_refresh_task(ui.handle, state, {show_error_notice}));
        });
        ASSERT_TRUE(testing::wait_until([&] { return count_requests(path) == 1; }));

        sign_out(ui.handle, state);
        if (c.next_signs_in) {
            auto s = state->lock();
            replace_account(*s, next);
            s->tenant_id = "tenant-next";
        }
        ui.pump();
        if (c.next_signs_in) ui.app().signed_in.set(true);
        server->release("GET", held);
        refresh.get();
        ui.pump();

        {
            auto s = state->lock();
            EXPECT_EQ(s->account, c.next_signs_in ? std::optional<Account>(next) : std::nullopt);
            EXPECT_EQ(s->tenant_id, c.next_signs_in ? std::optional<std::string>("tenant-next") : std::nullopt);
            EXPECT_TRUE(s->meetings.empty());
        }
        EXPECT_EQ(count_requests(events), c.tenant_known ? 1u : 0u);
        EXPECT_TRUE(history_ids().empty());
        EXPECT_EQ(ui.app().signed_in.get(), c.next_signs_in);
        EXPECT_EQ(ui.app().notice.get(), "");
        EXPECT_EQ(ui.app().error_text.get(), "");
        EXPECT_FALSE(ui.app().busy.get());
    }
}

// The refresh fills only the meeting list, which has no error line: its failures show as the
// window's notice, which goes again after its time, and never reach `error_text`, the error line
// of other pages.
TEST_F(SignIn, RefreshFailuresShowTheServersSentenceAsANotice) {
    testing::ScopedTimings fast{{.notice = std::chrono::milliseconds(200)}};
    state->lock()->account = account();
    state->lock()->tenant_id = "tenant 1/x";
    server->script("GET", "/api/tenants/tenant%201%2Fx/events", Reply::error(403, "권한이 없습니다."));
    ui.app().error_text.set("이 페이지의 오류");
    refresh_account(ui.handle, state);
    ASSERT_TRUE(pump_until([&] { return !ui.app().notice.get().empty(); }));
    EXPECT_EQ(ui.app().notice.get(), "권한이 없습니다.");
    EXPECT_EQ(ui.app().error_text.get(), "이 페이지의 오류");
    EXPECT_FALSE(ui.app().busy.get());
    ASSERT_TRUE(pump_until([&] { return ui.app().notice.get().empty(); }));

    server.reset();  // no server at all
    refresh_account(ui.handle, state);
    ASSERT_TRUE(pump_until([&] { return !ui.app().notice.get().empty(); }));
    EXPECT_EQ(ui.app().notice.get(), ApiError::connection_failed().message);
    EXPECT_EQ(ui.app().error_text.get(), "이 페이지의 오류");
}

// A meeting list too large to read is said so, and the list already shown stays.
TEST_F(SignIn, AMeetingListTooLargeToReadIsSaidSoAndTheShownListStays) {
    testing::ScopedTimings fast{{.notice = std::chrono::milliseconds(200)}};
    server->add_event(json::Value{{"id", "e1"}, {"useCase", "meeting"}});
    state->lock()->account = account();
    refresh_account(ui.handle, state);
    ASSERT_TRUE(pump_until([&] { return refreshed(); }));
    ASSERT_EQ(history_ids(), std::vector<std::string>{"e1"});

    json::Value events = json::Value::array();
    for (int i = 0; i < 50; ++i) events.push_back(server->add_event(json::Value{{"useCase", "meeting"}}));
    server->script("GET", "/api/tenants/tenant-1/events", Reply::json(200, {{"events", events}}).padded_to(22u << 20));
    refresh_account(ui.handle, state);
    ASSERT_TRUE(pump_until([&] { return !ui.app().notice.get().empty(); }));
    EXPECT_EQ(ui.app().notice.get(), "서버의 응답이 너무 커서 읽지 못했습니다.");
    EXPECT_FALSE(ui.app().busy.get());
    EXPECT_TRUE(state->lock()->account);  // not signed out
    EXPECT_EQ(history_ids(), std::vector<std::string>{"e1"});
    EXPECT_EQ(stored_ids(), std::vector<std::string>{"e1"});
}

// Failures of the meeting list's actions: a notice, except an expired sign-in, which signs out
// with its sentence on the login screen.
TEST_F(SignIn, ShowErrorNoticeKeepsTheErrorLineForOtherPages) {
    testing::ScopedTimings fast{{.notice = std::chrono::milliseconds(200)}};
    save_account(account());
    state->lock()->account = account();
    ui.app().signed_in.set(true);
    ui.app().busy.set(true);
    show_error_notice(ui.handle, state, ApiError{"요청이 실패했습니다(500).", false});
    ui.pump();
    EXPECT_EQ(ui.app().notice.get(), "요청이 실패했습니다(500).");
    EXPECT_EQ(ui.app().error_text.get(), "");
    EXPECT_FALSE(ui.app().busy.get());
    EXPECT_TRUE(ui.app().signed_in.get());
    ASSERT_TRUE(pump_until([&] { return ui.app().notice.get().empty(); }));

    show_error_notice(ui.handle, state, ApiError::sign_in_expired());
    ui.pump();
    EXPECT_FALSE(ui.app().signed_in.get());
    EXPECT_EQ(ui.app().error_text.get(), kExpired);
    EXPECT_EQ(ui.app().notice.get(), "");
    EXPECT_EQ(load_account(), std::nullopt);
}

// A start's failures are said where the user is: on the error line of the new-meeting page or the
// talk page, and as the window's notice from the header above another page and from the meeting
// list. Once a session is shown, on its page: a meeting's live page has no error line, so what fails
// then is a notice too; the talk page has one.
TEST_F(SignIn, SessionFailuresShowWhereTheSessionWasStarted) {
    testing::ScopedTimings fast{{.notice = std::chrono::milliseconds(200)}};
    const json::Value same = server->add_event(json::Value{{"title", "한국어 회의"}, {"sourceLang", "ko"}});
    const json::Value listed = server->add_event(json::Value{{"title", "지난 회의"}});
    const json::Value listed_talk = server->add_event(json::Value{{"title", "지난 대화"}, {"useCase", "talk"}});
    const std::string same_languages = "두 언어가 같습니다. 상대 언어를 바꿔 주세요.";
    struct Case {
        const char* what;
        StartedFrom from;
        SessionKind kind;
        const json::Value* restarted;  // the meeting the list starts again; null: a new one
        bool refused;                  // the event's detail (or the new event) is refused
        const char* their_lang;
        std::string sentence;
        bool as_notice;
    } const cases[] = {
        {"restart refused", StartedFrom::meeting_list, SessionKind::meeting, &listed, true, "en", "권한이 없습니다.", true},
        {"restart in one language", StartedFrom::meeting_list, SessionKind::meeting, &same, false, "en", same_languages,
         true},
        {"new meeting refused", StartedFrom::new_meeting_page, SessionKind::meeting, nullptr, true, "en",
         "권한이 없습니다.", false},
        {"new meeting in one language, on its live page", StartedFrom::new_meeting_page, SessionKind::meeting, nullptr,
         false, "ko", same_languages, true},
        {"header start refused", StartedFrom::header, SessionKind::meeting, nullptr, true, "en", "권한이 없습니다.", true},
        {"header start in one language", StartedFrom::header, SessionKind::meeting, nullptr, false, "ko",
         same_languages, true},
        {"talk refused", StartedFrom::talk_page, SessionKind::talk, nullptr, true, "en", "권한이 없습니다.", false},
        {"talk in one language", StartedFrom::talk_page, SessionKind::talk, nullptr, false, "ko", same_languages,
         false},
        // Started again from the list, a talk is shown on the talk page, which has its error line.
        {"restart of a talk in one language, on the talk page", StartedFrom::meeting_list, SessionKind::talk,
         &listed_talk, false, "ko", same_languages, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        {
            auto st = state->lock();
            st->account = account();
            st->tenant_id = "tenant-1";
            st->prefs.their_lang = c.their_lang;
        }
        ui.app().error_text.set("");
        ui.app().notice.set("");
        std::optional<Meeting> meeting;
        if (c.restarted != nullptr) meeting = meeting_from_value(*c.restarted).value();
        if (c.refused)
            server->script(meeting ? "GET" : "POST",
                           "/api/tenants/tenant-1/events" + (meeting ? "/" + meeting->id : std::string()),
                           Reply::error(403, "권한이 없습니다."));
        start_session(ui.handle, state, SessionRequest{c.kind, AudioSource::computer_sound, meeting, "", c.from});
        ASSERT_TRUE(pump_until([&] { return !ui.app().busy.get() && !ui.app().connecting.get() &&
                                            !(ui.app().notice.get() + ui.app().error_text.get()).empty(); }));
        EXPECT_EQ(ui.app().notice.get(), c.as_notice ? c.sentence : "");
        EXPECT_EQ(ui.app().error_text.get(), c.as_notice ? "" : c.sentence);
        if (c.as_notice) {
            EXPECT_TRUE(pump_until([&] { return ui.app().notice.get().empty(); }));
        }
    }
}

TEST(SuggestionsDue, OnlyRightAfterALineOfTheOtherPartyInAMeetingWithNotes) {
    const auto now = Clock::now();
    const auto fresh = std::chrono::milliseconds(200);
    struct Case {
        const char* what;
        bool talk;
        bool notes;
        std::optional<Clock::duration> age;
        bool due;
    } cases[] = {
        {"just now", false, true, std::chrono::milliseconds(0), true},
        {"0.2 s, inclusive", false, true, std::chrono::milliseconds(200), true},
        {"0.3 s", false, true, std::chrono::milliseconds(300), false},
        {"in the future", false, true, -std::chrono::seconds(5), true},
        {"in a talk", true, true, std::chrono::milliseconds(0), false},
        {"without notes", false, false, std::chrono::milliseconds(0), false},
        {"no line yet", false, true, std::nullopt, false},
    };
    for (const auto& c : cases) {
        StateFields s;
        s.is_talk = c.talk;
        if (c.notes) s.note_index = std::shared_ptr<const NoteIndex>(reinterpret_cast<const NoteIndex*>(&c), [](auto*) {});
        if (c.age) s.last_transcript_change = now - *c.age;
        EXPECT_EQ(suggestions_due(s, now, fresh), c.due) << c.what;
    }
}

}  // namespace
}  // namespace mirevox
