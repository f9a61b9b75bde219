// A transcript line that never ends: the other party talks for an hour without an endpoint or a
// sentence end. Each reply settles one more word of the line and of its translation and re-sends
// a short provisional tail of both. One iteration is one reply through the whole core: the reply
// read and assembled, the session's transcript lines brought up to date, the window's transcript
// model edited by the posted closure, and the live meeting page reading the changed line.
// Measured at a point of the hour (the argument, in minutes; one reply every 120 ms), so that the
// figures show how the cost of one reply grows with the line.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "src/session/session.h"
#include "src/soniox/reply.h"
#include "src/ui_port/display_rows.h"
#include "src/ui_port/ui_updates.h"
#include "tests/ui_port/fake_window.h"

namespace mirevox {
namespace {

constexpr int kRepliesPerMinute = 500;  // one every 120 ms

// The n-th reply of the line: one settled word and its translation, then the provisional tail.
std::string reply(int n) {
    static const char* words[] = {"shipment", "volume", "quarter", "store", "delivery", "package", "retail", "sample"};
    static const char* korean[] = {"선적", "물량", "분기", "매장", "배송", "포장", "소매", "샘플"};
    const std::string w = words[n % 8];
    const std::string k = korean[n % 8];
    return R"({"tokens":[)"
           R"({"text":" )" + w + R"(","is_final":true,"language":"en","speaker":"1","translation_status":"original"},)"
           R"({"text":" )" + k + R"(","is_final":true,"language":"ko","source_language":"en","speaker":"1","translation_status":"translation"},)"
           R"({"text":" and then","language":"en","speaker":"1"},)"
           R"({"text":" 그리고","language":"ko","source_language":"en","speaker":"1","translation_status":"translation"}]})";
}

// The core from the speech reply to the rows of the window's live meeting page.
struct Core {
    LineAssembler assembler;
    std::shared_ptr<SharedState> state = std::make_shared<SharedState>(Prefs{"en", "ko", {}, {}});
    testing::FakeUi ui;
    TranscriptLine page;  // the page's copy of the changed line, as its measuring keeps it

    Core() {
        {
            auto s = state->lock();
            s->session_count = 1;
            take_transcript(*s, s->session_generation);
        }
        post_transcript(ui.handle, {});
        ui.pump();
    }
    void run(const std::string& text, bool page_rows) {
        SpeechReply r = read_reply(text, assembler);
        apply_transcript(*state, SessionGeneration{}, 1, std::move(r.lines), ui.handle);
        ui.pump();
        if (page_rows) {
            const auto& rows = ui.app().transcript.get_untracked();
            page = *rows->row_ref(rows->row_count() - 1);
        }
    }
};

void replies(benchmark::State& state, bool page_rows) {
    Core core;
    const int start = static_cast<int>(state.range(0)) * kRepliesPerMinute;
    int n = 0;
    while (n <= start) core.run(reply(n++), page_rows);
    for (auto _ : state) {
        state.PauseTiming();
        const std::string text = reply(n++);
        state.ResumeTiming();
        core.run(text, page_rows);
    }
    state.counters["line_bytes"] =
        static_cast<double>(core.assembler.text.bytes().size() + core.assembler.translation.bytes().size());
}

// Up to the window's transcript model.
void BM_NeverEndingLineReply(benchmark::State& state) { replies(state, false); }
BENCHMARK(BM_NeverEndingLineReply)->Arg(1)->Arg(15)->Arg(30)->Arg(60)->Iterations(2000)->Unit(benchmark::kMicrosecond);

// The same and the page reading the changed line from the model (copied once: the page's own
// cost, like laying that row out).
void BM_NeverEndingLineReplyWithPageRows(benchmark::State& state) { replies(state, true); }
BENCHMARK(BM_NeverEndingLineReplyWithPageRows)->Arg(1)->Arg(60)->Iterations(2000)->Unit(benchmark::kMicrosecond);

// A line whose final text ends in a long run of blanks: the service settles one blank per reply
// (silence read as spaces), with or without a provisional word after it. One iteration is one
// such reply through the whole core at the given length of the run.
std::string blank_reply(bool tail) {
    return std::string(R"({"tokens":[{"text":" ","is_final":true,"language":"en","speaker":"1"})") +
           (tail ? R"(,{"text":"and","language":"en","speaker":"1"}]})" : "]}");
}

void blank_replies(benchmark::State& state, bool tail) {
    Core core;
    core.run(R"({"tokens":[{"text":"Hello","is_final":true,"language":"en","speaker":"1"}]})", false);
    // The run is put in place in one reply, so that setting up a million blanks takes no time.
    const std::string run(static_cast<std::size_t>(state.range(0)), ' ');
    core.run(R"({"tokens":[{"text":")" + run + R"(","is_final":true,"language":"en","speaker":"1"}]})", false);
    const std::string text = blank_reply(tail);
    for (auto _ : state) core.run(text, false);
    state.counters["line_bytes"] = static_cast<double>(core.assembler.text.bytes().size());
}

void BM_TrailingBlankReply(benchmark::State& state) { blank_replies(state, false); }
BENCHMARK(BM_TrailingBlankReply)->Arg(1000)->Arg(1'000'000)->Iterations(2000)->Unit(benchmark::kMicrosecond);

// The same with a provisional word after the blanks, which the shown line then holds.
void BM_TrailingBlankReplyWithTail(benchmark::State& state) { blank_replies(state, true); }
BENCHMARK(BM_TrailingBlankReplyWithTail)->Arg(1000)->Arg(1'000'000)->Iterations(2000)->Unit(benchmark::kMicrosecond);

// 100,000 one-blank replies from the start of a line: one iteration is all of them.
void BM_HundredThousandOneBlankReplies(benchmark::State& state) {
    const std::string first = R"({"tokens":[{"text":"Hello","is_final":true,"language":"en","speaker":"1"}]})";
    const std::string text = blank_reply(false);
    for (auto _ : state) {
        state.PauseTiming();
        auto core = std::make_unique<Core>();
        core->run(first, false);
        state.ResumeTiming();
        for (int i = 0; i < 100'000; ++i) core->run(text, false);
        state.PauseTiming();
        core.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_HundredThousandOneBlankReplies)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace mirevox
