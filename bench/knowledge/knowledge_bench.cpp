// Notes knowledge on generated vaults: 5,000 notes of 4-8 KB (a third in Hangul) and 10,000 notes.
// Search: p99 per query over a mixed query set (goal: under 5 ms). Index build: throughput and the
// peak of heap bytes during the build. Scoring plus context for seven texts (goal: under 50 ms).
#include <benchmark/benchmark.h>
#include <malloc.h>
#include <stdlib.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <new>
#include <random>

#include "src/knowledge/scoring.h"
#include "src/knowledge/search.h"
#include "src/knowledge/suggest.h"
#include "src/knowledge/vault.h"
#include "src/text/text.h"

// Heap accounting for the peak-memory figure. The replaced global operators pair malloc with free,
// which the compiler cannot see through.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
namespace {
std::atomic<std::size_t> g_live{0}, g_peak{0};
void note_alloc(void* p) {
    if (!p) return;
    std::size_t now = g_live.fetch_add(malloc_usable_size(p)) + malloc_usable_size(p);
    std::size_t peak = g_peak.load();
    while (now > peak && !g_peak.compare_exchange_weak(peak, now)) {
    }
}
}  // namespace
void* operator new(std::size_t n) {
    void* p = std::malloc(n ? n : 1);
    if (!p) throw std::bad_alloc();
    note_alloc(p);
    return p;
}
void operator delete(void* p) noexcept {
    if (p) g_live.fetch_sub(malloc_usable_size(p));
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept { operator delete(p); }

namespace mirevox {
namespace {

struct Vault {
    std::vector<NoteFile> files;
    std::size_t bytes = 0;
};

std::string hangul_word(std::mt19937& rng) {
    std::string w;
    int n = 2 + static_cast<int>(rng() % 3);
    for (int i = 0; i < n; ++i) {
        char32_t c = 0xAC00 + rng() % 2000;  // common syllables
        w += static_cast<char>(0xE0 | (c >> 12));
        w += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        w += static_cast<char>(0x80 | (c & 0x3F));
    }
    return w;
}

// Letters drawn with a skew towards the frequent ones of English, as in real words.
std::string latin_word(std::mt19937& rng) {
    static const char letters[] = "etaoinshrdlcumwfgypbvkjxqz";
    std::string w;
    int n = 2 + static_cast<int>(rng() % 8);
    for (int i = 0; i < n; ++i) w += letters[std::min(rng() % 26, rng() % 26)];
    return w;
}

std::string title_of(int i) { return "Note " + std::to_string(i) + " topic"; }

Vault make_vault(int notes) {
    std::mt19937 rng(42);
    // A shared vocabulary, so that terms repeat across notes as in real writing.
    std::vector<std::string> latin(4000), hangul(4000);
    for (auto& w : latin) w = latin_word(rng);
    for (auto& w : hangul) w = hangul_word(rng);
    Vault v;
    for (int i = 0; i < notes; ++i) {
        const bool korean = i % 3 == 0;
        const auto& vocab = korean ? hangul : latin;
        std::string text = "---\ntype: " + std::string(korean ? "회의" : "product") + "\naliases: [N" +
                           std::to_string(i) + "-alias]\ntags: [a, b]\nowner: [[" + title_of((i * 7 + 1) % notes) +
                           "]]\n---\n";
        const std::size_t target = 4096 + rng() % 4096;
        while (text.size() < target) {
            int words = 8 + static_cast<int>(rng() % 10);
            for (int k = 0; k < words; ++k) {
                text += vocab[std::min<std::size_t>(rng() % 4000, rng() % 4000)];  // skewed: some words are common
                text += ' ';
            }
            if (rng() % 4 == 0) text += "[[" + title_of(static_cast<int>(rng() % notes)) + "]] ";
            text += ".\n";
        }
        v.bytes += text.size();
        char path[64];
        std::snprintf(path, sizeof path, "%s/%05d.md", korean ? "회의" : "products", i);
        v.files.push_back({path, std::move(text)});
    }
    std::sort(v.files.begin(), v.files.end(), [](const auto& a, const auto& b) { return a.path < b.path; });
    return v;
}

const Vault& vault(int n) {
    static const Vault v5 = make_vault(5000), v10 = make_vault(10000);
    return n == 5000 ? v5 : v10;
}

const NoteIndex& index_of(int n) {
    static const NoteIndex i5 = build_note_index(vault(5000).files), i10 = build_note_index(vault(10000).files);
    return n == 5000 ? i5 : i10;
}

void BM_IndexBuild(benchmark::State& state) {
    const Vault& v = vault(static_cast<int>(state.range(0)));
    std::size_t peak = 0;
    for (auto _ : state) {
        std::size_t before = g_live.load();
        g_peak.store(before);
        NoteIndex index = build_note_index(v.files);
        benchmark::DoNotOptimize(index.notes.data());
        peak = std::max(peak, g_peak.load() - before);
    }
    state.SetBytesProcessed(static_cast<int64_t>(v.bytes * state.iterations()));
    state.counters["input_MB"] = static_cast<double>(v.bytes) / 1e6;
    state.counters["peak_heap_MB"] = static_cast<double>(peak) / 1e6;
}
BENCHMARK(BM_IndexBuild)->Arg(5000)->Arg(10000)->Unit(benchmark::kMillisecond);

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

void BM_LoadFromDisk(benchmark::State& state) {
    const Vault& v = vault(5000);
    std::string dir = (std::filesystem::temp_directory_path() / "mirevox-bench-XXXXXX").string();
    if (!::mkdtemp(dir.data())) {
        state.SkipWithError("no temporary directory");
        return;
    }
    for (const auto& f : v.files) {
        std::filesystem::create_directories(std::filesystem::path(dir) / std::filesystem::path(f.path).parent_path());
        std::ofstream(std::filesystem::path(dir) / f.path, std::ios::binary) << f.text;
    }
    for (auto _ : state) {
        VaultLoad load = load_vault(dir);
        benchmark::DoNotOptimize(load.rows.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(v.bytes * state.iterations()));
    std::filesystem::remove_all(dir);
}
BENCHMARK(BM_LoadFromDisk)->Unit(benchmark::kMillisecond);

// Each iteration runs the whole query set; the counters give the slowest queries.
void BM_SearchQueries(benchmark::State& state) {
    const NoteIndex& index = index_of(static_cast<int>(state.range(0)));
    // Typing a title letter by letter, words of the notes, words and phrases that are nowhere.
    std::vector<std::string> queries{"", "n", "no", "not", "note", "note ", "note 4", "note 49", "note 499", "Note 4999",
                                     "topic", "n123-alias", "zzzzzz", "없는말", "가", "회의", "x", "PRODUCT",
                                     "note 9999 t", "각", "\u00A0 sol \u3000", "qz", "the end", "1234"};
    std::mt19937 rng(3);
    for (int k = 0; k < 40; ++k) {  // words and two-word phrases taken from the notes
        const std::string& body = index.notes[rng() % index.notes.size()].body;
        std::size_t at = body.find(' ', rng() % (body.size() - 40));
        queries.emplace_back(text::take_scalars(std::string_view(body).substr(at + 1), k % 2 ? 2 + rng() % 6 : 8 + rng() % 8));
    }
    std::vector<double> times;
    for (auto _ : state) {
        for (const auto& q : queries) {
            auto t0 = std::chrono::steady_clock::now();
            auto rows = search_notes(index, q);
            benchmark::DoNotOptimize(rows.data());
            times.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
        }
    }
    std::sort(times.begin(), times.end());
    state.counters["p50_ms"] = times[times.size() / 2];
    state.counters["p99_ms"] = times[std::min(times.size() - 1, times.size() * 99 / 100)];
    state.counters["max_ms"] = times.back();
}
BENCHMARK(BM_SearchQueries)->Arg(5000)->Arg(10000)->Unit(benchmark::kMillisecond);

void BM_ScoreAndContext(benchmark::State& state) {
    const NoteIndex& index = index_of(static_cast<int>(state.range(0)));
    std::mt19937 rng(7);
    std::vector<TranscriptItem> transcript;
    for (int i = 0; i < 12; ++i) {
        std::string line = "We talked about " + title_of(static_cast<int>(rng() % 5000)) + " and mensol kato ";
        transcript.push_back({"번역 " + hangul_word(rng) + " 회의", line, static_cast<std::uint64_t>(i), i % 2 == 0, false, true});
    }
    for (auto _ : state) {
        SuggestRequest r = prepare_suggest_request("what about N42-alias pricing?", {"e", "o"}, transcript, &index, "en");
        benchmark::DoNotOptimize(r.notes.data());
        state.counters["notes"] = static_cast<double>(r.notes.size());
    }
}
BENCHMARK(BM_ScoreAndContext)->Arg(5000)->Arg(10000)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace mirevox
