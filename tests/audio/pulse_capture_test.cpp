// Captures real audio through a PulseAudio daemon that the test starts for itself: a private
// runtime folder, a "speaker" null sink (the computer's sound is its monitor) and a "mic" source
// fed by a second null sink. A generated tone is played into a sink and must come back as chunks.
#include <pulse/simple.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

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

extern char** environ;

namespace mirevox::audio {
namespace {

using namespace std::chrono_literals;

// Runs a program and waits (at most 30 s) for it; the exit status, or -1.
int run(std::vector<std::string> args) {
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    if (posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0) return -1;
    const auto until = std::chrono::steady_clock::now() + 30s;
    for (;;) {
        int status = 0;
        const pid_t done = waitpid(pid, &status, WNOHANG);
        if (done == pid) return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        if (done < 0) return -1;
        if (std::chrono::steady_clock::now() > until) {
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
            return -1;
        }
        std::this_thread::sleep_for(10ms);
    }
}

class PulseDaemon : public testing::Test {
protected:
    static void SetUpTestSuite() {
        char pattern[] = "/tmp/mirevox-pulse-XXXXXX";
        if (!mkdtemp(pattern)) return;
        dir_ = pattern;
        chmod(pattern, 0700);
        std::filesystem::create_directories(dir_ / "home");
        // The test program is single-threaded here; the daemon, pactl and our own client all find
        // the server through these.
        setenv("XDG_RUNTIME_DIR", dir_.c_str(), 1);
        setenv("HOME", (dir_ / "home").c_str(), 1);
        unsetenv("PULSE_SERVER");
        const int started = run({"pulseaudio", "-n", "--daemonize=yes", "--exit-idle-time=-1", "--use-pid-file=yes",
                                 "--log-target=stderr", "--log-level=error", "-L", "module-native-protocol-unix",
                                 "-L", "module-null-sink sink_name=speaker rate=48000 channels=2", "-L",
                                 "module-null-sink sink_name=mic_in rate=48000 channels=1", "-L",
                                 "module-remap-source master=mic_in.monitor source_name=mic"});
        running_ = started == 0 && run({"pactl", "set-default-sink", "speaker"}) == 0 &&
                   run({"pactl", "set-default-source", "mic"}) == 0;
    }

    static void TearDownTestSuite() {
        if (dir_.empty()) return;
        (void)run({"pulseaudio", "--kill"});
        std::error_code ignored;
        std::filesystem::remove_all(dir_, ignored);
    }

    void SetUp() override {
        if (!running_) GTEST_SKIP() << "PulseAudio cannot start here (pulseaudio -n with null sinks failed)";
    }

    static inline std::filesystem::path dir_;
    static inline bool running_ = false;
};

// Plays a 440 Hz tone at half scale into a sink until destroyed.
class Tone {
public:
    Tone(const char* sink, std::uint8_t channels) {
        pa_sample_spec spec{PA_SAMPLE_S16LE, 48000, channels};
        int error = 0;
        simple_ = pa_simple_new(nullptr, "mirevox-test-tone", PA_STREAM_PLAYBACK, sink, "tone", &spec, nullptr,
                                nullptr, &error);
        if (!simple_) return;
        thread_ = std::thread([this, channels] {
            std::vector<std::int16_t> buffer(4800 * channels);
            std::size_t t = 0;
            while (!stop_) {
                for (std::size_t f = 0; f < 4800; ++f, ++t) {
                    const auto v = static_cast<std::int16_t>(
                        16384 * std::sin(2 * std::numbers::pi * 440 * static_cast<double>(t) / 48000));
                    for (std::size_t c = 0; c < channels; ++c) buffer[f * channels + c] = v;
                }
                int e = 0;
                if (pa_simple_write(simple_, buffer.data(), buffer.size() * 2, &e) < 0) return;
            }
        });
    }
    ~Tone() {
        stop_ = true;
        if (thread_.joinable()) thread_.join();
        if (simple_) pa_simple_free(simple_);
    }
    bool playing() const { return simple_ != nullptr; }

private:
    pa_simple* simple_ = nullptr;
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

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
