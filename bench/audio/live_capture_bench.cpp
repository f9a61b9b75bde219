// The cost of a live capture on one core: a PulseAudio daemon of the benchmark's own (its null
// sink plays silence at the pace of a sound card), the computer's sound captured by the real
// capture thread, the resampler thread and a chunk sink that only counts. Reported as "cpu_percent" (process CPU time over wall time, of one core) and
// "wakeups_per_s" (data callbacks a second). The daemon runs in its own process and is not counted.
#include <benchmark/benchmark.h>


#include <atomic>
#include <chrono>
#include <memory>
#include <thread>

#include "src/audio/audio_input.h"
#include "src/audio/capture.h"
#include "bench/cpu_share.h"
#include "tests/support/pulse_daemon.h"

namespace mirevox::audio {
namespace {

using Clock = std::chrono::steady_clock;

// Counts the data callbacks of the platform's streams.
class CountingHost final : public AudioHost {
public:
    explicit CountingHost(std::shared_ptr<std::atomic<std::uint64_t>> calls) : calls_(std::move(calls)) {}
    std::unique_ptr<Device> default_input_device() override { return wrap(inner_->default_input_device()); }
    std::unique_ptr<Device> default_output_device() override { return wrap(inner_->default_output_device()); }

private:
    class CountingDevice final : public Device {
    public:
        CountingDevice(std::unique_ptr<Device> d, std::shared_ptr<std::atomic<std::uint64_t>> calls)
            : d_(std::move(d)), calls_(std::move(calls)) {}
        DeviceDirection direction() const override { return d_->direction(); }
        Result<std::string> name() const override { return d_->name(); }
        Result<StreamConfig> default_config() const override { return d_->default_config(); }
        Result<std::unique_ptr<InputStream>> build_input_stream(const StreamConfig& config, DataCallback data,
                                                                ErrorCallback error) override {
            std::visit(
                [&](auto& inner) {
                    using Callback = std::decay_t<decltype(inner)>;
                    data = Callback([inner = std::move(inner), calls = calls_](auto samples) {
                        calls->fetch_add(1, std::memory_order_relaxed);
                        inner(samples);
                    });
                },
                data);
            return d_->build_input_stream(config, std::move(data), std::move(error));
        }

    private:
        std::unique_ptr<Device> d_;
        std::shared_ptr<std::atomic<std::uint64_t>> calls_;
    };
    std::unique_ptr<Device> wrap(std::unique_ptr<Device> d) {
        if (!d) return nullptr;
        return std::make_unique<CountingDevice>(std::move(d), calls_);
    }

    std::shared_ptr<AudioHost> inner_ = platform_audio_host();
    std::shared_ptr<std::atomic<std::uint64_t>> calls_;
};

void BM_LiveCaptureCpu(benchmark::State& state) {
    testing::PulseDaemon daemon;
    if (!daemon.start()) return state.SkipWithError("PulseAudio cannot start here");
    auto calls = std::make_shared<std::atomic<std::uint64_t>>(0);
    auto chunks = std::make_shared<std::atomic<std::uint64_t>>(0);
    auto [stop_tx, stop_rx] = blocking_channel<Unit>();
    auto [report_tx, report_rx] = blocking_channel<StartReport>();
    std::thread capture(capture_thread_main, std::make_shared<CountingHost>(calls), std::move(stop_rx),
                        std::move(report_tx), [chunks](AudioChunk) { chunks->fetch_add(1); }, [](float) {}, false);
    auto report = report_rx.receive();
    if (!report || !report->ok()) {
        stop_tx.release();
        capture.join();
        daemon.stop();
        return state.SkipWithError("capture did not start");
    }
    const auto first = Clock::now() + std::chrono::seconds(5);
    while (chunks->load() == 0 && Clock::now() < first) std::this_thread::sleep_for(std::chrono::milliseconds(20));

    const std::uint64_t calls0 = calls->load();
    const auto t0 = Clock::now();
    bench::measure_cpu_share(state, std::chrono::seconds(2));
    const double wall = std::chrono::duration<double>(Clock::now() - t0).count();
    state.counters["wakeups_per_s"] = static_cast<double>(calls->load() - calls0) / wall;
    stop_tx.send(Unit{});
    capture.join();
    daemon.stop();
    state.counters["chunks"] = static_cast<double>(chunks->load());
}
BENCHMARK(BM_LiveCaptureCpu)->UseManualTime()->Unit(benchmark::kSecond)->Iterations(5);

}  // namespace
}  // namespace mirevox::audio
