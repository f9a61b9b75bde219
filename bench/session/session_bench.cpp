// The client's own latency in a live session, against the local stand-in services over TLS (wss,
// as the product speaks to the speech service), each with its p50 and p99:
// - a chunk handed to the audio queue (as the resampler's sink does) until the speech service has
//   its frame (the stand-in's read of the frame is included);
// - a token reply leaving the speech service until the transcript update has been applied on the
//   UI thread of a real (offscreen) main window; each reply comes after a quiet frame, as a
//   speaker's next words do, so the UI loop's spacing of bursts is not part of it.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <thread>
#include <vector>

#include "src/runtime/timings.h"

#include "src/account/endpoints.h"
#include "src/audio/scripted_host.h"
#include "src/runtime/task.h"
#include "src/platform/tls_roots.h"
#include "src/session/session.h"
#include "tests/support/end_session.h"
#include "tests/support/test_ca.h"
#include "tools/devserver/devserver.h"
#include "tools/devserver/speech_service.h"
#include "ui/app_state/app_state.h"
#include "ui/frame/main_window.h"
#include "ui/toolkit/qt/qt_loop.h"

// Qt last: its keyword macros would clash with names in the headers above.
#include <QtCore/QCoreApplication>
#include <QtCore/QEventLoop>

namespace mirevox {
namespace {

using Clock = std::chrono::steady_clock;

// One test authority for the process: the speech stand-in speaks wss with an identity it signs.
devserver::SpeechOptions tls_speech() {
    static const testing::TestCa ca;
    static const bool trusted = (platform::add_test_root(ca.pem()), true);
    (void)trusted;
    devserver::SpeechOptions options;
    options.tls = ca.identity("IP:127.0.0.1");
    return options;
}

void percentiles(benchmark::State& state, std::vector<double> us) {
    if (us.empty()) return;
    std::sort(us.begin(), us.end());
    state.counters["p50_us"] = us[us.size() / 2];
    state.counters["p99_us"] = us[std::min(us.size() - 1, us.size() * 99 / 100)];
}

audio::AudioChunk chunk() {
    audio::AudioChunk c;
    c.bytes.assign(audio::kChunkBytes, 1);
    return c;
}

void BM_ChunkToFrameOnTheWire(benchmark::State& state) {
    devserver::SpeechServer speech(tls_speech());
    if (!speech.start()) return state.SkipWithError("speech stand-in did not start");
    Endpoints e;
    e.stt_url = speech.url();
    set_endpoints(e);
    auto [events_tx, events_rx] = make_queue<StreamEvent>();
    auto [audio_tx, audio_rx] = make_bounded_queue<audio::AudioChunk>(AUDIO_QUEUE_CHUNKS);
    auto [stop_tx, stop_rx] = make_stop_signal();
    KeySource keys = []() -> Task<Result<std::string>> { co_return std::string("temp-bench"); };
    spawn(run_stream(recognizer_config("ko", "en"), std::move(events_tx), keys, std::move(audio_rx), std::move(stop_rx)));
    // The stand-in's demo replies would add work on the way; a plan without replies keeps it quiet.
    speech.plan({});
    std::size_t sent = 0;
    std::vector<double> us;
    for (auto _ : state) {
        const auto start = Clock::now();
        audio_tx.try_send(chunk());
        ++sent;
        if (!speech.wait_until([&](const auto& c) { return !c.empty() && c.back().frames.size() >= sent; }))
            return state.SkipWithError("frame never arrived");
        const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
        us.push_back(seconds * 1e6);
        state.SetIterationTime(seconds);
    }
    percentiles(state, us);
    stop_tx.fire();
    set_endpoints(Endpoints{});
}
BENCHMARK(BM_ChunkToFrameOnTheWire)->UseManualTime()->Unit(benchmark::kMicrosecond)->Iterations(2000);

// The bench's thread is the window's UI thread: it runs the window's events while it waits.
void BM_TokenReplyToTranscriptOnTheWindow(benchmark::State& state) {
    if (!std::getenv("QT_QPA_PLATFORM")) ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    auto created = ui::MainWindow::create();
    if (!created) return state.SkipWithError(created.error().c_str());
    std::shared_ptr<ui::MainWindow> main_window = std::move(*created);
    main_window->show();
    ui::AppState& app = main_window->app_state();
    devserver::Options options;
    devserver::Server service(options);
    devserver::SpeechServer speech(tls_speech());
    if (!service.start() || !speech.start()) return state.SkipWithError("stand-ins did not start");
    set_endpoints(Endpoints{service.url(), service.url(), speech.url()});
    Timings quiet;
    quiet.ticker = std::chrono::hours(1);  // no elapsed-time posts among the measured ones
    set_timings(quiet);
    speech.plan({});
    auto shared = std::make_shared<SharedState>(Prefs{"en", "ko", {}, {}});
    {
        auto s = shared->lock();
        s->account = Account{service.issue_token(), options.email, options.display_name};
        s->tenant_id = options.tenant_id;
    }
    WeakWindow window(main_window, main_window->loop());
    audio::ScriptedDevice mic;
    mic.config = audio::StreamConfig{1, 24000, audio::SampleFormat::F32};
    auto host = std::make_shared<audio::ScriptedHost>(mic, std::nullopt);
    const SessionRequest request{SessionKind::meeting, AudioSource::microphone, std::nullopt, "bench"};
    spawn(run_session(window, shared, request, {}, host));
    // Runs the window's events until `done` holds (bounded).
    auto run_until = [](const std::function<bool()>& done, std::chrono::milliseconds limit) {
        const auto end = Clock::now() + limit;
        while (!done() && Clock::now() < end) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
        return done();
    };
    if (!run_until([&] { return !speech.connections().empty() && !speech.connections()[0].start_request.empty(); },
                   std::chrono::seconds(10)))
        return state.SkipWithError("session did not connect");
    run_until([] { return false; }, std::chrono::milliseconds(300));  // the start's own updates settle

    const std::string reply =
        devserver::tokens_reply(devserver::sentence_tokens("Hello there.", "en", "1", "안녕하세요.", "ko"));
    std::vector<double> us;
    for (auto _ : state) {
        // A frame passes with nothing drawn: the reply is not merged with the one before.
        run_until([] { return false; }, ui::qt::kBatchSpacing + std::chrono::milliseconds(2));
        // Every reply completes one more line: the window's transcript gains a row.
        const std::size_t before = ui::row_count(app.transcript.get());
        const auto start = Clock::now();
        speech.send_now(reply);
        if (!run_until([&] { return ui::row_count(app.transcript.get()) > before; }, std::chrono::seconds(10)))
            return state.SkipWithError("no transcript update on the window");
        const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
        us.push_back(seconds * 1e6);
        state.SetIterationTime(seconds);
    }
    percentiles(state, us);
    {
        std::mutex m;
        std::condition_variable cv;
        bool stopped = false;
        spawn([&]() -> Task<void> {
            co_await testing::end_running_session(shared);
            std::lock_guard lock(m);
            stopped = true;
            cv.notify_all();
        });
        std::unique_lock lock(m);
        cv.wait_for(lock, std::chrono::seconds(10), [&] { return stopped; });
    }
    set_endpoints(Endpoints{});
    set_timings(Timings{});
}
BENCHMARK(BM_TokenReplyToTranscriptOnTheWindow)->UseManualTime()->Unit(benchmark::kMicrosecond)->Iterations(500);

}  // namespace
}  // namespace mirevox
