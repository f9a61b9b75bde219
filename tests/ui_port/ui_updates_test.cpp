/*
 * Checks the functions that post updates to the window: each queues one closure on the fake loop
 * through the weak handle, and pumping runs it on the test thread, where it writes the window's
 * AppState. Every property is rendered to a string by snap, after dirty has given each one a value
 * no update writes, so a comparison of snapshots shows exactly which properties an update touched.
 * Further tests cover dropping rules (loop not running, wrong thread, window gone), posting order,
 * list models that are synced rather than replaced, and transcript changes applied in place.
 */
#include "src/ui_port/ui_updates.h"

#include <chrono>
#include <functional>
#include <optional>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "tests/ui_port/fake_window.h"
#include "ui/toolkit/model.h"

namespace mirevox {
namespace {

using testing::FakeUi;
using Snap = std::map<std::string, std::string>;

// A transcript line as its row reads it.
std::string render(const TranscriptLine& r) {
    // Fields are joined with "|"; the last three are the final, mine and waits-for-translation
    // flags as digits, e.g. "001".
    return first_text(r) + "|" + second_text(r) + "|" + speaker_label(r) + "|" + std::to_string(r.final) +
           std::to_string(r.mine) + std::to_string(waits_for_translation(r));
}
std::string render(const HistoryRow& r) {
    return r.id + "|" + r.subtitle + "|" + r.title + "|" + r.last_used + "|" + std::to_string(r.is_talk);
}
std::string render(const SuggestionRow& r) { return r.text + "|" + r.meaning + "|" + r.sources; }
std::string render(const NoteHit& r) { return r.title + "|" + r.kind + "|" + r.snippet; }
std::string render(const LanguageOption& r) { return r.code + "|" + r.name; }
std::string render(const std::string& r) { return r; }
std::string render(bool b) { return b ? "true" : "false"; }
std::string render(std::int32_t i) { return std::to_string(i); }
std::string render(float f) { return std::to_string(f); }
std::string render(Page p) { return std::string(page_name(p)); }
std::string render(TalkLayout l) { return std::to_string(static_cast<std::int32_t>(l)); }

template <class Row>
std::string render(const ui::ModelHandle<Row>& m) {
    if (!m) return "<none>";
    std::string out = "[";
    for (std::size_t i = 0; i < m->row_count(); ++i) out += (i ? "; " : "") + render(*m->row_data(i));
    return out + "]";
}

// Every property of the window's AppState, rendered.
Snap snap(ui::AppState& s) {
    Snap out;
// The property name is stringized as the map key, so each snapshot entry is named after its
// property.
#define MIREVOX_SNAP(name) out[#name] = render(s.name.get());
    MIREVOX_SNAP(compose_text) MIREVOX_SNAP(suggestion_status) MIREVOX_SNAP(busy) MIREVOX_SNAP(connecting)
    MIREVOX_SNAP(elapsed) MIREVOX_SNAP(error_text) MIREVOX_SNAP(input_level) MIREVOX_SNAP(transcript)
    MIREVOX_SNAP(live) MIREVOX_SNAP(status_text) MIREVOX_SNAP(session_title) MIREVOX_SNAP(history)
    MIREVOX_SNAP(my_lang) MIREVOX_SNAP(my_lang_name) MIREVOX_SNAP(my_lang_options) MIREVOX_SNAP(meeting_name)
    MIREVOX_SNAP(note_query) MIREVOX_SNAP(notes) MIREVOX_SNAP(notice) MIREVOX_SNAP(selected_index)
    MIREVOX_SNAP(login_providers) MIREVOX_SNAP(signed_in) MIREVOX_SNAP(suggestions) MIREVOX_SNAP(summary_mine)
    MIREVOX_SNAP(summary_theirs) MIREVOX_SNAP(talk_layout) MIREVOX_SNAP(their_lang) MIREVOX_SNAP(their_lang_name)
    MIREVOX_SNAP(their_lang_options) MIREVOX_SNAP(use_microphone) MIREVOX_SNAP(user_email) MIREVOX_SNAP(user_name)
    MIREVOX_SNAP(vault_path) MIREVOX_SNAP(app_version) MIREVOX_SNAP(page) MIREVOX_SNAP(browser_login_pending)
    MIREVOX_SNAP(session_is_talk)
#undef MIREVOX_SNAP
    return out;
}

// Gives every property a value no update writes, so that any write shows.
void dirty(ui::AppState& s) {
// Each text property gets "old " plus its own name, a value no update writes.
#define MIREVOX_TEXT(name) s.name.set("old " #name);
    MIREVOX_TEXT(compose_text) MIREVOX_TEXT(suggestion_status) MIREVOX_TEXT(elapsed) MIREVOX_TEXT(error_text)
    MIREVOX_TEXT(status_text) MIREVOX_TEXT(session_title) MIREVOX_TEXT(my_lang) MIREVOX_TEXT(my_lang_name)
    MIREVOX_TEXT(meeting_name) MIREVOX_TEXT(note_query) MIREVOX_TEXT(notice) MIREVOX_TEXT(summary_mine)
    MIREVOX_TEXT(summary_theirs) MIREVOX_TEXT(their_lang) MIREVOX_TEXT(their_lang_name) MIREVOX_TEXT(user_email)
    MIREVOX_TEXT(user_name) MIREVOX_TEXT(vault_path) MIREVOX_TEXT(app_version)
#undef MIREVOX_TEXT
    s.page.set(Page::none);
    // Flags are set true, so a write of false shows, while a write of true to these does not.
    s.busy.set(true);
    s.connecting.set(true);
    s.live.set(true);
    s.signed_in.set(true);
    s.use_microphone.set(true);
    s.browser_login_pending.set(true);
    s.session_is_talk.set(true);
    s.input_level.set(0.5f);
    s.selected_index.set(3);
    s.talk_layout.set(TalkLayout::face_to_face);
    // Each list gets one old row, so that an update that empties it shows as "[]".
    s.transcript.set(ui::make_model<TranscriptLine>({line_reading("old", "", true)}));
    s.history.set(ui::make_model<HistoryRow>({{"old", "", "", "", false}}));
    s.my_lang_options.set(ui::make_model<LanguageOption>({{"ko", "한국어", ""}}));
    s.their_lang_options.set(ui::make_model<LanguageOption>({{"en", "영어", "English"}}));
    s.notes.set(ui::make_model<NoteHit>({{"old", "", ""}}));
    s.login_providers.set(ui::make_model<std::string>({"naver"}));
    s.suggestions.set(ui::make_model<SuggestionRow>({{"old", "", ""}}));
}

struct Case {
    const char* name;
    std::function<void(const WeakWindow&)> post;
    // Only these keys may differ after the update; every other property must match the dirty
    // snapshot.
    Snap writes;  // the properties that change, with their new values
};

TEST(UiUpdates, EachWritesExactlyItsPropertiesAndLeavesTheRestAlone) {
    const std::vector<Case> cases = {
        {"ui_elapsed", [](auto& w) { ui_elapsed(w, "01:02"); }, {{"elapsed", "01:02"}}},
        {"ui_busy_start", [](auto& w) { ui_busy_start(w); }, {{"error_text", ""}}},
        {"ui_busy_on", [](auto& w) { ui_busy_on(w); }, {}},
        {"ui_busy_off", [](auto& w) { ui_busy_off(w); }, {{"busy", "false"}}},
        {"ui_error without sign-out", [](auto& w) { ui_error(w, "안 됨", false); },
         {{"busy", "false"}, {"error_text", "안 됨"}}},
        {"ui_error with sign-out", [](auto& w) { ui_error(w, "만료", true); },
         {{"busy", "false"}, {"signed_in", "false"}, {"error_text", "만료"}}},
        {"ui_error as a notice", [](auto& w) { ui_error(w, "안 됨", false, FailureLine::notice); },
         {{"busy", "false"}, {"notice", "안 됨"}}},
        {"ui_login_error", [](auto& w) { ui_login_error(w, "틀림"); }, {{"busy", "false"}, {"error_text", "틀림"}}},
        {"ui_browser_login_busy", [](auto& w) { ui_browser_login_busy(w); }, {{"error_text", ""}}},
        {"ui_browser_login_status", [](auto& w) { ui_browser_login_status(w, "로그인을 취소했습니다."); },
         {{"browser_login_pending", "false"}, {"error_text", "로그인을 취소했습니다."}}},
        {"ui_browser_login_status, empty text", [](auto& w) { ui_browser_login_status(w, ""); },
         {{"browser_login_pending", "false"}, {"error_text", ""}}},
        {"ui_login_cancelled", [](auto& w) { ui_login_cancelled(w); }, {{"browser_login_pending", "false"}}},
        {"ui_signed_in", [](auto& w) { ui_signed_in(w, "a@b.c", "김"); },
         {{"user_name", "김"}, {"user_email", "a@b.c"}, {"busy", "false"}, {"browser_login_pending", "false"},
          {"error_text", ""}, {"page", "home"}}},
        // Whoever signs in next finds nothing of the last conversation either, nor what was typed.
        {"ui_signed_out", [](auto& w) { ui_signed_out(w); },
         {{"signed_in", "false"}, {"user_name", ""}, {"user_email", ""}, {"history", "[]"}, {"selected_index", "-1"},
          {"busy", "false"}, {"error_text", ""}, {"transcript", "[]"}, {"summary_mine", ""}, {"summary_theirs", ""},
          {"suggestions", "[]"}, {"suggestion_status", ""}, {"session_title", ""}, {"session_is_talk", "false"},
          {"status_text", ""}, {"elapsed", ""}, {"meeting_name", ""}, {"compose_text", ""}}},
        {"ui_providers", [](auto& w) { ui_providers(w, {"google", "kakao"}); }, {{"login_providers", "[google; kakao]"}}},
        {"ui_providers, none", [](auto& w) { ui_providers(w, {}); }, {{"login_providers", "[]"}}},
        {"ui_history", [](auto& w) { ui_history(w, {{"e1", "회의 · 영어 ↔ 한국어", "주간", "방금", false}}); },
         {{"history", "[e1|회의 · 영어 ↔ 한국어|주간|방금|0]"}}},
        {"ui_select_meeting, out of range", [](auto& w) { ui_select_meeting(w, -7); }, {{"selected_index", "-7"}}},
        // A new session starts at 00:00 and not live, also right after one that ran.
        {"ui_session_started, meeting", [](auto& w) { ui_session_started(w, "주간 회의", false); },
         {{"session_title", "주간 회의"}, {"session_is_talk", "false"}, {"elapsed", "00:00"}, {"live", "false"},
          {"input_level", render(0.0f)}, {"connecting", "true"}, {"status_text", "연결 중"}, {"suggestions", "[]"},
          {"summary_mine", ""}, {"summary_theirs", ""}, {"suggestion_status", ""}, {"page", "meeting"}}},
        {"ui_session_started, talk", [](auto& w) { ui_session_started(w, "", true); },
         {{"session_title", ""}, {"elapsed", "00:00"}, {"live", "false"}, {"input_level", render(0.0f)},
          {"status_text", "연결 중"}, {"suggestions", "[]"}, {"summary_mine", ""}, {"summary_theirs", ""},
          {"suggestion_status", ""}, {"page", "talk"}}},
        {"ui_session_failed", [](auto& w) { ui_session_failed(w, "실패"); },
         {{"busy", "false"}, {"connecting", "false"}, {"error_text", "실패"}, {"status_text", "시작 못 함"}}},
        {"ui_session_failed as a notice", [](auto& w) { ui_session_failed(w, "실패", FailureLine::notice); },
         {{"busy", "false"}, {"connecting", "false"}, {"notice", "실패"}, {"status_text", "시작 못 함"}}},
        {"ui_stream_ready", [](auto& w) { ui_stream_ready(w); }, {{"connecting", "false"}, {"status_text", "통역 중"}}},
        {"ui_reconnecting", [](auto& w) { ui_reconnecting(w); }, {{"status_text", "다시 연결 중"}}},
        {"ui_interpreting", [](auto& w) { ui_interpreting(w); }, {{"status_text", "통역 중"}}},
        {"ui_level, unclamped", [](auto& w) { ui_level(w, 3.25f); }, {{"input_level", render(3.25f)}}},
        {"ui_transcript", [](auto& w) { ui_transcript(w, {line_reading("Hi", "안녕", false)}); },
         {{"transcript", "[Hi|안녕|상대|100]"}}},
        {"ui_session_ended without text", [](auto& w) { ui_session_ended(w, std::nullopt); },
         {{"live", "false"}, {"connecting", "false"}, {"input_level", render(0.0f)}, {"status_text", "끝남"}}},
        {"ui_session_ended with text", [](auto& w) { ui_session_ended(w, "연결이 끊겼습니다."); },
         {{"live", "false"},
          {"connecting", "false"},
          {"input_level", render(0.0f)},
          {"status_text", "끝남"},
          {"error_text", "연결이 끊겼습니다."}}},
        {"ui_summary", [](auto& w) { ui_summary(w, "가\n· 나", ""); },
         {{"summary_mine", "· 가\n· 나"}, {"summary_theirs", ""}}},
        {"ui_suggest_busy", [](auto& w) { ui_suggest_busy(w); }, {{"suggestion_status", "답변을 고르는 중…"}}},
        {"ui_suggestions", [](auto& w) { ui_suggestions(w, {{"Sure.", "물론요.", "노트"}}, "노트 1개 참고"); },
         {{"suggestions", "[Sure.|물론요.|노트]"}, {"suggestion_status", "노트 1개 참고"}}},
        {"ui_suggest_status", [](auto& w) { ui_suggest_status(w, "실패"); }, {{"suggestion_status", "실패"}}},
        {"ui_vault_indexed", [](auto& w) { ui_vault_indexed(w, "/v", {{"노트", "회의", "첫 줄"}}); },
         {{"vault_path", "/v"}, {"notes", "[노트|회의|첫 줄]"}}},
        {"ui_note_results", [](auto& w) { ui_note_results(w, {}); }, {{"notes", "[]"}}},
        {"ui_vault_linked", [](auto& w) { ui_vault_linked(w, "노트 폴더를 연결했어요."); },
         {{"notice", "노트 폴더를 연결했어요."}}},
        {"ui_notice_clear", [](auto& w) { ui_notice_clear(w); }, {{"notice", ""}}},
        {"ui_vault_disconnected", [](auto& w) { ui_vault_disconnected(w); }, {{"vault_path", ""}, {"notes", "[]"}}},
        {"ui_my_lang", [](auto& w) { ui_my_lang(w, "ja", "xx"); },
         {{"my_lang", "ja"}, {"my_lang_name", "일본어"}, {"their_lang", "xx"}, {"their_lang_name", "xx"}}},
        {"ui_their_lang", [](auto& w) { ui_their_lang(w, "en", "ko"); },
         {{"their_lang", "en"}, {"their_lang_name", "영어"}, {"my_lang", "ko"}, {"my_lang_name", "한국어"}}},
        {"ui_talk_layout, unchecked", [](auto& w) { ui_talk_layout(w, TalkLayout{7}); }, {{"talk_layout", "7"}}},
    };
    // Each case gets a fresh window, so no update leaks into the next case.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FakeUi ui;
        dirty(ui.app());
        Snap expected = snap(ui.app());
        for (const auto& [key, value] : c.writes) {
            // A key missing from the snapshot is a typo in the case table, and it stops the case
            // before comparing.
            ASSERT_TRUE(expected.count(key)) << key;
            expected[key] = value;
        }
        c.post(ui.handle);
        // Each update posts exactly one closure.
        EXPECT_EQ(ui.pump(), 1);
        EXPECT_EQ(snap(ui.app()), expected);
        // Only ui_signed_in asks the window to show itself.
        EXPECT_EQ(ui.window->shown, std::string(c.name) == "ui_signed_in" ? 1 : 0);
    }
}

// A ticker's tick shows only while the session it measured is the one that runs when the tick
// arrives: a late tick of an ended or replaced session never brings its time back.
TEST(UiUpdates, ElapsedTicksOfAnotherSessionAreDropped) {
    using Clock = std::chrono::steady_clock;
    // first lies 81 seconds before second; the text "01:21" is passed explicitly in every case.
    const Clock::time_point first = Clock::now() - std::chrono::seconds(81), second = Clock::now();
    struct Case {
        const char* what;
        std::optional<Clock::time_point> running;
        Clock::time_point measured;
        const char* shown;
    } const cases[] = {
        {"the running session", first, first, "01:21"},
        {"the session ended", std::nullopt, first, "00:00"},
        {"a newer session runs", second, first, "00:00"},
        {"the newer session's own tick", second, second, "01:21"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FakeUi ui;
        auto state = std::make_shared<SharedState>(Prefs{});
        state->lock()->session_started = c.running;
        // This overload writes the text only when the state's running start equals the start the
        // tick measured; otherwise elapsed keeps the fresh window's default "00:00".
        ui_elapsed(ui.handle, state, c.measured, "01:21");
        // The closure still runs when the tick is dropped; it is its write that is skipped.
        EXPECT_EQ(ui.pump(), 1);
        EXPECT_EQ(ui.app().elapsed.get(), c.shown);
    }
}

TEST(UiUpdates, SignedInTurnsTheLoginScreenIntoHome) {
    FakeUi ui;
    ui.app().busy.set(true);
    ui.app().error_text.set("틀림");
    // The login screen's busy and error state are cleared, and the window is shown once.
    ui_signed_in(ui.handle, "a@b.c", "");
    ui.pump();
    EXPECT_TRUE(ui.app().signed_in.get());
    EXPECT_FALSE(ui.app().busy.get());
    EXPECT_EQ(ui.app().error_text.get(), "");
    EXPECT_EQ(ui.window->shown, 1);
}

// Each list keeps its model: new rows are synced into it, so that a refresh, a new search or a new
// session changes only the rows that differ, and a list emptied is the same model without rows.
TEST(UiUpdates, ListUpdatesKeepTheModelAndChangeOnlyWhatDiffers) {
    FakeUi ui;
    ui_note_results(ui.handle, {{"a", "", ""}});
    // Two updates before one pump run in order, so the second list is what the model holds.
    ui_note_results(ui.handle, {{"a", "", ""}, {"b", "", ""}});
    ui.pump();
    auto notes = ui.app().notes.get();
    EXPECT_EQ(render(notes), "[a||; b||]");
    struct Heard : ui::ModelListener {
        int changed = 0, added = 0, removed = 0;
        void rows_changed(std::size_t, std::size_t n) override { changed += static_cast<int>(n); }
        void rows_added(std::size_t, std::size_t n) override { added += static_cast<int>(n); }
        void rows_removed(std::size_t, std::size_t n) override { removed += static_cast<int>(n); }
        // A reset sets the counters to -1000, so a whole-model reset in place of row notices would
        // break every sum below.
        void reset() override { changed = added = removed = -1000; }
    } heard;
    notes->attach(&heard);
    ui_note_results(ui.handle, {{"a", "", ""}, {"b", "", ""}});  // equal rows: nothing happens
    ui.pump();
    EXPECT_EQ(heard.changed + heard.added + heard.removed, 0);
    // Row a is kept, b becomes B (one change) and c is new (one addition).
    ui_note_results(ui.handle, {{"a", "", ""}, {"B", "", ""}, {"c", "", ""}});
    ui.pump();
    EXPECT_EQ(ui.app().notes.get(), notes);
    EXPECT_EQ(render(notes), "[a||; B||; c||]");
    EXPECT_EQ(heard.changed, 1);
    EXPECT_EQ(heard.added, 1);
    ui_vault_disconnected(ui.handle);
    ui.pump();
    EXPECT_EQ(ui.app().notes.get(), notes);
    EXPECT_EQ(render(notes), "[]");
    // Emptying the list removes all three rows from the same model.
    EXPECT_EQ(heard.removed, 3);
    // heard is destroyed before ui, whose AppState still holds the model, so it is detached first.
    notes->detach(&heard);

    ui_history(ui.handle, {{"e1", "", "", "", false}});
    ui.pump();
    auto history = ui.app().history.get();
    ui_signed_out(ui.handle);
    ui.pump();
    // Signing out empties the history model without replacing it.
    EXPECT_EQ(ui.app().history.get(), history);
    EXPECT_EQ(render(history), "[]");
    ui_suggestions(ui.handle, {{"s", "", ""}}, "");
    ui.pump();
    auto suggestions = ui.app().suggestions.get();
    ui_session_started(ui.handle, "", false);
    ui.pump();
    // A new session empties the suggestions model without replacing it.
    EXPECT_EQ(ui.app().suggestions.get(), suggestions);
    EXPECT_EQ(render(suggestions), "[]");
}

TEST(UiUpdates, RunInPostingOrder) {
    FakeUi ui;
    ui_elapsed(ui.handle, "00:01");
    ui_elapsed(ui.handle, "00:02");
    ui_busy_on(ui.handle);
    ui_busy_off(ui.handle);
    // Four closures run in posting order, so the last elapsed and the later busy write win.
    EXPECT_EQ(ui.pump(), 4);
    EXPECT_EQ(ui.app().elapsed.get(), "00:02");
    EXPECT_FALSE(ui.app().busy.get());
}

TEST(UiUpdates, DroppedWithoutALoopAfterTheWindowAndOffTheUiThread) {
    FakeUi ui;
    // No event loop yet: the update is lost, not kept for later.
    ui.loop->set_running(false);
    // A loop that is not running discards the post, so nothing is queued for later.
    ui_elapsed(ui.handle, "lost");
    ui.loop->set_running(true);
    EXPECT_EQ(ui.pump(), 0);
    EXPECT_EQ(ui.app().elapsed.get(), "00:00");

    // Run on another thread: nothing is written.
    ui_elapsed(ui.handle, "other thread");
    // The closure runs on another thread but writes nothing, since the handle was made on the test
    // thread.
    std::thread([&] { ui.pump(); }).join();
    EXPECT_EQ(ui.app().elapsed.get(), "00:00");

    // Window closed while the update waits: it runs and writes nothing, and keeps nothing alive.
    auto app = ui.window->state;
    std::weak_ptr<testing::FakeWindow> gone = ui.window;
    ui_signed_in(ui.handle, "a@b.c", "김");
    ui.window.reset();
    // The pending closure holds no strong reference, so the window is freed immediately.
    EXPECT_TRUE(gone.expired());
    EXPECT_EQ(ui.pump(), 1);
    EXPECT_FALSE(app->signed_in.get());
    EXPECT_EQ(app->user_email.get(), "");

    // A handle without any window drops everything.
    ui_busy_on(WeakWindow{});
}

TEST(UiUpdates, PostedRowListsComeFromTheRecords) {
    FakeUi ui;
    std::vector<TranscriptLine> lines(1);
    lines[0].text = "안녕";
    lines[0].mine = true;
    lines[0].final = true;
    post_transcript(ui.handle, lines);
    Meeting m;
    m.id = "e1";
    m.title = "대화";
    m.sourceLang = "ja";
    m.useCase = "talk";
    post_history(ui.handle, std::vector<Meeting>{m});
    // The empty list posted second replaces the first one, so the history ends empty.
    post_history(ui.handle, std::vector<Meeting>{});
    ui.pump();
    // mine gives the speaker label for oneself, and a final line of one's own waits for no
    // translation, giving 110.
    EXPECT_EQ(render(ui.app().transcript.get()), "[안녕||나|110]");
    EXPECT_EQ(render(ui.app().history.get()), "[]");
    post_history(ui.handle, std::vector<Meeting>{m});
    ui.pump();
    // The row comes from the Meeting record: talk kind, ja paired with the name ko gets, title,
    // empty age with no timestamps, is_talk 1.
    EXPECT_EQ(render(ui.app().history.get()), "[e1|대화 · 일본어 ↔ 한국어|대화||1]");
}

TEST(UiUpdates, TranscriptChangesEditTheRowsOfTheModelInPlace) {
    FakeUi ui;
    post_transcript(ui.handle, {});
    ui.pump();
    const auto model = ui.app().transcript.get();
    // Changes: text, translation, language, speaker, line, settled, final, mine.
    ui_transcript_changes(ui.handle, {
                                         {{0, "Hel"}, {}, "en", {}, 5, false, false, false},
                                         {{3, "lo"}, {}, "en", {}, 5, false, false, false},
                                         {{0, "네"}, {0, "Yes"}, "ko", {}, 6, true, true, true},
                                     });
    ui.pump();
    EXPECT_EQ(ui.app().transcript.get(), model) << "the model the window holds is changed, not replaced";
    EXPECT_EQ(render(model), "[Hello||상대|001; 네|Yes|나|110]");
    // The translation of the earlier line arrives: its row now reads the translation first.
    ui_transcript_changes(ui.handle, {{{5, ""}, {0, "안녕"}, "en", {}, 5, true, true, false}});
    ui.pump();
    EXPECT_EQ(render(model), "[안녕|Hello|상대|100; 네|Yes|나|110]");
    // A transcript without a model gets one with the lines: nothing is lost.
    ui.app().transcript.set(nullptr);
    ui_transcript_changes(ui.handle, {{{0, "x"}, {}, {}, {}, 7, false, false, false}});
    EXPECT_EQ(ui.pump(), 1);
    EXPECT_EQ(render(ui.app().transcript.get()), "[x||상대|001]");
    // A reading of the level meter that rides with the changes arrives in the same update.
    ui_transcript_changes(ui.handle, {{{0, "y"}, {}, {}, {}, 7, false, false, false}}, 0.25f);
    EXPECT_EQ(ui.pump(), 1);
    EXPECT_EQ(ui.app().input_level.get(), 0.25f);
    EXPECT_EQ(render(ui.app().transcript.get()), "[y||상대|001]");
}

}  // namespace
}  // namespace mirevox
