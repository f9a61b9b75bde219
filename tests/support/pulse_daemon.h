// A PulseAudio daemon of a test program's own, and a tone to play into it. The daemon gets a
// private runtime folder and home, a "speaker" null sink (the computer's sound is its monitor) and
// a "mic" source fed by the "mic_in" null sink. Header-only; users link libpulse-simple.
#pragma once

#include <pulse/simple.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <numbers>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace mirevox::testing {

// Runs a program and waits (at most 30 s) for it; the exit status, or -1.
inline int run_program(std::vector<std::string> args) {
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    if (posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0) return -1;
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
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
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

// The daemon. `start` sets XDG_RUNTIME_DIR and HOME of this process to the private folder (the
// daemon, pactl and the program's own clients find the server through them), so it must run
// before the test program starts other threads.
class PulseDaemon {
public:
    bool start() {
        char pattern[] = "/tmp/mirevox-pulse-XXXXXX";
        if (!mkdtemp(pattern)) return false;
        dir_ = pattern;
        chmod(pattern, 0700);
        std::filesystem::create_directories(dir_ / "home");
        setenv("XDG_RUNTIME_DIR", dir_.c_str(), 1);
        setenv("HOME", (dir_ / "home").c_str(), 1);
        unsetenv("PULSE_SERVER");
        const int started = run_program(
            {"pulseaudio", "-n", "--daemonize=yes", "--exit-idle-time=-1", "--use-pid-file=yes", "--log-target=stderr",
             "--log-level=error", "-L", "module-native-protocol-unix", "-L",
             "module-null-sink sink_name=speaker rate=48000 channels=2", "-L",
             "module-null-sink sink_name=mic_in rate=48000 channels=1", "-L",
             "module-remap-source master=mic_in.monitor source_name=mic"});
        running_ = started == 0 && run_program({"pactl", "set-default-sink", "speaker"}) == 0 &&
                   run_program({"pactl", "set-default-source", "mic"}) == 0;
        return running_;
    }
    void stop() {
        if (dir_.empty()) return;
        (void)run_program({"pulseaudio", "--kill"});
        std::error_code ignored;
        std::filesystem::remove_all(dir_, ignored);
        dir_.clear();
        running_ = false;
    }
    bool running() const { return running_; }

private:
    std::filesystem::path dir_;
    bool running_ = false;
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
    Tone(const Tone&) = delete;
    Tone& operator=(const Tone&) = delete;
    bool playing() const { return simple_ != nullptr; }

private:
    pa_simple* simple_ = nullptr;
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

}  // namespace mirevox::testing
