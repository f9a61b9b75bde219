// The session task end to end: the stand-in service (event, key, event status), the stand-in
// speech service, a scripted microphone and a fake window pumped by the test.
#include "src/session/session.h"

#include <atomic>
#include <cmath>
#include <latch>
#include <thread>

#include <gtest/gtest.h>

#include "src/audio/capture.h"
#include "src/audio/scripted_host.h"
#include "src/runtime/timings.h"
#include "src/ui_port/ui_updates.h"
#include "tests/soniox/speech_script.h"
#include "tests/support/block_on.h"
#include "tests/support/end_session.h"
#include "tests/support/service_fixture.h"
#include "tests/ui_port/fake_window.h"
#include "tools/devserver/speech_service.h"
#include "ui/app_state/app_state.h"

namespace mirevox {
namespace {

using namespace std::chrono_literals;
using namespace testing::speech_script;

// One chunk's worth of 24 kHz mono samples per buffer.
std::vector<float> tone(float value = 0.25f) { return std::vector<float>(audio::kChunkSamples, value); }

// Builds a scripted host whose input device has this name and format, mono 24000 Hz float by
// default, and no second device.
std::shared_ptr<audio::ScriptedHost> microphone(audio::StreamConfig config = {1, 24000, audio::SampleFormat::F32}) {
    audio::ScriptedDevice device;
    device.name = "Test mic";
    device.config = config;
    return std::make_shared<audio::ScriptedHost>(device, std::nullopt);
}

// Each test gets the service fixture, a speech server on its own address, and shared state for a
// user signed in to the fixture's tenant, whose own language is ko and other language en, as the
// tests expect. Every task started through start is tracked in done, and TearDown waits for each
// one after ending any running session, so no session task outlives the fixture.
class SessionTest : public testing::ServiceTest {
protected:
    void SetUp() override {
        ServiceTest::SetUp();
        // Designated initializers leave every other timing at its default; a fast ticker and short
        // backoffs make elapsed-time updates and reconnects quick.
        set_timings({.ticker = 20ms, .backoff_base = 1ms, .backoff_cap = 20ms, .stream_drain = 3s});  // put back by the base
        speech = std::make_unique<devserver::SpeechServer>();
        ASSERT_TRUE(speech->start());
        Endpoints e = endpoints();
        // Sessions take the speech address from the endpoints, so they connect to this test's
        // speech server.
        e.stt_url = speech->url();
        set_endpoints(e);
        state = std::make_shared<SharedState>(Prefs{"en", "ko", {}, {}});
        auto s = state->lock();
        // A token issued by the fixture server signs the user in.
        s->account = Account{server->issue_token(), server->options().email, server->options().display_name};
        s->tenant_id = server->options().tenant_id;
    }
    void TearDown() override {
        // The running session is ended first, so a task still inside it can finish before the
        // servers are torn down.
        end_session();
        for (auto& d : done) EXPECT_TRUE(testing::wait_until([&] { return d->load(); })) << "a session task still runs";
        speech.reset();
        ServiceTest::TearDown();
    }

    // Spawns a session task; the returned flag turns true once it has ended.
    std::shared_ptr<std::atomic<bool>> start(std::shared_ptr<audio::AudioHost> host, std::string title = "",
                                             std::optional<Meeting> meeting = std::nullopt, bool talk = false) {
        auto ended = std::make_shared<std::atomic<bool>>(false);
        done.push_back(ended);
        // Captures by value, so the task keeps its own window handle and state pointer after start
        // returns.
        spawn([=, window = ui.handle, state = state]() -> Task<void> {
            const SessionRequest request{talk ? SessionKind::talk : SessionKind::meeting, AudioSource::microphone,
                                        meeting, title};
            co_await run_session(window, state, request, next_steps(), host);
            *ended = true;
        });
        return ended;
    }
    // Blocks the test thread until end_running_session for this state has completed.
    void end_session() { testing::block_on(testing::end_running_session(state)); }
    // The steps the app gives a session, as far as these tests look at them: failures are shown,
    // and a session that lost its stream is ended with the sentence it gives (no summary here).
    static SessionNext next_steps() {
        SessionNext next;
        next.show_error = [](WeakWindow w, std::shared_ptr<SharedState>, ApiError e) {
            ui_error(w, std::move(e.message), e.expired);
        };
        next.start_failed = [](WeakWindow w, std::shared_ptr<SharedState>, std::string text) {
            ui_session_failed(w, std::move(text));
        };
        // Ending runs in a separate task, and ui_session_ended is called only after that has
        // completed.
        next.request_summary = [](WeakWindow w, std::shared_ptr<SharedState> st, std::optional<std::string> error) {
            spawn([w = std::move(w), st = std::move(st), error = std::move(error)]() -> Task<void> {
                co_await testing::end_running_session(st);
                ui_session_ended(w, error);
            });
        };
        return next;
    }
    // What preparing leaves for an event of the stand-in: the event live, the session numbered
    // `number`, listening to the microphone for English.
    PreparedSession prepared_by_hand(const json::Value& event, std::uint64_t number) {
        auto queue = make_queue<SessionMsg>();
        // The generation is copied from the state, so the transcript taken below belongs to this
        // session.
        PreparedSession session{SessionHandle{}, std::move(queue.second), number, state->lock()->session_generation};
        session.handle.event_id = event["id"].get<std::string>();
        session.handle.operator_code = event["operatorCode"].get<std::string>();
        session.handle.my_lang = "ko";
        session.handle.source_lang = "en";
        session.handle.microphone = true;
        session.handle.session_tx = std::move(queue.first);
        session.handle.live = true;
        {
            auto st = state->lock();
            // Sets session_count as preparing would; line numbers then start at number times
            // 1'000'000, as the running test shows with 7 giving 7'000'000.
            st->session_count = number;
            take_transcript(*st, session.generation);  // shown, as preparing leaves it
        }
        return session;
    }
    // Runs the fake window's queued updates until the condition holds; the result says whether it
    // came to hold.
    bool pump_until(const std::function<bool()>& condition) { return ui.loop->pump_until(condition); }
    std::vector<devserver::Request> requests(const std::string& method, const std::string& path_start) const {
        std::vector<devserver::Request> out;
        for (auto& r : server->requests())
            if (r.method == method && r.path.starts_with(path_start)) out.push_back(r);
        return out;
    }
    // Bodies of the event-status reports, in the order the server received them.
    std::vector<std::string> statuses() const {
        std::vector<std::string> out;
        for (auto& r : requests("POST", "/api/rooms/")) out.push_back(r.body);
        return out;
    }
    std::vector<TranscriptLine> transcript() const { return state->lock()->transcript; }
    // The first text of every transcript row, each followed by a semicolon; empty while the window
    // has no model.
    std::string row_texts() {
        auto model = ui.app().transcript.get();
        std::string out;
        for (std::size_t i = 0; model && i < model->row_count(); ++i) out += first_text(*model->row_data(i)) + ";";
        return out;
    }

    std::unique_ptr<devserver::SpeechServer> speech;
    std::shared_ptr<SharedState> state;
    testing::FakeUi ui;
    std::vector<std::shared_ptr<std::atomic<bool>>> done;
};

TEST_F(SessionTest, AMeetingRunsFromItsEventToTheEndedReportWithoutLosingTheLastWords) {
    // The first list schedules a translated sentence and then a provisional " Bye" during the
    // stream; the last list holds the reply that arrives only after the stop.
    speech->plan({0,
                  {send_at(2, tokens_reply(sentence_tokens("Hello there.", "en", "1", "안녕하세요.", "ko"))),
                   send_at(3, tokens_reply({{" Bye", false, "en", "1", {}, {}}}))},
                  {tokens_reply(sentence_tokens(" Bye now.", "en", "1", "안녕히 계세요.", "ko"))}});
    auto host = microphone();
    // The title's surrounding spaces are trimmed before it is shown and sent.
    auto ended = start(host, "  주간 회의 ");
    ASSERT_TRUE(host->wait_until([](const auto& log) { return log.started == 1; }));
    ASSERT_TRUE(pump_until([&] { return ui.app().status_text.get() == "통역 중"; }));
    EXPECT_FALSE(ui.app().busy.get());
    EXPECT_EQ(ui.app().session_title.get(), "주간 회의");
    EXPECT_EQ(ui.app().page.get(), Page::meeting);

    for (int i = 0; i < 5; ++i) ASSERT_TRUE(host->deliver(tone()));
    // The other speaker's line shows its translation first, and the provisional " Bye" shows
    // without its leading space.
    ASSERT_TRUE(pump_until([&] { return row_texts() == "안녕하세요.;Bye;"; })) << row_texts();
    // The level goes out at most every 100 ms of the resampler's clock.
    EXPECT_TRUE(pump_until([&] { return host->deliver(tone()) && ui.app().input_level.get() > 0.2f; }));
    // The elapsed text fills in once the ticker has run.
    EXPECT_TRUE(pump_until([&] { return !ui.app().elapsed.get().empty(); }));

    end_session();
    ASSERT_TRUE(testing::wait_until([&] { return ended->load(); }));
    const auto items = transcript();
    ASSERT_EQ(items.size(), 2u);
    // The first session's lines are numbered from 1'000'000, one number for each final line.
    EXPECT_EQ(items[0].id, 1'000'000u);
    EXPECT_EQ(items[1].id, 1'000'001u);
    EXPECT_EQ(first_text(items[1]), "안녕히 계세요.");  // the last words arrived after the stop
    EXPECT_TRUE(items[1].final);
    ASSERT_TRUE(pump_until([&] { return row_texts() == "안녕하세요.;안녕히 계세요.;"; })) << row_texts();
    EXPECT_TRUE(host->wait_until([](const auto& log) { return log.released == 1; }));

    // What the service saw, byte for byte.
    auto created = requests("POST", "/api/tenants/");
    ASSERT_EQ(created.size(), 1u);
    EXPECT_EQ(created[0].path, "/api/tenants/tenant-1/events");
    // The creation body has its members in name order, the trimmed title, and only the user's
    // language as target.
    EXPECT_EQ(created[0].body, R"({"mode":"online","sourceLang":"en","targetLangs":["ko"],"title":"주간 회의","useCase":"meeting"})");
    auto events = requests("GET", "/api/tenants/tenant-1/events/");
    ASSERT_EQ(events.size(), 1u);
    // The event id is the remainder of the one detail path.
    const std::string id = events[0].path.substr(std::string("/api/tenants/tenant-1/events/").size());
    const std::string code = server->event(id).value()["operatorCode"].get<std::string>();
    // Exactly two status reports: live at the start and ended at the stop.
    EXPECT_EQ(statuses(), (std::vector<std::string>{R"({"status":"live"})", R"({"status":"ended"})"}));
    for (auto& r : requests("POST", "/api/rooms/")) {
        EXPECT_EQ(r.path, "/api/rooms/" + id + "/event-status");
        // Status reports authorize with the event's operator code and carry neither the product
        // nor the tenant header.
        EXPECT_EQ(r.header("Authorization"), "Bearer " + code);
        EXPECT_FALSE(r.header("X-Product"));
        EXPECT_FALSE(r.header("X-Tenant-Id"));
    }
    auto keys = requests("POST", "/api/realtime/token");
    ASSERT_EQ(keys.size(), 1u);
    // The key request names the event and operator code in its body, members in name order, and
    // sends no Authorization header.
    EXPECT_EQ(keys[0].body, R"({"eventId":")" + id + R"(","kind":"soniox","operatorCode":")" + code + R"("})");
    EXPECT_FALSE(keys[0].header("Authorization"));
    const auto c = speech->connections().at(0);
    EXPECT_TRUE(c.start_request.starts_with(R"({"api_key":"temp-)"));
    // The speech start request hints both languages, the other side's first.
    EXPECT_NE(c.start_request.find(R"("language_hints":["en","ko"])"), std::string::npos);
    EXPECT_GE(c.frames.size(), 3u);
    // Each audio frame has the same size, 4800, and the stream ends with an end-of-audio message.
    for (const auto& f : c.frames) EXPECT_EQ(f.size(), 4800u);
    EXPECT_TRUE(c.end_of_audio);
}

TEST_F(SessionTest, AFatalServiceErrorEndsTheSessionWithTheConnectionLostSentence) {
    // The plan makes the speech service reply with a 401 error at once.
    speech->plan({0, {{Kind::error, 1, "Invalid API key", 401}}, {}});
    auto host = microphone();
    auto ended = start(host);
    ASSERT_TRUE(host->wait_until([](const auto& log) { return log.started == 1; }));
    ASSERT_TRUE(host->deliver(tone()) && host->deliver(tone()));
    ASSERT_TRUE(testing::wait_until([&] { return ended->load(); }));
    ASSERT_TRUE(pump_until([&] { return ui.app().error_text.get() == "통역 서버 연결이 끊겼습니다."; }))
        << ui.app().error_text.get();
    EXPECT_EQ(ui.app().status_text.get(), "끝남");
    EXPECT_FALSE(ui.app().live.get());
    // Ended is still reported after the failure, as the second status.
    EXPECT_TRUE(testing::wait_until([&] { return statuses().size() == 2; }));
    EXPECT_EQ(statuses().back(), R"({"status":"ended"})");
    EXPECT_TRUE(host->wait_until([](const auto& log) { return log.released == 1; }));
    EXPECT_EQ(speech->connections().size(), 1u);  // no reconnect
    EXPECT_FALSE(state->lock()->session);
}

// A host's input device, absent or failing, and the error text the window must then show.
struct CaptureFailure {
    const char* name;
    std::optional<audio::ScriptedDevice> input;
    std::string shown;
};

// Each case fails in the capture step after the event went live, so each posts live then ended and
// takes a session number, leaving session_count at 3 after the three cases.
TEST_F(SessionTest, AFailedCaptureStartShowsItsTextAndReportsEndedOnce) {
    audio::ScriptedDevice no_rate;
    no_rate.config = audio::StreamConfig{1, 0, audio::SampleFormat::F32};
    audio::ScriptedDevice silent_failure;
    // An empty build error makes the stream fail without a message, and the session shows its own
    // fallback text instead.
    silent_failure.build_error = "";
    const std::vector<CaptureFailure> cases = {
        {"no microphone", std::nullopt, "마이크를 찾지 못했습니다"},
        {"rate 0", no_rate, std::string(audio::kUnsupportedRate) + "0"},
        {"failure without text", silent_failure, "소리를 받지 못했습니다."},
    };
    for (const auto& c : cases) {
        // Clearing the requests makes statuses() count only this case's reports.
        server->clear_requests();
        auto ended = start(std::make_shared<audio::ScriptedHost>(c.input, std::nullopt));
        ASSERT_TRUE(testing::wait_until([&] { return ended->load(); })) << c.name;
        ASSERT_TRUE(pump_until([&] { return ui.app().error_text.get() == c.shown; })) << c.name;
        EXPECT_EQ(ui.app().status_text.get(), "시작 못 함");
        EXPECT_FALSE(ui.app().busy.get());
        EXPECT_EQ(statuses(), (std::vector<std::string>{R"({"status":"live"})", R"({"status":"ended"})"})) << c.name;
        EXPECT_FALSE(state->lock()->session);
    }
    EXPECT_EQ(state->lock()->session_count, 3u);  // each start that got past its event used a number
}

// An input device whose stream cannot be built until the test lets it.
class HeldDevice final : public audio::Device {
public:
    explicit HeldDevice(std::shared_ptr<std::latch> gate) : gate_(std::move(gate)) {}
    audio::DeviceDirection direction() const override { return audio::DeviceDirection::Capture; }
    Result<std::string> name() const override { return std::string("held"); }
    Result<audio::StreamConfig> default_config() const override { return audio::StreamConfig{1, 24000, audio::SampleFormat::F32}; }
    Result<std::unique_ptr<audio::InputStream>> build_input_stream(const audio::StreamConfig&, audio::DataCallback,
                                                                   audio::ErrorCallback) override {
        // Blocks the calling thread on the latch until the test counts it down, then fails with
        // the text the test waits for.
        gate_->wait();
        return fail("held device gone");
    }

private:
    std::shared_ptr<std::latch> gate_;
};
class HeldHost final : public audio::AudioHost {
public:
    std::shared_ptr<std::latch> gate = std::make_shared<std::latch>(1);
    std::unique_ptr<audio::Device> default_input_device() override { return std::make_unique<HeldDevice>(gate); }
    std::unique_ptr<audio::Device> default_output_device() override { return nullptr; }
};

// The stream build blocks in HeldDevice until the gate opens; the session must wait for it without
// holding a worker.
TEST_F(SessionTest, WaitingForTheCaptureLeavesBothWorkersFree) {
    auto host = std::make_shared<HeldHost>();
    auto ended = start(host);
    ASSERT_TRUE(server->wait_for_requests(4));  // creation, detail, live, key
    // Two tasks that can only finish while both workers run them at the same time.
    auto both = std::make_shared<std::latch>(2);
    auto finished = std::make_shared<std::atomic<int>>(0);
    for (int i = 0; i < 2; ++i) spawn([both, finished]() -> Task<void> {
            both->arrive_and_wait();
            ++*finished;
            co_return;
        });
    // A worker held by the capture would stay held until the gate opens below, so a long wait
    // costs nothing when the workers are free and still fails when one is not.
    EXPECT_TRUE(testing::wait_until([&] { return finished->load() == 2; }, 30000ms));
    // Opening the gate lets the build fail, and its text reaches the window.
    host->gate->count_down();
    ASSERT_TRUE(testing::wait_until([&] { return ended->load(); }));
    ASSERT_TRUE(pump_until([&] { return ui.app().error_text.get() == "held device gone"; }));
}

// The language check comes before the live report: no status is posted, yet a session number is
// taken.
TEST_F(SessionTest, SameLanguagesAreRefusedBeforeTheEventGoesLive) {
    state->lock()->prefs.their_lang = "ko";
    auto ended = start(microphone());
    ASSERT_TRUE(testing::wait_until([&] { return ended->load(); }));
    ASSERT_TRUE(pump_until([&] { return ui.app().error_text.get() == "두 언어가 같습니다. 상대 언어를 바꿔 주세요."; }));
    EXPECT_TRUE(statuses().empty());
    EXPECT_EQ(state->lock()->session_count, 1u);
}

// Without a tenant the task ends before any request, and the window receives no update, so pump
// runs none.
TEST_F(SessionTest, WithoutATenantNothingHappens) {
    state->lock()->tenant_id.reset();
    auto ended = start(microphone());
    ASSERT_TRUE(testing::wait_until([&] { return ended->load(); }));
    EXPECT_TRUE(server->requests().empty());
    EXPECT_EQ(ui.pump(), 0);
}

// A talk started again from an event reuses it: no creation, one detail fetch, and the event's
// title instead of the one given. The event's sourceLang, ja, is not used for listening; the
// stream still hints en and ko.
TEST_F(SessionTest, ARestartedTalkReusesItsEventAndListensInTheOtherLanguage) {
    auto event = server->add_event({{"title", "지난 대화"}, {"useCase", "talk"}, {"sourceLang", "ja"}});
    auto meeting = meeting_from_value(event);
    ASSERT_TRUE(meeting);
    auto host = microphone();
    start(host, "ignored", *meeting, true);
    ASSERT_TRUE(pump_until([&] { return ui.app().status_text.get() == "통역 중"; }));
    EXPECT_EQ(ui.app().session_title.get(), "지난 대화");
    EXPECT_EQ(ui.app().page.get(), Page::talk);
    EXPECT_TRUE(requests("POST", "/api/tenants/").empty());
    EXPECT_EQ(requests("GET", "/api/tenants/tenant-1/events/").size(), 1u);
    // The stream may go live before its start request has reached the service.
    ASSERT_TRUE(speech->wait_until([](const auto& c) { return !c.empty() && !c[0].start_request.empty(); }));
    const auto c = speech->connections().at(0);
    EXPECT_NE(c.start_request.find(R"("language_hints":["en","ko"])"), std::string::npos) << c.start_request;
}

// Filipino goes to the service as "tl", and the service reports the user's own lines as "tl".
TEST_F(SessionTest, AFilipinoSpeakersOwnLinesAreTheirsUnderTheCodeTheServiceUses) {
    state->lock()->prefs.my_lang = "fil";
    speech->plan({0,
                  {send_at(1, tokens_reply(sentence_tokens("Kumusta po.", "tl", "1", "Hello.", "en"))),
                   send_at(2, tokens_reply(sentence_tokens("Fine, thanks.", "en", "2", "Mabuti, salamat.", "tl")))},
                  {}});
    auto host = microphone();
    start(host, "회의");
    ASSERT_TRUE(host->wait_until([](const auto& log) { return log.started == 1; }));
    for (int i = 0; i < 4; ++i) ASSERT_TRUE(host->deliver(tone()));
    ASSERT_TRUE(testing::wait_until([&] { return transcript().size() == 2; })) << transcript().size();
    const auto items = transcript();
    EXPECT_TRUE(items[0].mine);
    EXPECT_EQ(speaker_label(items[0]), "나");
    EXPECT_FALSE(items[1].mine);
    EXPECT_EQ(first_text(items[1]), "Mabuti, salamat.");
    const std::string start_request = speech->connections().at(0).start_request;
    EXPECT_NE(start_request.find(R"("language_hints":["en","tl"])"), std::string::npos) << start_request;
    // The start request also names the two translation sides, the user's tl as language_a and en
    // as language_b.
    EXPECT_NE(start_request.find(R"({"language_a":"tl","language_b":"en")"), std::string::npos) << start_request;
}

// The first plan serves the first connection and the second plan the next.
TEST_F(SessionTest, ANewStartStopsTheRunningSessionAndNumbersItsOwnLines) {
    speech->plan({0, {send_at(1, tokens_reply(sentence_tokens("First.", "en", "1", "첫째.", "ko")))}, {}});
    speech->plan({0, {send_at(1, tokens_reply(sentence_tokens("Second.", "en", "1", "둘째.", "ko")))}, {}});
    auto first_host = microphone();
    auto first = start(first_host, "첫 회의");
    ASSERT_TRUE(first_host->wait_until([](const auto& log) { return log.started == 1; }));
    ASSERT_TRUE(first_host->deliver(tone()) && first_host->deliver(tone()));
    ASSERT_TRUE(testing::wait_until([&] { return transcript().size() == 1; }));

    auto second_host = microphone();
    auto second = start(second_host, "둘째 회의");
    ASSERT_TRUE(testing::wait_until([&] { return first->load(); }));  // the first gave way
    EXPECT_TRUE(first_host->wait_until([](const auto& log) { return log.released == 1; }));
    ASSERT_TRUE(second_host->wait_until([](const auto& log) { return log.started == 1; }));
    ASSERT_TRUE(second_host->deliver(tone()) && second_host->deliver(tone()));
    ASSERT_TRUE(testing::wait_until([&] { return transcript().size() == 1 && first_text(transcript()[0]) == "둘째."; }));
    // The second session numbers its lines from 2'000'000, and its transcript replaces the first
    // session's rather than adding to it.
    EXPECT_EQ(transcript()[0].id, 2'000'000u);
    // The first connection was ended with an end-of-audio message before the second took over.
    EXPECT_TRUE(speech->wait_until([](const auto& c) { return c.size() == 2 && c[0].ended && c[0].end_of_audio; }));
    EXPECT_EQ(statuses(), (std::vector<std::string>{R"({"status":"live"})", R"({"status":"ended"})",
                                                    R"({"status":"live"})"}));
    // The second session still runs here; TearDown ends it.
    EXPECT_FALSE(second->load());
}

TEST_F(SessionTest, AReconnectFetchesAFreshKeyAndKeepsTheLineBase) {
    // The first connection drops at step 2, after its one sentence, and the session reconnects
    // with the second plan.
    speech->plan({0,
                  {send_at(1, tokens_reply(sentence_tokens("Before.", "en", "1", "전.", "ko"))), {Kind::drop, 2, "", 0}},
                  {}});
    speech->plan({0, {send_at(1, tokens_reply(sentence_tokens("After.", "en", "1", "후.", "ko")))}, {}});
    auto host = microphone();
    start(host);
    ASSERT_TRUE(host->wait_until([](const auto& log) { return log.started == 1; }));
    for (int i = 0; i < 3; ++i) ASSERT_TRUE(host->deliver(tone()));
    // More audio is sent only after the second connection has its start request, so the second
    // sentence comes over it.
    ASSERT_TRUE(speech->wait_until([](const auto& c) { return c.size() == 2 && !c[1].start_request.empty(); }));
    for (int i = 0; i < 2; ++i) ASSERT_TRUE(host->deliver(tone()));
    ASSERT_TRUE(testing::wait_until([&] { return transcript().size() == 2; }));
    EXPECT_EQ(transcript()[0].id, 1'000'000u);
    // Numbering continues after the reconnect instead of restarting at 1'000'000.
    EXPECT_EQ(transcript()[1].id, 1'000'001u);
    const auto c = speech->connections();
    EXPECT_NE(c[0].authorization, c[1].authorization);  // a new key for every connection
    EXPECT_EQ(requests("POST", "/api/realtime/token").size(), 2u);
}

// Preparing alone: the event created or taken again, reported live and the session shown.

// What preparing ended with, in words.
std::string outcome(const SessionPreparation& p) {
    if (std::holds_alternative<PreparedSession>(p)) return "prepared";
    if (std::holds_alternative<session_start::NotSignedIn>(p)) return "not signed in";
    if (const auto* e = std::get_if<ApiError>(&p)) return "error: " + e->message;
    return "failed: " + std::get<session_start::Failed>(p).text;
}

struct PreparedCase {
    const char* name;
    SessionRequest request;
    std::optional<json::Value> again;  // the stand-in's event started again (the request's meeting)
    std::string source_lang;
    bool microphone;
    std::string shown_title;  // how the title shown begins (a blank one: the kind's word and the time)
    Page page;
};

// A meeting listens to the chosen source, while a talk always uses the microphone. A meeting
// started again keeps its event's sourceLang; a talk started again uses the other language, en. A
// blank title is replaced by the kind's word and a time.
TEST_F(SessionTest, PreparingCreatesOrReusesTheEventReportsItLiveAndShowsTheSession) {
    const std::vector<PreparedCase> cases = {
        {"a new meeting", {SessionKind::meeting, AudioSource::computer_sound, std::nullopt, " 주간 회의 "},
         std::nullopt, "en", false, "주간 회의", Page::meeting},
        {"a new talk listens to the microphone", {SessionKind::talk, AudioSource::computer_sound, std::nullopt, ""},
         std::nullopt, "en", true, "대화 ", Page::talk},
        {"a meeting again in its own language", {SessionKind::meeting, AudioSource::microphone, std::nullopt, "x"},
         json::Value{{"title", "지난 회의"}, {"sourceLang", "ja"}}, "ja", true, "지난 회의", Page::meeting},
        {"a talk again in the other language", {SessionKind::talk, AudioSource::microphone, std::nullopt, ""},
         json::Value{{"title", "지난 대화"}, {"useCase", "talk"}, {"sourceLang", "ja"}}, "en", true, "지난 대화",
         Page::talk},
    };
    // Counts across the cases: each successful preparation takes the next session number.
    std::uint64_t number = 0;
    for (PreparedCase c : cases) {
        SCOPED_TRACE(c.name);
        server->clear_requests();
        // The case's event is added to the server and becomes the request's meeting, so preparing
        // reuses it.
        if (c.again) c.request.meeting = meeting_from_value(server->add_event(*c.again)).value();
        SessionPreparation prepared = testing::block_on(prepare_session(ui.handle, state, c.request));
        ASSERT_EQ(outcome(prepared), "prepared");
        PreparedSession& session = std::get<PreparedSession>(prepared);
        const SessionHandle& h = session.handle;

        // Only a new event is created; a reused one causes no creation request.
        EXPECT_EQ(requests("POST", "/api/tenants/").size(), c.again ? 0u : 1u);
        const json::Value event = server->event(h.event_id).value();
        EXPECT_EQ(h.operator_code, event["operatorCode"].get<std::string>());
        EXPECT_EQ(h.my_lang, "ko");
        EXPECT_EQ(h.source_lang, c.source_lang);
        EXPECT_EQ(h.microphone, c.microphone);
        EXPECT_TRUE(h.live);
        // Preparing leaves no capture and an empty audio slot.
        EXPECT_FALSE(h.capture);
        EXPECT_FALSE(*h.audio_slot->lock());
        EXPECT_EQ(statuses(), std::vector<std::string>{R"({"status":"live"})"});
        EXPECT_EQ(session.number, ++number);
        {
            auto st = state->lock();
            EXPECT_EQ(st->session_count, number);
            EXPECT_EQ(st->current_event->event_id, h.event_id);
            EXPECT_EQ(st->is_talk, c.request.kind == SessionKind::talk);
            EXPECT_FALSE(st->session);  // the live step makes it the running one
        }
        ASSERT_TRUE(pump_until([&] { return ui.app().page.get() == c.page; }));
        EXPECT_TRUE(ui.app().session_title.get().starts_with(c.shown_title)) << ui.app().session_title.get();
        // The title shown equals the event's stored title, so the event carries the title the
        // window shows.
        EXPECT_EQ(event["title"].get<std::string>(), ui.app().session_title.get());
        // Stopping after each case leaves nothing live for the next case.
        testing::block_on(stop_session(session.handle));
    }
}

struct RefusalCase {
    const char* name;
    bool new_event;  // else the stand-in's event is started again
    std::function<void(devserver::Server&, SharedState&, const std::string& id)> arrange;
    std::string outcome;
    std::uint64_t numbers_taken;  // a start that fails after the session was shown took its number
    std::vector<std::string> statuses;
};

// Each case breaks one step, and preparation stops there. Failures before the language check take
// no number, the language check and later steps take one, and only the refused live report has
// already posted a status.
TEST_F(SessionTest, PreparingStopsAtTheFirstRefusal) {
    using devserver::Reply;
    const std::string detail = "/api/tenants/tenant-1/events/";
    const std::vector<RefusalCase> cases = {
        {"nobody signed in", true, [](auto&, SharedState& st, auto&) { st.lock()->account.reset(); },
         "not signed in", 0, {}},
        {"creation refused", true,
         [](devserver::Server& s, auto&, auto&) {
             s.script("POST", "/api/tenants/tenant-1/events", Reply::error(403, "권한이 없습니다."));
         },
         "error: 권한이 없습니다.", 0, {}},
        {"a creation reply without its event", true,
         [](devserver::Server& s, auto&, auto&) {
             s.script("POST", "/api/tenants/tenant-1/events", Reply::json(200, json::Value{{"ok", true}}));
         },
         "error: 회의를 만들지 못했습니다.", 0, {}},
        {"detail refused", false,
         [&](devserver::Server& s, auto&, const std::string& id) {
             s.script("GET", detail + id, Reply::error(404, "없는 회의입니다."));
         },
         "error: 없는 회의입니다.", 0, {}},
        {"no operator code", false,
         [&](devserver::Server& s, auto&, const std::string& id) {
             s.script("GET", detail + id, Reply::json(200, json::Value{{"event", json::Value{{"id", id}}}}));
         },
         "error: 이 회의를 시작할 권한이 없습니다.", 0, {}},
        {"the same two languages", true, [](auto&, SharedState& st, auto&) { st.lock()->prefs.their_lang = "ko"; },
         "failed: 두 언어가 같습니다. 상대 언어를 바꿔 주세요.", 1, {}},
        {"the live report refused", false,
         [](devserver::Server& s, auto&, const std::string& id) {
             s.script("POST", "/api/rooms/" + id + "/event-status", Reply::error(500, "x"));
         },
         "failed: 시작하지 못했습니다. 잠시 뒤 다시 해 주세요.", 1, {R"({"status":"live"})"}},
    };
    // The account is saved so that each case can restore it after the sign-out case.
    const std::optional<Account> account = state->lock()->account;
    for (const RefusalCase& c : cases) {
        SCOPED_TRACE(c.name);
        server->clear_requests();
        {
            auto st = state->lock();
            st->account = account;
            st->prefs.their_lang = "en";
            st->session_count = 0;
        }
        // A fresh event each time; new-event cases still use its id, though their scripts do not
        // need it.
        const json::Value event = server->add_event(json::Value{{"title", "지난 회의"}});
        SessionRequest request{SessionKind::meeting, AudioSource::microphone, std::nullopt, ""};
        if (!c.new_event) request.meeting = meeting_from_value(event).value();
        // Arranged after the event exists, so scripts can name its id.
        c.arrange(*server, *state, event["id"].get<std::string>());
        SessionPreparation prepared = testing::block_on(prepare_session(ui.handle, state, request));
        EXPECT_EQ(outcome(prepared), c.outcome);
        EXPECT_EQ(state->lock()->session_count, c.numbers_taken);
        EXPECT_EQ(statuses(), c.statuses);
    }
}

// Running alone: a session prepared by hand, the test microphone and the speech stand-in.
TEST_F(SessionTest, ARunningSessionTakesOverFromItsPreparationUntilItIsEnded) {
    speech->plan({0, {send_at(1, tokens_reply(sentence_tokens("Hello.", "en", "1", "안녕.", "ko")))}, {}});
    const json::Value event = server->add_event(json::Value{{"title", "손수 준비한 회의"}});
    PreparedSession session = prepared_by_hand(event, 7);

    auto host = microphone();
    auto ended = std::make_shared<std::atomic<bool>>(false);
    done.push_back(ended);
    spawn([&, window = ui.handle, st = state, s = std::move(session)]() mutable -> Task<void> {
        // Only the live part runs, from the hand-prepared session; no creation or detail request
        // follows, and one key is fetched.
        co_await run_live_session(window, st, std::move(s), next_steps(), host);
        *ended = true;
    });
    ASSERT_TRUE(host->wait_until([](const auto& log) { return log.started == 1; }));
    ASSERT_TRUE(pump_until([&] { return ui.app().status_text.get() == "통역 중"; }));
    EXPECT_FALSE(ui.app().busy.get());
    {
        auto st = state->lock();
        ASSERT_TRUE(st->session);
        EXPECT_TRUE(st->session_started);
    }
    for (int i = 0; i < 2; ++i) ASSERT_TRUE(host->deliver(tone()));
    ASSERT_TRUE(testing::wait_until([&] { return transcript().size() == 1; }));
    EXPECT_EQ(transcript()[0].id, 7'000'000u);  // numbered by the prepared session
    EXPECT_TRUE(requests("POST", "/api/tenants/").empty());
    EXPECT_TRUE(requests("GET", "/api/tenants/").empty());
    EXPECT_EQ(requests("POST", "/api/realtime/token").size(), 1u);

    end_session();
    ASSERT_TRUE(testing::wait_until([&] { return ended->load(); }));
    // Only ended is posted, since the live report belongs to preparing.
    EXPECT_EQ(statuses(), std::vector<std::string>{R"({"status":"ended"})"});
    EXPECT_TRUE(host->wait_until([](const auto& log) { return log.released == 1; }));
}

TEST_F(SessionTest, ARunningSessionWhoseCaptureFailsReportsEndedAndTakesTheFailedStep) {
    const json::Value event = server->add_event(json::Value{{"title", "마이크 없는 회의"}});
    PreparedSession session = prepared_by_hand(event, 1);

    auto no_microphone = std::make_shared<audio::ScriptedHost>(std::nullopt, std::nullopt);
    // Awaited directly, since the live part returns once the capture has failed.
    testing::block_on(run_live_session(ui.handle, state, std::move(session), next_steps(), no_microphone));
    ASSERT_TRUE(pump_until([&] { return ui.app().error_text.get() == "마이크를 찾지 못했습니다"; }));
    EXPECT_EQ(ui.app().status_text.get(), "시작 못 함");
    EXPECT_EQ(statuses(), std::vector<std::string>{R"({"status":"ended"})"});
    EXPECT_FALSE(state->lock()->session);
}

TEST_F(SessionTest, EventStatusPathsEscapeTheEventId) {
    // The id is percent-encoded into a single path segment: slash and question mark are escaped,
    // and an id of two dots has its dots escaped too.
    for (const auto& [id, path] : std::vector<std::pair<std::string, std::string>>{
             {"evt-1", "/api/rooms/evt-1/event-status"},
             {"a/../b?x", "/api/rooms/a%2F..%2Fb%3Fx/event-status"},
             {"..", "/api/rooms/%2E%2E/event-status"}}) {
        server->clear_requests();
        auto status = testing::block_on(post_event_status(id, "op", "live"));
        ASSERT_TRUE(status) << status.error();
        // A 404 comes back because no event has these ids; the status is still returned rather
        // than an error.
        EXPECT_EQ(*status, 404);  // no such event
        ASSERT_EQ(server->requests().size(), 1u);
        // target is the request line as sent, before any decoding.
        EXPECT_EQ(server->requests()[0].target, path);
    }
}

// stop_session fires the recognizer's stop signal, sends the capture thread one stop and closes
// its channel, empties the audio slot and the capture, and closes the audio queue. A second call
// finds nothing to do.
TEST(SessionControl, StopSessionIsDoneAfterTheFirstCall) {
    auto [tx, rx] = make_queue<SessionMsg>();
    SessionHandle handle;
    handle.session_tx = tx;
    auto [audio_tx, audio_rx] = make_bounded_queue<audio::AudioChunk>(AUDIO_QUEUE_CHUNKS);
    auto [stop_tx, stop_rx] = make_stop_signal();
    // probe returns a check that reports whether the stop signal has fired.
    auto fired = stop_rx.probe();
    *handle.audio_slot->lock() = RecognizerHandle{std::move(stop_tx), std::move(audio_tx)};
    auto [capture_stop, capture_rx] = audio::blocking_channel<Unit>();
    handle.capture.emplace(std::move(capture_stop), "mic");

    testing::block_on(stop_session(handle));
    EXPECT_TRUE(fired());
    EXPECT_TRUE(capture_rx.receive());     // the capture thread got its stop ...
    EXPECT_FALSE(capture_rx.receive());    // ... and the channel closed
    EXPECT_FALSE(*handle.audio_slot->lock());
    EXPECT_FALSE(handle.capture);
    auto chunk = testing::block_on(audio_rx.receive());
    EXPECT_FALSE(chunk);  // the audio queue is closed
    chunk_sink(handle.audio_slot)(audio::AudioChunk{});  // dropped at the empty slot
    testing::block_on(stop_session(handle));  // nothing left to do, nothing reported (not live)
}

// The relay forwards each stream event as a message, puts a ready message before each Connected,
// and ends once the events queue closes.
TEST(SessionMessages, TheRelayAnnouncesEveryConnection) {
    auto [events_tx, events_rx] = make_queue<StreamEvent>();
    auto [session_tx, session_rx] = make_queue<SessionMsg>();
    spawn(relay_stream_events(std::move(events_rx), std::move(session_tx)));
    for (StreamEvent e : std::vector<StreamEvent>{stream_event::Connecting{}, stream_event::Connected{},
                                                  stream_event::Reconnecting{"x", 1}, stream_event::Connected{},
                                                  stream_event::Error{"e"}, stream_event::Ended{}})
        ASSERT_TRUE(events_tx.try_send(e));
    // Dropping the last sender closes the events queue, which ends the relay and then the session
    // queue.
    events_tx.reset();
    std::vector<std::size_t> kinds;
    testing::block_on([](Receiver<SessionMsg> rx, std::vector<std::size_t>& out) -> Task<void> {
        // A Stream message is recorded as 10 plus its event's index, any other message as its own
        // index.
        while (auto m = co_await rx.receive())
            out.push_back(m->index() == 1 ? 10 + std::get<1>(*m).event.index() : m->index());
    }(std::move(session_rx), kinds));
    // StreamReady (0) right before each Stream(Connected) (11); the rest unchanged, in order.
    EXPECT_EQ(kinds, (std::vector<std::size_t>{10, 0, 11, 12, 0, 11, 13, 15}));
    // The connection-lost sentence is the same text the fatal-error test expects in the window.
    EXPECT_EQ(connection_lost_text(), "통역 서버 연결이 끊겼습니다.");
}

// While replies flow, the meter's readings wait for the next reply and go with it; with no reply
// shown for a while (before the first words, in a pause) they go at once. The newest reading wins.
TEST(SessionMessages, LevelReadingsRideWithTheRepliesWhileRepliesFlow) {
    using namespace std::chrono_literals;
    using Clock = LevelPacing::Clock;
    const Clock::time_point t0{};
    struct Step {
        const char* what;
        Clock::duration at;
        float level;  // a reading; NAN: a reply shown
        bool goes_now;
        std::optional<float> waiting;  // after the step
    };
    // From the table: a reading less than 150 ms after the last reply waits (120 then 269), one at
    // 150 ms or later goes at once (120 then 270).
    const Step steps[] = {
        {"a reading before any reply", 0ms, 0.1f, true, std::nullopt},
        {"the first reply", 20ms, NAN, false, std::nullopt},
        {"a reading soon after it waits", 60ms, 0.2f, false, 0.2f},
        {"a newer one replaces it", 100ms, 0.3f, false, 0.3f},
        {"the next reply takes it", 120ms, NAN, false, std::nullopt},
        {"a reading just inside the ride waits", 269ms, 0.4f, false, 0.4f},
        {"no reply came: the next reading goes at once", 270ms, 0.5f, true, std::nullopt},
        {"in the pause, readings go at once", 500ms, 0.6f, true, std::nullopt},
        {"words again", 510ms, NAN, false, std::nullopt},
        {"and readings ride again", 530ms, 0.7f, false, 0.7f},
    };
    LevelPacing pacing;
    for (const Step& s : steps) {
        SCOPED_TRACE(s.what);
        if (std::isnan(s.level)) {
            // A shown reply takes any waiting reading with it, so nothing waits afterwards.
            pacing.reply_shown(t0 + s.at);
        } else {
            // goes_now says whether the reading is sent at once; if not, it becomes the waiting
            // reading and replaces an older one.
            EXPECT_EQ(pacing.goes_now(s.level, t0 + s.at), s.goes_now);
        }
        EXPECT_EQ(pacing.waiting(), s.waiting);
    }
}

}  // namespace
}  // namespace mirevox
