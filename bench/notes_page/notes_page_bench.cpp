// Typing in the notes page's search field over a folder of 40,000 notes, through the program's own
// note search handler: the page's AppState is wired to the handlers as the window's is, and what
// they post waits in a queue that the UI thread runs between events, as the event loop would.
//
// Every turn of the UI thread is one frame: a keystroke's frame is the key event (the handler
// runs inside it), the updates that arrived meanwhile, and the page brought up to date and laid out,
// ready to draw; a result's frame is an arrived update applied (the rows model synced) and the page
// laid out. A phrase is typed at once, key after key (argument 0), or a key at a time, each waiting
// for its rows (argument 1: a typist slower than the search, every result applied); the wait for
// the rows, from the key event on, is the key's latency (in a burst, only the last key's). The
// widths of notes never seen before are measured in later turns of the event loop; each such turn
// is a frame of its own too.
// The notes index first: Qt's headers define `slots` as a word of their own.
#include "src/knowledge/note_index.h"
#include "src/knowledge/search.h"

#include <benchmark/benchmark.h>

#include <QtCore/QCoreApplication>
#include <QtCore/QString>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "app/handlers.h"
#include "src/runtime/runtime.h"
#include "src/state/shared_state.h"
#include "src/ui_port/window_handle.h"
#include "tests/support/component_harness.h"
#include "tests/support/notes_folder.h"
#include "ui/app_state/app_state.h"
#include "ui/app_state/app_views.h"
#include "ui/pages/notes_settings/notes_page.h"
#include "ui/toolkit/model.h"

namespace {

using namespace mirevox;
using Clock = std::chrono::steady_clock;

constexpr int kNotes = 40000;

// The folder typed over: the wide vocabulary, whose searches are the slowest.
testing::NotesFolder make_folder() { return testing::make_notes_folder(kNotes, 42, true); }

const std::shared_ptr<const NoteIndex>& shared_index() {
    static const std::shared_ptr<const NoteIndex> index = [] {
        const testing::NotesFolder folder = make_folder();
        return std::make_shared<const NoteIndex>(
            build_note_index(folder.files, Helpers{post_blocking, Runtime::blocking_count - 1}));
    }();
    return index;
}

// The UI thread's queue of posted updates: filled from any thread, run only when the bench says.
class QueueLoop : public UiLoop {
public:
    void post(std::function<void()> closure) override {
        {
            std::lock_guard lock(mutex_);
            queue_.push_back(std::move(closure));
        }
        posted_.notify_one();
    }
    void run_ready() {
        for (;;) {
            std::function<void()> next;
            {
                std::lock_guard lock(mutex_);
                if (queue_.empty()) return;
                next = std::move(queue_.front());
                queue_.pop_front();
            }
            next();
        }
    }
    void wait_for_post() {
        std::unique_lock lock(mutex_);
        posted_.wait(lock, [&] { return !queue_.empty(); });
    }

private:
    std::mutex mutex_;
    std::condition_variable posted_;
    std::deque<std::function<void()>> queue_;
};

// The window as the handlers see it: the harness's AppState behind the program's views.
class HarnessUiWindow : public UiWindow {
public:
    explicit HarnessUiWindow(std::shared_ptr<ui::AppState> state) : views_(std::move(state)) {}
    UiViews views() override { return views_.views(); }
    void show() override {}

private:
    ui::AppStateViews views_;
};

bool shows(const ui::ModelHandle<NoteHit>& model, const std::vector<NoteHit>& rows) {
    if (!model || model->row_count() != rows.size()) return false;
    for (std::size_t i = 0; i < rows.size(); ++i)
        if (!(*model->row_data(i) == rows[i])) return false;
    return true;
}

double ms_between(Clock::time_point a, Clock::time_point b) {
    return std::chrono::duration<double, std::milli>(b - a).count();
}

void percentiles(benchmark::State& state, const std::string& name, std::vector<double> ms) {
    if (ms.empty()) return;
    std::sort(ms.begin(), ms.end());
    state.counters[name + "_p50_ms"] = ms[ms.size() / 2];
    state.counters[name + "_p99_ms"] = ms[std::min(ms.size() - 1, ms.size() * 99 / 100)];
    state.counters[name + "_max_ms"] = ms.back();
}

void BM_TypingInTheNoteSearch(benchmark::State& state) {
    const std::shared_ptr<const NoteIndex>& index = shared_index();
    const std::vector<QString> phrases = {
        QStringLiteral("pricing for next quarter"), QString::fromUtf8("고객이 납기 일정에"),
        QStringLiteral("warranty return"),          QString::fromUtf8("검토해야 합니다"),
        QStringLiteral("Kim Minsoo"),               QString::fromUtf8("라우터 펌웨어 교체"),
        QStringLiteral("quarterly zebra crossing"), QStringLiteral("budget is too high"),
    };
    const bool paced = state.range(0) == 1;
    // The rows of every prefix of each phrase, found before any timing; then the search starts afresh.
    std::vector<std::vector<std::vector<NoteHit>>> wanted;
    for (const QString& p : phrases) {
        wanted.emplace_back();
        for (qsizetype n = 1; n <= p.size(); ++n)
            wanted.back().push_back(search_notes(*index, p.left(n).toStdString()));
    }
    const std::vector<NoteHit> all_rows = search_notes(*index, "");
    const auto forget_searches = [&] {
        std::lock_guard lock(index->derived.search_memo->mutex);
        index->derived.search_memo->recent.clear();
    };

    ui::testing::ComponentHarness<ui::NotesPage> h(964, 740);
    auto loop = std::make_shared<QueueLoop>();
    auto window = std::make_shared<HarnessUiWindow>(h.globals()->app_state);
    const WeakWindow handle(window, loop);
    auto shared = std::make_shared<SharedState>(Prefs{});
    shared->lock()->note_index = index;
    install_handlers(h.state(), handle, shared, std::make_shared<LoginTaskCell>(), HandlerServices{});

    h.state().vault_path.set("/notes");
    h.state().notes.set(ui::make_model<NoteHit>(all_rows));
    h.sync();
    auto* search = static_cast<ui::NoteSearch*>(ui::testing::HarnessWindow::instance(h.component(), 2));
    h.click(h.rect(*search, 0).center());

    // The turns of the event loop that measure the notes still standing in, each a frame.
    std::vector<double> key_frames, result_frames, later_frames, latency;
    const auto later_turns = [&](bool timed) {
        for (int turn = 0; turn < 1000 && h.component().notes_standing_in() > 0; ++turn) {
            const auto start = Clock::now();
            QCoreApplication::processEvents();
            h.sync();
            if (timed) later_frames.push_back(ms_between(start, Clock::now()));
        }
    };
    // Runs updates as they arrive until the rows are shown; each run is a frame.
    const auto frames_until_shown = [&](const std::vector<NoteHit>& rows, bool timed) {
        while (!shows(h.state().notes.get(), rows)) {
            loop->wait_for_post();
            const auto start = Clock::now();
            loop->run_ready();
            h.sync();
            if (timed) result_frames.push_back(ms_between(start, Clock::now()));
            later_turns(timed);
        }
    };
    for (auto _ : state) {
        for (std::size_t p = 0; p < phrases.size(); ++p) {
            forget_searches();
            Clock::time_point key;
            for (qsizetype k = 0; k < phrases[p].size(); ++k) {
                key = Clock::now();
                h.type(QString(phrases[p][k]));
                loop->run_ready();
                h.sync();  // rows brought up to date and laid out, ready to draw
                benchmark::DoNotOptimize(h.component().row_cells.get());
                key_frames.push_back(ms_between(key, Clock::now()));
                later_turns(true);
                if (paced) {
                    frames_until_shown(wanted[p][static_cast<std::size_t>(k)], true);
                    latency.push_back(ms_between(key, Clock::now()));
                }
            }
            if (!paced) {
                frames_until_shown(wanted[p].back(), true);
                latency.push_back(ms_between(key, Clock::now()));
            }
            state.PauseTiming();
            for (int i = 0; i < phrases[p].size(); ++i) h.key(Qt::Key_Backspace, Qt::NoModifier, "\b");
            loop->run_ready();
            h.sync();
            frames_until_shown(all_rows, false);
            later_turns(false);
            state.ResumeTiming();
        }
    }
    std::vector<double> frames = key_frames;
    frames.insert(frames.end(), result_frames.begin(), result_frames.end());
    frames.insert(frames.end(), later_frames.begin(), later_frames.end());
    percentiles(state, "frame", frames);
    percentiles(state, "key_frame", key_frames);
    percentiles(state, "result_frame", result_frames);
    percentiles(state, "later_frame", later_frames);
    percentiles(state, "key_to_rows", latency);
    state.counters["keys"] = static_cast<double>(key_frames.size());
    state.counters["result_frames"] = static_cast<double>(result_frames.size());
    state.counters["later_frames"] = static_cast<double>(later_frames.size());
}
BENCHMARK(BM_TypingInTheNoteSearch)->Arg(0)->Arg(1)->Iterations(3)->Unit(benchmark::kMillisecond);

}  // namespace
