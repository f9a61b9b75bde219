// Resampling throughput: 48 kHz stereo float buffers mixed down and resampled to 24 kHz mono
// chunks, reported as a multiple of real time ("x_realtime": seconds of audio per second of work).
#include <benchmark/benchmark.h>

#include <cmath>
#include <numbers>
#include <vector>

#include "src/audio/capture.h"
#include "src/audio/resampler.h"

namespace mirevox::audio {
namespace {

constexpr std::uint32_t kRate = 48000;
constexpr std::size_t kFramesPerBuffer = 480;  // 10 ms, a usual device period

std::vector<float> stereo_tone() {
    std::vector<float> buffer(kFramesPerBuffer * 2);
    for (std::size_t f = 0; f < kFramesPerBuffer; ++f) {
        const auto v = static_cast<float>(0.5 * std::sin(2 * std::numbers::pi * 440 * static_cast<double>(f) / kRate));
        buffer[2 * f] = v;
        buffer[2 * f + 1] = -v;
    }
    return buffer;
}

// The work of the data callback and the resampler thread, without the threads.
void BM_MixdownAndResample48kStereo(benchmark::State& state) {
    const std::vector<float> buffer = stereo_tone();
    auto [writer, reader] = sample_ring();
    CallbackState callback{std::move(writer), 2};
    std::vector<float> block(kFramesPerBuffer);
    std::size_t chunks = 0;
    Resampler resampler(
        kRate, [&chunks](AudioChunk c) { chunks += c.bytes.size() == kChunkBytes; }, [](float level) {
            benchmark::DoNotOptimize(level);
        },
        Resampler::Clock::now());
    std::size_t frames = 0;
    for (auto _ : state) {
        on_input_f32(callback, buffer);
        const std::size_t n = reader.read(block);
        resampler.push(std::span<const float>(block.data(), n), Resampler::Clock::now());
        frames += kFramesPerBuffer;
    }
    benchmark::DoNotOptimize(chunks);
    state.counters["x_realtime"] =
        benchmark::Counter(static_cast<double>(frames) / kRate, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_MixdownAndResample48kStereo);

// The resampler alone on mono blocks.
void BM_Resample48kMono(benchmark::State& state) {
    std::vector<float> block(kFramesPerBuffer);
    for (std::size_t k = 0; k < block.size(); ++k) block[k] = static_cast<float>(std::sin(0.05 * static_cast<double>(k)));
    Resampler resampler(kRate, [](AudioChunk c) { benchmark::DoNotOptimize(c.bytes.data()); }, [](float) {},
                        Resampler::Clock::now());
    std::size_t frames = 0;
    for (auto _ : state) {
        resampler.push(block, Resampler::Clock::now());
        frames += block.size();
    }
    state.counters["x_realtime"] =
        benchmark::Counter(static_cast<double>(frames) / kRate, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_Resample48kMono);

}  // namespace
}  // namespace mirevox::audio
