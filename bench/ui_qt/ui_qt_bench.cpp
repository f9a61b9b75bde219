// Frame time of a tree with a few hundred items; the time from creating the main window to its
// first frame, bare (the login screen) and signed in (the shell with the sidebar, the header and the
// home page's place); and a page switch from the write of `page` to the frame drawn.
#include <benchmark/benchmark.h>

#include <QtGui/QPainter>

#include <iterator>
#include <string>
#include <vector>

#include "tests/ui_qt/sample_tree.h"
#include "ui/frame/app_state.h"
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

void BM_StartToFirstFrame(benchmark::State& state) { start_to_first_frame(state, false); }
BENCHMARK(BM_StartToFirstFrame)->Unit(benchmark::kMillisecond);

void BM_StartToFirstFrameSignedInShell(benchmark::State& state) { start_to_first_frame(state, true); }
BENCHMARK(BM_StartToFirstFrameSignedInShell)->Unit(benchmark::kMillisecond);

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
