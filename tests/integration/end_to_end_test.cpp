// The application core end to end, in this process: the real window (offscreen) and the real
// start-up, the local stand-in service and its speech stand-in on loopback, and a PulseAudio daemon
// of the test's own. The pages are not there yet, so the test raises AppState's callbacks as the
// pages would and reads the properties they would show.
#include <QtCore/QCoreApplication>
#include <QtCore/QEventLoop>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "src/account/account_file.h"
#include "src/account/endpoints.h"
#include "src/main/startup.h"
#include "src/runtime/timings.h"
#include "tests/support/pulse_daemon.h"
#include "tools/devserver/devserver.h"
#include "tools/devserver/speech_service.h"
#include "ui/frame/app_state.h"
#include "ui/frame/main_window.h"

namespace mirevox {
namespace {

using namespace std::chrono_literals;
using devserver::sentence_tokens;
using devserver::SpeechStep;
using devserver::tokens_reply;

constexpr const char* kPassword = "end-to-end-password";

// The loudest sample of a frame of 16-bit little-endian audio.
int peak_of(const std::string& frame) {
    int peak = 0;
    for (std::size_t k = 0; k + 1 < frame.size(); k += 2) {
        const auto lo = static_cast<unsigned char>(frame[k]);
        const auto hi = static_cast<unsigned char>(frame[k + 1]);
        peak = std::max(peak, std::abs(static_cast<int>(static_cast<std::int16_t>(lo | (hi << 8)))));
    }
    return peak;
}

template <class Row>
std::vector<Row> rows_of(const ui::ModelHandle<Row>& model) {
    std::vector<Row> out;
    for (std::size_t i = 0; model && i < model->row_count(); ++i) out.push_back(*model->row_data(i));
    return out;
}

std::string describe(const std::vector<TranscriptLine>& rows) {
    std::string out;
    for (const auto& r : rows)
        out += "[" + r.speaker + "|" + r.text + "|" + r.second_text + (r.final ? "|final" : "") + "] ";
    return out;
}

class EndToEnd : public ::testing::Test {
protected:
    // Started before any other thread of the program.
    static void SetUpTestSuite() { pulse_.start(); }
    static void TearDownTestSuite() { pulse_.stop(); }

    void SetUp() override {
        if (!pulse_.running()) GTEST_SKIP() << "PulseAudio cannot start here (pulseaudio -n with null sinks failed)";
        char pattern[] = "/tmp/mirevox-e2e-config-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        config_ = pattern;
        setenv("XDG_CONFIG_HOME", config_.c_str(), 1);
        unsetenv("MIREVOX_DEMO");

        devserver::Options options;
        options.password = kPassword;
        server = std::make_unique<devserver::Server>(options);
        ASSERT_TRUE(server->start().ok());
        server->add_event(json::Value{{"title", "지난 회의"}});
        speech = std::make_unique<devserver::SpeechServer>();
        ASSERT_TRUE(speech->start().ok());
        set_endpoints(Endpoints{server->url(), server->url(), speech->url()});
        Timings t;
        t.stream_drain = 3s;
        t.ticker = 50ms;
        set_timings(t);

        // What the program does before its event loop runs.
        auto created = ui::MainWindow::create();
        ASSERT_TRUE(created) << created.error();
        window = std::move(*created);
        handle = WeakWindow(window, window->loop());
        started = start_app(window->app_state(), handle, HandlerServices{});
    }

    void TearDown() override {
        // Only handles are released, as when the program ends; late updates find no window.
        started = {};
        handle = WeakWindow();
        window.reset();
        speech.reset();
        server.reset();
        set_endpoints(Endpoints{});
        set_timings(Timings{});
        std::error_code ignored;
        if (!config_.empty()) std::filesystem::remove_all(config_, ignored);
    }

    // Runs the window's event loop until `condition` holds, within `limit`.
    template <class F>
    bool pump_until(F condition, std::chrono::milliseconds limit = 20s) {
        const auto end = std::chrono::steady_clock::now() + limit;
        for (;;) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
            if (condition()) return true;
            if (std::chrono::steady_clock::now() > end) return false;
            std::this_thread::sleep_for(2ms);
        }
    }
    ui::AppState& app() { return window->app_state(); }

    static inline testing::PulseDaemon pulse_;
    std::filesystem::path config_;
    std::unique_ptr<devserver::Server> server;
    std::unique_ptr<devserver::SpeechServer> speech;
    std::shared_ptr<ui::MainWindow> window;
    WeakWindow handle;
    StartedApp started;
};

TEST_F(EndToEnd, SignInTalkOnPulseAudioAndEndWithASummary) {
    // Start-up: nobody signed in, the providers as the service lists them.
    ASSERT_TRUE(pump_until([&] { return rows_of(app().login_providers.get()).size() == 2; }));
    EXPECT_FALSE(app().signed_in.get());
    EXPECT_EQ(app().page.get(), "home");

    // E-mail sign-in, then the refresh fills the meeting list.
    app().email_login.call("tester@mirevox.test", std::string(kPassword));
    ASSERT_TRUE(pump_until([&] { return app().signed_in.get() && rows_of(app().history.get()).size() == 1; }))
        << "signed in " << app().signed_in.get() << ", error " << app().error_text.get();
    EXPECT_EQ(app().page.get(), "home");
    EXPECT_EQ(app().user_email.get(), "tester@mirevox.test");
    EXPECT_EQ(app().user_name.get(), "테스터");
    EXPECT_EQ(rows_of(app().history.get())[0].title, "지난 회의");
    EXPECT_TRUE(load_account().has_value());

    // A talk captures the microphone: the tone goes into the sink behind the "mic" source. The
    // stand-in answers the other party's sentence and then the user's own.
    speech->plan({0,
                  {{SpeechStep::Kind::send, 2, tokens_reply(sentence_tokens("Hello there.", "en", "1", "안녕하세요.", "ko")), 0},
                   {SpeechStep::Kind::send, 4,
                    tokens_reply(sentence_tokens("반갑습니다.", "ko", "2", "Nice to meet you.", "en")), 0}},
                  {}});
    testing::Tone tone("mic_in", 1);
    ASSERT_TRUE(tone.playing());
    app().start_talk.call();
    ASSERT_TRUE(pump_until([&] { return app().live.get(); })) << "status " << app().status_text.get() << ", error "
                                                              << app().error_text.get();
    EXPECT_EQ(app().page.get(), "talk");
    EXPECT_EQ(app().status_text.get(), "통역 중");

    const std::vector<TranscriptLine> expected = {
        {"안녕하세요.", "Hello there.", "상대", true, false, false},
        {"반갑습니다.", "Nice to meet you.", "나", true, true, false},
    };
    ASSERT_TRUE(pump_until([&] { return rows_of(app().transcript.get()) == expected; }))
        << describe(rows_of(app().transcript.get()));

    // What reached the speech service: whole 100 ms frames carrying the tone.
    const auto heard = speech->connections();
    ASSERT_EQ(heard.size(), 1u);
    EXPECT_TRUE(heard[0].start_request.starts_with(R"({"api_key":"temp-)")) << heard[0].start_request;
    ASSERT_GE(heard[0].frames.size(), 4u);
    std::size_t loud = 0;
    for (const auto& f : heard[0].frames) {
        EXPECT_EQ(f.size(), 4800u);
        if (peak_of(f) > 8000) ++loud;
    }
    EXPECT_GE(loud, 2u) << "frames " << heard[0].frames.size();

    // The end: live off, the event reported ended, the summary of both sides shown, and the
    // refresh that follows lists the talk too.
    app().end_session.call();
    ASSERT_TRUE(pump_until([&] {
        return !app().live.get() && app().status_text.get() == "끝남" && !app().summary_theirs.get().empty();
    })) << "live " << app().live.get() << ", status " << app().status_text.get();
    EXPECT_EQ(app().summary_mine.get(), "· 반갑습니다.");
    EXPECT_EQ(app().summary_theirs.get(), "· 안녕하세요.");
    EXPECT_TRUE(app().error_text.get().empty()) << app().error_text.get();
    EXPECT_TRUE(speech->wait_until([](const auto& c) { return c.size() == 1 && c[0].end_of_audio; }));

    std::string event_id;
    std::vector<std::string> statuses;
    for (const auto& r : server->requests()) {
        if (r.method != "POST" || !r.path.starts_with("/api/rooms/")) continue;
        statuses.push_back(r.body);
        event_id = r.path.substr(std::string("/api/rooms/").size());
        event_id = event_id.substr(0, event_id.find('/'));
    }
    EXPECT_EQ(statuses, (std::vector<std::string>{R"({"status":"live"})", R"({"status":"ended"})"}));
    ASSERT_TRUE(server->event(event_id).has_value()) << event_id;
    EXPECT_EQ((*server->event(event_id))["status"], "ended");
    EXPECT_TRUE(pump_until([&] { return rows_of(app().history.get()).size() == 2; }));
}

}  // namespace
}  // namespace mirevox
