// The cost of a live session without UI drawing on one core: a PulseAudio daemon of the
// benchmark's own (its null sink plays silence at the pace of a sound card, captured as the
// computer's sound), the stand-in service as a program of its own (mirevox-devserver), and the
// real session in this process: event steps, capture, resampling, the speech stream and the
// transcript updates posted to a window loop that drops them. Reported as "cpu_percent", this
// process's CPU time over wall time, of one core; the daemon and the stand-in are not counted.
#include <benchmark/benchmark.h>

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>

#include "src/account/endpoints.h"
#include "src/login/password_login.h"
#include "src/runtime/task.h"
#include "src/session/session.h"
#include "bench/cpu_share.h"
#include "tests/support/end_session.h"
#include "tests/support/block_on.h"
#include "tests/support/pulse_daemon.h"

extern char** environ;

namespace mirevox {
namespace {

using Clock = std::chrono::steady_clock;

// The stand-in service as a child process; its two URLs are the first two lines it prints.
class DevserverProcess {
public:
    bool start(const std::string& password) {
        int out[2];
        if (pipe(out) != 0) return false;
        setenv("MIREVOX_DEVSERVER_PASSWORD", password.c_str(), 1);
        setenv("MIREVOX_DEVSERVER_PORT", "0", 1);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, out[1], 1);
        posix_spawn_file_actions_addclose(&actions, out[0]);
        char path[] = MIREVOX_DEVSERVER;
        char* argv[] = {path, nullptr};
        const bool spawned = posix_spawn(&pid_, path, &actions, nullptr, argv, environ) == 0;
        posix_spawn_file_actions_destroy(&actions);
        close(out[1]);
        if (!spawned) {
            close(out[0]);
            pid_ = -1;
            return false;
        }
        FILE* lines = fdopen(out[0], "r");
        origin = line(lines);
        speech = line(lines);
        std::fclose(lines);
        return origin.starts_with("http://127.0.0.1:") && speech.starts_with("ws://127.0.0.1:");
    }
    ~DevserverProcess() {
        if (pid_ <= 0) return;
        kill(pid_, SIGTERM);
        int status = 0;
        waitpid(pid_, &status, 0);
    }

    std::string origin, speech;

private:
    static std::string line(FILE* f) {
        char buffer[256];
        if (!f || !std::fgets(buffer, sizeof buffer, f)) return {};
        std::string s(buffer);
        while (!s.empty() && (s.back() == '\n' || s.back() == '\r')) s.pop_back();
        return s;
    }
    pid_t pid_ = -1;
};

class DroppingLoop final : public UiLoop {
public:
    void post(std::function<void()>) override {}
};

void BM_LiveSessionCpu(benchmark::State& state) {
    testing::PulseDaemon daemon;  // first: it sets this process's runtime folder before threads start
    if (!daemon.start()) return state.SkipWithError("PulseAudio cannot start here");
    struct StopDaemon {
        testing::PulseDaemon& daemon;
        ~StopDaemon() { daemon.stop(); }
    } stop_daemon{daemon};  // on every way out, after the session and the stand-in have ended
    DevserverProcess service;
    if (!service.start("bench password")) return state.SkipWithError("the stand-in service did not start");
    set_endpoints(Endpoints{service.origin, service.origin, service.speech});

    auto account = testing::block_on(password_login("tester@mirevox.test", "bench password"));
    if (!account) return state.SkipWithError("sign-in failed");
    auto shared = std::make_shared<SharedState>(Prefs{"en", "ko", {}, {}});
    {
        auto s = shared->lock();
        s->account = account.value();
        s->tenant_id = "tenant-1";
    }
    WeakWindow window(std::weak_ptr<UiWindow>(), std::make_shared<DroppingLoop>());
    const SessionRequest request{SessionKind::meeting, AudioSource::computer_sound, std::nullopt, "bench"};
    spawn(run_session(window, shared, request, {}, audio::platform_audio_host()));
    const auto until = Clock::now() + std::chrono::seconds(10);
    while (!shared->lock()->session && Clock::now() < until) std::this_thread::sleep_for(std::chrono::milliseconds(20));
    if (!shared->lock()->session) return state.SkipWithError("the session did not start");
    std::this_thread::sleep_for(std::chrono::seconds(2));  // the first chunks are on their way

    bench::measure_cpu_share(state, std::chrono::seconds(2));
    testing::block_on(testing::end_running_session(shared));
    set_endpoints(Endpoints{});
}
BENCHMARK(BM_LiveSessionCpu)->UseManualTime()->Unit(benchmark::kSecond)->Iterations(5);

}  // namespace
}  // namespace mirevox
