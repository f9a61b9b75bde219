/*
 * Tests the path from a device callback to the chunk sink. `on_input_f32` and `on_input_i16`
 * average each interleaved frame down to one mono float and write it into a `sample_ring`.
 * `resampler_thread_main` reads the ring and feeds a `Resampler`. The resampler interpolates to 24
 * kHz, a rate it passes through one to one. It sends chunks of `kChunkSamples` (2400)
 * little-endian 16-bit samples, plus an RMS level at most every 100 ms. The tests pin down the
 * mixdown arithmetic, dropping when the ring is full or its reader is gone, reader wake-ups,
 * continuity across arbitrary block splits, clamping, and level timing.
 */
#include "src/audio/resampler.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <numeric>
#include <thread>
#include <vector>

#include "src/audio/capture.h"

namespace mirevox::audio {
namespace {

using namespace std::chrono_literals;
using Clock = Resampler::Clock;

// Decodes little-endian byte pairs. An odd trailing byte would be ignored.
std::vector<std::int16_t> samples_of(const AudioChunk& chunk) {
    std::vector<std::int16_t> out(chunk.bytes.size() / 2);
    for (std::size_t k = 0; k < out.size(); ++k)
        out[k] = static_cast<std::int16_t>(chunk.bytes[2 * k] | (chunk.bytes[2 * k + 1] << 8));
    return out;
}

struct Collected {
    std::vector<AudioChunk> chunks;
    std::vector<float> levels;
    std::vector<std::int16_t> all() const {
        std::vector<std::int16_t> out;
        for (const AudioChunk& c : chunks) {
            auto s = samples_of(c);
            out.insert(out.end(), s.begin(), s.end());
        }
        return out;
    }
};

// The sinks append to `into` by reference, so `into` must outlive the resampler. `start` is the
// time level intervals are counted from.
Resampler make(std::uint32_t rate, Collected& into, Clock::time_point start = Clock::time_point{}) {
    return Resampler(
        rate, [&into](AudioChunk c) { into.chunks.push_back(std::move(c)); },
        [&into](float level) { into.levels.push_back(level); }, start);
}

// Rises from -0.5 in steps of 1/20000 and wraps every 20000 samples; `from` shifts the start. For
// example, sample 10000 is 0.0.
std::vector<float> ramp(std::size_t n, std::size_t from = 0) {
    std::vector<float> x(n);
    for (std::size_t k = 0; k < n; ++k) x[k] = static_cast<float>((from + k) % 20000) / 20000.0f - 0.5f;
    return x;
}

// Scales by 32767 and truncates toward zero, which is what the resampler produces when an output
// sample falls exactly on an input sample.
std::int16_t pcm(float v) { return static_cast<std::int16_t>(v * 32767.0f); }

// Mixdown in the data callbacks.

// Everything the callback put into a ring of `capacity` samples.
std::vector<float> mix(auto callback, auto samples, std::uint16_t channels, std::size_t capacity = kRingSamples) {
    // Releasing the writer lets `read` return 0 once the ring is empty, which ends the loop.
    // Reading 7 at a time checks that reads may cut the data anywhere.
    auto [writer, reader] = sample_ring(capacity);
    CallbackState state{std::move(writer), channels};
    callback(state, std::span(samples));
    state.samples.release();
    std::vector<float> out, piece(7);
    while (const std::size_t n = reader.read(piece)) out.insert(out.end(), piece.begin(), piece.begin() + n);
    return out;
}

TEST(Mixdown, AveragesEveryFrameAndDropsAnIncompleteOne) {
    // Frames (0.5,-0.5), (1,0), (0.25,0.25) and (0,0) average to 0, 0.5, 0.25 and 0.
    EXPECT_EQ(mix(on_input_f32, std::vector<float>{0.5f, -0.5f, 1, 0, 0.25f, 0.25f, 0, 0}, 2),
              (std::vector<float>{0, 0.5f, 0.25f, 0}));
    // 16-bit samples are divided by 32768, so 16384 becomes 0.5 and -32768 becomes -1.
    EXPECT_EQ(mix(on_input_i16, std::vector<std::int16_t>{16384, -32768}, 1), (std::vector<float>{0.5f, -1.0f}));
    // With 3 channels, 7 samples make two whole frames; the 7th sample (5) is dropped. The first
    // frame is (32767+32767-32768)/32768 over 3.
    EXPECT_EQ(mix(on_input_i16, std::vector<std::int16_t>{32767, 32767, -32768, -32768, 0, 100, 5}, 3),
              (std::vector<float>{(32767.0f / 32768 * 2 - 1) / 3, (-1.0f + 100.0f / 32768) / 3}));
    EXPECT_EQ(mix(on_input_f32, std::vector<float>{0.5f}, 2), std::vector<float>{});
}

TEST(Mixdown, LongBuffersArriveWholeAndWhatDoesNotFitTheRingIsDropped) {
    const std::vector<float> x = ramp(5000);  // more than one piece of the callback's own buffer
    EXPECT_EQ(mix(on_input_f32, x, 1), x);
    // A 4096-sample ring keeps only the first 4096 samples; the callback drops the rest rather
    // than waiting for room.
    EXPECT_EQ(mix(on_input_f32, x, 1, 4096), std::vector<float>(x.begin(), x.begin() + 4096));
}

TEST(Mixdown, ABlockForAGoneResamplerIsDropped) {
    auto [writer, reader] = sample_ring(16);
    // The reader is gone before the callback writes.
    reader.release();
    CallbackState state{std::move(writer), 1};
    on_input_f32(state, std::vector<float>{0.1f});  // must neither block nor fail
    // Writes to a ring with no reader store nothing.
    EXPECT_EQ(state.samples.write(std::vector<float>{0.2f}), 0u);
}

// Resampling and chunking.

TEST(Resampler, AtTheOutputRateTheLastSampleWaitsForTheNextBlock) {
    Collected got;
    Resampler r = make(24000, got);
    const std::vector<float> x = ramp(2400);
    r.push(x, {});
    EXPECT_TRUE(got.chunks.empty());
    // The interpolation for output sample 2399 also needs input 2400, so it stays buffered and no
    // chunk is sent yet.
    EXPECT_EQ(r.buffered(), 2399u);
    r.push(std::vector<float>{0.25f}, {});
    ASSERT_EQ(got.chunks.size(), 1u);
    EXPECT_EQ(got.chunks[0].bytes.size(), kChunkBytes);
    EXPECT_EQ(r.buffered(), 0u);
    std::vector<std::int16_t> expected(x.size());
    for (std::size_t k = 0; k < x.size(); ++k) expected[k] = pcm(x[k]);
    // At 24 kHz each output sample is the input sample truncated, with nothing blended in.
    EXPECT_EQ(samples_of(got.chunks[0]), expected);
}

TEST(Resampler, At48kEverySecondSampleIsTakenAcrossBlocks) {
    Collected got;
    Resampler r = make(48000, got);
    const std::vector<float> x = ramp(4800);
    r.push(std::span(x).first(2400), {});
    r.push(std::span(x).subspan(2400), {});
    ASSERT_EQ(got.chunks.size(), 1u);
    const auto out = samples_of(got.chunks[0]);
    // At 48 kHz the ratio is exactly 2, so output k is input 2k, even for the chunk that spans
    // both pushes.
    for (std::size_t k = 0; k < out.size(); ++k) ASSERT_EQ(out[k], pcm(x[2 * k])) << k;
}

TEST(Resampler, SplittingTheInputKeepsTheInterpolationContinuous) {
    for (std::uint32_t rate : {44100u, 16000u, 96000u, 8000u}) {
        const std::vector<float> x = ramp(rate * 2, 7);  // two seconds of a rising ramp
        Collected whole;
        make(rate, whole).push(x, {});
        Collected pieces;
        Resampler r = make(rate, pieces);
        std::size_t at = 0;
        // Piece sizes run 1, 8, 57, 400, 783 and so on, up to 1009, so the splits fall at
        // irregular places.
        for (std::size_t size = 1; at < x.size(); size = size * 7 % 1009 + 1) {
            const std::size_t n = std::min(size, x.size() - at);
            r.push(std::span(x).subspan(at, n), {});
            at += n;
        }
        const auto a = whole.all();
        const auto b = pieces.all();
        ASSERT_EQ(a.size(), b.size()) << rate;
        // Two seconds is 48000 output samples, or 20 chunks. The last one lacks its final right
        // neighbour, so at least 19 are compared.
        ASSERT_GE(a.size(), 19 * kChunkSamples) << rate;
        // Allows 1 step of difference for float rounding between split and whole runs.
        for (std::size_t k = 0; k < a.size(); ++k) ASSERT_LE(std::abs(a[k] - b[k]), 1) << rate << " at " << k;
    }
}

TEST(Resampler, ClampsTruncatesAndSilencesNotANumber) {
    Collected got;
    Resampler r = make(24000, got);
    std::vector<float> x(kChunkSamples + 1, 0.0f);
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // An output sample also touches its right neighbour (with weight 0), so not-a-number spoils both.
    const std::vector<float> head{1.5f, -1.5f, 0.99999f, -0.5f, -2.0f / 32768, 0.25f, nan, 0.25f};
    std::copy(head.begin(), head.end(), x.begin());
    r.push(x, {});
    ASSERT_EQ(got.chunks.size(), 1u);
    const auto out = samples_of(got.chunks[0]);
    // ±1.5 clamp to ±32767. 0.99999 truncates to 32766, -0.5 to -16383, and -2/32768 gives
    // -1.99994, which truncates to -1. The 0.25 next to the not-a-number gives 0, and the later
    // 0.25 gives 8191 (8191.75 truncated).
    EXPECT_EQ(std::vector<std::int16_t>(out.begin(), out.begin() + 9),
              (std::vector<std::int16_t>{32767, -32767, 32766, -16383, -1, 0, 0, 8191, 0}));
    // Little-endian bytes: -16383 is 0xC001.
    EXPECT_EQ(got.chunks[0].bytes[6], 0x01);
    EXPECT_EQ(got.chunks[0].bytes[7], 0xC0);
}

TEST(Resampler, LevelAtMostEvery100MsAndNeverForEmptyBlocksAlone) {
    Collected got;
    const Clock::time_point t0{};
    Resampler r = make(48000, got, t0);
    r.push(std::vector<float>{0.5f, -0.5f}, t0 + 50ms);
    EXPECT_TRUE(got.levels.empty());
    // 100 ms after the start, the samples gathered since then are enough to give their RMS, 0.5,
    // even from an empty push.
    r.push({}, t0 + 100ms);
    ASSERT_EQ(got.levels, std::vector<float>{0.5f});
    // No samples have arrived since the last level, so none is sent.
    r.push({}, t0 + 250ms);
    EXPECT_EQ(got.levels.size(), 1u);
    r.push(std::vector<float>{0.3f, 0.4f}, t0 + 260ms);
    ASSERT_EQ(got.levels.size(), 2u);
    EXPECT_FLOAT_EQ(got.levels[1], static_cast<float>(std::sqrt((0.09 + 0.16) / 2)));
    r.push(std::vector<float>{1.0f}, t0 + 359ms);
    // Only 99 ms have passed since the previous level.
    EXPECT_EQ(got.levels.size(), 2u);
    r.push(std::vector<float>{}, t0 + 360ms);
    // At 100 ms the sample pushed at 359 ms yields level 1.0.
    EXPECT_EQ(got.levels, (std::vector<float>{0.5f, got.levels[1], 1.0f}));
}

// A reader that sleeps between writes is woken by every one of them: the writer waits for each
// sample to arrive before it writes the next, so a lost wake-up leaves both waiting for good.
TEST(SampleRing, ASleepingReaderIsWokenByEveryWrite) {
    auto [writer, reader] = sample_ring(16);
    std::atomic<int> received{0};
    std::thread thread([&received, reader = std::move(reader)]() mutable {
        std::vector<float> piece(4);
        while (const std::size_t n = reader.read(piece)) received.fetch_add(static_cast<int>(n));
    });
    constexpr int kWrites = 2000;
    for (int k = 0; k < kWrites; ++k) {
        ASSERT_EQ(writer.write(std::vector<float>{static_cast<float>(k)}), 1u);
        while (received.load() != k + 1) std::this_thread::yield();
    }
    // Ends the reader's loop once the ring is empty.
    writer.release();
    thread.join();
    EXPECT_EQ(received.load(), kWrites);
}

// The callback wakes the reader for every buffer it mixes down, while the stream goes on: the
// callback waits for each buffer to arrive whole before it delivers the next.
TEST(Mixdown, EveryBufferReachesASleepingReaderWhileTheStreamRuns) {
    auto [writer, reader] = sample_ring();
    std::atomic<std::size_t> received{0};
    std::thread thread([&received, reader = std::move(reader)]() mutable {
        std::vector<float> piece(8192);
        while (const std::size_t n = reader.read(piece)) received.fetch_add(n);
    });
    CallbackState state{std::move(writer), 2};
    const std::vector<float> period(2 * 4800, 0.25f);  // 100 ms of stereo at 48 kHz
    bool arrived = true;
    for (std::size_t k = 1; k <= 20 && arrived; ++k) {
        on_input_f32(state, period);
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        // Each stereo period is mixed down to 4800 mono samples. The loop stops at the first
        // missing buffer instead of waiting 5 s for each of the rest.
        while (received.load() != k * 4800 && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        arrived = received.load() == k * 4800;
        EXPECT_TRUE(arrived) << "buffer " << k;
    }
    state.samples.release();
    thread.join();
}

TEST(ResamplerThread, EndsWhenTheWriterGoesAndDiscardsAPartialChunk) {
    auto [writer, reader] = sample_ring();
    std::vector<AudioChunk> chunks;
    std::thread thread(resampler_thread_main, std::move(reader), 48000u,
                       [&chunks](AudioChunk c) { chunks.push_back(std::move(c)); }, [](float) {});
    // 4801 + 3000 = 7801 input samples at 48 kHz give about 3900 output samples: one full chunk,
    // with the partial remainder dropped when the writer is released.
    writer.write(ramp(4801));
    writer.write(ramp(3000));
    writer.release();
    thread.join();
    EXPECT_EQ(chunks.size(), 1u);
}

// The bytes sent do not depend on how the device cuts its buffers, nor on how the ring hands them
// on: a long signal through the callback, the ring and the resampler thread in uneven pieces gives
// the bytes of one resampler fed the whole signal at once.
TEST(ResamplerThread, TheBytesAreThoseOfTheWholeSignalResampledAtOnce) {
    const std::vector<float> x = ramp(48000 * 3 + 123);
    Collected whole;
    Resampler once = make(48000, whole);
    // The reference: the same resampler fed the whole signal in one push.
    once.push(x, {});

    auto [writer, reader] = sample_ring();  // room for the whole signal: nothing is dropped
    std::vector<AudioChunk> chunks;
    std::thread thread(resampler_thread_main, std::move(reader), 48000u,
                       [&chunks](AudioChunk c) { chunks.push_back(std::move(c)); }, [](float) {});
    CallbackState state{std::move(writer), 1};
    // Uneven sizes, cycled, so block borders and ring reads fall at different offsets from the
    // chunk borders.
    const std::size_t pieces[] = {1, 479, 4800, 960, 17, 2400};
    for (std::size_t at = 0, k = 0; at < x.size(); ++k) {
        const std::size_t n = std::min(pieces[k % std::size(pieces)], x.size() - at);
        on_input_f32(state, std::span<const float>(x.data() + at, n));
        at += n;
    }
    state.samples.release();
    thread.join();
    // Compared byte for byte, not within a tolerance.
    ASSERT_EQ(chunks.size(), whole.chunks.size());
    for (std::size_t k = 0; k < chunks.size(); ++k) EXPECT_EQ(chunks[k].bytes, whole.chunks[k].bytes) << "chunk " << k;
}

}  // namespace
}  // namespace mirevox::audio
