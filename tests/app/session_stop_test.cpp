// A stop wins over a start at every step: the handlers and launchers of the app, the session task on
// a scripted microphone, the stand-in service and its speech stand-in, each holding one step of the
// start while the user ends the meeting or signs out. Nothing of the start may go on afterwards: no
// capture, no stream, no live event, nothing shown running.
#include <algorithm>
#include <atomic>
#include <functional>
#include <latch>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/launchers.h"
#include "src/audio/scripted_host.h"
#include "src/runtime/task.h"
#include "src/session/session.h"
#include "src/ui_port/ui_views.h"
#include "tests/app/fixture.h"
#include "tools/devserver/speech_service.h"
#include "ui/app_state/app_state.h"

namespace mirevox::testing {
namespace {

using namespace std::chrono_literals;

// One chunk's worth of 24 kHz mono samples.
std::vector<float> tone() { return std::vector<float>(audio::kChunkSamples, 0.25f); }

// A microphone whose capture does not begin until the test lets it.
class GatedHost final : public audio::AudioHost {
public:
    GatedHost() {
        audio::ScriptedDevice mic;
        mic.name = "Test mic";
        mic.config = audio::StreamConfig{1, 24000, audio::SampleFormat::F32};
        inner = std::make_shared<audio::ScriptedHost>(mic, std::nullopt);
    }
    std::unique_ptr<audio::Device> default_input_device() override {
        arrived = true;
        gate.wait();
        return inner->default_input_device();
    }
    std::unique_ptr<audio::Device> default_output_device() override { return inner->default_output_device(); }

    std::shared_ptr<audio::ScriptedHost> inner;
    std::latch gate{1};
    std::atomic<bool> arrived{false};
};

// The window's notices as they are set, to count them.
class CountingWindow final : public FakeWindow {
public:
    UiViews views() override {
        UiViews v = FakeWindow::views();
        notices_.inner = &v.notices;
        return UiViews{v.session, v.transcript, v.suggestions, v.sign_in, v.history, v.notes, v.languages, notices_, v.pages};
    }
    std::vector<std::string> notices() const { return notices_.shown; }

private:
    struct Notices final : NoticeView {
        void set_busy(bool busy) override { inner->set_busy(busy); }
        void set_error_line(std::string text) override { inner->set_error_line(std::move(text)); }
        void set_notice(std::string text) override {
            if (!text.empty()) shown.push_back(text);
            inner->set_notice(std::move(text));
        }
        NoticeView* inner = nullptr;
        std::vector<std::string> shown;
    };
    Notices notices_;
};

class SessionStops : public AppTest {
protected:
    void SetUp() override {
        AppTest::SetUp();
        set_timings({.notice = 500ms, .stream_drain = 3s});
        speech = std::make_unique<devserver::SpeechServer>();
        ASSERT_TRUE(speech->start());
        Endpoints e = endpoints();
        e.stt_url = speech->url();
        set_endpoints(e);
        window = std::make_shared<CountingWindow>();
        ui.window = window;
        ui.handle = WeakWindow(ui.window, ui.loop);
        // The app's own launchers, but every session on a microphone of the test's.
        services.request_summary = mirevox::request_summary;
        services.refresh_account = mirevox::refresh_account;
        services.start_session = [this](WeakWindow w, std::shared_ptr<SharedState> st, SessionRequest r) {
            auto host = hosts.emplace_back(std::make_shared<GatedHost>());
            auto ended = done.emplace_back(std::make_shared<std::atomic<bool>>(false));
            spawn([w = std::move(w), st = std::move(st), r = std::move(r), host, ended]() -> Task<void> {
                SessionNext next = session_steps(r);
                co_await run_session(w, st, r, std::move(next), host);
                *ended = true;
            });
        };
        install_handlers(app(), ui.handle, state, cell, services);
        sign_in();
    }
    void TearDown() override {
        for (auto& h : hosts) h->gate.count_down(h->gate.try_wait() ? 0 : 1);
        for (auto& d : done) EXPECT_TRUE(wait_until([&] { return d->load(); })) << "a session task still runs";
        speech.reset();
        AppTest::TearDown();
    }
    void sign_in() {
        auto s = state->lock();
        s->account = Account{server->issue_token(), server->options().email, server->options().display_name};
        s->tenant_id = server->options().tenant_id;
        s->prefs.their_lang = "en";
        s->prefs.my_lang = "ko";
        app().signed_in.set(true);
    }
    // A new meeting on the microphone, from the new-meeting page.
    void start_meeting() {
        app().page.set("new");
        app().use_microphone.set(true);
        app().start_meeting.call();
    }
    bool requested(const std::string& method, const std::string& path_start) const {
        for (const auto& r : server->requests())
            if (r.method == method && r.path.starts_with(path_start)) return true;
        return false;
    }
    std::vector<std::string> statuses() const {
        std::vector<std::string> out;
        for (const auto& r : server->requests())
            if (r.method == "POST" && r.path.starts_with("/api/rooms/")) out.push_back(r.body);
        return out;
    }

    std::unique_ptr<devserver::SpeechServer> speech;
    std::shared_ptr<CountingWindow> window;
    std::shared_ptr<SharedState> state = std::make_shared<SharedState>(Prefs{});
    std::shared_ptr<LoginTaskCell> cell = std::make_shared<LoginTaskCell>();
    std::vector<std::shared_ptr<GatedHost>> hosts;
    std::vector<std::shared_ptr<std::atomic<bool>>> done;
    std::size_t connections_before = 0;
};

// One step of the start that the stand-ins (or the microphone) hold.
struct HeldStep {
    const char* name;
    std::function<void()> hold;
    std::function<bool()> reached;  // the start waits there now
    std::function<void()> release;
    bool went_live;  // the event was reported live before the stop took effect
    bool captures;   // the capture starts, before the stop or (held at its start) right after it
};

// How the user stops it.
struct Stop {
    const char* name;
    std::function<void(ui::AppState&)> press;
    std::string status_after;  // the session's state word once it has settled
};

TEST_F(SessionStops, AStopAtAnyStepWinsAndNothingOfTheStartGoesOn) {
    // What the service stand-in holds: the requests of one route.
    auto service_step = [this](const char* name, std::string method, std::string pattern, std::string seen,
                               bool went_live, bool captures) -> HeldStep {
        return {name, [=, this] { server->hold(method, pattern); }, [=, this] { return requested(method, seen); },
                [=, this] { server->release(method, pattern); }, went_live, captures};
    };
    const std::vector<HeldStep> steps = {
        service_step("event creation", "POST", "/api/tenants/{tenant}/events", "/api/tenants/tenant-1/events", false,
                     false),
        service_step("event detail", "GET", "/api/tenants/{tenant}/events/{id}", "/api/tenants/tenant-1/events/",
                     false, false),
        service_step("going live", "POST", "/api/rooms/{id}/event-status", "/api/rooms/", true, false),
        service_step("speech key", "POST", "/api/realtime/token", "/api/realtime/token", true, true),
        {"speech connection", [this] { speech->hold(); },
         [this] { return speech->connections().size() > connections_before; }, [this] { speech->release(); }, true,
         true},
        {"capture start", [] {}, [this] { return hosts.back()->arrived.load(); },
         [this] { hosts.back()->gate.count_down(); }, true, true},
    };
    const std::vector<Stop> stops = {
        {"end button", [](ui::AppState& a) { a.end_session.call(); }, "끝남"},
        {"sign-out", [](ui::AppState& a) { a.logout.call(); }, ""},
    };
    for (const Stop& stop : stops) {
        for (const HeldStep& step : steps) {
            SCOPED_TRACE(std::string(stop.name) + " while held at " + step.name);
            sign_in();
            server->clear_requests();
            app().history.set(nullptr);
            connections_before = speech->connections().size();
            const bool at_capture = std::string(step.name) == "capture start";

            step.hold();
            start_meeting();
            if (!at_capture) hosts.back()->gate.count_down();
            // Held at the stream, the session already runs: its capture has started.
            ASSERT_TRUE(wait_until([&] { return step.reached() && (at_capture || !step.captures || state->lock()->session); }));
            stop.press(app());
            // Let go only once the window shows the stop, so that whatever the start does next comes after it.
            ASSERT_TRUE(pump_until([&] { return app().status_text.get() == stop.status_after; }));
            step.release();

            // The start gives up (or, once running, its stream ends) and its event ends.
            ASSERT_TRUE(wait_until([&] { return done.back()->load(); }));
            ASSERT_TRUE(speech->wait_until([](const auto& c) {
                return std::all_of(c.begin(), c.end(), [](const auto& one) { return one.ended; });
            }));
            const std::vector<std::string> reported =
                step.went_live ? std::vector<std::string>{R"({"status":"live"})", R"({"status":"ended"})"}
                               : std::vector<std::string>{};
            ASSERT_TRUE(wait_until([&] { return statuses().size() >= reported.size(); }));
            EXPECT_EQ(statuses(), reported);

            // No audio went out, and none can: a capture that started is released, none starts after a
            // stop that came before it, and no stream is left.
            EXPECT_TRUE(hosts.back()->inner->wait_until([](const auto& log) { return log.started == log.released; }));
            EXPECT_EQ(hosts.back()->inner->log().started, step.captures ? 1 : 0);
            EXPECT_FALSE(hosts.back()->inner->deliver(tone()));
            const auto connections = speech->connections();
            EXPECT_LE(connections.size(), connections_before + 1);
            for (std::size_t i = connections_before; i < connections.size(); ++i)
                EXPECT_TRUE(connections[i].frames.empty()) << connections[i].frames.size() << " frames";
            {
                auto s = state->lock();
                EXPECT_FALSE(s->session);
                EXPECT_FALSE(s->session_started);
                EXPECT_FALSE(s->session_starting);
            }

            // The window shows the ended state, also after the end's own refresh of the list.
            if (std::string(stop.name) == "end button") {
                ASSERT_TRUE(pump_until([&] { return app().history.get() != nullptr; }));
            }
            ASSERT_TRUE(pump_until([&] { return !app().busy.get(); }));
            ui.pump();
            EXPECT_FALSE(app().live.get());
            EXPECT_FALSE(app().connecting.get());
            EXPECT_EQ(app().status_text.get(), stop.status_after);
            EXPECT_EQ(app().error_text.get(), "");
        }
    }
}

// A newer start replaces one still on its way: only the newer one runs.
TEST_F(SessionStops, ANewerStartReplacesOneStillStarting) {
    start_meeting();
    ASSERT_TRUE(wait_until([&] { return !hosts.empty() && hosts[0]->arrived.load(); }));  // at its capture
    start_meeting();
    ASSERT_TRUE(wait_until([&] { return hosts.size() == 2; }));
    hosts[1]->gate.count_down();
    ASSERT_TRUE(pump_until([&] { return app().status_text.get() == "통역 중"; }));
    hosts[0]->gate.count_down();
    ASSERT_TRUE(wait_until([&] { return done[0]->load(); }));  // the first gave way

    EXPECT_TRUE(hosts[0]->inner->wait_until([](const auto& log) { return log.started == log.released; }));
    EXPECT_EQ(hosts[1]->inner->log().started, 1);
    EXPECT_EQ(hosts[1]->inner->log().released, 0);
    // Each event reported live; the first one ended again.
    ASSERT_TRUE(wait_until([&] { return statuses().size() == 3; }));
    EXPECT_EQ(statuses(), (std::vector<std::string>{R"({"status":"live"})", R"({"status":"live"})",
                                                    R"({"status":"ended"})"}));
    ui.pump();
    EXPECT_TRUE(app().live.get());
    EXPECT_FALSE(app().busy.get());

    app().end_session.call();
    ASSERT_TRUE(pump_until([&] { return !app().live.get() && app().status_text.get() == "끝남"; }));
    ASSERT_TRUE(wait_until([&] { return done[1]->load(); }));
}

// A session that loses its stream says so where the user is: above a meeting's live page, which has
// no error line, as the window's notice (which goes again after its time); on the talk page, on its
// error line. Nothing of it is left for another page's error line.
TEST_F(SessionStops, ALostStreamIsSaidWhereTheUserIs) {
    const Meeting listed_talk =
        meeting_from_value(server->add_event(json::Value{{"title", "지난 대화"}, {"useCase", "talk"}})).value();
    const std::string lost = "통역 서버 연결이 끊겼습니다.";
    struct Case {
        const char* name;
        std::function<void(ui::AppState&)> start;
        const char* page;  // where the session shows
        bool as_notice;
    } const cases[] = {
        {"a meeting from the new-meeting page", [this](ui::AppState&) { start_meeting(); }, "meeting", true},
        {"a meeting from the header above the notes page",
         [](ui::AppState& a) {
             a.page.set("notes");
             a.use_microphone.set(true);
             a.start_meeting.call();
         },
         "meeting", true},
        {"a talk", [](ui::AppState& a) {
             a.page.set("talk");
             a.start_talk.call();
         },
         "talk", false},
        {"a talk started again from the meeting list", [&](ui::AppState& a) {
             state->lock()->meetings = {listed_talk};
             a.page.set("home");
             a.restart_meeting.call(0);
         },
         "talk", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        sign_in();
        app().error_text.set("");
        const std::size_t notices_before = window->notices().size();
        speech->plan({0, {{devserver::SpeechStep::Kind::error, 1, "Invalid API key", 401}}, {}});
        c.start(app());
        hosts.back()->gate.count_down();
        ASSERT_TRUE(hosts.back()->inner->wait_until([](const auto& log) { return log.started == 1; }));
        ASSERT_TRUE(hosts.back()->inner->deliver(tone()) && hosts.back()->inner->deliver(tone()));
        ASSERT_TRUE(wait_until([&] { return done.back()->load(); }));
        ASSERT_TRUE(pump_until([&] {
            return app().status_text.get() == "끝남" && app().history.get() != nullptr && !app().busy.get();
        }));  // the end, up to its refresh of the list
        ui.pump();
        EXPECT_EQ(app().page.get(), c.page);
        const auto notices = window->notices();
        EXPECT_EQ(std::vector<std::string>(notices.begin() + static_cast<std::ptrdiff_t>(notices_before), notices.end()),
                  c.as_notice ? std::vector<std::string>{lost} : std::vector<std::string>{});
        EXPECT_EQ(app().error_text.get(), c.as_notice ? "" : lost);
        app().history.set(nullptr);
    }
}

// A restart from the meeting list that fails says so once, as the window's notice, whichever step
// failed.
TEST_F(SessionStops, AFailedRestartShowsItsNoticeOnce) {
    using devserver::Reply;
    const json::Value listed = server->add_event(json::Value{{"title", "지난 회의"}});
    const std::string id = listed["id"].get<std::string>();
    struct Case {
        const char* name;
        std::function<void()> arrange;
        std::string sentence;
    } const cases[] = {
        {"detail refused",
         [&] { server->script("GET", "/api/tenants/tenant-1/events/" + id, Reply::error(403, "이 회의를 열 수 없어요.")); },
         "이 회의를 열 수 없어요."},
        {"live report refused",
         [&] { server->script("POST", "/api/rooms/" + id + "/event-status", Reply::error(500, "x")); },
         "시작하지 못했습니다. 잠시 뒤 다시 해 주세요."},
        {"no sound device", [] {}, "스피커 장치를 찾지 못했습니다"},  // a meeting listens to the computer's sound
        {"the same two languages", [&] { state->lock()->prefs.my_lang = "en"; }, "두 언어가 같습니다. 상대 언어를 바꿔 주세요."},
    };
    state->lock()->meetings = {meeting_from_value(listed).value()};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        sign_in();
        const std::size_t before = window->notices().size();
        c.arrange();
        app().restart_meeting.call(0);
        hosts.back()->gate.count_down();
        ASSERT_TRUE(wait_until([&] { return done.back()->load(); }));
        ASSERT_TRUE(pump_until([&] { return window->notices().size() > before; }));
        ASSERT_TRUE(pump_until([&] { return app().notice.get().empty(); }));  // gone after its time
        ui.pump();
        const auto notices = window->notices();
        EXPECT_EQ(std::vector<std::string>(notices.begin() + static_cast<std::ptrdiff_t>(before), notices.end()),
                  std::vector<std::string>{c.sentence});
        EXPECT_EQ(app().error_text.get(), "");
    }
}

// A restart pressed twice before the first one failed (a double click while the service is slow):
// the second start takes over, so only one start goes on and its failure is said once.
TEST_F(SessionStops, ARestartPressedTwiceSaysItsFailureOnce) {
    const json::Value listed = server->add_event(json::Value{{"title", "지난 회의"}});
    const std::string detail = "/api/tenants/tenant-1/events/" + listed["id"].get<std::string>();
    state->lock()->meetings = {meeting_from_value(listed).value()};
    server->script("GET", detail, devserver::Reply::error(403, "이 회의를 열 수 없어요."), 2);
    server->hold("GET", "/api/tenants/{tenant}/events/{id}");
    const SessionGeneration before = state->lock()->session_generation;
    app().restart_meeting.call(0);
    app().restart_meeting.call(0);
    for (auto& h : hosts) h->gate.count_down();
    // Both starts have taken over, one after the other, and the service is being asked. Which one
    // took over last is up to the runtime; the one it overtook may not have asked at all.
    ASSERT_TRUE(wait_until([&] {
        std::size_t asked = 0;
        for (const auto& r : server->requests()) asked += r.path == detail ? 1 : 0;
        return state->lock()->session_generation == before.next().next() && asked >= 1;
    }));
    server->release("GET", "/api/tenants/{tenant}/events/{id}");
    ASSERT_TRUE(wait_until([&] { return done[0]->load() && done[1]->load(); }));
    ASSERT_TRUE(pump_until([&] { return !window->notices().empty() && app().notice.get().empty(); }));
    ui.pump();
    EXPECT_EQ(window->notices(), std::vector<std::string>{"이 회의를 열 수 없어요."});
    EXPECT_FALSE(app().busy.get());
}

}  // namespace
}  // namespace mirevox::testing
