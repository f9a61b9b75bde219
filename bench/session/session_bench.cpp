// The client's own latency in a live session, against the local stand-in services:
// - a chunk handed to the audio queue (as the resampler's sink does) until the speech service has
//   its frame (the stand-in's read of the frame is included);
// - a token reply leaving the speech service until the session has posted the transcript update
//   to the window's event loop.
#include <benchmark/benchmark.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "src/runtime/timings.h"

#include "src/account/endpoints.h"
#include "src/audio/scripted_host.h"
#include "src/runtime/task.h"
#include "src/session/session.h"
#include "tools/devserver/devserver.h"
#include "tools/devserver/speech_service.h"

namespace mirevox {
namespace {

using Clock = std::chrono::steady_clock;

audio::AudioChunk chunk() {
    audio::AudioChunk c;
    c.bytes.assign(audio::kChunkBytes, 1);
    return c;
}

void BM_ChunkToFrameOnTheWire(benchmark::State& state) {
    devserver::SpeechServer speech;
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
    for (auto _ : state) {
        const auto start = Clock::now();
        audio_tx.try_send(chunk());
        ++sent;
        if (!speech.wait_until([&](const auto& c) { return !c.empty() && c.back().frames.size() >= sent; }))
            return state.SkipWithError("frame never arrived");
        state.SetIterationTime(std::chrono::duration<double>(Clock::now() - start).count());
    }
    stop_tx.fire();
    set_endpoints(Endpoints{});
}
BENCHMARK(BM_ChunkToFrameOnTheWire)->UseManualTime()->Unit(benchmark::kMicrosecond)->Iterations(2000);

// A window loop that only notes when something was posted.
class CountingLoop : public UiLoop {
public:
    void post(std::function<void()>) override {
        std::lock_guard lock(mutex_);
        ++posted_;
        changed_.notify_all();
    }
    std::size_t posted() {
        std::lock_guard lock(mutex_);
        return posted_;
    }
    bool wait_beyond(std::size_t count) {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, std::chrono::seconds(10), [&] { return posted_ > count; });
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    std::size_t posted_ = 0;
};

void BM_TokenReplyToTranscriptUpdate(benchmark::State& state) {
    devserver::Options options;
    devserver::Server service(options);
    devserver::SpeechServer speech;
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
    auto loop = std::make_shared<CountingLoop>();
    WeakWindow window(std::weak_ptr<UiWindow>(), loop);
    audio::ScriptedDevice mic;
    mic.config = audio::StreamConfig{1, 24000, audio::SampleFormat::F32};
    auto host = std::make_shared<audio::ScriptedHost>(mic, std::nullopt);
    spawn(run_session(window, shared, std::nullopt, false, true, "bench", {}, host));
    if (!speech.wait_until([](const auto& c) { return !c.empty() && !c[0].start_request.empty(); }))
        return state.SkipWithError("session did not connect");
    std::this_thread::sleep_for(std::chrono::milliseconds(300));  // the start's own updates settle

    const std::string reply =
        devserver::tokens_reply(devserver::sentence_tokens("Hello there.", "en", "1", "안녕하세요.", "ko"));
    for (auto _ : state) {
        const std::size_t before = loop->posted();
        const auto start = Clock::now();
        speech.send_now(reply);
        if (!loop->wait_beyond(before)) return state.SkipWithError("no transcript update");
        state.SetIterationTime(std::chrono::duration<double>(Clock::now() - start).count());
    }
    std::shared_ptr<SessionBlock> block;
    {
        auto s = shared->lock();
        block = std::move(s->session);
        s->session.reset();
        s->session_started.reset();
    }
    if (block) {
        std::mutex m;
        std::condition_variable cv;
        bool stopped = false;
        spawn([&]() -> Task<void> {
            co_await stop_session_block(block);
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
BENCHMARK(BM_TokenReplyToTranscriptUpdate)->UseManualTime()->Unit(benchmark::kMicrosecond)->Iterations(500);

}  // namespace
}  // namespace mirevox
