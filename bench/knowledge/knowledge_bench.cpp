// Notes knowledge on generated folders of Korean and English notes (about 6.2 KB a note, 62 MB for
// 10,000 notes):
// - index build of 2,500 to 20,000 notes (goal: 10,000 under 2 s, linear): the build alone, with
//   the blocking pool's threads as helpers, as the folder load runs it;
// - search per keystroke over 10,000 notes (goal: p99 under 5 ms): real phrases of the notes,
//   Korean and English, typed one character at a time, every prefix searched as the handler does;
// - resident memory added by a loaded 10,000-note folder (goal: at most twice its bytes on disk),
//   and the peak while it loads (goal: at most three times), for the plain vocabulary and a wide
//   one;
// - scoring and context for one suggestion over 10,000 and 20,000 notes (goal: under 20 ms);
// - the walk of a chain of 1,000 to 4,000 folders one inside the other (goal: in step with the
//   depth, 4,000 under 0.5 s).
// Build with -DMIREVOX_BENCH_BASELINE to measure code that has no helpers for the build.
#include <benchmark/benchmark.h>
#include <malloc.h>
#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>

#include <sys/resource.h>
#include <time.h>

#include "src/knowledge/scoring.h"
#include "src/knowledge/search.h"
#include "src/knowledge/suggest.h"
#include "src/knowledge/vault.h"
#include "src/runtime/runtime.h"
#include "src/text/text.h"
#include "tests/support/notes_folder.h"

namespace mirevox {
namespace {

using Clock = std::chrono::steady_clock;
using testing::make_notes_folder;
using testing::NotesFolder;

const NotesFolder& folder(int n) {
    static std::map<int, NotesFolder> folders;
    auto it = folders.find(n);
    if (it == folders.end()) it = folders.emplace(n, make_notes_folder(n)).first;
    return it->second;
}

NoteIndex build(const std::vector<NoteFile>& files) {
#ifdef MIREVOX_BENCH_BASELINE
    return build_note_index(files);
#else
    return build_note_index(files, Helpers{post_blocking, Runtime::blocking_count - 1});
#endif
}

const NoteIndex& index_of(int n) {
    static std::map<int, NoteIndex> indexes;
    auto it = indexes.find(n);
    if (it == indexes.end()) it = indexes.emplace(n, build(folder(n).files)).first;
    return it->second;
}

void percentiles(benchmark::State& state, std::vector<double> ms) {
    std::sort(ms.begin(), ms.end());
    state.counters["p50_ms"] = ms[ms.size() / 2];
    state.counters["p99_ms"] = ms[std::min(ms.size() - 1, ms.size() * 99 / 100)];
    state.counters["max_ms"] = ms.back();
}

// CPU time of all threads of the process, and of the calling thread, in seconds: on a machine
// that other work shares, they show the work apart from the wait for a core.
double process_cpu_seconds() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return static_cast<double>(u.ru_utime.tv_sec + u.ru_stime.tv_sec) + static_cast<double>(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}
double thread_cpu_seconds() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

std::size_t resident_bytes() {
    long pages = 0, resident = 0;
    if (FILE* f = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2) resident = 0;
        std::fclose(f);
    }
    return static_cast<std::size_t>(resident) * static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
}

// Peak resident memory since the last reset_peak_resident(), in bytes (0 where unknown).
void reset_peak_resident() {
    if (FILE* f = std::fopen("/proc/self/clear_refs", "w")) {
        std::fputs("5", f);
        std::fclose(f);
    }
}
std::size_t peak_resident_bytes() {
    std::size_t kb = 0;
    if (FILE* f = std::fopen("/proc/self/status", "r")) {
        char line[256];
        while (std::fgets(line, sizeof line, f))
            if (std::sscanf(line, "VmHWM: %zu kB", &kb) == 1) break;
        std::fclose(f);
    }
    return kb * 1024;
}
// Bytes the allocator has handed out and not had back, all arenas.
std::size_t heap_in_use() {
    const struct mallinfo2 m = mallinfo2();
    return m.uordblks + m.hblkhd;
}

// Resident memory first, before the other benchmarks leave their folders in the heap. The
// folder is written to disk and loaded as the program loads it. Measured: what the loaded folder
// adds to the resident size and to the heap in use, and the highest resident size while it
// loads, each over the folder's bytes; for the plain vocabulary and the wide one.
void BM_ResidentMemoryOfALoadedFolder(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    const bool wide = state.range(1) != 0;
    std::string dir = (std::filesystem::temp_directory_path() / "mirevox-bench-XXXXXX").string();
    if (!::mkdtemp(dir.data())) return state.SkipWithError("no temporary directory");
    std::size_t disk = 0;
    {
        NotesFolder f = make_notes_folder(n, 42, wide);
        for (const auto& file : f.files) {
            auto path = std::filesystem::path(dir) / file.path;
            std::filesystem::create_directories(path.parent_path());
            std::ofstream(path, std::ios::binary) << file.text;
            disk += file.text.size();
        }
    }
    // The runtime and its threads exist before the measure, and what any load touches once (the
    // code, the case-mapping data, the threads' stacks) is already resident.
    (void)build(make_notes_folder(200, 7, wide).files);
    for (auto _ : state) {
        malloc_trim(0);  // what earlier work freed is not counted as the folder's
        const std::size_t before = resident_bytes(), heap_before = heap_in_use();
        reset_peak_resident();
#ifdef MIREVOX_BENCH_BASELINE
        VaultLoad load = load_vault(dir);
#else
        VaultLoad load = load_vault(dir, Helpers{post_blocking, Runtime::blocking_count - 1});
#endif
        const std::size_t after = resident_bytes(), peak = peak_resident_bytes(), heap_after = heap_in_use();
        benchmark::DoNotOptimize(load.index.get());
        const auto per_disk = [&](double bytes) { return bytes / static_cast<double>(disk); };
        state.counters["disk_MB"] = static_cast<double>(disk) / 1e6;
        state.counters["added_MB"] = (static_cast<double>(after) - static_cast<double>(before)) / 1e6;
        state.counters["added_per_disk"] = per_disk(static_cast<double>(after) - static_cast<double>(before));
        state.counters["heap_per_disk"] = per_disk(static_cast<double>(heap_after) - static_cast<double>(heap_before));
        if (peak != 0) state.counters["peak_per_disk"] = per_disk(static_cast<double>(peak) - static_cast<double>(before));
        state.counters["notes"] = static_cast<double>(load.index->notes.size());
        state.counters["terms"] = static_cast<double>(load.index->derived.terms.size());
    }
    std::filesystem::remove_all(dir);
}
BENCHMARK(BM_ResidentMemoryOfALoadedFolder)
    ->ArgNames({"notes", "wide"})
    ->Args({10000, 0})
    ->Args({10000, 1})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

// The build alone: the index is dropped outside the measured time.
void BM_IndexBuild(benchmark::State& state) {
    const NotesFolder& f = folder(static_cast<int>(state.range(0)));
    (void)build({});
    double seconds = 0, cpu = 0;
    for (auto _ : state) {
        const double cpu_start = process_cpu_seconds();
        const auto start = Clock::now();
        NoteIndex index = build(f.files);
        const auto end = Clock::now();
        cpu += process_cpu_seconds() - cpu_start;
        benchmark::DoNotOptimize(index.notes.data());
        seconds += std::chrono::duration<double>(end - start).count();
        state.SetIterationTime(std::chrono::duration<double>(end - start).count());
    }
    state.SetBytesProcessed(static_cast<int64_t>(f.bytes * state.iterations()));
    state.counters["input_MB"] = static_cast<double>(f.bytes) / 1e6;
    state.counters["us_per_note"] = seconds * 1e6 / static_cast<double>(state.iterations()) / static_cast<double>(state.range(0));
    state.counters["cpu_s_all_threads"] = cpu / static_cast<double>(state.iterations());
}
BENCHMARK(BM_IndexBuild)->Arg(2500)->Arg(5000)->Arg(10000)->Arg(20000)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);

// Phrases as the user types them into the search field: pieces of sentences of the notes and
// sentences that are in no note, Korean and English, one character (a syllable for Hangul) at a
// time. Every prefix is one search, timed alone.
std::vector<std::string> typed_queries(const NoteIndex& index) {
    std::mt19937 rng(11);
    std::vector<std::string> phrases;
    for (int k = 0; k < 60; ++k) {
        const bool korean = k % 2 == 0;
        std::string body;
        while (true) {  // a note in the wanted language
            const Note& n = index.notes[rng() % index.notes.size()];
            const bool hangul = static_cast<unsigned char>(n.kind[0]) >= 0x80;
            if (hangul == korean && n.body.size() > 200) {
                body = n.body;
                break;
            }
        }
        if (k % 5 == 4) {  // a sentence that no note holds
            phrases.push_back(testing::make_sentence(rng, korean));
            continue;
        }
        std::size_t at = body.find(' ', rng() % (body.size() - 120));
        std::string_view rest = std::string_view(body).substr(at + 1);
        rest = rest.substr(0, rest.find('\n'));
        phrases.emplace_back(text::take_scalars(rest, korean ? 6 + rng() % 10 : 10 + rng() % 20));
    }
    std::vector<std::string> queries;
    for (const auto& p : phrases)
        for (std::size_t n = 1; n <= text::scalar_count(p); ++n) queries.emplace_back(text::take_scalars(p, n));
    return queries;
}

void BM_SearchPerKeystroke(benchmark::State& state) {
    const NoteIndex& index = index_of(static_cast<int>(state.range(0)));
    const std::vector<std::string> queries = typed_queries(index);
    std::vector<double> ms, cpu_ms;
    std::size_t rows = 0;
    for (auto _ : state) {
        for (const auto& q : queries) {
            const double cpu_start = thread_cpu_seconds();
            const auto start = Clock::now();
            auto found = search_notes(index, q);
            const auto end = Clock::now();
            cpu_ms.push_back((thread_cpu_seconds() - cpu_start) * 1e3);
            rows += found.size();
            benchmark::DoNotOptimize(found.data());
            ms.push_back(std::chrono::duration<double, std::milli>(end - start).count());
        }
    }
    percentiles(state, ms);
    std::sort(cpu_ms.begin(), cpu_ms.end());
    state.counters["cpu_p50_ms"] = cpu_ms[cpu_ms.size() / 2];
    state.counters["cpu_p99_ms"] = cpu_ms[std::min(cpu_ms.size() - 1, cpu_ms.size() * 99 / 100)];
    state.counters["keystrokes"] = static_cast<double>(queries.size());
    state.counters["rows_per_search"] = static_cast<double>(rows) / static_cast<double>(ms.size());
}
BENCHMARK(BM_SearchPerKeystroke)->Arg(10000)->Iterations(3)->Unit(benchmark::kMillisecond);

// One suggestion: the last lines of a meeting, Korean and English, that name a note and talk about
// what the notes talk about, then the scoring and the contexts of the chosen notes.
void BM_ScoreAndContext(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    const NoteIndex& index = index_of(n);
    const NotesFolder& f = folder(n);
    std::mt19937 rng(7);
    std::vector<std::vector<TranscriptLine>> meetings;
    for (int m = 0; m < 20; ++m) {
        std::vector<TranscriptLine> lines;
        for (int i = 0; i < 8; ++i) {
            std::string line = testing::make_sentence(rng, false);
            if (i % 3 == 1) line += " About " + f.titles[rng() % f.titles.size()] + ".";
            lines.push_back(line_reading(testing::make_sentence(rng, true), line, i % 2 == 0));
            lines.back().id = static_cast<std::uint64_t>(i);
        }
        meetings.push_back(std::move(lines));
    }
    std::vector<double> ms;
    std::size_t chosen = 0, k = 0;
    for (auto _ : state) {
        const auto start = Clock::now();
        SuggestRequest r = prepare_suggest_request(k % 2 ? std::optional<std::string>("what about the discount?") : std::nullopt,
                                                   {"e", "o"}, meetings[k % meetings.size()], &index, "en");
        const auto end = Clock::now();
        ++k;
        chosen += r.notes.size();
        benchmark::DoNotOptimize(r.notes.data());
        ms.push_back(std::chrono::duration<double, std::milli>(end - start).count());
        state.SetIterationTime(std::chrono::duration<double>(end - start).count());
    }
    percentiles(state, ms);
    state.counters["notes_chosen"] = static_cast<double>(chosen) / static_cast<double>(ms.size());
}
BENCHMARK(BM_ScoreAndContext)->Arg(10000)->Arg(20000)->UseManualTime()->Iterations(40)->Unit(benchmark::kMillisecond);

// The walk of a chain of folders one inside the other, each with one note, and of the same chain
// with a second folder beside each link that the walk comes back to (its folder's descriptor may
// have been given up meanwhile): the time should grow in step with the depth.
void BM_DeepFolderChain(benchmark::State& state) {
    const int depth = static_cast<int>(state.range(0));
    const bool side_folders = state.range(1) != 0;
    std::string dir = (std::filesystem::temp_directory_path() / "mirevox-bench-XXXXXX").string();
    if (!::mkdtemp(dir.data())) return state.SkipWithError("no temporary directory");
    if (!testing::write_folder_chain(dir, depth, side_folders)) {
        std::filesystem::remove_all(dir);
        return state.SkipWithError("the chain could not be made");
    }
    std::size_t notes = 0;
    for (auto _ : state) {
        VaultScan scan = walk_vault(dir);
        notes = scan.files.size();
        benchmark::DoNotOptimize(scan.files.data());
    }
    state.counters["notes"] = static_cast<double>(notes);
    state.SetComplexityN(depth);
    std::filesystem::remove_all(dir);
}
BENCHMARK(BM_DeepFolderChain)
    ->ArgNames({"depth", "side"})
    ->Args({1000, 0})
    ->Args({2000, 0})
    ->Args({4000, 0})
    ->Args({1000, 1})
    ->Args({4000, 1})
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond);

}  // namespace
// One note whose front matter holds N distinct keys: the time should grow in step with N.
void BM_FrontMatterKeys(benchmark::State& state) {
    std::string text = "---\n";
    for (int64_t i = 0; i < state.range(0); ++i) text += "key" + std::to_string(i) + ": value\n";
    text += "---\nbody\n";
    const std::vector<NoteFile> files{{"many.md", text}};
    for (auto _ : state) {
        NoteIndex index = build_note_index(files);
        benchmark::DoNotOptimize(index.notes.data());
    }
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_FrontMatterKeys)->Arg(10000)->Arg(100000)->Complexity(benchmark::oN)->Unit(benchmark::kMillisecond);


}  // namespace mirevox
