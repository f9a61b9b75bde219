// Captures real audio through a PulseAudio daemon that the test starts for itself: a private
// runtime folder, a "speaker" null sink (the computer's sound is its monitor) and a "mic" source
// fed by a second null sink. A generated tone is played into a sink and must come back as chunks.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <csignal>
#include <cstdio>
#include <fstream>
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
#include "src/audio/sample_scratch.h"
#include "tests/support/pulse_daemon.h"

namespace mirevox::audio {
namespace {

using namespace std::chrono_literals;

// A test program that starts a daemon and then ends without stopping it must not leave the daemon
// or its folder behind. Each case runs in a child process, which reports the daemon's pid and
// folder before it ends. (Defined first, so the fork happens before any capture thread exists.)
// Alive and not a zombie waiting for a parent that does not reap (a container's first process).
bool process_alive(long pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string text;
    if (!std::getline(stat, text)) return false;
    const auto close_paren = text.rfind(')');
    return close_paren != std::string::npos && close_paren + 2 < text.size() && text[close_paren + 2] != 'Z';
}

TEST(PulseDaemonLifetime, EndsWithItsTestProgramHoweverThatEnds) {
    struct Case {
        const char* how;
        void (*end)();
    };
    const Case cases[] = {
        {"killed", [] { raise(SIGKILL); }},
        {"quick_exit", [] { std::quick_exit(0); }},
        {"aborted", [] { std::abort(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.how);
        int report[2];
        ASSERT_EQ(pipe(report), 0);
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            close(report[0]);
            mirevox::testing::PulseDaemon daemon;
            std::string line = "0 -";
            if (daemon.start()) {
                const char* dir = std::getenv("XDG_RUNTIME_DIR");
                std::ifstream pid_file(std::string(dir) + "/pulse/pid");
                long pid = 0;
                pid_file >> pid;
                line = std::to_string(pid) + " " + dir;
            }
            line += "\n";
            (void)!write(report[1], line.data(), line.size());
            c.end();
            _exit(0);
        }
        close(report[1]);
        char buffer[512] = {};
        std::size_t got = 0;
        for (ssize_t n; got < sizeof buffer - 1 && (n = read(report[0], buffer + got, sizeof buffer - 1 - got)) > 0;)
            got += static_cast<std::size_t>(n);
        close(report[0]);
        int status = 0;
        waitpid(child, &status, 0);
        long pid = 0;
        char dir[400] = {};
        ASSERT_EQ(std::sscanf(buffer, "%ld %399s", &pid, dir), 2);
        if (pid == 0) GTEST_SKIP() << "PulseAudio cannot start here (pulseaudio -n with null sinks failed)";
        bool gone = false;
        for (int i = 0; i < 100 && !gone; ++i) {
            gone = !process_alive(pid) && !std::filesystem::exists(dir);
            if (!gone) std::this_thread::sleep_for(50ms);
        }
        EXPECT_TRUE(gone) << "daemon " << pid << " or " << dir << " is still there";
    }
}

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

// The server hands over each period of the stream, often in two blocks; the callback gets it
// whole and while the next is still being recorded, not when the copy is full.
TEST_F(PulseDaemon, EachPeriodReachesTheCallbackInOneCallAsItArrives) {
    Tone tone("speaker", 2);
    ASSERT_TRUE(tone.playing());
    auto device = pulse_audio_host()->default_output_device();
    ASSERT_TRUE(device);
    Result<StreamConfig> config = device->default_config();
    ASSERT_TRUE(config.ok());
    struct Calls {
        std::mutex mutex;
        std::vector<std::size_t> frames;
    };
    auto calls = std::make_shared<Calls>();
    const std::size_t channels = config->channels;
    DataCallback data = I16Callback([calls, channels](std::span<const std::int16_t> s) {
        std::lock_guard lock(calls->mutex);
        calls->frames.push_back(s.size() / channels);
    });
    auto stream = device->build_input_stream(*config, std::move(data), [](const std::string&) {});
    ASSERT_TRUE(stream.ok()) << stream.error();
    ASSERT_TRUE(stream.value()->start().ok());
    // The first periods take a while to come: a second and a half of them, with a bound.
    const std::size_t period = config->sample_rate / 10;  // the 100 ms the stream asks for
    const auto frames_so_far = [&] {
        std::lock_guard lock(calls->mutex);
        std::size_t total = 0;
        for (std::size_t n : calls->frames) total += n;
        return total;
    };
    const auto until = std::chrono::steady_clock::now() + 30s;
    while (frames_so_far() < 15 * period && std::chrono::steady_clock::now() < until) std::this_thread::sleep_for(20ms);
    stream.value().reset();

    const std::size_t total = frames_so_far();
    std::lock_guard lock(calls->mutex);
    ASSERT_GE(total, 15 * period) << "the stream hardly ran";
    // About one call a period, not one per block (three a period here). A busy machine can split
    // a period over two turns of the stream's loop, so two calls a period are let through.
    EXPECT_LE(calls->frames.size(), total / period * 2 + 3)
        << "calls " << calls->frames.size() << ", frames " << total;
    for (std::size_t n : calls->frames) EXPECT_LT(n, kScratchFrames) << "a call waited for the copy to fill";
}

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
