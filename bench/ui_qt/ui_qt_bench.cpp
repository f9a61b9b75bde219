// Frame time of a tree with a few hundred items; the program's start to its first frame (a new
// process from exec until its window has painted, fonts, runtime and start-up included); inside a
// process that has Qt and the fonts already, a main window from its creation to its first frame,
// bare (the login screen) and signed in (the shell with the sidebar, the header and the home page);
// a page switch from the write of `page` to the frame drawn; measuring new lines of text; and a
// long text (one unbroken word, a blob of lines, a paste into an input) from its write to its frame.
#include <benchmark/benchmark.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>

#include <QtGui/QPainter>

#include <iterator>
#include <string>
#include <vector>

#include "tests/ui_qt/sample_tree.h"
#include "ui/app_state/app_state.h"
#include "ui/frame/main_window.h"
#include "ui/toolkit/qt/qt_window.h"

namespace {

using namespace mirevox::ui;

void sign_in(AppState& s) {
    s.user_name.set("김미래");
    s.user_email.set("mirae@example.com");
    s.signed_in.set(true);
}

// From creating the main window to its first frame, signed in or not.
void start_to_first_frame(benchmark::State& state, bool signed_in) {
    for (auto _ : state) {
        auto window = MainWindow::create();
        if (!window) {
            state.SkipWithError(window.error().c_str());
            return;
        }
        if (signed_in) sign_in((*window)->app_state());
        QImage frame = (*window)->backend().render(QSize(1200, 800));
        benchmark::DoNotOptimize(frame.bits());
    }
}

// Registered first, run once: the process's first window pays for the application object and the
// font registration as well.
void BM_ColdStartToSignedInShell(benchmark::State& state) { start_to_first_frame(state, true); }
BENCHMARK(BM_ColdStartToSignedInShell)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_FrameOfAFewHundredItems(benchmark::State& state) {
    testing::SampleWindow w;
    if (!w.backend) {
        state.SkipWithError("no window backend");
        return;
    }
    std::vector<std::string> rows;
    for (int i = 0; i < state.range(0); ++i) rows.push_back("가나다라 마바사 " + std::to_string(i));
    w.tree().rows.model.set(make_model<std::string>(rows));
    w.tree().scroll.viewport_height.set(28.0f * static_cast<float>(rows.size()));
    QImage image(1100, 600, QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        QPainter painter(&image);
        w.qt_backend().paint(painter, QSize(1100, 600), 1);
        benchmark::DoNotOptimize(image.bits());
    }
    state.counters["items"] = static_cast<double>(2 * rows.size() + 11);
}
BENCHMARK(BM_FrameOfAFewHundredItems)->Arg(150)->Arg(300)->Unit(benchmark::kMillisecond);

// Runs the probe once: the time from spawning it until it reports its first frame, or a negative
// time when it did not.
double start_once(const std::string& config_home) {
    int out[2];
    if (::pipe(out) != 0) return -1;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    std::vector<std::string> env_texts = {"QT_QPA_PLATFORM=offscreen", "XDG_CONFIG_HOME=" + config_home,
                                          "HOME=" + config_home, std::string("PATH=") + (std::getenv("PATH") ? std::getenv("PATH") : "")};
    std::vector<char*> env;
    for (auto& e : env_texts) env.push_back(e.data());
    env.push_back(nullptr);
    char path[] = MIREVOX_FIRST_FRAME_PROBE;
    char* argv[] = {path, nullptr};
    pid_t pid = 0;
    const auto start = std::chrono::steady_clock::now();
    const int spawned = posix_spawn(&pid, path, &actions, nullptr, argv, env.data());
    posix_spawn_file_actions_destroy(&actions);
    ::close(out[1]);
    double ms = -1;
    if (spawned == 0) {
        pollfd p{out[0], POLLIN, 0};
        char byte = 0;
        if (::poll(&p, 1, 20000) == 1 && ::read(out[0], &byte, 1) == 1 && byte == 'F')
            ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
        ::kill(pid, SIGKILL);
        int status = 0;
        ::waitpid(pid, &status, 0);
    }
    ::close(out[0]);
    return ms;
}

void BM_StartToFirstFrame(benchmark::State& state) {
    std::string home = (std::filesystem::temp_directory_path() / "mirevox-start-XXXXXX").string();
    if (!::mkdtemp(home.data())) return state.SkipWithError("no temporary directory");
    std::vector<double> ms;
    for (auto _ : state) {
        const double t = start_once(home);
        if (t < 0) return state.SkipWithError("the probe painted no frame");
        ms.push_back(t);
        state.SetIterationTime(t / 1000);
    }
    std::filesystem::remove_all(home);
    std::sort(ms.begin(), ms.end());
    state.counters["p50_ms"] = ms[ms.size() / 2];
    state.counters["p99_ms"] = ms[std::min(ms.size() - 1, ms.size() * 99 / 100)];
}
BENCHMARK(BM_StartToFirstFrame)->UseManualTime()->Iterations(20)->Unit(benchmark::kMillisecond);

// In a process that has Qt and the fonts already: a main window from its creation to its first frame.
void BM_WindowToFirstFrame(benchmark::State& state) { start_to_first_frame(state, false); }
BENCHMARK(BM_WindowToFirstFrame)->Unit(benchmark::kMillisecond);

void BM_WindowToFirstFrameSignedInShell(benchmark::State& state) { start_to_first_frame(state, true); }
BENCHMARK(BM_WindowToFirstFrameSignedInShell)->Unit(benchmark::kMillisecond);

// One page switch: the write of `page`, the parts created and dropped, the layout and the frame.
void BM_PageSwitchToFrame(benchmark::State& state) {
    auto window = MainWindow::create();
    if (!window) {
        state.SkipWithError(window.error().c_str());
        return;
    }
    AppState& s = (*window)->app_state();
    sign_in(s);
    const char* pages[] = {"notes", "meeting", "settings", "talk", "new", "home"};
    QImage image(1200, 800, QImage::Format_ARGB32_Premultiplied);
    {
        QPainter painter(&image);
        (*window)->backend().paint(painter, QSize(1200, 800), 1);
    }
    std::size_t i = 0;
    for (auto _ : state) {
        s.page.set(pages[i++ % std::size(pages)]);
        QPainter painter(&image);
        (*window)->backend().paint(painter, QSize(1200, 800), 1);
        benchmark::DoNotOptimize(image.bits());
    }
}
BENCHMARK(BM_PageSwitchToFrame)->Unit(benchmark::kMillisecond);

}  // namespace

namespace {

// Measuring lines never seen before with the real fonts, as a list does for each new line of a
// talk: its width on one line and its height wrapped at a bubble's width. Arg 0: lines that fit
// in the bubble; 1: lines of three sentences that wrap.
void BM_MeasureNewLines(benchmark::State& state) {
    auto window = MainWindow::create();  // the application object and the fonts
    if (!window) {
        state.SkipWithError(window.error().c_str());
        return;
    }
    qt::QtTextMeasurer measurer;
    const TextStyle style{"Pretendard", 16, 400};
    int n = 0;
    for (auto _ : state) {
        std::string line = (n % 2 == 0 ? "Could you send the revised price list before Friday? "
                                       : "네, 그 부분은 다음 주까지 정리해서 공유드리겠습니다. ") +
                           std::to_string(n);
        if (state.range(0) == 1) line = line + " " + line + " " + line;
        ++n;
        benchmark::DoNotOptimize(measurer.advance(line, style));
        benchmark::DoNotOptimize(measurer.wrapped_height(line, style, 504));
    }
}
BENCHMARK(BM_MeasureNewLines)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

}  // namespace

namespace {

// A text of about `bytes` bytes: one unbroken word of Latin letters (kind 0), of Korean
// syllables (1), lines of words (2), or zero-width spaces (3, a million in 3 MiB).
std::string long_text(std::size_t bytes, int kind) {
    std::string text;
    text.reserve(bytes + 128);
    while (text.size() < bytes) {
        if (kind == 0) text += "abcdefghijklmnopqrstuvwxyz";
        else if (kind == 1) text += "가나다라마바사아자차카타파하";
        else if (kind == 2) text += "Could you send the revised price list before Friday? 네, 공유드리겠습니다.\n";
        else text += "\u200B";
    }
    return text;
}

// From the write of a long text to the frame that shows it, as a list row or a card does it: its
// one-line width and its height at the card's width measured, then the frame painted. Args: size
// in KiB; the text's kind (long_text); the item: 0 the wrapping text, 1 the eliding one-line text,
// 2 the text input (a paste, caret at its end).
void BM_LongTextToFrame(benchmark::State& state) {
    testing::TextsWindow w;
    if (!w.backend) return state.SkipWithError("no window backend");
    auto& tree = w.tree();
    QImage image(900, 600, QImage::Format_ARGB32_Premultiplied);
    const auto bytes = static_cast<std::size_t>(state.range(0)) * 1024;
    const int kind = static_cast<int>(state.range(1));
    const int item = static_cast<int>(state.range(2));
    const std::string base = long_text(bytes, kind);
    int n = 0;
    for (auto _ : state) {
        const std::string text = std::to_string(n++) + base;  // never seen before
        if (item == 0) {
            tree.wrapping.text.set(text);
            benchmark::DoNotOptimize(measure_styled_text(text, 16, 400, TextShape::Wrapping, w.root, *w.backend,
                                                         Orientation::Horizontal, -1));
            tree.wrapping.height.set(measure_styled_text(text, 16, 400, TextShape::Wrapping, w.root, *w.backend,
                                                         Orientation::Vertical, testing::TextsTree::kWrapWidth)
                                         .preferred);
        } else if (item == 1) {
            tree.elided.text.set(text);
            benchmark::DoNotOptimize(measure_styled_text(text, 16, 400, TextShape::Eliding, w.root, *w.backend,
                                                         Orientation::Horizontal, -1));
        } else {
            tree.input.text.set(text);
            tree.input.cursor_position.set(static_cast<int>(text.size()));
            benchmark::DoNotOptimize(measure_text_input(tree.input, w.root, *w.backend, Orientation::Horizontal));
        }
        QPainter painter(&image);
        w.qt_backend().paint(painter, QSize(900, 600), 1);
        benchmark::DoNotOptimize(image.bits());
    }
}
BENCHMARK(BM_LongTextToFrame)
    ->ArgNames({"KiB", "kind", "item"})
    ->Args({64, 0, 0})
    ->Args({256, 0, 0})
    ->Args({1024, 0, 0})
    ->Args({1024, 1, 0})
    ->Args({5120, 2, 0})
    ->Args({1024, 0, 1})
    ->Args({1024, 0, 2})
    ->Args({3072, 3, 0})
    ->Args({3072, 3, 1})
    ->Args({3072, 3, 2})
    ->Unit(benchmark::kMillisecond);

}  // namespace
