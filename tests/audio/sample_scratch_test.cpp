#include "src/audio/sample_scratch.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <numeric>
#include <vector>

namespace mirevox::audio {
namespace {

// What one delivery hands the callback: the size of every call and all samples in order.
template <class Sample>
struct Delivered {
    std::vector<std::size_t> calls;
    std::vector<Sample> samples;
};

// A data callback that records every call into `got`.
template <class Sample>
DataCallback recording(Delivered<Sample>& got) {
    using Callback = std::conditional_t<std::is_same_v<Sample, float>, F32Callback, I16Callback>;
    return Callback([&got](std::span<const Sample> s) {
        got.calls.push_back(s.size());
        got.samples.insert(got.samples.end(), s.begin(), s.end());
    });
}

template <class Sample>
Delivered<Sample> deliver(std::uint16_t channels, std::size_t frames, const std::vector<Sample>* input,
                          std::size_t bytes) {
    Delivered<Sample> got;
    DataCallback data = recording(got);
    SampleScratch scratch(data, channels, frames);
    scratch.deliver(data, input ? input->data() : nullptr, bytes);
    return got;
}

template <class Sample>
std::vector<Sample> ramp(std::size_t n) {
    std::vector<Sample> v(n);
    std::iota(v.begin(), v.end(), Sample{1});
    return v;
}

struct PieceCase {
    const char* name;
    std::uint16_t channels;
    std::size_t scratch_frames;
    std::size_t samples;
    std::vector<std::size_t> calls;  // a longer period goes in pieces of whole frames
};

TEST(SampleScratch, APeriodLongerThanTheCopyArrivesWholeInPiecesOfWholeFrames) {
    const std::vector<PieceCase> cases = {
        {"fits", 2, 4, 6, {6}},
        {"exactly full", 2, 4, 8, {8}},
        {"one sample more", 2, 4, 9, {8, 1}},
        {"several pieces and an incomplete frame", 3, 2, 20, {6, 6, 6, 2}},
        {"mono", 1, 5, 12, {5, 5, 2}},
        {"empty", 2, 4, 0, {}},
    };
    for (const PieceCase& c : cases) {
        SCOPED_TRACE(c.name);
        const auto f = ramp<float>(c.samples);
        const auto f32 = deliver<float>(c.channels, c.scratch_frames, &f, f.size() * sizeof(float));
        EXPECT_EQ(f32.calls, c.calls);
        EXPECT_EQ(f32.samples, f);
        const auto i = ramp<std::int16_t>(c.samples);
        const auto i16 = deliver<std::int16_t>(c.channels, c.scratch_frames, &i, i.size() * sizeof(std::int16_t));
        EXPECT_EQ(i16.calls, c.calls);
        EXPECT_EQ(i16.samples, i);
    }
}

TEST(SampleScratch, SilenceAfterSamplesAndATrailingPartOfASample) {
    Delivered<float> got;
    DataCallback data = recording(got);
    SampleScratch scratch(data, 2, 4);
    const auto loud = ramp<float>(8);
    scratch.deliver(data, loud.data(), loud.size() * sizeof(float));
    scratch.deliver(data, nullptr, 10 * sizeof(float));  // the copy held samples a moment ago
    EXPECT_EQ(got.calls, (std::vector<std::size_t>{8, 8, 2}));
    std::vector<float> expected = loud;
    expected.resize(18, 0.0f);
    EXPECT_EQ(got.samples, expected);

    const auto input = ramp<std::int16_t>(5);
    const auto odd = deliver<std::int16_t>(1, 8, &input, 5 * sizeof(std::int16_t) + 1);
    EXPECT_EQ(odd.samples, input);
}

// A period the system hands over in pieces reaches the callback in as few calls as the copy
// allows, in order, silence included.
TEST(SampleScratch, PiecesAddedThenFlushedArriveTogether) {
    Delivered<float> got;
    DataCallback data = recording(got);
    SampleScratch scratch(data, 2, 4);  // 8 samples
    const auto a = ramp<float>(6);
    scratch.add(data, a.data(), 4 * sizeof(float));
    scratch.add(data, nullptr, 2 * sizeof(float));
    EXPECT_TRUE(got.calls.empty());
    scratch.flush(data);
    scratch.flush(data);  // nothing held: no call
    EXPECT_EQ(got.calls, (std::vector<std::size_t>{6}));
    EXPECT_EQ(got.samples, (std::vector<float>{1, 2, 3, 4, 0, 0}));

    got = {};
    scratch.add(data, a.data(), 6 * sizeof(float));
    scratch.add(data, a.data(), 6 * sizeof(float));  // more than fits: the full copy goes first
    scratch.flush(data);
    EXPECT_EQ(got.calls, (std::vector<std::size_t>{8, 4}));
    EXPECT_EQ(got.samples, (std::vector<float>{1, 2, 3, 4, 5, 6, 1, 2, 3, 4, 5, 6}));
}

TEST(SampleScratch, ACallbackThatThrowsStopsAtTheScratch) {
    int calls = 0;
    DataCallback data = F32Callback([&](std::span<const float>) {
        ++calls;
        throw 1;
    });
    SampleScratch scratch(data, 1, 2);
    const std::vector<float> samples(5, 0.5f);
    scratch.deliver(data, samples.data(), samples.size() * sizeof(float));  // must not throw
    EXPECT_EQ(calls, 1);  // the rest of that period is dropped
}

}  // namespace
}  // namespace mirevox::audio
