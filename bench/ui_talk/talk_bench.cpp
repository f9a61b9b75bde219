// The talk page over a long talk, in the real window with the real font, in each view (argument:
// 0 the list of bubbles, 1 the two facing cards):
// - one frame of the window (page "talk", 1,000 lines, live);
// - opening the page over 1,000 lines;
// - a transcript update as the service delivers it (the last line grows by a word; every eighth
//   update a new line starts): from the update on the UI thread (a new model of the whole talk
//   replaces the old one) to the page being laid out and ready to draw (the newest row's place in
//   the window known);
// - a reply of the speech service as the session hands it to the window (the newest line grows
//   by a word), over a short and a long talk: what a reply costs must not grow with the talk.
#include <benchmark/benchmark.h>

#include "bench/growing_transcript.h"

#include <QtGui/QImage>
#include <QtGui/QPainter>

#include <memory>
#include <string>
#include <vector>

#include "ui/frame/app_shell.h"
#include "ui/app_state/app_state.h"
#include "ui/frame/main_window.h"
#include "ui/pages/talk/talk_page.h"
#include "ui/toolkit/qt/qt_window.h"

namespace {

using namespace mirevox;
using namespace mirevox::ui;

// The user speaks Korean, the other person English; every line has its translation.
std::vector<TranscriptLine> talk_lines(std::size_t n) {
    static const char* ko[] = {"안녕하세요, 오늘 와 주셔서 감사합니다.", "네, 다음 주 화요일까지 초안을 보내 드릴게요.",
                               "예산안도 함께 넣어서 다시 정리해 보겠습니다. 혹시 다른 의견 있으세요?"};
    static const char* en[] = {"Thanks for having me. Shall we start with the schedule?",
                               "That works. Could you also include the budget?",
                               "I think the timeline is a little tight, but we can try if the samples arrive early."};
    static const char* ko_t[] = {"초대해 주셔서 감사해요. 일정부터 시작할까요?", "좋아요. 예산도 넣어 주실 수 있나요?",
                                 "일정이 좀 빠듯하지만 샘플이 일찍 오면 해 볼 수 있을 것 같아요."};
    static const char* en_t[] = {"Hello, thank you for coming today.", "Yes, I will send you the draft by next Tuesday.",
                                 "I will add the budget and sort it out again. Any other thoughts?"};
    std::vector<TranscriptLine> rows;
    rows.reserve(n);
    for (std::size_t i = 0; i < n; ++i) {
        const bool mine = i % 2 == 0;
        rows.push_back(line_reading(mine ? ko[i % 3] : en[i % 3], mine ? en_t[i % 3] : ko_t[i % 3], mine));
    }
    return rows;
}

constexpr QSize kSize(1200, 800);

struct TalkWindow {
    std::shared_ptr<MainWindow> window;
    TalkPage* page = nullptr;

    TalkWindow(std::size_t lines, int layout) {
        auto created = MainWindow::create();
        if (!created) return;
        window = *created;
        AppState& s = window->app_state();
        s.signed_in.set(true);
        s.page.set(Page::talk);
        s.talk_layout.set(TalkLayout{layout});
        s.session_is_talk.set(true);  // the lines are a talk's: the page shows them
        s.live.set(true);
        s.elapsed.set("42:10");
        s.input_level.set(0.1f);
        s.transcript.set(make_model(talk_lines(lines)));
        window->backend().resized(kSize);
        window->backend().sync();
        auto* shell = static_cast<AppShell*>(window->root().shell.instance.get());
        page = static_cast<TalkPage*>(shell->talk_page.instance.get());
        window->backend().render(kSize);  // the first frame measures what it shows
    }
    explicit operator bool() const { return page != nullptr; }

    // The newest row's window rectangle: known only once the page is laid out.
    QRectF newest() {
        if (auto* list = static_cast<TalkListView*>(page->list_view.instance.get())) {
            const TreeHandle* row = list->rows.instance_at(list->rows.count() - 1);
            return window->backend().window_rect(row->get(), 0).value_or(QRectF());
        }
        // The cards show the talk's first lines: the newest line has no row, only its place in
        // both cards' layouts.
        auto* face = static_cast<FaceToFaceView*>(page->face_view.instance.get());
        const auto last = static_cast<std::int32_t>(face->partner_rows.count()) - 1;
        return QRectF(face->card_width(0), face->row_y(0, last), face->card_width(1),
                      face->row_y(1, last) + face->row_height(1, last));
    }
};

void BM_TalkFrame(benchmark::State& state) {
    TalkWindow w(1000, static_cast<int>(state.range(0)));
    if (!w) {
        state.SkipWithError("no window");
        return;
    }
    QImage image(kSize, QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        QPainter painter(&image);
        w.window->backend().paint(painter, kSize, 1);
        benchmark::DoNotOptimize(image.bits());
    }
}
BENCHMARK(BM_TalkFrame)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_TalkUpdateToReady(benchmark::State& state) {
    const std::size_t n = 1000;
    TalkWindow w(n, static_cast<int>(state.range(0)));
    if (!w) {
        state.SkipWithError("no window");
        return;
    }
    bench::GrowingTranscript transcript(talk_lines(n));
    for (auto _ : state) {
        state.PauseTiming();  // the background work builds the row list
        std::vector<TranscriptLine> rows = transcript.next();
        state.ResumeTiming();
        sync_rows(w.window->app_state().transcript, std::move(rows));  // the posted update
        w.window->backend().sync();
        benchmark::DoNotOptimize(w.newest());
    }
    state.counters["rows"] = static_cast<double>(transcript.size());
}
BENCHMARK(BM_TalkUpdateToReady)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// One reply of the speech service at a real pace as the session hands it to the window, over a
// talk of n lines (first argument), in each view (second argument): from the reply applied on the
// UI thread to the page laid out (the newest row's place known). A fixed count of replies (a
// hundred new lines), so the talk keeps about the length it is given; the CPU column is the figure
// that must not grow with the talk (compare 60 lines with 1,200).
void BM_ReplyToReady(benchmark::State& state) {
    TalkWindow w(static_cast<std::size_t>(state.range(0)), static_cast<int>(state.range(1)));
    if (!w) return state.SkipWithError("no window");
    TranscriptView& transcript = w.window->views().transcript;
    bench::RealPaceReplies replies(1'000'000);
    for (auto _ : state) {
        state.PauseTiming();
        const std::vector<LineChange> changes = replies.next();
        state.ResumeTiming();
        transcript.apply_transcript_changes(changes);
        w.window->backend().sync();
        benchmark::DoNotOptimize(w.newest());
    }
    state.counters["rows"] = static_cast<double>(row_count(w.window->app_state().transcript.get()));
}
BENCHMARK(BM_ReplyToReady)
    ->ArgsProduct({{60, 1200}, {0, 1}})
    ->Iterations(1600)
    ->Unit(benchmark::kMicrosecond);

// Switching to the talk page while it already holds 1,000 lines, in a new window each time: from the
// page value's change to the first frame drawn. Each repetition is one open: the first is the first
// in the process (the font engines and glyph caches cold), the later ones show the page's own cost.
void BM_TalkOpen(benchmark::State& state) {
    QImage image(kSize, QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        state.PauseTiming();
        auto created = MainWindow::create();
        if (!created) {
            state.SkipWithError("no window");
            return;
        }
        std::shared_ptr<MainWindow> window = *created;
        AppState& s = window->app_state();
        s.signed_in.set(true);
        s.page.set(Page::home);
        s.talk_layout.set(TalkLayout{static_cast<std::int32_t>(state.range(0))});
        s.session_is_talk.set(true);
        s.transcript.set(make_model(talk_lines(1000)));
        window->backend().resized(kSize);
        window->backend().sync();
        state.ResumeTiming();
        s.page.set(Page::talk);
        window->backend().sync();
        QPainter painter(&image);
        window->backend().paint(painter, kSize, 1);
        benchmark::DoNotOptimize(image.bits());
    }
}
BENCHMARK(BM_TalkOpen)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(4);

}  // namespace
