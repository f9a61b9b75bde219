// Whole-program figures.
//   start_to_first_frame/login, /shell: the real program started in a new process (exec to its first
//     painted frame, which it reports when MIREVOX_FIRST_FRAME_CLOCK is set); the login screen with no
//     saved sign-in, the signed-in shell through demo mode's home page.
//   idle_home_200_rows: resident memory of the program signed in to the stand-in service with 200
//     meetings in its history, idle on the home page for a few seconds (reported as rss_mb).
//   live_meeting_cpu: a meeting live for MIREVOX_BENCH_LIVE_SECONDS (30 by default) with the
//     microphone source of the bench's own PulseAudio daemon carrying a tone, the speech stand-in
//     answering with its demo conversation and the elapsed time ticking; CPU as % of one core for
//     the whole process (the stand-in service and the tone included, so an upper bound) and for the
//     UI thread alone; lines shown and resident memory at the end.
// Run it under a display (xvfb-run -a) to time the real window system; without DISPLAY the program
// and the in-process window use Qt's offscreen platform.
#include <QtCore/QCoreApplication>
#include <QtCore/QEventLoop>
#include <QtCore/QTimer>

#include <benchmark/benchmark.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/in_process_app.h"
#include "tests/support/pulse_daemon.h"
#include "ui/frame/app_state.h"

extern char** environ;

namespace mirevox {
namespace {

using namespace std::chrono_literals;

std::int64_t monotonic_ns() {
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return static_cast<std::int64_t>(t.tv_sec) * 1'000'000'000 + t.tv_nsec;
}

double thread_cpu_seconds() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

double process_cpu_seconds() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

double rss_mb() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.starts_with("VmRSS:")) return std::strtod(line.c_str() + 6, nullptr) / 1024.0;
    return 0;
}

// Starts the program with `extra` added to the environment and an empty settings folder, and
// returns the seconds from just before exec to its first painted frame (negative on failure), and
// in `cpu_seconds` the processor time the program had used by then (its own threads, user and
// system), a figure a busy machine disturbs far less than the wall time.
double first_frame_seconds(const std::vector<std::string>& extra, double& cpu_seconds) {
    char pattern[] = "/tmp/mirevox-bench-config-XXXXXX";
    if (mkdtemp(pattern) == nullptr) return -1;
    std::vector<std::string> env;
    for (char** e = environ; *e != nullptr; ++e) {
        const std::string v = *e;
        if (!v.starts_with("XDG_CONFIG_HOME=") && !v.starts_with("MIREVOX_")) env.push_back(v);
    }
    env.push_back(std::string("XDG_CONFIG_HOME=") + pattern);
    env.push_back("MIREVOX_FIRST_FRAME_CLOCK=1");
    if (std::getenv("DISPLAY") == nullptr) env.push_back("QT_QPA_PLATFORM=offscreen");
    env.insert(env.end(), extra.begin(), extra.end());
    std::vector<char*> envp;
    for (auto& v : env) envp.push_back(v.data());
    envp.push_back(nullptr);

    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) return -1;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[1], STDERR_FILENO);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    // MIREVOX_BENCH_PROGRAM times another build of the program (a before-and-after comparison in
    // one run of the same conditions).
    const char* other = std::getenv("MIREVOX_BENCH_PROGRAM");
    std::string program = other != nullptr && *other != '\0' ? other : MIREVOX_PROGRAM;
    char* argv[] = {program.data(), nullptr};
    pid_t pid = 0;
    const std::int64_t started = monotonic_ns();
    const bool spawned = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv, envp.data()) == 0;
    posix_spawn_file_actions_destroy(&actions);
    close(fds[1]);
    double seconds = -1;
    if (spawned) {
        // The program's standard error, line by line, until its first frame is reported.
        std::string buffer;
        char chunk[512];
        for (;;) {
            const ssize_t n = read(fds[0], chunk, sizeof chunk);
            if (n <= 0) break;
            buffer.append(chunk, static_cast<std::size_t>(n));
            const auto at = buffer.find("first-frame ");
            if (at != std::string::npos && buffer.find('\n', at) != std::string::npos) {
                seconds = static_cast<double>(std::strtoll(buffer.c_str() + at + 12, nullptr, 10) - started) / 1e9;
                break;
            }
        }
        kill(pid, SIGKILL);
        rusage used{};
        wait4(pid, nullptr, 0, &used);
        cpu_seconds = static_cast<double>(used.ru_utime.tv_sec + used.ru_stime.tv_sec) +
                      static_cast<double>(used.ru_utime.tv_usec + used.ru_stime.tv_usec) / 1e6;
        if (seconds < 0) std::fprintf(stderr, "no first frame; the program wrote: %s\n", buffer.c_str());
    }
    close(fds[0]);
    std::error_code ignored;
    std::filesystem::remove_all(pattern, ignored);
    return seconds;
}

void start_to_first_frame(benchmark::State& state, std::vector<std::string> extra) {
    double cpu_total = 0;
    for (auto _ : state) {
        double cpu = 0;
        const double s = first_frame_seconds(extra, cpu);
        if (s < 0) {
            state.SkipWithError("the program reported no first frame");
            return;
        }
        state.SetIterationTime(s);
        cpu_total += cpu;
    }
    state.counters["program_cpu_ms"] = 1000 * cpu_total / static_cast<double>(state.iterations());
}
BENCHMARK_CAPTURE(start_to_first_frame, login, std::vector<std::string>{})
    ->UseManualTime()
    ->Iterations(15)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(start_to_first_frame, shell, std::vector<std::string>{"MIREVOX_DEMO=home"})
    ->UseManualTime()
    ->Iterations(15)
    ->Unit(benchmark::kMillisecond);

testing::PulseDaemon& pulse() {
    static testing::PulseDaemon daemon;
    return daemon;
}

constexpr const char* kPassword = "bench-password";

// The program in this process, signed in to the stand-in service with 200 meetings listed.
struct SignedInApp {
    testing::InProcessApp program;
    std::string error;

    SignedInApp() {
        if (std::getenv("DISPLAY") == nullptr) setenv("QT_QPA_PLATFORM", "offscreen", 1);
        devserver::Options options;
        options.password = kPassword;
        if (Status s = program.start(options); !s) {
            error = s.error();
            return;
        }
        for (int i = 0; i < 200; ++i)
            program.server->add_event(json::Value{{"title", "거래처 정기 회의 " + std::to_string(i + 1)}});
        program.window->show();
        app().email_login.call("tester@mirevox.test", std::string(kPassword));
        if (!pump_until([&] { return app().history.get() && app().history.get()->row_count() == 200; }, 20s))
            error = "no history after sign-in: " + app().error_text.get();
    }
    ~SignedInApp() { program.stop(); }
    ui::AppState& app() { return program.app(); }

    // The window's event loop runs (sleeping between events) until `condition` holds, checked every
    // 20 ms, or until `limit`.
    template <class F>
    bool pump_until(F condition, std::chrono::milliseconds limit) {
        const auto end = std::chrono::steady_clock::now() + limit;
        QEventLoop loop;
        QTimer check;
        QObject::connect(&check, &QTimer::timeout, &loop, [&] {
            if (condition() || std::chrono::steady_clock::now() > end) loop.quit();
        });
        check.start(20);
        if (!condition()) loop.exec();
        return condition();
    }
    void run_for(std::chrono::milliseconds span) {
        QEventLoop loop;
        QTimer::singleShot(span, &loop, &QEventLoop::quit);
        loop.exec();
    }
};

void idle_home_200_rows(benchmark::State& state) {
    for (auto _ : state) {
        SignedInApp a;
        if (!a.error.empty()) {
            state.SkipWithError(a.error.c_str());
            return;
        }
        a.run_for(5s);
        state.counters["rss_mb"] = rss_mb();
        state.counters["history_rows"] = static_cast<double>(a.app().history.get()->row_count());
    }
}
BENCHMARK(idle_home_200_rows)->Iterations(1)->Unit(benchmark::kSecond);

void live_meeting_cpu(benchmark::State& state) {
    if (!pulse().running()) {
        state.SkipWithError("PulseAudio cannot start here");
        return;
    }
    const char* span_text = std::getenv("MIREVOX_BENCH_LIVE_SECONDS");
    const auto span = std::chrono::seconds(span_text != nullptr ? std::atoi(span_text) : 30);
    for (auto _ : state) {
        SignedInApp a;
        if (!a.error.empty()) {
            state.SkipWithError(a.error.c_str());
            return;
        }
        testing::Tone tone("mic_in", 1);
        a.app().use_microphone.set(true);
        a.app().meeting_name.set("벤치 회의");
        a.app().start_meeting.call();
        if (!a.pump_until([&] { return a.app().live.get(); }, 20s)) {
            state.SkipWithError(("the meeting did not go live: " + a.app().error_text.get()).c_str());
            return;
        }
        a.run_for(2s);  // past the connection's start
        const double cpu0 = process_cpu_seconds();
        const double ui0 = thread_cpu_seconds();
        const auto wall0 = std::chrono::steady_clock::now();
        a.run_for(span);
        const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - wall0).count();
        state.counters["cpu_pct_process"] = 100.0 * (process_cpu_seconds() - cpu0) / wall;
        state.counters["cpu_pct_ui_thread"] = 100.0 * (thread_cpu_seconds() - ui0) / wall;
        const auto lines = a.app().transcript.get();
        state.counters["lines"] = lines ? static_cast<double>(lines->row_count()) : 0;
        state.counters["rss_mb"] = rss_mb();
        state.counters["still_live"] = a.app().live.get() ? 1 : 0;
        a.app().end_session.call();
        a.pump_until([&] { return !a.app().live.get(); }, 10s);
    }
}
BENCHMARK(live_meeting_cpu)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace
}  // namespace mirevox

int main(int argc, char** argv) {
    // The daemon starts before any other thread of the program.
    mirevox::pulse().start();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    mirevox::pulse().stop();
    std::fflush(nullptr);
    std::quick_exit(0);
}
