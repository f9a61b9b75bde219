// Captures real audio through a PulseAudio daemon that the test starts for itself: a private
// runtime folder, a "speaker" null sink (the computer's sound is its monitor) and a "mic" source
// fed by a second null sink. A generated tone is played into a sink and must come back as chunks.
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <numbers>
#include <string>
#include <thread>
#include <vector>

#include "src/audio/capture.h"
#include "src/audio/pulse_host.h"
#include "tests/support/pulse_daemon.h"

namespace mirevox::audio {
namespace {

using namespace std::chrono_literals;

class PulseDaemon : public ::testing::Test {
protected:
    static void SetUpTestSuite() { daemon_.start(); }
    static void TearDownTestSuite() { daemon_.stop(); }
    void SetUp() override {
        if (!daemon_.running()) GTEST_SKIP() << "PulseAudio cannot start here (pulseaudio -n with null sinks failed)";
    }
    static inline mirevox::testing::PulseDaemon daemon_;
};

using mirevox::testing::Tone;

struct Received {
    std::mutex mutex;
    int chunks = 0;
    int loud_chunks = 0;  // chunks whose peak shows the tone
    float level = 0;
};

void expect_tone_captured(bool microphone, const char* sink, std::uint8_t channels) {
    Tone tone(sink, channels);
    ASSERT_TRUE(tone.playing());

    auto received = std::make_shared<Received>();
    auto [stop_tx, stop_rx] = blocking_channel<Unit>();
    auto [report_tx, report_rx] = blocking_channel<StartReport>();
    std::thread capture(
        capture_thread_main, pulse_audio_host(), std::move(stop_rx), std::move(report_tx),
        [received](AudioChunk chunk) {
            ASSERT_EQ(chunk.bytes.size(), kChunkBytes);
            int peak = 0;
            for (std::size_t k = 0; k + 1 < chunk.bytes.size(); k += 2)
                peak = std::max(peak, std::abs(static_cast<std::int16_t>(chunk.bytes[k] | (chunk.bytes[k + 1] << 8))));
            std::lock_guard lock(received->mutex);
            ++received->chunks;
            if (peak > 8000) ++received->loud_chunks;
        },
        [received](float level) {
            std::lock_guard lock(received->mutex);
            received->level = std::max(received->level, level);
        },
        microphone);

    std::optional<StartReport> report = report_rx.receive();
    ASSERT_TRUE(report.has_value());
    ASSERT_TRUE(report->ok()) << report->error();
    EXPECT_FALSE(report->value().empty());

    // The first chunk takes a while to come: wait for content, with a bound.
    const auto until = std::chrono::steady_clock::now() + 30s;
    bool heard = false;
    while (!heard && std::chrono::steady_clock::now() < until) {
        {
            std::lock_guard lock(received->mutex);
            heard = received->loud_chunks >= 3 && received->level > 0.1f;
        }
        if (!heard) std::this_thread::sleep_for(20ms);
    }
    stop_tx.send(Unit{});
    capture.join();
    std::lock_guard lock(received->mutex);
    EXPECT_TRUE(heard) << "chunks " << received->chunks << ", with the tone " << received->loud_chunks << ", level "
                       << received->level;
}

TEST_F(PulseDaemon, ComputerSoundIsTheMonitorOfTheDefaultSink) { expect_tone_captured(false, "speaker", 2); }

TEST_F(PulseDaemon, MicrophoneIsTheDefaultSource) { expect_tone_captured(true, "mic_in", 1); }

TEST_F(PulseDaemon, DeviceNamesAndConfigurationsComeFromTheServer) {
    auto host = pulse_audio_host();
    auto output = host->default_output_device();
    ASSERT_TRUE(output);
    EXPECT_EQ(output->direction(), DeviceDirection::Playback);
    Result<StreamConfig> config = output->default_config();
    ASSERT_TRUE(config.ok());
    EXPECT_EQ(config.value(), (StreamConfig{2, 48000, SampleFormat::I16}));
    auto input = host->default_input_device();
    ASSERT_TRUE(input);
    EXPECT_EQ(input->direction(), DeviceDirection::Capture);
    EXPECT_EQ(input->default_config()->channels, 1);
    EXPECT_TRUE(input->name().ok());
}

}  // namespace
}  // namespace mirevox::audio
