// Both sign-in flows, with the next steps the handlers give them, and the provider list against the
// local stand-in service.
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <filesystem>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "src/account/http_client.h"
#include "src/login/browser_login.h"
#include "src/login/password_login.h"
#include "src/login/providers.h"
#include "src/platform/browser.h"
#include "src/runtime/task.h"
#include "app/sign_in.h"
#include "src/ui_port/ui_updates.h"
#include "tests/login/fd_report.h"
#include "tests/login/raw_tcp.h"
#include "tests/support/block_on.h"
#include "tests/ui_port/service_fixture.h"
#include "ui/toolkit/model.h"

namespace mirevox {
namespace {

// A reply nested far deeper than any record: unreadable, never a stack overflow.
std::string nested_deep(std::string_view head, std::size_t depth, std::string_view tail) {
    // Builds head, then depth opening brackets, then as many closing ones, then tail. For example,
    // ("{\"jwt\":", 2, "}") gives {"jwt":[[]]}. A depth of 300000 makes a body of more than 600000
    // characters that is still well formed.
    return std::string(head) + std::string(depth, '[') + std::string(depth, ']') + std::string(tail);
}

using devserver::Reply;
using testing::block_on;
using testing::refused_soon;

// True only for exactly 32 lowercase hex digits, so uppercase digits or a shorter or longer string
// fail.
bool is_state(const std::string& s) {
    return s.size() == 32 && s.find_first_not_of("0123456789abcdef") == std::string::npos;
}

// All three must hold together: the sign-in is shown, the refresh has put a history model in
// place, and the busy flag it raised is cleared again.
bool signed_in_and_refreshed(ui::AppState& app) {
    return app.signed_in.get() && app.history.get() != nullptr && !app.busy.get();
}

// ---- e-mail and password

class PasswordLogin : public testing::ServiceTest {
protected:
    // The form's task, run to its end for a sign-in that fails: the busy state goes and nothing is
    // signed in or saved. Answers the sentence shown.
    std::string failed_sign_in_shows(std::string password) {
        // Busy is raised first so that the wait below for it to drop proves the task cleared it,
        // rather than it never having been set.
        ui.app().busy.set(true);
        spawn(password_login_task(ui.handle, state, "tester@mirevox.test", std::move(password), login_next()));
        EXPECT_TRUE(pump_until([&] { return !ui.app().busy.get(); }));
        EXPECT_FALSE(ui.app().signed_in.get());
        // Nothing may be kept, neither in the saved file nor in the shared state's account.
        EXPECT_EQ(load_account(), std::nullopt);
        EXPECT_EQ(state->lock()->account, std::nullopt);
        return ui.app().error_text.get();
    }
};

TEST_F(PasswordLogin, GoodPasswordSignsInSavesAndRefreshes) {
    ui.app().busy.set(true);
    spawn(password_login_task(ui.handle, state, "tester@mirevox.test", "correct horse", login_next()));
    // The wait spans both the sign-in and the account refresh it starts.
    ASSERT_TRUE(pump_until([&] { return signed_in_and_refreshed(ui.app()); }));
    EXPECT_EQ(ui.app().page.get(), "home");
    EXPECT_EQ(ui.app().user_email.get(), "tester@mirevox.test");
    EXPECT_EQ(ui.app().user_name.get(), "테스터");
    auto saved = load_account();
    ASSERT_TRUE(saved);
    EXPECT_EQ(saved->email, "tester@mirevox.test");
    EXPECT_EQ(state->lock()->account, saved);
    // The refresh looked the tenant up exactly once.
    EXPECT_EQ(count_requests("/api/auth/me"), 1u);

    // The first request recorded is the login itself, ahead of any request made by the refresh.
    const auto login = server->requests().front();
    EXPECT_EQ(login.path, "/api/auth/login");
    EXPECT_EQ(login.body, R"({"email":"tester@mirevox.test","password":"correct horse"})");
    EXPECT_EQ(login.header("X-Product"), "mirevox");
    // The login goes out with the product header only, carrying no bearer token and no tenant.
    EXPECT_EQ(login.header("Authorization"), std::nullopt);
    EXPECT_EQ(login.header("X-Tenant-Id"), std::nullopt);
}

TEST_F(PasswordLogin, EveryRefusalIsTheWrongPasswordSentence) {
    // Each reply is one way a login can fail: a refusal status, a 500, a token that is a number or
    // null, a body that is not JSON, a token under a 403, and nesting too deep to read. Every one
    // must come back as the same wrong-password sentence.
    const Reply refusals[] = {
        Reply::error(401, "Invalid email or password"),
        Reply::error(500, "데이터베이스 오류"),
        Reply::json(200, {{"jwt", 42}}),
        Reply::json(200, {{"jwt", nullptr}}),
        Reply{200, "not json", {}, {}, Reply::Fault::none},
        Reply::json(403, {{"jwt", "t"}}),
        Reply::of(200, nested_deep(R"({"jwt":)", 300000, "}")),
    };
    // Each reply is scripted just before its own call, and the body is streamed into any failure
    // so the case can be told apart.
    for (const auto& r : refusals) {
        server->script("POST", "/api/auth/login", r);
        auto got = block_on(password_login("tester@mirevox.test", "x"));
        ASSERT_FALSE(got.ok()) << r.body;
        EXPECT_EQ(got.error(), WRONG_PASSWORD) << r.body;
    }
    // Through the task: busy off and the sentence shown.
    EXPECT_EQ(failed_sign_in_shows("wrong"), WRONG_PASSWORD);
}

TEST_F(PasswordLogin, AccountComesFromTheReplyElseTheForm) {
    // An empty token is still a success. With no user object in the reply, the e-mail typed in the
    // form is used.
    server->script("POST", "/api/auth/login", Reply::json(200, {{"jwt", ""}}));
    EXPECT_EQ(block_on(password_login("typed@x.y", "p")).value(), (Account{"", "typed@x.y", ""}));
    // The user's e-mail wins over the typed one, and a display name that is not a string becomes
    // empty.
    server->script("POST", "/api/auth/login",
                   Reply::json(200, {{"jwt", "t"}, {"user", {{"email", "real@x.y"}, {"displayName", 3}}}}));
    EXPECT_EQ(block_on(password_login("typed@x.y", "p")).value(), (Account{"t", "real@x.y", ""}));
    // Nesting inside the user object makes the whole reply unreadable, not just its user part.
    server->script("POST", "/api/auth/login", Reply::of(200, nested_deep(R"({"jwt":"t","user":)", 300000, "}")));
    EXPECT_FALSE(block_on(password_login("typed@x.y", "p")).ok());
}

// A sign-in whose reply, or whose token, is too large to take is said so in those words, not
// as a wrong password; a refusal is a refusal whatever its size.
TEST_F(PasswordLogin, AReplyOrATokenTooLargeToTakeIsSaidSo) {
    const std::string too_large = "서버의 응답이 너무 커서 읽지 못했습니다.";
    const json::Value user{{"email", "tester@mirevox.test"}, {"displayName", "테스터"}};
    struct Case {
        const char* what;
        Reply reply;
        std::string want;
    } cases[] = {
        {"a 10 MB reply", Reply::json(200, {{"jwt", "t"}, {"user", user}}).padded_to(10'000'000), too_large},
        {"a 6 MB token", Reply::json(200, {{"jwt", std::string(6'000'000, 't')}, {"user", user}}), too_large},
        {"a token past the limit", Reply::json(200, {{"jwt", std::string(BEARER_TOKEN_LIMIT + 1, 't')}}), too_large},
        {"a 10 MB refusal", Reply::error(401, "Invalid email or password").padded_to(10'000'000),
         std::string(WRONG_PASSWORD)},
    };
    // The padded refusal expects WRONG_PASSWORD, so size is judged only on replies that would sign
    // in.
    for (const auto& c : cases) {
        server->script("POST", "/api/auth/login", c.reply);
        auto got = block_on(password_login("tester@mirevox.test", "x"));
        ASSERT_FALSE(got.ok()) << c.what;
        EXPECT_EQ(got.error(), c.want) << c.what;
    }
    // A token of exactly BEARER_TOKEN_LIMIT characters is taken, while one character more is
    // refused as too large.
    server->script("POST", "/api/auth/login", Reply::json(200, {{"jwt", std::string(BEARER_TOKEN_LIMIT, 't')}}));
    auto at_limit = block_on(password_login("tester@mirevox.test", "x"));
    ASSERT_TRUE(at_limit.ok()) << at_limit.error();
    EXPECT_EQ(at_limit->token.size(), BEARER_TOKEN_LIMIT);

    // Through the task: the sentence on the login screen, and no sign-in kept.
    server->script("POST", "/api/auth/login", Reply::json(200, {{"jwt", std::string(6'000'000, 't')}}));
    EXPECT_EQ(failed_sign_in_shows("correct horse"), too_large);
}

TEST_F(PasswordLogin, NoServerIsTheConnectionSentence) {
    // With the server gone, the task must end on the connection sentence rather than on the
    // wrong-password one.
    server.reset();
    spawn(password_login_task(ui.handle, state, "tester@mirevox.test", "correct horse", login_next()));
    ASSERT_TRUE(pump_until([&] { return !ui.app().error_text.get().empty(); }));
    EXPECT_EQ(ui.app().error_text.get(), "서버에 연결하지 못했습니다. 인터넷 연결을 확인해 주세요.");
}

// ---- provider list

class Providers : public testing::ServiceTest {
protected:
    // Reads the provider model row by row. A null model gives an empty list.
    std::vector<std::string> shown() {
        std::vector<std::string> ids;
        auto m = ui.app().login_providers.get();
        for (std::size_t i = 0; m && i < m->row_count(); ++i) ids.push_back(*m->row_data(i));
        return ids;
    }
};

TEST_F(Providers, KnownProvidersInTheirOwnOrder) {
    // The reply is filtered down to known ids, so an unknown id, a case variant, a non-string and
    // a duplicate are all dropped. The result follows a fixed order, google before kakao, even
    // though kakao comes first in the reply.
    server->script("GET", "/api/app/providers",
                   Reply::json(200, {{"providers", {"kakao", "line", "google", "GOOGLE", 7, "kakao"}}}));
    EXPECT_EQ(block_on(fetch_providers()), (std::vector<std::string>{"google", "kakao"}));
    // Every unusable reply yields an empty list rather than an error.
    const Reply useless[] = {Reply{200, "{not json", {}, {}, Reply::Fault::none}, Reply::error(404, "Not found"),
                             Reply::json(200, json::Value::object()), Reply::json(200, {{"providers", "google"}}),
                             Reply::json(200, {{"providers", json::Value::array()}}),
                             Reply::of(200, nested_deep(R"({"providers":["google",)", 300000, "]}"))};
    for (const auto& r : useless) {
        server->script("GET", "/api/app/providers", r);
        EXPECT_TRUE(block_on(fetch_providers()).empty()) << r.body;
    }
}

TEST_F(Providers, TaskReplacesTheDefaultList) {
    EXPECT_EQ(shown(), std::vector<std::string>{"google"});  // the window's default
    spawn(providers_task(ui.handle));
    // The wait ends once the task's list has replaced the single default row.
    ASSERT_TRUE(pump_until([&] { return shown().size() == 2; }));
    EXPECT_EQ(shown(), (std::vector<std::string>{"google", "kakao"}));
    const auto request = server->requests().front();
    EXPECT_EQ(request.method, "GET");
    // Fetching the provider list is anonymous: it sends neither a product header nor a token.
    EXPECT_EQ(request.header("X-Product"), std::nullopt);
    EXPECT_EQ(request.header("Authorization"), std::nullopt);
}

TEST_F(Providers, NoServerLeavesGoogle) {
    server.reset();
    // The model is emptied first, so the single row waited for can only be google put back by the
    // task, not the default left over.
    ui.app().login_providers.set(ui::make_model<std::string>({}));
    spawn(providers_task(ui.handle));
    ASSERT_TRUE(pump_until([&] { return shown().size() == 1; }));
    EXPECT_EQ(shown(), std::vector<std::string>{"google"});
}

// ---- browser sign-in

class BrowserLogin : public testing::ServiceTest {
protected:
    void SetUp() override {
        ServiceTest::SetUp();
        // The opener records each URL under the mutex, visits it only when follow is set, and
        // returns opens as its result, so a test can make the browser fail.
        set_browser_opener([this](const std::string& url) {
            std::lock_guard lock(mutex);
            urls.push_back(url);
            if (follow) visit(url);
            return opens;
        });
    }
    void TearDown() override {
        // The opener is cleared so that no later test calls into this fixture's members after it
        // is gone.
        set_browser_opener({});
        ServiceTest::TearDown();
    }
    // What the browser does: opens the page and follows its redirect to the loopback callback.
    static void visit(std::string url) {
        // The URL is captured by value because the task outlives this call, and the reply is
        // deliberately ignored.
        spawn([url]() -> Task<void> {
            HttpRequest r;
            r.url = url;
            (void)co_await http_client().send(std::move(r));
        });
    }
    // Waits until the opener has seen i + 1 URLs. On a timeout it returns an empty string, so the
    // test fails on its expectations instead of indexing past the end.
    std::string url(std::size_t i) {
        EXPECT_TRUE(testing::wait_until([&] {
            std::lock_guard lock(mutex);
            return urls.size() > i;
        }));
        std::lock_guard lock(mutex);
        return urls.size() > i ? urls[i] : std::string();
    }
    // stoi stops at the next '&', so "...&port=51234&state=ab" gives 51234. A URL without "&port="
    // gives 0.
    static std::uint16_t port_of(const std::string& url) {
        const auto at = url.find("&port=");
        return at == std::string::npos ? 0 : static_cast<std::uint16_t>(std::stoi(url.substr(at + 6)));
    }

    // The mutex guards urls, which the opener fills from whatever thread opens the browser.
    std::mutex mutex;
    std::vector<std::string> urls;
    bool follow = true;
    bool opens = true;
};

TEST_F(BrowserLogin, CallbackThroughTheWebOriginSignsIn) {
    // The window raises the pending flag itself before it spawns the task, so the test does the
    // same here.
    ui.app().browser_login_pending.set(true);
    spawn(browser_login_task("google", ui.handle, state, begin_browser_login_attempt(*state), login_next()));
    ASSERT_TRUE(pump_until([&] { return signed_in_and_refreshed(ui.app()); }));
    EXPECT_FALSE(ui.app().browser_login_pending.get());
    EXPECT_EQ(ui.app().user_email.get(), "tester@mirevox.test");
    EXPECT_EQ(ui.app().user_name.get(), "테스터");
    auto saved = load_account();
    ASSERT_TRUE(saved);
    EXPECT_EQ(saved->token.substr(0, 4), "dev-");
    const std::string u = url(0);
    // The prefix is rebuilt from the port the URL itself carries. After it must come "&state=" and
    // a 32-digit lowercase hex state.
    const std::string prefix = server->url() + "/api/app/login?provider=google&port=" + std::to_string(port_of(u));
    EXPECT_EQ(u.substr(0, prefix.size()), prefix);
    EXPECT_EQ(u.substr(prefix.size(), 7), "&state=");
    EXPECT_TRUE(is_state(u.substr(prefix.size() + 7))) << u;
    // After the sign-in completes, the loopback callback port no longer accepts connections.
    EXPECT_TRUE(refused_soon(port_of(u)));
}

TEST_F(BrowserLogin, ProviderNotSwitchedOnIsExplained) {
    ui.app().browser_login_pending.set(true);
    // The test expects this provider to be refused as not switched on, which ends the wait with
    // the explaining sentence and no sign-in.
    spawn(browser_login_task("naver", ui.handle, state, begin_browser_login_attempt(*state), login_next()));
    ASSERT_TRUE(pump_until([&] { return !ui.app().browser_login_pending.get(); }));
    EXPECT_EQ(ui.app().error_text.get(), "이 로그인 방법은 아직 켜져 있지 않습니다. 다른 방법으로 로그인해 주세요.");
    EXPECT_FALSE(ui.app().signed_in.get());
}

TEST_F(BrowserLogin, NewAttemptEndsTheOldOneSilently) {
    // With follow off, the first attempt waits on its callback and is never completed.
    follow = false;
    TaskHandle old_task = spawn_abortable(
        browser_login_task("google", ui.handle, state, begin_browser_login_attempt(*state), login_next()));
    const std::uint16_t first = port_of(url(0));
    // Marker text and a raised pending flag let the test see that the old attempt's late report
    // changes neither.
    ui.app().error_text.set("before");
    ui.app().browser_login_pending.set(true);
    spawn(browser_login_task("kakao", ui.handle, state, begin_browser_login_attempt(*state), login_next()));
    const std::string second = url(1);
    // The first attempt hears it was replaced and ends; its report arrives after the second attempt
    // started waiting and changes nothing: the window keeps waiting, the text stays.
    ASSERT_TRUE(testing::wait_until([&] { return old_task.finished(); }));
    EXPECT_TRUE(refused_soon(first));
    // The pump delivers the old attempt's report; the checks below show it was ignored.
    ui.pump();
    EXPECT_TRUE(ui.app().browser_login_pending.get());
    EXPECT_EQ(ui.app().error_text.get(), "before");
    // The second URL is visited by hand, since the opener no longer follows.
    visit(second);
    ASSERT_TRUE(pump_until([&] { return signed_in_and_refreshed(ui.app()); }));
    EXPECT_FALSE(ui.app().browser_login_pending.get());
}

TEST_F(BrowserLogin, OnlyTheNewestAttemptEndsTheWaitWhateverTheOrderOfReports) {
    // Two reports of attempts 1 and 2, run in both orders; a cancel makes both stale.
    struct Case {
        const char* name;
        std::vector<std::uint64_t> order;
        bool cancel;
        bool pending_after;
    };
    const Case cases[] = {{"old report last", {2, 1}, false, false},
                          {"old report first", {1, 2}, false, false},
                          {"old report alone", {1}, false, true},
                          {"after a cancel", {2, 1}, true, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh UI and shared state for each case keep the attempt counter and the flags from
        // carrying over between cases.
        testing::FakeUi fresh;
        auto st = std::make_shared<SharedState>(Prefs{});
        const std::uint64_t one = begin_browser_login_attempt(*st);
        const std::uint64_t two = begin_browser_login_attempt(*st);
        ASSERT_EQ(two, one + 1);
        fresh.app().browser_login_pending.set(true);
        // Beginning a third attempt stands for a cancel: it makes both attempt one and attempt two
        // stale.
        if (c.cancel) begin_browser_login_attempt(*st);
        // Attempt one reports "old" and attempt two reports "new". Only a report from the newest
        // attempt may end the wait, so both orders end on "new".
        for (std::uint64_t a : c.order) ui_browser_login_status(fresh.handle, st, a, a == one ? "old" : "new");
        fresh.pump();
        EXPECT_EQ(fresh.app().browser_login_pending.get(), c.pending_after);
        EXPECT_EQ(fresh.app().error_text.get(), c.pending_after ? "" : "new");
    }
}

TEST_F(BrowserLogin, AbortedAttemptRefusesALateCallback) {
    follow = false;
    TaskHandle task = spawn_abortable(
        browser_login_task("google", ui.handle, state, begin_browser_login_attempt(*state), login_next()));
    const std::uint16_t port = port_of(url(0));
    ASSERT_NE(port, 0);
    // Aborting stands for the cancel button. The attempt must then close its port and report
    // nothing.
    task.abort();
    EXPECT_TRUE(testing::wait_until([&] { return task.finished(); }));
    EXPECT_TRUE(refused_soon(port));
    ui.pump();
    EXPECT_FALSE(ui.app().signed_in.get());
    // An aborted attempt is silent, with no error text left behind.
    EXPECT_EQ(ui.app().error_text.get(), "");
}

TEST_F(BrowserLogin, BrowserThatCannotOpenEndsTheAttempt) {
    follow = false;
    // The opener reports failure, so the attempt must end with BROWSER_FAILED and close its
    // loopback port.
    opens = false;
    spawn(browser_login_task("google", ui.handle, state, begin_browser_login_attempt(*state), login_next()));
    ASSERT_TRUE(pump_until([&] { return !ui.app().error_text.get().empty(); }));
    EXPECT_EQ(ui.app().error_text.get(), BROWSER_FAILED);
    EXPECT_TRUE(refused_soon(port_of(url(0))));
}

// The port of a listening socket of this process, and whether it is close-on-exec; none when no
// descriptor of this process listens there.
std::optional<bool> close_on_exec_listener(std::uint16_t port) {
    // Walks this process's descriptors on Linux. Any descriptor that is not an IPv4 socket fails
    // getsockname or the family check and is skipped. The first descriptor bound to the port
    // answers with its FD_CLOEXEC flag.
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
        const int fd = std::stoi(entry.path().filename().string());
        sockaddr_in at{};
        socklen_t size = sizeof at;
        if (::getsockname(fd, reinterpret_cast<sockaddr*>(&at), &size) != 0 || at.sin_family != AF_INET) continue;
        if (ntohs(at.sin_port) == port) return (::fcntl(fd, F_GETFD) & FD_CLOEXEC) != 0;
    }
    return std::nullopt;
}

TEST_F(BrowserLogin, CancelledSignInRefusesWhileTheStartedBrowserRuns) {
    // A real program in the browser's place, which keeps running after the sign-in is cancelled.
    const auto report_file = std::filesystem::temp_directory_path() / ("mirevox-browser-fds-" + std::to_string(::getpid()));
    std::filesystem::remove(report_file);
    set_browser_opener([&](const std::string& page) {
        {
            std::lock_guard lock(mutex);
            urls.push_back(page);
        }
        // A real program is started in the browser's place, with the report path, the stay
        // argument and the page; it writes out which descriptors it inherited.
        return platform::start_program(testing::kFdReportProgram, {report_file.string(), "stay", "--app=" + page});
    });
    TaskHandle task = spawn_abortable(
        browser_login_task("google", ui.handle, state, begin_browser_login_attempt(*state), login_next()));
    const std::uint16_t port = port_of(url(0));
    ASSERT_NE(port, 0);
    // The listener must be close-on-exec so the started program cannot inherit it and keep the
    // port open.
    EXPECT_EQ(close_on_exec_listener(port), std::optional<bool>(true));
    auto report = testing::read_fd_report(report_file);
    ASSERT_TRUE(report);
    struct Stop {  // the started program is ended by its process id, whatever happens below
        int pid;
        ~Stop() { ::kill(pid, SIGTERM); }
    } stop{report->pid};
    // The started program must hold only descriptors 0, 1 and 2, none of the sign-in's sockets.
    EXPECT_EQ(report->numbers(), (std::vector<int>{0, 1, 2})) << ::testing::PrintToString(report->lines);

    task.abort();  // what the cancel button does
    EXPECT_TRUE(testing::wait_until([&] { return task.finished(); }));
    // The program is checked alive both before and after the refusal, so the refusal cannot come
    // from the program having exited.
    EXPECT_EQ(::kill(report->pid, 0), 0);  // the browser still runs ...
    EXPECT_TRUE(refused_soon(port));       // ... and holds nothing of the sign-in server
    EXPECT_EQ(::kill(report->pid, 0), 0);
    std::filesystem::remove(report_file);
}

TEST(BrowserLoginParts, OutcomeToAccountOrSentence) {
    // Wraps a query map as a present callback outcome, the shape account_of_outcome receives from
    // a real callback.
    auto params = [](QueryMap m) { return std::optional<CallbackOutcome>(CallbackOutcome(std::move(m))); };
    // No outcome at all means the sign-in was cancelled.
    EXPECT_EQ(account_of_outcome(std::nullopt).error(), LOGIN_CANCELLED);
    EXPECT_EQ(account_of_outcome(CallbackOutcome(fail("로그인 시간이 지났습니다. 다시 시도해 주세요."))).error(),
              "로그인 시간이 지났습니다. 다시 시도해 주세요.");
    // A token wins over an error, and e-mail and name default to empty.
    EXPECT_EQ(account_of_outcome(params({{"token", "t"}, {"error", "x"}})).value(), (Account{"t", "", ""}));
    EXPECT_EQ(account_of_outcome(params({{"token", "t"}, {"email", "e"}, {"name", "n"}})).value(),
              (Account{"t", "e", "n"}));
    // An empty token counts as absent, so the "account" error gives its own not-yet sentence.
    EXPECT_EQ(account_of_outcome(params({{"token", ""}, {"error", "account"}})).error(),
              "계정 정보를 아직 받지 못했습니다. 잠시 뒤 다시 시도해 주세요.");
    EXPECT_EQ(account_of_outcome(params({{"error", "unavailable"}})).error(),
              "이 로그인 방법은 아직 켜져 있지 않습니다. 다른 방법으로 로그인해 주세요.");
    // Error codes are matched exactly and with case, so "Account", an empty code or an unknown
    // code all fall to the generic sentence.
    for (const char* other : {"", "Account", "denied"})
        EXPECT_EQ(account_of_outcome(params({{"error", other}})).error(), "로그인을 마치지 못했습니다. 다시 시도해 주세요.");
    EXPECT_EQ(account_of_outcome(params({})).error(), "로그인을 마치지 못했습니다. 다시 시도해 주세요.");
}

TEST(BrowserLoginParts, UrlAndState) {
    EXPECT_EQ(sign_in_url("https://w.test", "google", 51234, "ab12"),
              "https://w.test/api/app/login?provider=google&port=51234&state=ab12");
    // The provider is percent-encoded, so "a&port=1 #" becomes a%26port%3D1%20%23 and cannot add a
    // second port or a fragment.
    EXPECT_EQ(sign_in_url("https://w.test", "a&port=1 #", 2, "s"),
              "https://w.test/api/app/login?provider=a%26port%3D1%20%23&port=2&state=s");
    const std::string a = new_login_state(), b = new_login_state();
    EXPECT_TRUE(is_state(a));
    // Two states drawn one after the other must differ.
    EXPECT_NE(a, b);
    EXPECT_EQ(random_hex(0), "");
    // Every digit occurs in a long draw.
    const std::string many = random_hex(4096);
    // With 4096 draws each digit is expected about 256 times, so a digit that never appears points
    // to a biased draw.
    for (char c : std::string("0123456789abcdef")) EXPECT_NE(many.find(c), std::string::npos) << c;
}

}  // namespace
}  // namespace mirevox
