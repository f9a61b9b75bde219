// The notes tasks against the local stand-in service and a fake window: folder loads and their
// generations, answer suggestions, the debounce, and the end of a session with its summary.
#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <new>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "src/account/http_client.h"
#include "src/knowledge/note_index.h"
#include "src/knowledge/tasks.h"
#include "src/runtime/task.h"
#include "src/runtime/timings.h"
#include "src/session/session.h"
#include "src/ui_port/ui_updates.h"
#include "tests/support/block_on.h"
#include "tests/ui_port/service_fixture.h"
#include "ui/toolkit/model.h"

namespace mirevox {
namespace {

using devserver::Reply;
using testing::block_on;
using Clock = std::chrono::steady_clock;

TranscriptLine item(std::string first, std::string second, bool mine, bool final = true) {
    return line_reading(std::move(first), std::move(second), mine, final);
}

class NotesTasks : public testing::ServiceTest {
protected:
    void TearDown() override {
        set_timings(Timings{});
        testing::ServiceTest::TearDown();
    }

    // A current event the stand-in service knows.
    CurrentEvent add_event() {
        json::Value e = server->add_event(json::Value{{"useCase", "meeting"}});
        return {e["id"].get<std::string>(), e["operatorCode"].get<std::string>()};
    }
    std::vector<devserver::Request> requests_to(const std::string& path) const {
        std::vector<devserver::Request> out;
        for (auto& r : server->requests())
            if (r.path == path) out.push_back(r);
        return out;
    }
    void write_file(const std::filesystem::path& path, const std::string& text) {
        std::filesystem::create_directories(path.parent_path());
        std::ofstream(path, std::ios::binary) << text;
    }
    std::vector<std::string> note_titles() {
        std::vector<std::string> out;
        auto model = ui.app().notes.get();
        for (std::size_t i = 0; model && i < model->row_count(); ++i) out.push_back(model->row_data(i)->title);
        return out;
    }
    std::vector<SuggestionRow> suggestion_cards() {
        std::vector<SuggestionRow> out;
        auto model = ui.app().suggestions.get();
        for (std::size_t i = 0; model && i < model->row_count(); ++i) out.push_back(*model->row_data(i));
        return out;
    }
    // A notice stays long enough to be seen before its reset clears it, even on a busy machine.
    static void keep_notices_a_second() {
        Timings fast;
        fast.notice = std::chrono::milliseconds(1000);
        set_timings(fast);
    }
    // A folder of two notes, one of them in the subfolder "sub".
    void write_two_notes(const std::filesystem::path& folder) {
        write_file(folder / "a.md", "a");
        write_file(folder / "sub" / "b.md", "b");
    }
    // Starts a load the way the launcher does: a new generation for it.
    std::uint64_t next_generation() { return ++state->lock()->vault_generation; }
    // The debounce's next step as the launcher gives it: a run of suggestions.
    static DebounceNext debounce_next() {
        return {[](WeakWindow w, std::shared_ptr<SharedState> st, std::optional<std::string> question) {
            spawn(suggestions_task(std::move(w), std::move(st), std::move(question)));
        }};
    }
};

// --- Folder load ---

TEST_F(NotesTasks, LoadInstallsTheIndexAndShowsTheFirst500Rows) {
    const auto folder = home / "vault";
    for (int i = 0; i < 501; ++i) write_file(folder / "n" / (std::to_string(1000 + i) + ".md"), "body");
    write_file(folder / ".obsidian" / "config.md", "hidden");
    block_on(vault_load_task(ui.handle, state, folder.string(), next_generation()));
    auto index = state->lock()->note_index;
    ASSERT_TRUE(index);
    EXPECT_EQ(index->notes.size(), 501u);
    ASSERT_TRUE(pump_until([&] { return !ui.app().vault_path.get().empty(); }));
    EXPECT_EQ(ui.app().vault_path.get(), folder.string());
    auto titles = note_titles();
    ASSERT_EQ(titles.size(), 500u);
    EXPECT_EQ(titles.front(), "1000");
    EXPECT_EQ(titles.back(), "1499");
}

// A folder that is missing (an unplugged drive, a folder moved away) or not a folder shows under
// its path without notes, and the user is told that it could not be read; the folder stays linked,
// so that a later load (the next start) reads it once it is back.
TEST_F(NotesTasks, MissingFolderGivesAnEmptyIndexUnderItsPathAndSaysSo) {
    keep_notices_a_second();
    write_file(home / "file.md", "not a folder");
    for (const auto& folder : {(home / "nowhere").string(), (home / "file.md").string()}) {
        ui.app().notice.set("");
        block_on(vault_load_task(ui.handle, state, folder, next_generation()));
        auto index = state->lock()->note_index;
        ASSERT_TRUE(index);
        EXPECT_TRUE(index->notes.empty());
        ASSERT_TRUE(pump_until([&] { return ui.app().vault_path.get() == folder; }));
        ASSERT_TRUE(pump_until([&] { return ui.app().notice.get() == VAULT_LOAD_FAILED; })) << folder;
        EXPECT_TRUE(note_titles().empty());
    }
    write_file(home / "nowhere" / "Back.md", "x");
    block_on(vault_load_task(ui.handle, state, (home / "nowhere").string(), next_generation()));
    ASSERT_TRUE(pump_until([&] { return note_titles() == std::vector<std::string>{"Back"}; }));
}

// Folders inside the notes folder that could not be read (taken away while it was read, here) leave
// the other notes shown, and the user is told that not all of the folder was read.
TEST_F(NotesTasks, AFolderLeftOutIsSaid) {
    keep_notices_a_second();
    const auto folder = home / "vault";
    write_two_notes(folder);
    auto taken_away = [&](const std::string& raw) {
        if (raw == "sub") std::filesystem::remove_all(folder / "sub");
    };
    block_on(vault_load_task(ui.handle, state, folder.string(), next_generation(), taken_away));
    ASSERT_TRUE(pump_until([&] { return ui.app().notice.get() == VAULT_PARTLY_READ; }));
    EXPECT_EQ(note_titles(), std::vector<std::string>{"a"});
    EXPECT_EQ(ui.app().vault_path.get(), folder.string());
}

// A load that breaks off shows the folder without notes, as a missing folder does, but says that
// the folder could not be read; the notice goes away like any other, and a later load that works
// brings the notes.
TEST_F(NotesTasks, ALoadThatBreaksOffTellsTheUser) {
    keep_notices_a_second();
    const auto folder = home / "vault";
    write_two_notes(folder);
    auto out_of_memory = [](const std::string& raw) {
        if (raw == "sub") throw std::bad_alloc();
    };
    block_on(vault_load_task(ui.handle, state, folder.string(), next_generation(), out_of_memory));
    auto index = state->lock()->note_index;
    ASSERT_TRUE(index);
    EXPECT_TRUE(index->notes.empty());
    ASSERT_TRUE(pump_until([&] { return ui.app().notice.get() == VAULT_LOAD_FAILED; }));
    EXPECT_EQ(ui.app().vault_path.get(), folder.string());
    EXPECT_TRUE(note_titles().empty());
    ASSERT_TRUE(pump_until([&] { return ui.app().notice.get().empty(); }));

    block_on(vault_load_task(ui.handle, state, folder.string(), next_generation()));
    ASSERT_TRUE(pump_until([&] { return note_titles().size() == 2; }));
    EXPECT_EQ(ui.app().notice.get(), "");
}

TEST_F(NotesTasks, AnOutdatedLoadNeitherInstallsNorShows) {
    write_file(home / "old" / "Old.md", "x");
    write_file(home / "new" / "New.md", "y");
    // The folder was replaced: the newer load finished first, then the older one ends.
    const auto older = next_generation();
    block_on(vault_load_task(ui.handle, state, (home / "new").string(), next_generation()));
    block_on(vault_load_task(ui.handle, state, (home / "old").string(), older));
    ui.pump();
    EXPECT_EQ(ui.app().vault_path.get(), (home / "new").string());
    EXPECT_EQ(note_titles(), std::vector<std::string>{"New"});
    EXPECT_EQ(state->lock()->note_index->notes.at(0).title, "New");

    // The folder was disconnected while a load ran: nothing comes back.
    const auto running = next_generation();
    {
        auto s = state->lock();
        s->note_index.reset();
        ++s->vault_generation;  // what disconnecting does
    }
    block_on(vault_load_task(ui.handle, state, (home / "old").string(), running));
    EXPECT_EQ(ui.pump(), 0);
    EXPECT_FALSE(state->lock()->note_index);
}

// --- Answer suggestions ---

class Suggestions : public NotesTasks {
protected:
    void SetUp() override {
        NotesTasks::SetUp();
        event = add_event();
        auto s = state->lock();
        s->current_event = event;
        s->note_index = std::make_shared<NoteIndex>(
            build_note_index({{"Pricing.md", "---\ntype: 제품\n---\nHB-200 price list"}, {"Other.md", "unrelated"}}));
    }
    void run(std::optional<std::string> question = std::nullopt) {
        block_on(suggestions_task(ui.handle, state, std::move(question)));
    }
    CurrentEvent event;
};

TEST_F(Suggestions, SendsTheLastTwelveLinesAndTheChosenNotes) {
    std::vector<TranscriptLine> transcript;
    for (int i = 0; i < 12; ++i) transcript.push_back(item("me " + std::to_string(i), "", true));
    transcript.push_back(item("가격표 있어요?", "Do you have the HB-200 price list?", false));
    transcript.push_back(item("still talking", "", false, false));
    state->lock()->transcript = transcript;
    run(" 가격? ");

    auto sent = requests_to("/api/mirevox/suggest");
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_FALSE(sent[0].header("Authorization"));
    EXPECT_EQ(sent[0].header("Content-Type"), "application/json");
    EXPECT_EQ(sent[0].header("User-Agent"), "mirevox-desktop/0.4.0");
    std::string lines;
    for (int i = 1; i < 12; ++i) lines += R"({"text":"me )" + std::to_string(i) + R"(","who":"me"},)";
    EXPECT_EQ(sent[0].body, R"({"ask":" 가격? ","eventId":")" + event.event_id + R"(","lines":[)" + lines +
                                R"({"ko":"가격표 있어요?","text":"Do you have the HB-200 price list?","who":"them"}],)"
                                R"("notes":[{"text":"종류: 제품\n\nHB-200 price list","title":"Pricing","type":"제품"}],)"
                                R"("operatorCode":")" + event.operator_code + R"(","theirLang":"en"})");

    ASSERT_TRUE(pump_until([&] { return ui.app().suggestion_status.get() == "참고한 노트: Pricing"; }));
    auto cards = suggestion_cards();
    ASSERT_EQ(cards.size(), 2u);
    EXPECT_EQ(cards[0].text, "Could you tell me a little more about that?");
    EXPECT_EQ(cards[0].meaning, "그 부분을 조금 더 설명해 주시겠어요?");
    EXPECT_EQ(cards[0].sources, "Pricing");
}

TEST_F(Suggestions, EveryOutcomeShowsItsStatus) {
    using Cards = std::optional<std::vector<SuggestionRow>>;  // none: the earlier cards stay
    struct Case {
        Reply reply;
        std::string status;
        Cards cards;
    };
    const std::string without_notes = "노트 없이 대화만 보고 골랐어요.";
    const std::vector<Case> cases{
        {Reply{200, "", {}, {}, Reply::Fault::drop}, "답변 제안 서버에 연결하지 못했습니다.", {}},
        {Reply::error(429, "slow down"), "잠시 뒤 다시 눌러 주세요.", {}},
        {Reply::error(500, "boom"), "답변 제안을 받지 못했습니다.", {}},
        {Reply::of(200, "{not json"), "답변 제안을 받지 못했습니다.", {}},
        {Reply{200, R"({"suggestions":[]})", {}, {}, Reply::Fault::truncate}, "답변 제안을 받지 못했습니다.", {}},
        {Reply::of(200, "[1,2]"), without_notes, Cards(std::vector<SuggestionRow>{})},
        {Reply::of(200, R"({"suggestions":"no"})"), without_notes, Cards(std::vector<SuggestionRow>{})},
        {Reply::of(200, R"({"suggestions":[{"text":"A"},{"meaning":"x"}]})"), without_notes, Cards(std::vector<SuggestionRow>{})},
        {Reply::of(200, R"({"suggestions":[{"text":"A","sources":["x","y"]}],"extra":1})"), without_notes,
         Cards{{{"A", "", "x, y"}}}},
        // Refused for its size: said so when the reply was a success, whose body was wanted.
        {Reply::of(200, R"({"suggestions":[{"text":"A"}]})").padded_to(HTTP_BODY_LIMIT + 1),
         "답변 제안 서버의 응답이 너무 커서 읽지 못했습니다.", {}},
        {Reply::error(500, "boom").padded_to(HTTP_BODY_LIMIT + 1), "답변 제안을 받지 못했습니다.", {}},
    };
    state->lock()->note_index.reset();  // no notes folder: the footer says so
    const std::vector<SuggestionRow> earlier{{"earlier", "", ""}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.status + " " + c.reply.body.substr(0, 80));
        ui.app().suggestions.set(ui::make_model<SuggestionRow>(earlier));
        ui.app().suggestion_status.set("");
        server->script("POST", "/api/mirevox/suggest", c.reply);
        run();
        ui.pump();
        EXPECT_EQ(ui.app().suggestion_status.get(), c.status);
        EXPECT_EQ(suggestion_cards(), c.cards.value_or(earlier));
    }
}

TEST_F(Suggestions, NothingHappensWithoutASession) {
    state->lock()->current_event.reset();
    run("question");
    EXPECT_EQ(ui.pump(), 0);
    EXPECT_TRUE(requests_to("/api/mirevox/suggest").empty());
}

TEST_F(Suggestions, ShowsBusyBeforeTheReply) {
    server->script("POST", "/api/mirevox/suggest", Reply{200, R"({"suggestions":[]})", {}, std::chrono::milliseconds(400)});
    spawn(suggestions_task(ui.handle, state, std::nullopt));
    ASSERT_TRUE(pump_until([&] { return ui.app().suggestion_status.get() == "답변을 고르는 중…"; }));
    ASSERT_TRUE(pump_until([&] { return ui.app().suggestion_status.get() == "노트 없이 대화만 보고 골랐어요."; }));
}

// --- Debounce ---

TEST_F(Suggestions, DebounceAsksOnceAfterTheQuietTime) {
    Timings t;
    t.debounce = std::chrono::milliseconds(150);
    set_timings(t);
    const auto line_at = Clock::now();
    state->lock()->last_transcript_change = line_at;
    block_on(suggestion_debounce_task(ui.handle, state, debounce_next()));
    EXPECT_GE(Clock::now() - line_at, t.debounce);
    ASSERT_TRUE(server->wait_for_requests(1));
    ASSERT_TRUE(pump_until([&] { return ui.app().suggestion_status.get() == "참고한 노트: Pricing" ||
                                        ui.app().suggestion_status.get() == "노트 없이 대화만 보고 골랐어요."; }));
    EXPECT_EQ(requests_to("/api/mirevox/suggest").size(), 1u);
}

TEST_F(Suggestions, DebounceStaysQuietWhenANewerLineCame) {
    Timings t;
    // Long enough that a loaded machine still starts the task before the line half-way through.
    t.debounce = std::chrono::milliseconds(600);
    set_timings(t);
    // A line of the other party that completes half-way through the wait (a point still ahead
    // now, behind the wake-up), and one that is not there at all.
    for (std::optional<Clock::time_point> change : {std::optional(Clock::now() + t.debounce / 2),
                                                    std::optional<Clock::time_point>()}) {
        state->lock()->last_transcript_change = change;
        block_on(suggestion_debounce_task(ui.handle, state, debounce_next()));
    }
    block_on(suggestions_task(ui.handle, state, std::nullopt));  // a marker request behind them
    ASSERT_TRUE(server->wait_for_requests(1));
    EXPECT_EQ(requests_to("/api/mirevox/suggest").size(), 1u);
}

// --- End of a session and the summary ---

class Summary : public NotesTasks {
protected:
    void SetUp() override {
        NotesTasks::SetUp();
        event = add_event();
        arrange_talk();
    }
    // A running talk in which both sides have final lines, and a signed-in account.
    void arrange_talk() {
        auto s = state->lock();
        s->current_event = event;
        s->is_talk = true;
        s->session_started = Clock::now();
        s->session = std::shared_ptr<SessionBlock>(reinterpret_cast<SessionBlock*>(&block_storage), [](SessionBlock*) {});
        s->account = Account{server->issue_token(), "tester@mirevox.test", "테스터"};
        s->transcript = {item("안녕하세요", "Hello", true), item("네, 반가워요", "Nice to meet you", false),
                         item("가격은요?", "", true), item("Still going", "", false),
                         item("unfinished", "", true, false)};
    }
    // Runs the task with a stop that records when it ran and what the window showed then, and a
    // refresh that records which requests went before it and shows an empty meeting list.
    void run(std::optional<std::string> error = std::nullopt) {
        SummaryNext next;
        next.stop = [this](std::shared_ptr<SessionBlock> b) -> Task<void> {
            stopped_block = b.get();
            status_at_stop = ui.app().status_text.get();
            co_return;
        };
        next.refresh_account = [this](WeakWindow w, std::shared_ptr<SharedState>) {
            paths_before_refresh = paths();
            ui_history(w, {});
        };
        block_on(summary_task(ui.handle, state, std::move(error), std::move(next)));
    }
    bool refreshed() { return ui.app().history.get() != nullptr; }
    std::vector<std::string> paths() const {
        std::vector<std::string> out;
        for (auto& r : server->requests()) out.push_back(r.path);
        return out;
    }

    int block_storage = 0;
    const void* stopped_block = nullptr;
    std::string status_at_stop = "unset";
    std::vector<std::string> paths_before_refresh;
    CurrentEvent event;
};

TEST_F(Summary, TalkEndsThenShowsBothSidesThenRefreshes) {
    run("통역 서버 연결이 끊겼습니다.");
    EXPECT_EQ(stopped_block, &block_storage);
    EXPECT_EQ(status_at_stop, "");  // nothing shown before the stop finished
    {
        auto s = state->lock();
        EXPECT_FALSE(s->session);
        EXPECT_FALSE(s->session_started);
    }
    auto sent = requests_to("/api/mirevox/summary");
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_FALSE(sent[0].header("Authorization"));
    EXPECT_EQ(sent[0].body, R"({"eventId":")" + event.event_id + R"(","lines":[)"
                            R"({"text":"안녕하세요","translation":"Hello","who":"me"},)"
                            R"({"text":"Nice to meet you","translation":"네, 반가워요","who":"them"},)"
                            R"({"text":"가격은요?","translation":"","who":"me"},)"
                            R"({"text":"Still going","translation":"Still going","who":"them"}],)"
                            R"("myLang":"ko","operatorCode":")" + event.operator_code + R"(","theirLang":"en"})");

    ASSERT_TRUE(pump_until([&] { return refreshed(); }));
    EXPECT_EQ(ui.app().status_text.get(), "끝남");
    EXPECT_EQ(ui.app().error_text.get(), "통역 서버 연결이 끊겼습니다.");
    EXPECT_FALSE(ui.app().live.get());
    EXPECT_EQ(ui.app().summary_mine.get(), "· 안녕하세요\n· 가격은요?");
    EXPECT_EQ(ui.app().summary_theirs.get(), "· 네, 반가워요\n· Still going");
    // The account refresh comes last.
    EXPECT_EQ(paths_before_refresh, std::vector<std::string>{"/api/mirevox/summary"});
}

TEST_F(Summary, NoRequestWithoutATalkOfBothSides) {
    struct Case {
        const char* name;
        void (*arrange)(StateFields&);
    };
    const Case cases[] = {
        {"meeting", [](StateFields& s) { s.is_talk = false; }},
        {"no event", [](StateFields& s) { s.current_event.reset(); }},
        {"only mine", [](StateFields& s) { s.transcript = {item("a", "", true)}; }},
        {"only theirs", [](StateFields& s) { s.transcript = {item("a", "", false)}; }},
        {"no final line", [](StateFields& s) { s.transcript = {item("a", "", true, false), item("b", "", false, false)}; }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        server->clear_requests();
        ui.app().history.set({});
        c.arrange(*state->lock());
        run();
        ASSERT_TRUE(pump_until([&] { return refreshed(); }));
        EXPECT_EQ(ui.app().status_text.get(), "끝남");
        EXPECT_TRUE(requests_to("/api/mirevox/summary").empty());
        EXPECT_EQ(ui.app().summary_mine.get(), "");
        arrange_talk();  // a fresh talk for the next case
    }
}

TEST_F(Summary, FailedOrUnreadableRepliesShowNothing) {
    const std::vector<Reply> replies{
        Reply::error(404, "missing"),
        Reply::error(500, "boom"),
        Reply{200, "", {}, {}, Reply::Fault::drop},
        Reply::of(200, "not json"),
        Reply::of(200, R"({"summary":{"mine":["a"]}})"),
        Reply::of(200, R"(["mine","theirs"])"),
        Reply::of(200, R"({"summary":{"mine":["a"],"theirs":["b"]}})").padded_to(HTTP_BODY_LIMIT + 1),
    };
    for (const auto& reply : replies) {
        SCOPED_TRACE(reply.body.substr(0, 80));
        ui.app().history.set({});
        server->script("POST", "/api/mirevox/summary", reply);
        run();
        ASSERT_TRUE(pump_until([&] { return refreshed(); }));
        EXPECT_EQ(ui.app().summary_mine.get(), "");
        EXPECT_EQ(ui.app().summary_theirs.get(), "");
        EXPECT_EQ(ui.app().error_text.get(), "");
    }
    // A summary with no points of the user's side shows only the other side.
    server->script("POST", "/api/mirevox/summary", Reply::of(200, R"({"summary":{"mine":[],"theirs":["x","y"]}})"));
    ui.app().history.set({});
    run();
    ASSERT_TRUE(pump_until([&] { return refreshed(); }));
    EXPECT_EQ(ui.app().summary_mine.get(), "");
    EXPECT_EQ(ui.app().summary_theirs.get(), "· x\n· y");
}

// A sign-out (or a newer start) while the summary is on its way ends its session again: the late
// summary is not shown on the next account's (or the next session's) page.
TEST_F(Summary, ALateSummaryIsDroppedAfterTheNextEnd) {
    ui.app().summary_mine.set("");
    server->hold("POST", "/api/mirevox/summary");
    auto ran = std::make_shared<std::atomic<bool>>(false);
    spawn([this, ran]() -> Task<void> {
        SummaryNext next;  // no stop (none runs) and no refresh
        co_await summary_task(ui.handle, state, std::nullopt, std::move(next));
        *ran = true;
    });
    ASSERT_TRUE(testing::wait_until([&] { return !requests_to("/api/mirevox/summary").empty(); }));
    ASSERT_TRUE(pump_until([&] { return ui.app().status_text.get() == "끝남"; }));
    {
        auto s = state->lock();
        (void)end_session(*s);
        forget_conversation(*s);
    }
    server->release("POST", "/api/mirevox/summary");
    ASSERT_TRUE(testing::wait_until([&] { return ran->load(); }));
    ui.pump();
    EXPECT_EQ(ui.app().summary_mine.get(), "");
    EXPECT_EQ(ui.app().summary_theirs.get(), "");
}

TEST_F(Summary, EndingWithoutARunningSessionStillShowsTheEnd) {
    state->lock()->session.reset();
    run();
    EXPECT_EQ(stopped_block, nullptr);
    ASSERT_TRUE(pump_until([&] { return refreshed(); }));
    EXPECT_EQ(ui.app().status_text.get(), "끝남");
    EXPECT_EQ(requests_to("/api/mirevox/summary").size(), 1u);
}

}  // namespace
}  // namespace mirevox
