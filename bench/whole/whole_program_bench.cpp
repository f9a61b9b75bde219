// Whole-program figures.
//   start_to_first_frame/login, /shell: the real program started in a new process (exec to its first
//     painted frame, which it reports when MIREVOX_FIRST_FRAME_CLOCK is set); the login screen with no
//     saved sign-in, the signed-in shell through demo mode's home page.
//   idle_home_200_rows: resident memory of the program signed in to the stand-in service with 200
//     meetings in its history, idle on the home page for a few seconds (reported as rss_mb).
//   live_meeting_cpu: a meeting live for MIREVOX_BENCH_LIVE_SECONDS (60 by default) at a real speech
//     service's pace: the microphone source of the bench's own PulseAudio daemon carrying synthesised
//     speech (the meter moves with it), the speech stand-in replying to every 100 ms audio frame
//     (10 replies a second) as a real service does: words heard provisionally, then final, each
//     sentence's translation after it and an endpoint, empty replies in the pauses; the elapsed time
//     ticking. CPU as % of one core for
//     the whole process (the stand-in service and the tone included, so an upper bound), for the
//     program's own threads (cpu_pct_program: the process less the stand-ins' threads and the
//     tone's), for the UI thread alone, the runtime's workers, the audio threads (the audio system's
//     callback thread, the resampler), Qt's X event thread (cpu_pct_x_events: woken by the window
//     system's replies) and the program's other threads (cpu_pct_other_threads: the HTTP client's
//     and Qt's helpers, which have nothing to do), with each part's wake-ups a second (a wait
//     given up or the core taken away); lines shown and resident memory at the end. Beside
//     them, each reply's time from the stand-in writing it to the painted frame that first shows
//     its words (reply_to_painted_p50_ms, _p95_ms, _max_ms; replies that change nothing shown, the
//     pauses' empty ones, are left out).
//   live_meeting_cpu_after_an_hour: the same, once the 1,200 lines of an hour's conversation show
//     (sent whole first, two per audio frame, as long_meeting does): a meeting's cost must not grow
//     with its length. Run live_meeting_cpu alone with --benchmark_filter=live_meeting_cpu/.
//   long_meeting: a meeting of 1,200 lines with their translations, as an hour of conversation gives
//     (a line every 3 s); the speech stand-in sends two lines per 100 ms audio frame, so the hour
//     passes in about a minute (the elapsed time shows that minute). Resident memory at the end
//     (rss_mb; the stand-in keeps every audio frame it got, standin_frames_mb of it), then the
//     frames of the live page with those lines: the meter and the clock running, scrolled up and
//     down by the wheel. Run it alone (--benchmark_filter=long_meeting) for its memory figure: the
//     benchmarks before it in the same process leave their heap behind.
//   page_frames/<page>: the frames of one page of the real window with the data, driven by
//     input events sent to the window (pointer moves over rows, wheel scrolls, clicks, keys typed):
//     home with 200 meetings, new meeting, settings, login, notes over a 5,000-note folder with a
//     search typed, a talk of 1,000 lines in both views, the meeting page opened over 1,200 lines.
//   Frame figures: every paint of the window (from the start of its paint into the surface to the
//     end of the surface's flush), p50/p99/max in ms; frame_max_ms is the longest piece of UI work
//     that painted a frame (the repaint check that found the change and painted it, or a batch of
//     posted updates with its check and paint), max_cpu_ms the largest of those in UI thread CPU
//     time; work_max_ms (work_max_cpu_ms) is the longest single piece of UI work: an input event,
//     a batch of posted updates, the window's repaint check with its paint, an expose.
// Run it under a display (xvfb-run -a) to time the real window system; without DISPLAY the program
// and the in-process window use Qt's offscreen platform.
// Before Qt, whose `slots` keyword would clash with a member of the notes index.
#include "tests/support/notes_folder.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QEventLoop>
#include <QtCore/QTimer>
#include <QtGui/QKeyEvent>
#include <QtGui/QMouseEvent>
#include <QtGui/QWheelEvent>
#include <QtGui/QWindow>

#include <benchmark/benchmark.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "app/launchers.h"
#include "src/soniox/reply.h"
#include "tests/support/in_process_app.h"
#include "tests/support/pulse_daemon.h"
#include "ui/app_state/app_state.h"
#include "ui/toolkit/qt/qt_window.h"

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

// The value at quantile `q` of values sorted in ascending order (0 for none).
double quantile(const std::vector<double>& sorted, double q) {
    if (sorted.empty()) return 0;
    const auto rank = static_cast<std::size_t>(std::ceil(q * static_cast<double>(sorted.size())));
    return sorted[std::min(sorted.size(), std::max<std::size_t>(rank, 1)) - 1];
}

// CPU seconds (user and system) of each thread of this process, by thread id, with its name: read
// from each thread's own CPU clock (nanoseconds; /proc's counts are in 10 ms ticks, too coarse for
// threads that use a fraction of a percent). Linux names a thread's clock by its id.
struct ThreadCpu {
    std::string name;
    double seconds = 0;
};
std::map<int, ThreadCpu> threads_cpu() {
    std::map<int, ThreadCpu> out;
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/task", ec)) {
        const int tid = std::atoi(entry.path().filename().c_str());
        ThreadCpu t;
        std::getline(std::ifstream(entry.path() / "comm"), t.name);
        const auto clock = static_cast<clockid_t>((~static_cast<unsigned>(tid) << 3) | 6);  // per thread, scheduler time
        timespec used{};
        if (clock_gettime(clock, &used) != 0) continue;  // the thread has ended meanwhile
        t.seconds = static_cast<double>(used.tv_sec) + static_cast<double>(used.tv_nsec) / 1e9;
        out[tid] = std::move(t);
    }
    return out;
}

// How often a thread of this process (the UI thread by default) has given up its core (waiting
// for an event) or been taken off it.
double thread_switches(int tid = getpid()) {
    std::ifstream status("/proc/self/task/" + std::to_string(tid) + "/status");
    std::string line;
    double n = 0;
    while (std::getline(status, line))
        if (line.starts_with("voluntary_ctxt_switches:") || line.starts_with("nonvoluntary_ctxt_switches:"))
            n += std::strtod(line.c_str() + line.find(':') + 1, nullptr);
    return n;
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
    // Lines of the transcript the window shows.
    std::size_t transcript_lines() {
        const auto t = app().transcript.get();
        return t ? t->row_count() : 0;
    }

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

// The sentences of the bench's meetings: line i is mine every third line (Korean, translated into
// English), the other party's otherwise (English, translated into Korean); each is numbered so
// that no two lines are the same.
struct MeetingSentence {
    bool mine;
    std::string text, translation;
};
MeetingSentence meeting_sentence(int i) {
    static const char* const theirs[][2] = {
        {"Could you send the revised price list before Friday?", "금요일 전에 수정된 가격표를 보내 주실 수 있나요?"},
        {"We would like to move the delivery to the second week of March.", "납품을 3월 둘째 주로 옮기고 싶습니다."},
        {"The samples arrived yesterday and the quality looks good.", "샘플은 어제 도착했고 품질이 좋아 보입니다."},
    };
    static const char* const mine[][2] = {
        {"네, 그 부분은 다음 주까지 정리해서 공유드리겠습니다.", "Yes, I will organise that part and share it by next week."},
        {"수량이 2,000개를 넘으면 단가를 다시 계산해 드릴 수 있습니다.", "If the quantity exceeds 2,000 we can recalculate the unit price."},
    };
    const bool is_mine = i % 3 == 2;
    const auto& s = is_mine ? mine[i % 2] : theirs[i % 3];
    const std::string n = " (" + std::to_string(i + 1) + ")";
    return {is_mine, s[0] + n, s[1] + n};
}

// The lines of an hour's meeting (a line every 3 s).
constexpr int kHourOfLines = 1200;

// A long meeting's lines, each sent whole with its translation.
devserver::SpeechPlan long_meeting_plan(int lines) {
    devserver::SpeechPlan plan;
    for (int i = 0; i < lines; ++i) {
        const MeetingSentence s = meeting_sentence(i);
        plan.steps.push_back({devserver::SpeechStep::Kind::send, static_cast<std::size_t>(5 + i / 2),
                              devserver::tokens_reply(devserver::sentence_tokens(
                                  s.text, s.mine ? "ko" : "en", s.mine ? "2" : "1", s.translation, s.mine ? "en" : "ko")),
                              0});
    }
    return plan;
}

// Replies at a real speech service's pace, one for each 100 ms audio frame from the fifth on:
// the next word of a sentence final and the two after it provisional, then the translation two
// words a reply and an endpoint, then two empty replies for the pause between sentences. The
// other party speaks English, I speak Korean, every sentence numbered so that no two are the same.
devserver::SpeechPlan real_pace_plan(std::size_t replies) {
    devserver::SpeechPlan plan;
    const auto send = [&](std::string text) {
        plan.steps.push_back({devserver::SpeechStep::Kind::send, 5 + plan.steps.size(), std::move(text), 0});
    };
    for (int i = 0; plan.steps.size() < replies; ++i) {
        const MeetingSentence s = meeting_sentence(i);
        const std::string language = s.mine ? "ko" : "en", other = s.mine ? "en" : "ko", speaker = s.mine ? "2" : "1";
        const auto words = devserver::sentence_tokens(s.text, language, speaker, {}, {}, false);
        for (std::size_t w = 0; w < words.size(); ++w) {
            std::vector<devserver::SpeechToken> reply{words[w]};
            for (std::size_t k = w + 1; k < std::min(words.size(), w + 3); ++k) {
                reply.push_back(words[k]);
                reply.back().final = false;
            }
            send(devserver::tokens_reply(reply));
        }
        auto translation = devserver::sentence_tokens({}, language, speaker, s.translation, other, true);
        for (std::size_t w = 0; w < translation.size(); w += 2)
            send(devserver::tokens_reply({translation.begin() + static_cast<std::ptrdiff_t>(w),
                                          translation.begin() + static_cast<std::ptrdiff_t>(std::min(translation.size(), w + 2))}));
        send(devserver::tokens_reply({}));
        send(devserver::tokens_reply({}));
    }
    return plan;
}

// What a painted frame shows of the transcript: how many lines, and the newest one as it reads.
// Every reply that changes what shows changes this: the lines only grow, in order.
struct ShownTranscript {
    std::size_t lines = 0;
    std::string text, translation;
    bool final = false, settled = false;
    bool operator==(const ShownTranscript&) const = default;
};

ShownTranscript shown(std::size_t lines, const TranscriptLine& last) {
    return {lines, last.text, last.translation, last.final, last.settled};
}

ShownTranscript shown(const ui::ModelHandle<TranscriptLine>& model) {
    ShownTranscript s;
    if (const std::size_t n = ui::row_count(model); n > 0)
        ui::with_row(*model, n - 1, [&](std::size_t, const TranscriptLine& last) { s = shown(n, last); });
    return s;
}

struct PaintedFrame {
    std::chrono::steady_clock::time_point at;
    ShownTranscript transcript;
};

// Milliseconds from the stand-in's writing each reply sent from `from` on to the first painted
// frame that shows it. The replies are read by the program's own line assembly into the transcript
// each leads to; a frame shows a reply when it shows that transcript or a later one. Replies that
// change nothing shown are left out; `unshown` counts those that no frame showed.
std::vector<double> reply_to_painted_ms(const std::vector<devserver::SentMessage>& sent,
                                        const std::vector<PaintedFrame>& frames,
                                        std::chrono::steady_clock::time_point from, std::size_t& unshown) {
    std::vector<ShownTranscript> after{ShownTranscript{}};  // after[k]: the transcript after k replies
    LineAssembler assembler;
    std::vector<TranscriptLine> lines;
    for (const auto& m : sent) {
        for (const LineChange& change : read_reply(m.text, assembler).lines) apply_change(edit_line(lines, change.line), change);
        after.push_back(lines.empty() ? ShownTranscript{} : shown(lines.size(), lines.back()));
    }
    // Frame by frame, how many replies it shows: the first count whose transcript it shows, not
    // less than the frame before's.
    std::vector<std::size_t> showing;
    std::size_t k = 0;
    for (const PaintedFrame& f : frames) {
        const auto it = std::find(after.begin() + static_cast<std::ptrdiff_t>(k), after.end(), f.transcript);
        if (it != after.end()) k = static_cast<std::size_t>(it - after.begin());
        showing.push_back(k);
    }
    std::vector<double> ms;
    unshown = 0;
    std::size_t frame = 0;
    for (std::size_t r = 0; r < sent.size(); ++r) {
        if (sent[r].at < from || after[r + 1] == after[r]) continue;
        while (frame < frames.size() && showing[frame] < r + 1) ++frame;
        if (frame == frames.size()) {
            ++unshown;
            continue;
        }
        ms.push_back(std::chrono::duration<double, std::milli>(frames[frame].at - sent[r].at).count());
    }
    return ms;
}

// `lines_before`: whole lines sent first, two per audio frame, before the replies at a real pace
// start; the figures are taken once they all show.
void live_meeting(benchmark::State& state, int lines_before) {
    if (!pulse().running()) {
        state.SkipWithError("PulseAudio cannot start here");
        return;
    }
    const char* span_text = std::getenv("MIREVOX_BENCH_LIVE_SECONDS");
    const auto span = std::chrono::seconds(span_text != nullptr ? std::atoi(span_text) : 60);
    for (auto _ : state) {
        SignedInApp a;
        if (!a.error.empty()) {
            state.SkipWithError(a.error.c_str());
            return;
        }
        // Replies for the whole span and well beyond, so the pace holds until the meeting ends.
        devserver::SpeechPlan plan = long_meeting_plan(lines_before);
        for (devserver::SpeechStep step : real_pace_plan(static_cast<std::size_t>(span.count()) * 10 + 600).steps) {
            step.after_frames += static_cast<std::size_t>(lines_before / 2);
            plan.steps.push_back(std::move(step));
        }
        a.program.speech->plan(std::move(plan));
        const auto before_tone = threads_cpu();
        testing::Tone tone("mic_in", 1, testing::Tone::Signal::speech);
        std::set<int> outside;  // the tone's threads and the stand-ins'
        for (const auto& [id, t] : threads_cpu())
            if (!before_tone.contains(id) || t.name == "stand-in") outside.insert(id);
        a.app().use_microphone.set(true);
        a.app().meeting_name.set("벤치 회의");
        a.app().start_meeting.call();
        if (!a.pump_until([&] { return a.app().live.get(); }, 20s)) {
            state.SkipWithError(("the meeting did not go live: " + a.app().error_text.get()).c_str());
            return;
        }
        a.run_for(2s);  // past the connection's start
        if (!a.pump_until([&] { return a.transcript_lines() >= static_cast<std::size_t>(lines_before); }, 600s)) {
            state.SkipWithError(("the lines did not all arrive: " + std::to_string(a.transcript_lines())).c_str());
            return;
        }
        std::vector<PaintedFrame> painted;
        painted.reserve(static_cast<std::size_t>(span.count()) * 100);
        auto& backend = a.program.window->backend();
        backend.on_frame_painted([&] {
            painted.push_back({std::chrono::steady_clock::now(), shown(a.app().transcript.get_untracked())});
        });
        const auto stamps0 = std::chrono::steady_clock::now();
        const double cpu0 = process_cpu_seconds();
        // The program's threads by their part: the UI thread, the runtime's workers (network,
        // session, timers), the audio capture (the audio system's callback thread, the resampler
        // and the capture thread), Qt's X event thread, and the rest (the HTTP client's thread, Qt's
        // helpers), which should stay asleep. The blocking pool's threads take the name of the
        // worker that started them and count with the workers; they sleep too.
        enum Part { outside_part, ui_part, worker_part, audio_part, x_events_part, other_part, part_count };
        const auto part_of = [&](int id, const std::string& name) {
            if (outside.contains(id) || name == "stand-in") return outside_part;
            if (id == getpid()) return ui_part;
            if (name == "runtime-worker") return worker_part;
            if (name.starts_with("audio-") || name == "threaded-ml") return audio_part;
            if (name == "QXcbEventQueue") return x_events_part;
            return other_part;
        };
        // CPU seconds and switches (a wait given up or the core taken away) of each part's threads,
        // from each thread's figures at the start (none for a thread started since).
        struct ThreadUse {
            std::string name;
            double seconds = 0, switches = 0;
        };
        const auto threads_use = [] {
            std::map<int, ThreadUse> use;
            for (auto& [id, t] : threads_cpu()) use[id] = {std::move(t.name), t.seconds, thread_switches(id)};
            return use;
        };
        const std::map<int, ThreadUse> use0 = threads_use();
        const auto wall0 = std::chrono::steady_clock::now();
        a.run_for(span);
        const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - wall0).count();
        const double process = process_cpu_seconds() - cpu0;
        backend.on_frame_painted({});
        double part_seconds[part_count]{}, part_switches[part_count]{};
        for (const auto& [id, t] : threads_use()) {
            const ThreadUse before = use0.contains(id) ? use0.at(id) : ThreadUse{};
            const Part part = part_of(id, t.name);
            part_seconds[part] += t.seconds - before.seconds;
            part_switches[part] += t.switches - before.switches;
        }
        const auto pct = [&](Part p) { return 100.0 * part_seconds[p] / wall; };
        const auto per_s = [&](Part p) { return part_switches[p] / wall; };
        state.counters["cpu_pct_process"] = 100.0 * process / wall;
        state.counters["cpu_pct_program"] = 100.0 * process / wall - pct(outside_part);
        state.counters["cpu_pct_ui_thread"] = pct(ui_part);
        state.counters["cpu_pct_workers"] = pct(worker_part);
        state.counters["cpu_pct_audio"] = pct(audio_part);
        state.counters["cpu_pct_x_events"] = pct(x_events_part);
        state.counters["cpu_pct_other_threads"] = pct(other_part);
        state.counters["ui_wakeups_per_s"] = per_s(ui_part);
        state.counters["worker_wakeups_per_s"] = per_s(worker_part);
        state.counters["audio_wakeups_per_s"] = per_s(audio_part);
        state.counters["other_wakeups_per_s"] = per_s(other_part);
        state.counters["frames_per_s"] = static_cast<double>(painted.size()) / wall;
        // Replies written in the last half second may be painted after the span: they are left out.
        std::vector<devserver::SentMessage> sent = a.program.speech->connections().back().sent;
        std::erase_if(sent, [&](const auto& m) { return m.at > stamps0 + span - 500ms; });
        std::size_t unshown = 0;
        std::vector<double> latency = reply_to_painted_ms(sent, painted, stamps0, unshown);
        std::sort(latency.begin(), latency.end());
        state.counters["reply_to_painted_p50_ms"] = quantile(latency, 0.5);
        state.counters["reply_to_painted_p95_ms"] = quantile(latency, 0.95);
        state.counters["reply_to_painted_max_ms"] = quantile(latency, 1);
        state.counters["replies_painted"] = static_cast<double>(latency.size());
        state.counters["replies_unpainted"] = static_cast<double>(unshown);
        state.counters["lines"] = static_cast<double>(a.transcript_lines());
        state.counters["rss_mb"] = rss_mb();
        state.counters["still_live"] = a.app().live.get() ? 1 : 0;
        a.app().end_session.call();
        a.pump_until([&] { return !a.app().live.get(); }, 10s);
    }
}
void live_meeting_cpu(benchmark::State& state) { live_meeting(state, 0); }
BENCHMARK(live_meeting_cpu)->Iterations(1)->Unit(benchmark::kSecond);
void live_meeting_cpu_after_an_hour(benchmark::State& state) { live_meeting(state, kHourOfLines); }
BENCHMARK(live_meeting_cpu_after_an_hour)->Iterations(1)->Unit(benchmark::kSecond);

// The program signed in, or nothing when it could not be (the benchmark is then skipped).
std::unique_ptr<SignedInApp> signed_in_or_skip(benchmark::State& state) {
    auto a = std::make_unique<SignedInApp>();
    if (a->error.empty()) return a;
    state.SkipWithError(a->error.c_str());
    return nullptr;
}

// The frames of the real window (see the top of this file). Every event the window gets (input,
// its repaint check, its paints) and every batch of posted updates is timed, in wall and in UI
// thread CPU time (which a busy machine disturbs far less).
class FrameClock : public QObject {
public:
    explicit FrameClock(ui::MainWindow& window) : window_(window.backend().window()), backend_(window.backend()) {
        QCoreApplication::instance()->installEventFilter(this);
        backend_.on_frame_painted([this] {
            painted_ = true;
            paints_ms_.push_back(std::chrono::duration<double, std::milli>(backend_.last_paint_time()).count());
        });
    }
    ~FrameClock() override {
        QCoreApplication::instance()->removeEventFilter(this);
        backend_.on_frame_painted({});
    }
    void report(benchmark::State& state, const std::string& prefix) const {
        std::vector<double> v = paints_ms_;
        std::sort(v.begin(), v.end());
        state.counters[prefix + "frames"] = static_cast<double>(v.size());
        state.counters[prefix + "p50_ms"] = quantile(v, 0.5);
        state.counters[prefix + "p99_ms"] = quantile(v, 0.99);
        state.counters[prefix + "max_ms"] = quantile(v, 1);
        state.counters[prefix + "frame_max_ms"] = frame_max_ms_;
        state.counters[prefix + "max_cpu_ms"] = frame_cpu_max_ms_;
        state.counters[prefix + "work_max_ms"] = work_max_ms_;
        state.counters[prefix + "work_max_cpu_ms"] = work_cpu_max_ms_;
    }

protected:
    bool eventFilter(QObject* watched, QEvent* e) override {
        if (inside_ || (watched != &window_ && watched != QCoreApplication::instance())) return false;
        switch (e->type()) {
            case QEvent::UpdateRequest:
            case QEvent::Expose:
            case QEvent::MetaCall:
            case QEvent::MouseMove:
            case QEvent::MouseButtonPress:
            case QEvent::MouseButtonRelease:
            case QEvent::Wheel:
            case QEvent::KeyPress:
            case QEvent::KeyRelease:
            case QEvent::InputMethod: break;
            default: return false;
        }
        inside_ = true;
        painted_ = false;
        const std::int64_t t0 = monotonic_ns();
        const double c0 = thread_cpu_seconds();
        static_cast<QObject*>(watched)->event(e);
        const double ms = static_cast<double>(monotonic_ns() - t0) / 1e6;
        const double cpu_ms = 1000 * (thread_cpu_seconds() - c0);
        if (painted_) {
            frame_max_ms_ = std::max(frame_max_ms_, ms);
            frame_cpu_max_ms_ = std::max(frame_cpu_max_ms_, cpu_ms);
        }
        work_max_ms_ = std::max(work_max_ms_, ms);
        work_cpu_max_ms_ = std::max(work_cpu_max_ms_, cpu_ms);
        inside_ = false;
        return true;
    }

private:
    QWindow& window_;
    ui::qt::QtWindowBackend& backend_;
    std::vector<double> paints_ms_;
    double frame_max_ms_ = 0;
    double frame_cpu_max_ms_ = 0;
    double work_max_ms_ = 0;
    double work_cpu_max_ms_ = 0;
    bool inside_ = false;
    bool painted_ = false;
};

// Input as the window system delivers it: posted to the window, handled by its event loop.
struct WindowInput {
    QWindow& w;
    void move(QPointF p) {
        QCoreApplication::postEvent(&w, new QMouseEvent(QEvent::MouseMove, p, w.mapToGlobal(p), Qt::NoButton,
                                                        Qt::NoButton, Qt::NoModifier));
    }
    void click(QPointF p) {
        for (auto type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease})
            QCoreApplication::postEvent(&w, new QMouseEvent(type, p, w.mapToGlobal(p), Qt::LeftButton,
                                                            type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton,
                                                            Qt::NoModifier));
    }
    void wheel(QPointF p, int dy) {
        QCoreApplication::postEvent(&w, new QWheelEvent(p, w.mapToGlobal(p), QPoint(0, dy), QPoint(0, dy * 120 / 48),
                                                        Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false));
    }
    void type(char c) {
        const int key = c >= 'a' && c <= 'z' ? Qt::Key_A + (c - 'a') : c == ' ' ? Qt::Key_Space : Qt::Key_unknown;
        QCoreApplication::postEvent(&w, new QKeyEvent(QEvent::KeyPress, key, Qt::NoModifier, QString(QChar(c))));
        QCoreApplication::postEvent(&w, new QKeyEvent(QEvent::KeyRelease, key, Qt::NoModifier, QString(QChar(c))));
    }
};

// What a user does on a page: the pointer swept over it, the content scrolled down and up by the
// wheel, and, when `typed` is given, that text typed into the page's first text field.
void use_page(SignedInApp& a, const std::string& typed) {
    using namespace std::chrono_literals;
    WindowInput in{a.program.window->backend().window()};
    const auto step = [&] { a.run_for(30ms); };
    for (int y = 60; y < 780; y += 60)
        for (int x = 100; x < 1180; x += 120) {
            in.move(QPointF(x, y));
            step();
        }
    for (int dy : {-48, 48})
        for (int k = 0; k < 15; ++k) {
            in.wheel(QPointF(600, 420), dy);
            step();
        }
    if (typed.empty()) return;
    for (const auto& n : a.program.window->backend().accessible_nodes()) {
        if (n.role != ui::ROLE_TEXT_INPUT) continue;
        in.click(n.rect.center());
        step();
        for (char c : typed) {
            in.type(c);
            step();
        }
        a.run_for(1s);  // the answers to what was typed
        return;
    }
}

void page_frames(benchmark::State& state, std::string page) {
    for (auto _ : state) {
        auto signed_in = signed_in_or_skip(state);
        if (!signed_in) return;
        SignedInApp& a = *signed_in;
        ui::AppState& app = a.app();
        std::string typed;
        if (page == "notes") {
            // A 5,000-note folder connected as the notes page's folder button does.
            const auto folder = a.program.config / "vault";
            for (const NoteFile& f : testing::make_notes_folder(5000).files) {
                const auto path = folder / f.path;
                std::filesystem::create_directories(path.parent_path());
                std::ofstream(path, std::ios::binary) << f.text;
            }
            start_vault_index(a.program.handle, a.program.started.state, folder.string());
            if (!a.pump_until([&] { return !app.vault_path.get().empty(); }, 120s)) {
                state.SkipWithError("the notes folder was not loaded");
                return;
            }
            typed = "price list";
        } else if (page == "new") {
            typed = "weekly sync";
        } else if (page == "login") {
            app.logout.call();
            a.pump_until([&] { return !app.signed_in.get(); }, 10s);
            typed = "tester";
        } else if (page == "talk" || page == "talk-face" || page == "meeting") {
            // A talk of 1,000 lines (a meeting of 1,200): half the other party's with their
            // translation, half mine.
            std::vector<TranscriptLine> lines;
            for (int i = 0; i < (page == "meeting" ? 1200 : 1000); ++i) {
                const bool mine = i % 2 == 1;
                lines.push_back(line_reading(mine ? "네, 그 부분은 다음 주까지 정리해서 공유드리겠습니다. " + std::to_string(i)
                                                  : "Could you send the revised price list before Friday? " + std::to_string(i),
                                             mine ? "Yes, I will organise that part and share it by next week."
                                                  : "금요일 전에 수정된 가격표를 보내 주실 수 있나요?",
                                             mine));
            }
            app.session_is_talk.set(page != "meeting");  // the talk page shows only a talk's lines
            app.transcript.set(ui::make_model<TranscriptLine>(std::move(lines)));
            app.session_title.set("대면 대화");
            app.talk_layout.set(page == "talk-face" ? TalkLayout::face_to_face : TalkLayout::list);
        }
        FrameClock clock(*a.program.window);
        if (page != "login") app.page.set(page_named(page == "talk-face" ? "talk" : page));
        a.run_for(500ms);
        use_page(a, typed);
        clock.report(state, "");
    }
}
BENCHMARK_CAPTURE(page_frames, home, std::string("home"))->Iterations(1)->Unit(benchmark::kSecond);
BENCHMARK_CAPTURE(page_frames, new_meeting, std::string("new"))->Iterations(1)->Unit(benchmark::kSecond);
BENCHMARK_CAPTURE(page_frames, settings, std::string("settings"))->Iterations(1)->Unit(benchmark::kSecond);
BENCHMARK_CAPTURE(page_frames, login, std::string("login"))->Iterations(1)->Unit(benchmark::kSecond);
BENCHMARK_CAPTURE(page_frames, notes_5000, std::string("notes"))->Iterations(1)->Unit(benchmark::kSecond);
BENCHMARK_CAPTURE(page_frames, talk_1000, std::string("talk"))->Iterations(1)->Unit(benchmark::kSecond);
BENCHMARK_CAPTURE(page_frames, talk_face_1000, std::string("talk-face"))->Iterations(1)->Unit(benchmark::kSecond);
BENCHMARK_CAPTURE(page_frames, meeting_1200, std::string("meeting"))->Iterations(1)->Unit(benchmark::kSecond);

void long_meeting(benchmark::State& state) {
    if (!pulse().running()) {
        state.SkipWithError("PulseAudio cannot start here");
        return;
    }
    constexpr int kLines = kHourOfLines;
    for (auto _ : state) {
        auto signed_in = signed_in_or_skip(state);
        if (!signed_in) return;
        SignedInApp& a = *signed_in;
        testing::Tone tone("mic_in", 1);
        a.program.speech->plan(long_meeting_plan(kLines));
        a.app().use_microphone.set(true);
        a.app().meeting_name.set("한 시간 회의");
        a.app().start_meeting.call();
        const auto fed0 = std::chrono::steady_clock::now();
        if (!a.pump_until([&] { return a.transcript_lines() >= static_cast<std::size_t>(kLines); }, 600s)) {
            state.SkipWithError(("the lines did not all arrive: " + std::to_string(a.transcript_lines())).c_str());
            return;
        }
        state.counters["feed_s"] = std::chrono::duration<double>(std::chrono::steady_clock::now() - fed0).count();
        a.run_for(2s);
        state.counters["lines"] = static_cast<double>(a.transcript_lines());
        state.counters["rss_mb"] = rss_mb();
        double frame_bytes = 0;
        for (const auto& c : a.program.speech->connections())
            for (const auto& f : c.frames) frame_bytes += static_cast<double>(f.size());
        state.counters["standin_frames_mb"] = frame_bytes / (1024.0 * 1024.0);
        {
            FrameClock clock(*a.program.window);
            a.run_for(3s);  // the meter and the clock
            use_page(a, "");
            clock.report(state, "live_");
        }
        state.counters["still_live"] = a.app().live.get() ? 1 : 0;
        a.app().end_session.call();
        a.pump_until([&] { return !a.app().live.get(); }, 10s);
    }
}
BENCHMARK(long_meeting)->Iterations(1)->Unit(benchmark::kSecond);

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
