// A full walk of a window with a few hundred items, asking item_rect of every item, allocates
// nothing. Allocations are counted with a replaced global operator new.
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <new>

#include "tests/ui/test_trees.h"

namespace {
// Counts every call of the replaced operator new; relaxed order is enough because only the totals
// read around the timed loop matter.
std::atomic<long> g_allocations{0};
}  // namespace

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void* operator new(std::size_t n) {
    g_allocations.fetch_add(1, std::memory_order_relaxed);
    // A zero-byte request asks malloc for one byte, so success always yields a usable pointer and
    // only a real failure throws.
    if (void* p = std::malloc(n == 0 ? 1 : n)) return p;
    throw std::bad_alloc();
}
void* operator new(std::size_t n, std::align_val_t a) {
    g_allocations.fetch_add(1, std::memory_order_relaxed);
    auto align = static_cast<std::size_t>(a);
    // The size is rounded up to a multiple of the alignment for aligned_alloc: n 10 with align 64
    // asks for 64 bytes.
    if (void* p = std::aligned_alloc(align, (n + align - 1) / align * align)) return p;
    throw std::bad_alloc();
}
// Each delete form goes to free, matching both news, which allocate through malloc or
// aligned_alloc.
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete(void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }
#pragma GCC diagnostic pop

namespace mirevox::ui::testing {
namespace {

// Visits every item of every tree below, asking each for its rectangle.
struct FullWalk {
    std::size_t items = 0;
    float sum = 0;
    // Passes itself to visit_child_items, so one top-level call walks the whole tree depth first,
    // counting each item once.
    std::uint64_t operator()(TreeObject* t, std::uint32_t node, const ItemPointer&) {
        ++items;
        sum += t->table()->item_rect(t, node).y;
        t->table()->visit_child_items(t, node, VisitOrder::Forward, *this);
        return kWalkContinue;
    }
};

void BM_WalkWithItemRect(benchmark::State& state) {
    TestWindow w;
    std::vector<TranscriptLine> rows;
    for (std::size_t i = 0; i < static_cast<std::size_t>(state.range(0)); ++i)
        rows.push_back(line_reading("줄 " + std::to_string(i), i % 2 == 0 ? "line" : "", false, false));
    w.state().transcript.set(make_model(rows));
    w.state().notice.set("알림");
    w.update();
    FullWalk warm;
    // One walk before counting lets first-time binding evaluation, which may allocate, happen
    // outside the counted span.
    w.table().visit_child_items(w.root.get(), -1, VisitOrder::Forward, warm);  // evaluates bindings once

    long before = g_allocations.load();
    std::size_t items = 0;
    for (auto _ : state) {
        FullWalk walk;
        w.table().visit_child_items(w.root.get(), -1, VisitOrder::Forward, walk);
        benchmark::DoNotOptimize(walk.sum);
        items = walk.items;
    }
    // Any allocation by any timed walk makes this nonzero and fails the run below.
    long allocations = g_allocations.load() - before;
    state.counters["items"] = static_cast<double>(items);
    state.counters["allocations"] = static_cast<double>(allocations);
    if (allocations != 0) state.SkipWithError("the walk allocated");
}
BENCHMARK(BM_WalkWithItemRect)->Arg(100)->Arg(150);

}  // namespace
}  // namespace mirevox::ui::testing
