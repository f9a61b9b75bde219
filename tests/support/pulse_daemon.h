// A PulseAudio daemon of a test program's own, and a tone to play into it. The daemon gets a
// private runtime folder and home, a "speaker" null sink (the computer's sound is its monitor) and
// a "mic" source fed by the "mic_in" null sink. Header-only; users link libpulse-simple.
//
// The daemon must not outlive its test program, however that program ends (quick_exit, a crash, a
// failed assertion, a time-out kill): a watchdog in its own session holds the read end of a pipe
// whose only write end stays in the test program. When the program is gone the pipe reads end of
// file, and the watchdog kills the daemon and removes the private folder.
#pragma once

#include <pthread.h>
#include <pulse/simple.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <numbers>
#include <random>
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
        // The test command names its run, so it can find what a run left behind.
        const char* run = std::getenv("MIREVOX_TEST_RUN");
        std::string pattern = std::string("/tmp/mirevox-pulse-") + (run != nullptr ? run : "") + "-XXXXXX";
        if (!mkdtemp(pattern.data())) return false;
        dir_ = pattern;
        chmod(pattern.c_str(), 0700);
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
        if (started == 0) start_watchdog();
        running_ = started == 0 && run_program({"pactl", "set-default-sink", "speaker"}) == 0 &&
                   run_program({"pactl", "set-default-source", "mic"}) == 0;
        return running_;
    }
    void stop() {
        if (dir_.empty()) return;
        const pid_t daemon = daemon_pid();
        (void)run_program({"pulseaudio", "--kill"});
        // The daemon still writes into its runtime folder while it shuts down: remove the folder
        // only once it has gone, or what it writes last is left behind.
        wait_until_gone(daemon);
        std::error_code ignored;
        std::filesystem::remove_all(dir_, ignored);
        dir_.clear();
        running_ = false;
        if (watch_fd_ >= 0) close(watch_fd_);  // the watchdog sees end of file and leaves
        watch_fd_ = -1;
    }
    bool running() const { return running_; }

private:
    pid_t daemon_pid() const {
        std::FILE* f = std::fopen((dir_ / "pulse" / "pid").c_str(), "r");
        if (f == nullptr) return 0;
        long pid = 0;
        if (std::fscanf(f, "%ld", &pid) != 1) pid = 0;
        std::fclose(f);
        return static_cast<pid_t>(pid);
    }
    // Gone, or only a zombie waiting for its reaper; at most two seconds.
    static void wait_until_gone(pid_t pid) {
        if (pid <= 0) return;
        for (int i = 0; i < 200; ++i) {
            if (kill(pid, 0) != 0) return;
            std::FILE* f = std::fopen(("/proc/" + std::to_string(pid) + "/stat").c_str(), "r");
            if (f == nullptr) return;
            char state = 0;
            const int read = std::fscanf(f, "%*d (%*[^)]) %c", &state);
            std::fclose(f);
            if (read == 1 && state == 'Z') return;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    }

    void start_watchdog() {
        int fds[2];
        if (pipe2(fds, O_CLOEXEC) != 0) return;
        // The daemon's pid as it started; the folder is removed even when the pid file is gone.
        const std::string script =
            "read -r _; pid=$(cat \"$1/pulse/pid\" 2>/dev/null); "
            "if [ -n \"$pid\" ]; then kill \"$pid\" 2>/dev/null; "
            "for i in 1 2 3 4 5 6 7 8 9 10; do kill -0 \"$pid\" 2>/dev/null || break; sleep 0.2; done; "
            "kill -9 \"$pid\" 2>/dev/null; fi; rm -rf \"$1\"";
        std::vector<std::string> args{"sh", "-c", script, "mirevox-pulse-watchdog", dir_.string()};
        std::vector<char*> argv;
        for (std::string& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawnattr_t attr;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, fds[0], STDIN_FILENO);
        // Not the test's output: whoever reads that output would wait for the watchdog too.
        posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
        posix_spawnattr_init(&attr);
        // Its own session: a kill of the test's process group must not take the watchdog along.
        posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSID);
        pid_t pid = 0;
        const bool spawned = posix_spawnp(&pid, "sh", &actions, &attr, argv.data(), environ) == 0;
        posix_spawn_file_actions_destroy(&actions);
        posix_spawnattr_destroy(&attr);
        close(fds[0]);
        if (!spawned) {
            close(fds[1]);
            return;
        }
        watch_fd_ = fds[1];
    }

    std::filesystem::path dir_;
    bool running_ = false;
    int watch_fd_ = -1;
};

// A speech-like signal at 48 kHz: voiced syllables of 120 to 300 ms at three to five a second,
// each a falling or rising pitch of 90 to 230 Hz shaped by two formants that move from syllable to
// syllable, with a noisy onset for the consonant, in phrases of 1 to 3 s and pauses of 0.2 to 0.9 s
// between them. Loudness varies from syllable to syllable, so a level meter moves as it does for a
// voice. The same samples for the same seed.
class SpeechSignal {
public:
    explicit SpeechSignal(std::uint32_t seed = 7) : rng_(seed) { next_phrase(); }

    std::int16_t next() {
        if (left_ == 0) next_part();
        --left_;
        ++pos_;
        if (!voiced_) return 0;
        const double x = static_cast<double>(pos_) / static_cast<double>(length_);  // 0..1 through the syllable
        const double f0 = pitch_from_ + (pitch_to_ - pitch_from_) * x;
        phase_ += f0 / kRate;
        if (phase_ >= 1) phase_ -= 1;
        double source = 2 * phase_ - 1;                                   // the voice's buzz
        if (x < 0.18) source += 1.6 * (uniform_(rng_) - 0.5) * (1 - x / 0.18);  // the consonant
        const double shaped = f1_.step(source) + 0.6 * f2_.step(source);
        const double envelope = std::sin(std::numbers::pi * std::min(1.0, x * 1.15)) * loudness_;
        return static_cast<std::int16_t>(std::clamp(shaped * envelope * 9000, -32000.0, 32000.0));
    }

private:
    static constexpr double kRate = 48000;
    // A two-pole resonator: passes a band around its centre, as the mouth's formants do.
    struct Resonator {
        double a1 = 0, a2 = 0, gain = 0, y1 = 0, y2 = 0;
        void tune(double centre, double width) {
            const double r = std::exp(-std::numbers::pi * width / kRate);
            a1 = 2 * r * std::cos(2 * std::numbers::pi * centre / kRate);
            a2 = -r * r;
            gain = 1 - r;
        }
        double step(double x) {
            const double y = gain * x + a1 * y1 + a2 * y2;
            y2 = y1;
            y1 = y;
            return y;
        }
    };
    std::size_t samples(double lo_ms, double hi_ms) {
        return static_cast<std::size_t>((lo_ms + (hi_ms - lo_ms) * uniform_(rng_)) * kRate / 1000);
    }
    void next_phrase() { syllables_left_ = 4 + rng_() % 8; }
    void next_part() {
        pos_ = 0;
        if (syllables_left_ == 0) {  // a pause between phrases
            voiced_ = false;
            length_ = left_ = samples(200, 900);
            next_phrase();
            return;
        }
        --syllables_left_;
        voiced_ = true;
        length_ = left_ = samples(120, 300);
        pitch_from_ = 90 + 140 * uniform_(rng_);
        pitch_to_ = std::clamp(pitch_from_ + 60 * (uniform_(rng_) - 0.6), 80.0, 240.0);
        f1_.tune(300 + 500 * uniform_(rng_), 90);
        f2_.tune(900 + 1400 * uniform_(rng_), 120);
        loudness_ = 0.25 + 0.75 * uniform_(rng_);
    }

    std::mt19937 rng_;
    std::uniform_real_distribution<double> uniform_{0.0, 1.0};
    Resonator f1_, f2_;
    std::size_t syllables_left_ = 0, length_ = 1, left_ = 0, pos_ = 0;
    bool voiced_ = false;
    double phase_ = 0, pitch_from_ = 120, pitch_to_ = 120, loudness_ = 1;
};

// Plays a signal into a sink until destroyed: a 440 Hz tone at half scale, or speech.
class Tone {
public:
    enum class Signal { tone, speech };
    Tone(const char* sink, std::uint8_t channels, Signal signal = Signal::tone) {
        pa_sample_spec spec{PA_SAMPLE_S16LE, 48000, channels};
        int error = 0;
        simple_ = pa_simple_new(nullptr, "mirevox-test-tone", PA_STREAM_PLAYBACK, sink, "tone", &spec, nullptr,
                                nullptr, &error);
        if (!simple_) return;
        thread_ = std::thread([this, channels, signal] {
            std::vector<std::int16_t> buffer(4800 * channels);
            SpeechSignal speech;
            std::size_t t = 0;
            while (!stop_) {
                for (std::size_t f = 0; f < 4800; ++f, ++t) {
                    const auto v = signal == Signal::speech
                                       ? speech.next()
                                       : static_cast<std::int16_t>(
                                             16384 * std::sin(2 * std::numbers::pi * 440 * static_cast<double>(t) / 48000));
                    for (std::size_t c = 0; c < channels; ++c) buffer[f * channels + c] = v;
                }
                int e = 0;
                if (pa_simple_write(simple_, buffer.data(), buffer.size() * 2, &e) < 0) return;
            }
        });
        pthread_setname_np(thread_.native_handle(), "test-tone");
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
