// The live meeting page over a long meeting, in the real window with the real font:
// - one frame of the window (page "meeting", 1,000 transcript rows, scrolled to the newest line);
// - a reply as the session hands it to the window (changes to the newest line), to the painted
//   frame, over a short and an hour-long meeting: what a reply costs must not grow with the meeting;
// - a transcript update as the service delivers it (the last line grows by a word; every eighth
//   update a new line starts): from the update running on the UI thread (a new model of the whole
//   transcript replaces the old one) to the page being laid out and ready to draw (the newest row's
//   place in the window known), and the same up to a painted frame;
// - coming back to the page of a long meeting (the page built anew, first frame drawn);
// - the memory of the 1,000 rows (heap bytes in use after the page is built, less before);
// - a reply holding a huge text (1 or 7 MiB), and each reply after it that adds a word, from the
//   reply applied to the frame drawn;
// - a second of a live meeting (ten replies with the level and the clock) painted as it changes,
//   over 60 and 1,200 lines;
// - a very long list of suggestion cards (50,000, what a hostile or runaway service may send):
//   from the list arriving to the first frame drawn, and the heap the page holds for the cards.
#include <benchmark/benchmark.h>

#include "bench/growing_transcript.h"

#include <QtCore/QCoreApplication>
#include <QtGui/QImage>
#include <QtGui/QPainter>

#include <malloc.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "ui/frame/app_shell.h"
#include "ui/app_state/app_state.h"
#include "ui/frame/main_window.h"
#include "ui/pages/live_meeting/live_meeting_page.h"
#include "ui/toolkit/qt/qt_window.h"

namespace {

using namespace mirevox;
using namespace mirevox::ui;

// Realistic lines: the other party in English with a Korean translation on every other line, the
// user's own lines in Korean.
std::vector<TranscriptLine> meeting_lines(std::size_t n) {
    static const char* en[] = {
        "We expect this quarter's volume to be a little higher than last time, mostly because of the new store openings.",
        "Could you bring the delivery forward by about two weeks?",
        "If the samples arrive by next Tuesday we can run the tests before the end of the month.",
        "The packaging needs to change as well; our retail partners asked for a smaller box."};
    static const char* ko[] = {
        "이번 분기 물량은 신규 매장 개점 때문에 지난번보다 조금 늘어날 것 같습니다.",
        "납기를 2주 정도 앞당길 수 있을까요?",
        "샘플이 다음 주 화요일까지 도착하면 월말 전에 시험을 마칠 수 있습니다.",
        "포장도 바뀌어야 합니다. 소매 협력사들이 더 작은 상자를 원했어요."};
    static const char* mine[] = {"좋습니다. 단가는 기존 조건 그대로 유지하고 창고 일정부터 확인해 보겠습니다.",
                                 "포장 사양은 이번 주 안에 도면으로 보내 드릴게요."};
    std::vector<TranscriptLine> rows;
    rows.reserve(n);
    for (std::size_t i = 0; i < n; ++i) {
        if (i % 3 == 2) rows.push_back(line_reading(mine[i % 2], "", true));
        else if (i % 2 == 0) rows.push_back(line_reading(ko[i % 4], en[i % 4], false));
        else rows.push_back(line_reading(en[i % 4], "", false));
    }
    return rows;
}

struct LiveWindow {
    std::shared_ptr<MainWindow> window;
    LiveMeetingPage* page = nullptr;

    explicit LiveWindow(std::size_t lines) {
        auto created = MainWindow::create();
        if (!created) return;
        window = *created;
        AppState& s = window->app_state();
        s.signed_in.set(true);
        s.page.set(Page::meeting);
        s.live.set(true);
        s.status_text.set("통역 중");
        s.session_title.set("Northwind 정기 미팅");
        s.elapsed.set("1:12:48");
        s.transcript.set(make_model(meeting_lines(lines)));
        window->backend().resized(QSize(1200, 800));
        window->backend().sync();
        auto* shell = static_cast<AppShell*>(window->root().shell.instance.get());
        page = static_cast<LiveMeetingPage*>(shell->live_meeting_page.instance.get());
        window->backend().render(QSize(1200, 800));  // the first frame measures what it shows
    }
    explicit operator bool() const { return page != nullptr; }
};

// After an update: the page laid out, up to the newest row's place in the window; and with an
// image, the frame drawn into it.
void ready(LiveWindow& w, QImage* image) {
    w.window->backend().sync();
    const auto& kept = w.page->rows;
    const TreeHandle* newest = kept.instance_at(kept.count() - 1);
    benchmark::DoNotOptimize(w.window->backend().window_rect(newest->get(), 0));
    if (image != nullptr) {
        QPainter painter(image);
        w.window->backend().paint(painter, QSize(1200, 800), 1);
        benchmark::DoNotOptimize(image->bits());
    }
}

void BM_LiveMeetingFrame(benchmark::State& state) {
    LiveWindow w(static_cast<std::size_t>(state.range(0)));
    if (!w) {
        state.SkipWithError("no window");
        return;
    }
    QImage image(1200, 800, QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        QPainter painter(&image);
        w.window->backend().paint(painter, QSize(1200, 800), 1);
        benchmark::DoNotOptimize(image.bits());
    }
}
BENCHMARK(BM_LiveMeetingFrame)->Arg(0)->Arg(1000)->Unit(benchmark::kMillisecond);

// One transcript update per iteration; `paint` also draws the frame.
void transcript_updates(benchmark::State& state, bool paint) {
    const std::size_t n = static_cast<std::size_t>(state.range(0));
    LiveWindow w(n);
    if (!w) {
        state.SkipWithError("no window");
        return;
    }
    bench::GrowingTranscript transcript(meeting_lines(n));
    QImage image(1200, 800, QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        state.PauseTiming();  // the background work builds the row list
        std::vector<TranscriptLine> rows = transcript.next();
        state.ResumeTiming();
        sync_rows(w.window->app_state().transcript, std::move(rows));  // the posted update
        ready(w, paint ? &image : nullptr);
    }
    state.counters["rows"] = static_cast<double>(w.page->rows.count());
}

void BM_TranscriptUpdateToReady(benchmark::State& state) { transcript_updates(state, false); }
BENCHMARK(BM_TranscriptUpdateToReady)->Arg(1000)->Unit(benchmark::kMillisecond);

void BM_TranscriptUpdateToFrame(benchmark::State& state) { transcript_updates(state, true); }
BENCHMARK(BM_TranscriptUpdateToFrame)->Arg(1000)->Unit(benchmark::kMillisecond);

// A second of a live meeting as the program lives it, on the real window (offscreen): ten replies,
// five level changes and one clock tick, each reply's batch followed by the window's repaint check
// and its paint of what changed. The same work every run, so an instruction count of it (callgrind
// with --toggle-collect on this function) compares two builds where CPU shares at a real pace
// swing with the machine. Args: lines; the milliseconds between replies (untimed): at 70 the
// caches go cold between frames as in a real meeting, which costs several times the work itself;
// the megabytes written between replies (untimed, without sleeping): 256 pushes everything a frame
// touches out to memory, as a real pace does, without the swing of a thread that sleeps and wakes,
// so that two builds compare by how much code and data a frame touches.
void BM_LiveMeetingSecondReplay(benchmark::State& state) {
    const std::size_t n = static_cast<std::size_t>(state.range(0));
    const auto gap = std::chrono::milliseconds(state.range(1));
    std::vector<char> evict(static_cast<std::size_t>(state.range(2)) << 20);
    LiveWindow w(n);
    if (!w) {
        state.SkipWithError("no window");
        return;
    }
    w.window->backend().show();
    for (int i = 0; i < 20; ++i) QCoreApplication::processEvents();
    int frames = 0;
    w.window->backend().on_frame_painted([&] { ++frames; });
    bench::GrowingTranscript transcript(meeting_lines(n));
    AppState& s = w.window->app_state();
    int second = 0;
    for (auto _ : state) {
        ++second;
        for (int i = 0; i < 10; ++i) {
            state.PauseTiming();  // the background work builds the row list
            std::vector<TranscriptLine> rows = transcript.next();
            state.ResumeTiming();
            sync_rows(s.transcript, std::move(rows));
            if (i % 2 == 0) s.input_level.set(0.1f + 0.05f * static_cast<float>((i + second) % 7));
            if (i == 0) s.elapsed.set("0:" + std::to_string(10 + second % 50));
            for (int k = 0; k < 3; ++k) QCoreApplication::processEvents();
            if (gap.count() > 0 || !evict.empty()) {
                state.PauseTiming();
                std::this_thread::sleep_for(gap);
                for (std::size_t b = 0; b < evict.size(); b += 64) evict[b] = static_cast<char>(evict[b] + 1);
                benchmark::DoNotOptimize(evict.data());
                state.ResumeTiming();
            }
        }
    }
    state.counters["frames"] = frames;
}
BENCHMARK(BM_LiveMeetingSecondReplay)
    ->ArgNames({"lines", "gap_ms", "evict_mb"})
    ->Args({60, 0, 0})
    ->Args({1200, 0, 0})
    ->Iterations(100)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LiveMeetingSecondReplay)
    ->ArgNames({"lines", "gap_ms", "evict_mb"})
    ->Args({60, 70, 0})
    ->Args({60, 0, 256})
    ->Iterations(20)
    ->Unit(benchmark::kMillisecond);

// One reply of the speech service as the session hands it to the window, at a real pace over a
// meeting of n lines: the newest line grows by a word (the other party speaking, then its
// translation arriving two words at a time), and once translated and final the next line starts.
// From the reply applied on the UI thread to the page laid out (the newest row's place known), and
// to the frame painted; the CPU column is the figure that must not grow with the meeting (compare
// 60 lines with 1,200).
// `paint` also draws the whole window (which costs the same at any length and hides the rest).
void replies_at_pace(benchmark::State& state, bool paint) {
    LiveWindow w(static_cast<std::size_t>(state.range(0)));
    if (!w) return state.SkipWithError("no window");
    TranscriptView& transcript = w.window->views().transcript;
    bench::RealPaceReplies replies(1'000'000);
    QImage image(1200, 800, QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        state.PauseTiming();
        const std::vector<LineChange> changes = replies.next();
        state.ResumeTiming();
        transcript.apply_transcript_changes(changes);
        ready(w, paint ? &image : nullptr);
    }
    state.counters["rows"] = static_cast<double>(w.page->rows.count());
}

// A fixed count of replies (a hundred new lines), so the meeting keeps about the length it is given.
constexpr benchmark::IterationCount kReplies = 1600;

void BM_ReplyToReady(benchmark::State& state) { replies_at_pace(state, false); }
BENCHMARK(BM_ReplyToReady)->Arg(60)->Arg(1200)->Iterations(kReplies)->Unit(benchmark::kMicrosecond);

void BM_ReplyToFrame(benchmark::State& state) { replies_at_pace(state, true); }
BENCHMARK(BM_ReplyToFrame)->Arg(60)->Arg(1200)->Iterations(kReplies)->Unit(benchmark::kMicrosecond);

// A reply that holds a huge text (a runaway recognition, a document read out): from the reply
// applied on the UI thread (the newest line of a meeting becomes a text of the given MiB) to the
// frame that shows it; and each reply after it, which adds a word to that line, to its frame.
// Args: MiB; 0 the huge reply itself, 1 a word added to it.
void BM_HugeReplyToFrame(benchmark::State& state) {
    LiveWindow w(20);
    if (!w) return state.SkipWithError("no window");
    const std::size_t bytes = static_cast<std::size_t>(state.range(0)) << 20;
    const bool grow = state.range(1) == 1;
    std::string words;
    words.reserve(bytes + 64);
    while (words.size() < bytes) words += "Could you send the revised price list before Friday? ";
    TranscriptView& transcript = w.window->views().transcript;
    QImage image(1200, 800, QImage::Format_ARGB32_Premultiplied);
    std::uint64_t line = 1000;
    std::size_t held = 0;  // bytes of the newest line
    // The background work's reply: a new line of the huge text, or a word more for the newest line.
    const auto next_reply = [&](bool whole) {
        std::vector<LineChange> changes(1);
        if (whole) {
            changes[0].line = ++line;
            changes[0].text = TextEdit{0, std::to_string(line) + words};
            held = changes[0].text.append.size();
        } else {
            changes[0].line = line;
            changes[0].text = TextEdit{held, " word"};
            held += 5;
        }
        return changes;
    };
    const auto apply_and_paint = [&](const std::vector<LineChange>& changes) {
        transcript.apply_transcript_changes(changes);
        QPainter painter(&image);
        w.window->backend().paint(painter, QSize(1200, 800), 1);
        benchmark::DoNotOptimize(image.bits());
    };
    if (grow) apply_and_paint(next_reply(true));
    for (auto _ : state) {
        state.PauseTiming();
        const std::vector<LineChange> changes = next_reply(!grow);
        state.ResumeTiming();
        apply_and_paint(changes);
    }
}
BENCHMARK(BM_HugeReplyToFrame)
    ->ArgNames({"MiB", "grow"})
    ->Args({1, 0})
    ->Args({7, 0})
    ->Args({1, 1})
    ->Args({7, 1})
    ->Unit(benchmark::kMillisecond);

// Coming back to the page of a long meeting: the page and its 1,000 rows are built anew and the
// first frame measures the rows it shows (and every row's width constraints).
void BM_OpenMeetingPage(benchmark::State& state) {
    LiveWindow w(static_cast<std::size_t>(state.range(0)));
    if (!w) {
        state.SkipWithError("no window");
        return;
    }
    AppState& s = w.window->app_state();
    for (auto _ : state) {
        state.PauseTiming();
        s.page.set(Page::home);
        w.window->backend().sync();
        state.ResumeTiming();
        s.page.set(Page::meeting);
        QImage frame = w.window->backend().render(QSize(1200, 800));
        benchmark::DoNotOptimize(frame.bits());
    }
}
BENCHMARK(BM_OpenMeetingPage)->Arg(1000)->Unit(benchmark::kMillisecond);

// Heap bytes of the page's rows: the page built over n lines, less the page built over none.
void BM_TranscriptRowsMemory(benchmark::State& state) {
    const std::size_t n = static_cast<std::size_t>(state.range(0));
    double per_rows = 0;
    for (auto _ : state) {
        auto heap = [] { return static_cast<double>(mallinfo2().uordblks); };
        LiveWindow empty(0);
        const double before = heap();
        LiveWindow full(n);
        const double after = heap();
        if (!full || !empty) {
            state.SkipWithError("no window");
            return;
        }
        per_rows = after - before;
    }
    state.counters["rows_MiB"] = per_rows / (1024.0 * 1024.0);
    state.counters["bytes_per_row"] = per_rows / static_cast<double>(n);
}
BENCHMARK(BM_TranscriptRowsMemory)->Arg(1000)->Iterations(1)->Unit(benchmark::kMillisecond);

std::vector<SuggestionRow> many_cards(std::size_t n) {
    std::vector<SuggestionRow> rows;
    rows.reserve(n);
    for (std::size_t i = 0; i < n; ++i)
        rows.push_back(SuggestionRow{"납기는 2주 앞당길 수 있지만 운송비가 조금 늘어납니다. (" + std::to_string(i) + ")",
                                     i % 2 == 0 ? "We can bring delivery forward two weeks, at a slightly higher freight cost."
                                                : std::string(),
                                     i % 3 == 0 ? "물류 계약서, 3분기 계획" : std::string()});
    return rows;
}

void BM_SuggestionCardsFirstFrame(benchmark::State& state) {
    const ModelHandle<SuggestionRow> cards = make_model(many_cards(static_cast<std::size_t>(state.range(0))));
    for (auto _ : state) {
        state.PauseTiming();
        auto w = std::make_unique<LiveWindow>(0);
        if (!*w) {
            state.SkipWithError("no window");
            return;
        }
        state.ResumeTiming();
        w->window->app_state().suggestions.set(cards);
        QImage frame = w->window->backend().render(QSize(1200, 800));
        benchmark::DoNotOptimize(frame.bits());
        state.PauseTiming();
        w.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_SuggestionCardsFirstFrame)->Arg(50)->Arg(50000)->Unit(benchmark::kMillisecond);

// Heap bytes the page holds for n cards once drawn and every later round done (the list's own
// rows excluded).
void BM_SuggestionCardsMemory(benchmark::State& state) {
    const auto n = static_cast<std::size_t>(state.range(0));
    const ModelHandle<SuggestionRow> cards = make_model(many_cards(n));
    double held = 0;
    for (auto _ : state) {
        auto heap = [] { return static_cast<double>(mallinfo2().uordblks); };
        LiveWindow w(0);
        if (!w) {
            state.SkipWithError("no window");
            return;
        }
        const double before = heap();
        w.window->app_state().suggestions.set(cards);
        w.window->backend().render(QSize(1200, 800));
        for (int turn = 0; turn < 2000; ++turn) {
            QCoreApplication::processEvents(QEventLoop::AllEvents);
            w.window->backend().sync();
        }
        held = heap() - before;
    }
    state.counters["page_MiB"] = held / (1024.0 * 1024.0);
    state.counters["bytes_per_card"] = held / static_cast<double>(n);
}
BENCHMARK(BM_SuggestionCardsMemory)->Arg(50000)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
