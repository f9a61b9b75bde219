// The history list of the home page with a thousand rows: the time of one frame while scrolling,
// and the time from a refresh replacing the model to the page being laid out and ready to draw.
// A very long history (30,000 rows, what a hostile or runaway service may send): the first frame
// of the page and the heap the page holds for its rows.
#include <benchmark/benchmark.h>

#include <QtGui/QPainter>

#include <malloc.h>

#include <string>
#include <vector>

#include "tests/support/component_harness.h"
#include "ui/pages/meetings/meeting_list_page.h"

namespace {

using namespace mirevox;
using namespace mirevox::ui;

std::vector<HistoryRow> history_rows(std::size_t n, int generation) {
    std::vector<HistoryRow> rows;
    rows.reserve(n);
    for (std::size_t i = 0; i < n; ++i)
        rows.push_back(HistoryRow{"ev-" + std::to_string(i), i % 3 == 1 ? "대화 · 일본어 ↔ 한국어" : "회의 · 영어 ↔ 한국어",
                                  "주간 회의 " + std::to_string(i) + (generation % 2 == 0 ? "" : " (수정)"),
                                  std::to_string(i % 59 + 1) + "분 전", i % 3 == 1});
    return rows;
}

ModelHandle<HistoryRow> history(std::size_t n, int generation) { return make_model(history_rows(n, generation)); }

void BM_HistoryScrollFrame(benchmark::State& state) {
    testing::ComponentHarness<MeetingListPage> w(964, 740);
    w.state().history.set(history(static_cast<std::size_t>(state.range(0)), 0));
    w.state().selected_index.set(3);
    QImage image(964, 740, QImage::Format_ARGB32_Premultiplied);
    {
        QPainter painter(&image);
        w.backend().paint(painter, QSize(964, 740), 1);
    }
    float scrolled = 0;
    for (auto _ : state) {
        // One wheel step down per frame; back to the top at the end of the list.
        const float step = scrolled < 68.0f * static_cast<float>(state.range(0)) - 1400 ? -120.0f : 1e9f;
        w.wheel(QPointF(300, 400), step);
        scrolled = -w.component().list.viewport_y.get();
        QPainter painter(&image);
        w.backend().paint(painter, QSize(964, 740), 1);
        benchmark::DoNotOptimize(image.bits());
    }
}
BENCHMARK(BM_HistoryScrollFrame)->Arg(1000)->Unit(benchmark::kMillisecond);

void BM_HistoryModelReplace(benchmark::State& state) {
    testing::ComponentHarness<MeetingListPage> w(964, 740);
    const auto n = static_cast<std::size_t>(state.range(0));
    const bool changed_rows = state.range(1) == 1;
    const bool first_fill = state.range(1) == 2;  // from an empty list: every row is made
    w.state().history.set(history(n, 0));
    w.sync();
    w.render();
    std::vector<std::vector<HistoryRow>> lists;
    for (int k = 0; k < 64; ++k) lists.push_back(history_rows(n, changed_rows ? k : 0));
    std::size_t k = 0;
    for (auto _ : state) {
        state.PauseTiming();  // the background work builds the row list
        std::vector<HistoryRow> rows = lists[k++ % lists.size()];
        if (first_fill) {
            sync_rows(w.state().history, {});
            w.sync();
        }
        state.ResumeTiming();
        sync_rows(w.state().history, std::move(rows));  // the posted update
        // Ready to draw: parts and rows up to date, the page and its visible rows laid out.
        w.sync();
        MeetingListPage& p = w.component();
        benchmark::DoNotOptimize(p.table()->layout_constraints(&p, 0));
        benchmark::DoNotOptimize(p.table()->item_rect(&p, 10));
        for (std::uint64_t i = 0; i < 11; ++i) {
            TreeWeak row;
            p.table()->subtree_instance(&p, 1, i, row);
            if (TreeObject* r = row.peek()) {
                for (std::uint32_t node = 0; node < 8; ++node) benchmark::DoNotOptimize(r->table()->item_rect(r, node));
            }
        }
    }
}
// Second argument: 0 the same rows again, 1 every title changed, 2 the first fill of an empty list.
BENCHMARK(BM_HistoryModelReplace)->Args({1000, 0})->Args({1000, 1})->Args({1000, 2})->Unit(benchmark::kMillisecond);

// A long history arriving on the shown page: from the model being set to the first frame drawn.
void BM_HistoryFirstFrame(benchmark::State& state) {
    const auto n = static_cast<std::size_t>(state.range(0));
    const ModelHandle<HistoryRow> rows = history(n, 0);
    for (auto _ : state) {
        state.PauseTiming();
        auto w = std::make_unique<testing::ComponentHarness<MeetingListPage>>(964, 740);
        w->sync();
        state.ResumeTiming();
        w->state().history.set(rows);
        QImage frame = w->render();
        benchmark::DoNotOptimize(frame.bits());
        state.PauseTiming();
        w.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_HistoryFirstFrame)->Arg(1000)->Arg(30000)->Unit(benchmark::kMillisecond);

// Heap bytes the page holds for n rows once drawn (the history's own rows excluded).
void BM_HistoryPageMemory(benchmark::State& state) {
    const auto n = static_cast<std::size_t>(state.range(0));
    const ModelHandle<HistoryRow> rows = history(n, 0);
    double held = 0;
    for (auto _ : state) {
        auto heap = [] { return static_cast<double>(mallinfo2().uordblks); };
        testing::ComponentHarness<MeetingListPage> w(964, 740);
        w.render();
        const double before = heap();
        w.state().history.set(rows);
        w.render();
        w.finish_later_work(1000);  // every round of measuring done
        held = heap() - before;
    }
    state.counters["page_MiB"] = held / (1024.0 * 1024.0);
    state.counters["bytes_per_row"] = held / static_cast<double>(n);
}
BENCHMARK(BM_HistoryPageMemory)->Arg(30000)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
