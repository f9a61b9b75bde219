// Frame time of a tree with a few hundred items, and the time from creating the main window to
// its first frame.
#include <benchmark/benchmark.h>

#include <QtGui/QPainter>

#include <string>
#include <vector>

#include "tests/ui_qt/sample_tree.h"
#include "ui/frame/app_state.h"
#include "ui/frame/main_window.h"
#include "ui/toolkit/qt/qt_window.h"

namespace {

using namespace mirevox::ui;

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

void BM_StartToFirstFrame(benchmark::State& state) {
    for (auto _ : state) {
        auto window = MainWindow::create();
        if (!window) {
            state.SkipWithError(window.error().c_str());
            return;
        }
        QImage frame = (*window)->backend().render(QSize(1200, 800));
        benchmark::DoNotOptimize(frame.bits());
    }
}
BENCHMARK(BM_StartToFirstFrame)->Unit(benchmark::kMillisecond);

}  // namespace
