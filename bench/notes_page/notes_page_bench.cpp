// Typing in the notes page's search field over a folder of 5,000 notes: from the key event to the
// rows ready to draw (the search itself, the new rows model and the page's rows brought up to date
// and laid out), one character at a time, with the 500-row cap reached on short queries. Reports
// p50 and p99 over every keystroke.
// The notes index first: Qt's headers define `slots` as a word of their own.
#include "src/knowledge/note_index.h"
#include "src/knowledge/search.h"

#include <benchmark/benchmark.h>

#include <QtCore/QString>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "tests/support/component_harness.h"
#include "ui/app_state/app_state.h"
#include "ui/pages/notes_settings/notes_page.h"
#include "ui/toolkit/model.h"

namespace {

using namespace mirevox;

// Real-looking notes: front matter with a kind and tags, a Korean or English body with links.
std::vector<NoteFile> folder(std::size_t n) {
    const char* ko[] = {"회의", "고객", "예산", "일정", "디자인", "채용", "출시", "계약", "피드백", "로드맵"};
    const char* en[] = {"meeting", "customer", "budget", "schedule", "design", "hiring", "launch", "contract",
                        "feedback", "roadmap"};
    const char* kinds[] = {"회의록", "guide", "결정", "인터뷰", "참고"};
    std::mt19937 rng(7);
    std::vector<NoteFile> files;
    for (std::size_t i = 0; i < n; ++i) {
        const bool korean = i % 2 == 0;
        std::string title = korean ? std::string(ko[rng() % 10]) + " 노트 " + std::to_string(i)
                                   : std::string(en[rng() % 10]) + " note " + std::to_string(i);
        std::string body = "---\nkind: " + std::string(kinds[rng() % 5]) + "\ntags: [work, " + ko[rng() % 10] +
                           "]\n---\n# " + title + "\n\n";
        for (int p = 0; p < 12; ++p) {
            for (int w = 0; w < 14; ++w) body += std::string(korean ? ko[rng() % 10] : en[rng() % 10]) + " ";
            body += "[[" + std::string(ko[rng() % 10]) + " 노트 " + std::to_string(rng() % n) + "]]\n\n";
        }
        files.push_back({"notes/" + title + ".md", std::move(body)});
    }
    return files;
}

void BM_TypingInTheNoteSearch(benchmark::State& state) {
    static const NoteIndex index = build_note_index(folder(5000));
    ui::testing::ComponentHarness<ui::NotesPage> h(964, 740);
    h.state().vault_path.set("/notes");
    h.state().notes.set(ui::make_model<NoteHit>(search_notes(index, "")));
    // What the core's handler does: search on the UI thread, then the new rows.
    h.state().note_search.set_handler(
        [&](const std::string& q) { h.state().notes.set(ui::make_model<NoteHit>(search_notes(index, q))); });
    h.sync();
    auto* search = static_cast<ui::NoteSearch*>(ui::testing::HarnessWindow::instance(h.component(), 2));
    h.click(h.rect(*search, 0).center());
    const QString phrases[] = {QString::fromUtf8("회의 노트"), QStringLiteral("budget note 12"),
                               QString::fromUtf8("디자인"), QStringLiteral("roadmap")};
    std::vector<double> ms;
    double search_ms = 0;
    h.state().note_search.set_handler([&](const std::string& q) {
        const auto t0 = std::chrono::steady_clock::now();
        auto rows = search_notes(index, q);
        search_ms += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
        h.state().notes.set(ui::make_model<NoteHit>(std::move(rows)));
    });
    for (auto _ : state) {
        for (const QString& phrase : phrases) {
            for (QChar c : phrase) {
                const auto start = std::chrono::steady_clock::now();
                h.type(QString(c));
                h.sync();  // rows brought up to date and laid out, ready to draw
                benchmark::DoNotOptimize(h.component().row_cells.get());
                ms.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
            }
            for (int i = 0; i < phrase.size(); ++i) h.key(Qt::Key_Backspace, Qt::NoModifier, "\b");
            h.sync();
        }
    }
    std::sort(ms.begin(), ms.end());
    state.counters["p50_ms"] = ms[ms.size() / 2];
    state.counters["p99_ms"] = ms[std::min(ms.size() - 1, ms.size() * 99 / 100)];
    state.counters["keys"] = static_cast<double>(ms.size());
    state.counters["search_ms_per_key"] = search_ms / static_cast<double>(ms.size());
}
BENCHMARK(BM_TypingInTheNoteSearch)->Iterations(6)->Unit(benchmark::kMillisecond);

}  // namespace
