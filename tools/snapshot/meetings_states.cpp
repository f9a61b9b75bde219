/*
 * Defines the meeting-page snapshot states as a constant table of names and plain function
 * pointers that fill an AppState, with an optional scroll of the history list. Each entry starts
 * from home or new_meeting. The list states fill the history from one generator, so the row
 * contents depend only on the row count.
 */
#include "tools/snapshot/meetings_states.h"

#include <array>
#include <string>
#include <vector>

#include "ui/app_state/app_state.h"
#include "ui/toolkit/model.h"

namespace mirevox::ui {

namespace {

void home(AppState& s) {
    s.signed_in.set(true);
    s.user_name.set("김미래");
    s.user_email.set("mirae@example.com");
    s.page.set(Page::home);
}

// Calls home first to get the signed-in user, then replaces the page it set.
void new_meeting(AppState& s) {
    home(s);
    s.page.set(Page::new_meeting);
}

// Builds n rows that cycle through five titles and five ages, with IDs "ev-<i>". Row i is a talk
// when i % 3 == 1. From i = 5 on, the title gets " #<i + 1>", so row 5 reads titles[0] + " #6".
ModelHandle<HistoryRow> history(std::size_t n) {
    const char* titles[] = {"Northwind 정기 미팅", "디자인 리뷰", "고객 인터뷰 (도쿄)", "주간 동기화", "채용 면접 — 프론트엔드"};
    const char* ages[] = {"방금", "12분 전", "3시간 전", "2일 전", "9일 전"};
    std::vector<HistoryRow> rows;
    for (std::size_t i = 0; i < n; ++i) {
        const bool talk = i % 3 == 1;
        rows.push_back(HistoryRow{"ev-" + std::to_string(i),
                                  talk ? "대화 · 일본어 ↔ 한국어" : "회의 · 영어 ↔ 한국어",
                                  std::string(titles[i % 5]) + (i >= 5 ? " #" + std::to_string(i + 1) : ""),
                                  ages[i % 5], talk});
    }
    return make_model(std::move(rows));
}

// Captureless lambdas convert to the function pointers that MeetingsState holds, which lets the
// table be constexpr. Only home-rows-scrolled sets a wheel (-340). home-selected-talk picks row 1,
// which history marks as a talk, while home-selected picks row 2, which is not a talk.
constexpr std::array kStates{
    MeetingsState{"home-empty", [](AppState& s) { home(s); }},
    MeetingsState{"home-loading", [](AppState& s) { home(s); s.busy.set(true); }},
    MeetingsState{"home-one-row", [](AppState& s) { home(s); s.history.set(history(1)); }},
    MeetingsState{"home-rows", [](AppState& s) { home(s); s.history.set(history(40)); }},
    MeetingsState{"home-rows-scrolled", [](AppState& s) { home(s); s.history.set(history(40)); s.selected_index.set(7); },
                  -340},
    MeetingsState{"home-selected", [](AppState& s) { home(s); s.history.set(history(6)); s.selected_index.set(2); }},
    MeetingsState{"home-selected-talk", [](AppState& s) { home(s); s.history.set(history(6)); s.selected_index.set(1); }},
    MeetingsState{"home-selected-busy",
                  [](AppState& s) { home(s); s.history.set(history(6)); s.selected_index.set(0); s.busy.set(true); }},
    MeetingsState{"home-selected-live",
                  [](AppState& s) { home(s); s.history.set(history(6)); s.selected_index.set(0); s.live.set(true); }},
    MeetingsState{"home-selected-long",
                  [](AppState& s) {
                      home(s);
                      // A single hand-written row with much longer strings than history produces;
                      // it is selected below.
                      s.history.set(make_model(std::vector{HistoryRow{
                          "ev-long", "회의 · 포르투갈어 ↔ 한국어 · 아주 긴 부제목이 한 줄을 넘어서 잘리는 경우",
                          "2026년 하반기 글로벌 파트너 온보딩 워크숍 — 라틴 아메리카 지역 담당자들과의 정기 미팅",
                          "14일 전", false}}));
                      s.selected_index.set(0);
                  }},
    // A reload of the list that failed: the sentence as the window's notice, the rows kept.
    MeetingsState{"home-refresh-failed",
                  [](AppState& s) {
                      home(s);
                      s.history.set(history(6));
                      s.selected_index.set(2);
                      s.notice.set("계정 준비가 아직 끝나지 않았습니다. 웹 대시보드를 한 번 연 뒤 다시 해 주세요.");
                  }},
    MeetingsState{"home-index-past-end", [](AppState& s) { home(s); s.history.set(history(3)); s.selected_index.set(5); }},
    MeetingsState{"new-idle", [](AppState& s) { new_meeting(s); }},
    MeetingsState{"new-named-microphone",
                  [](AppState& s) { new_meeting(s); s.meeting_name.set("주간 동기화"); s.use_microphone.set(true); }},
    MeetingsState{"new-busy", [](AppState& s) { new_meeting(s); s.busy.set(true); }},
    MeetingsState{"new-connecting", [](AppState& s) { new_meeting(s); s.connecting.set(true); }},
    MeetingsState{"new-live", [](AppState& s) { new_meeting(s); s.live.set(true); }},
    MeetingsState{"new-error",
                  [](AppState& s) {
                      new_meeting(s);
                      s.error_text.set("서버에 연결하지 못했어요. 인터넷 연결을 확인하고 다시 시도해 주세요.");
                  }},
};

}  // namespace

// The span views the static table, so it stays valid for the whole run; callers search it by name.
std::span<const MeetingsState> meetings_states() { return kStates; }

}  // namespace mirevox::ui
