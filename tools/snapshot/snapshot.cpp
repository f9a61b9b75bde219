/*
 * Turns a named state set, or a caller's fill function, into a rendered main window, then writes a
 * PNG and optionally a JSON list of its accessible items. Named sets live in two tables: the local
 * state_sets and meetings_states. Both name listing and lookup go through them in that order.
 * take_snapshot checks the size and scale, creates the window, fills its AppState, may scroll the
 * history list once, renders, and writes the files.
 */
#include "tools/snapshot/snapshot.h"

#include <QtCore/QFile>
#include <QtGui/QImage>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "app/demo.h"
#include "src/records/json.h"
#include "tools/snapshot/meetings_states.h"
#include "ui/app_state/app_state.h"
#include "ui/frame/main_window.h"
#include "ui/toolkit/model.h"

namespace mirevox::ui {

namespace {

// The base of most sets: a signed-in user with a name, an e-mail and an app version. The page is
// left as it was.
void signed_in(AppState& s) {
    s.signed_in.set(true);
    s.user_name.set("김미래");
    s.user_email.set("mirae@example.com");
    s.app_version.set("0.4.0");
}

// Signs in, then sets the page by its string name. Any string is passed on unchanged, including
// "archive" and "" from later sets.
void on_page(AppState& s, const char* page) {
    signed_in(s);
    s.page.set(page);
}

// Makes n notes titled "노트 1" to "노트 <n>"; every other field is left default-constructed.
ModelHandle<NoteHit> notes(std::size_t n) {
    std::vector<NoteHit> rows(n);
    for (std::size_t i = 0; i < n; ++i) rows[i].title = "노트 " + std::to_string(i + 1);
    return make_model<NoteHit>(std::move(rows));
}

// Notes as a folder of real-looking notes lists them.
ModelHandle<NoteHit> folder_notes() {
    // Six notes of three strings each; the fifth has an empty second string.
    return make_model<NoteHit>({
        {"주간 회의 2024-05-13", "회의록", "다음 분기 로드맵과 채용 계획을 논의했다. 결정: 디자인 리뷰는 격주로…"},
        {"Onboarding checklist", "guide", "Accounts, laptop setup, the first week's meetings and who to ask…"},
        {"가격 정책", "결정", "무료 요금제는 월 60분, 프로 요금제는 무제한. 교육 기관 할인 30%."},
        {"고객 인터뷰 — 한빛상사", "인터뷰", "통역 지연이 1초를 넘으면 대화가 끊긴다는 의견. 요약 기능은 호평."},
        {"Release notes 0.4", "", "Face-to-face talk, notes folder suggestions, faster start."},
        {"용어집", "참고", "STT: 음성 인식, MT: 기계 번역, 볼트: 옵시디언 노트 폴더"},
    });
}

void notes_linked(AppState& s) {
    on_page(s, "notes");
    s.vault_path.set("/home/mirae/Documents/Obsidian Vault");
    s.notes.set(folder_notes());
}

// The live meeting page as a session leaves it: title, status, and whether it is live.
void meeting(AppState& s, bool live, bool connecting, const char* status) {
    // Only live changes the elapsed time and input level: live gives "03:27" and 0.09, otherwise
    // "00:00" and 0.
    on_page(s, "meeting");
    s.session_title.set("Northwind 정기 미팅");
    s.live.set(live);
    s.connecting.set(connecting);
    s.status_text.set(status);
    s.elapsed.set(live ? "03:27" : "00:00");
    s.input_level.set(live ? 0.09f : 0.0f);
}

// A long meeting: Korean and English lines, translations on half of them, the newest still growing.
ModelHandle<TranscriptLine> long_transcript(std::size_t n) {
    static const char* theirs[] = {"이번 분기 물량은 지난번보다 조금 늘어날 것 같습니다.",
                                   "납기를 2주 정도 앞당길 수 있을까요?", "샘플은 다음 주 화요일까지 보내 드릴게요."};
    static const char* theirs_en[] = {"We expect this quarter's volume to be a little higher than last time.",
                                      "Could you bring the delivery forward by about two weeks?",
                                      "We'll send the samples by next Tuesday."};
    static const char* mine[] = {"좋습니다. 단가는 기존 조건 그대로 유지할게요.", "창고 일정부터 확인해 보겠습니다."};
    std::vector<TranscriptLine> rows;
    // Row i takes mine[i % 2] when i % 3 == 1, and theirs[i % 3] otherwise, with the English text
    // only when i is even. So i = 0 gives theirs[0] with theirs_en[0], i = 1 gives mine[1], i = 2
    // gives theirs[2] with theirs_en[2], and i = 3 gives theirs[0] without English.
    for (std::size_t i = 0; i < n; ++i) {
        if (i % 3 == 1) rows.push_back(line_reading(mine[i % 2], "", true));
        else rows.push_back(line_reading(theirs[i % 3], i % 2 == 0 ? theirs_en[i % 3] : "", false));
    }
    // Appended after the loop, so it is always the newest row and the model holds n + 1 rows. It
    // is the only row given a fourth argument, false.
    rows.push_back(line_reading("And one more thing about the packaging", "", false, false));
    return make_model(std::move(rows));
}

ModelHandle<SuggestionRow> suggestions() {
    // Three suggestions of three strings each; the second has an empty third string and the third
    // has an empty second string.
    return make_model<SuggestionRow>(
        {{"We can keep the current unit price and confirm the schedule by Friday.",
          "기존 단가를 유지하고 금요일까지 일정을 확정해 드릴 수 있어요.", "HB-200 가격표, 표준 납기"},
         {"Could you share the expected volume per month?", "월별 예상 물량을 알려 주실 수 있을까요?", ""},
         {"Samples next Tuesday work for us.", "", "샘플 정책"}});
}
// An empty list is what the login-none set passes.
void providers(AppState& s, std::vector<std::string> ids) { s.login_providers.set(make_model<std::string>(std::move(ids))); }
// A face-to-face talk: the user speaks Korean, the other person English (each line as its bubble
// reads it: in Korean first).
ModelHandle<TranscriptLine> talk_lines(std::size_t repeat = 1) {
    std::vector<TranscriptLine> base = {
        line_reading("안녕하세요, 오늘 와 주셔서 감사합니다.", "Hello, thank you for coming today.", true),
        line_reading("초대해 주셔서 감사해요. 일정부터 시작할까요?", "Thanks for having me. Shall we start with the schedule?",
                     false),
        line_reading("네, 다음 주 화요일까지 초안을 보내 드릴게요.", "Yes, I will send you the draft by next Tuesday.", true),
        line_reading("That works. Could you also include the budget?", "", false, false),
    };
    std::vector<TranscriptLine> rows;
    // The four base lines are copied repeat times, so talk_lines(40) gives 160 lines and a repeat
    // of 0 gives an empty model.
    for (std::size_t r = 0; r < repeat; ++r) rows.insert(rows.end(), base.begin(), base.end());
    return make_model<TranscriptLine>(std::move(rows));
}

// The talk page with the lines and flags of a talk.
void on_talk_page(AppState& s) {
    on_page(s, "talk");
    // Adds the talk flag on top of the talk page; the transcript and the live state are left to
    // the callers.
    s.session_is_talk.set(true);
}

// A summary of as many points as a two-minute talk leaves.
std::string summary_points(const char* point, int n) {
    std::string out;
    // Numbers each point from 1 and puts it on its own line after "· ". For example, n = 2 with
    // point p gives "· p 1\n· p 2"; an n of 0 or less gives an empty string.
    for (int i = 0; i < n; ++i) out += (i > 0 ? "\n· " : "· ") + std::string(point) + " " + std::to_string(i + 1);
    return out;
}

void talk_ended(AppState& s) {
    on_talk_page(s);
    s.transcript.set(talk_lines());
    s.summary_mine.set("· 다음 주 화요일까지 초안을 보낸다\n· 예산안을 함께 보낸다");
    s.summary_theirs.set("· 일정부터 정하자고 했다\n· 예산을 포함해 달라고 했다");
}

void talk_live(AppState& s) {
    on_talk_page(s);
    s.live.set(true);
    s.elapsed.set("03:12");
    s.input_level.set(0.12f);
    s.transcript.set(talk_lines());
}

// Each later screen adds its own set here.
const std::vector<std::pair<std::string, std::function<void(AppState&)>>>& state_sets() {
    // Built only once, on first use. apply_state_set takes the first match and searches this table
    // before meetings_states, so a repeated name would only ever run its first entry. "login"
    // applies nothing and leaves the AppState as the window created it.
    static const std::vector<std::pair<std::string, std::function<void(AppState&)>>> sets = {
        {"login", [](AppState&) {}},
        {"login-none", [](AppState& s) { providers(s, {}); }},
        {"login-two", [](AppState& s) { providers(s, {"google", "kakao"}); }},
        {"login-three", [](AppState& s) { providers(s, {"google", "naver", "kakao"}); }},
        {"login-busy", [](AppState& s) { s.busy.set(true); }},
        {"login-pending", [](AppState& s) { providers(s, {"google", "kakao"}); s.browser_login_pending.set(true); }},
        {"login-error", [](AppState& s) { s.error_text.set("이메일 또는 비밀번호가 맞지 않습니다."); }},
        {"login-everything",
         [](AppState& s) {
             providers(s, {"google", "naver", "kakao"});
             s.browser_login_pending.set(true);
             s.error_text.set("이 로그인 방법은 아직 켜져 있지 않습니다. 다른 방법으로 로그인해 주세요.");
         }},
        {"home", signed_in},
        {"new", [](AppState& s) { on_page(s, "new"); }},
        {"meeting", [](AppState& s) { on_page(s, "meeting"); }},
        {"meeting-connecting", [](AppState& s) { meeting(s, false, true, "연결 중"); }},
        {"meeting-live-empty", [](AppState& s) { meeting(s, true, false, "통역 중"); }},
        {"meeting-demo", [](AppState& s) { fill_demo(s, "meeting"); }},
        {"meeting-long",
         [](AppState& s) {
             meeting(s, true, false, "통역 중");
             s.transcript.set(long_transcript(1000));
             s.suggestions.set(suggestions());
             s.suggestion_status.set("참고한 노트: HB-200 가격표, 표준 납기, 샘플 정책");
             s.compose_text.set("금요일까지 확정해 드릴게요");
         }},
        {"meeting-ended",
         [](AppState& s) {
             // meeting() sets elapsed to "00:00" when not live; this set then overrides it.
             meeting(s, false, false, "끝남");
             s.elapsed.set("48:12");
             s.transcript.set(long_transcript(6));
         }},
        {"meeting-ended-empty", [](AppState& s) { meeting(s, false, false, "끝남"); }},
        {"meeting-suggest-loading",
         [](AppState& s) {
             meeting(s, true, false, "통역 중");
             s.transcript.set(long_transcript(4));
             s.suggestion_status.set("답변을 고르는 중…");
         }},
        {"meeting-suggest-failed",
         [](AppState& s) {
             meeting(s, true, false, "다시 연결 중");
             s.transcript.set(long_transcript(4));
             s.suggestion_status.set("답변 제안 서버에 연결하지 못했습니다. 네트워크 연결을 확인한 뒤 제안 받기를 다시 "
                                     "눌러 주세요.");
         }},
        {"meeting-long-title",
         [](AppState& s) {
             meeting(s, true, false, "통역 중");
             s.session_title.set("Northwind 정기 미팅 — 2분기 물량, 납기, 샘플, 포장 사양과 결제 조건까지 한 번에 정리하는 자리");
             s.transcript.set(long_transcript(2));
         }},
        {"talk", on_talk_page},
        {"talk-live", talk_live},
        {"talk-connecting",
         [](AppState& s) {
             on_talk_page(s);
             s.connecting.set(true);
         }},
        {"talk-preparing",
         [](AppState& s) {
             on_talk_page(s);
             s.busy.set(true);
         }},
        {"talk-during-meeting",  // a meeting runs: none of its lines or controls on the talk page
         [](AppState& s) {
             // The page is switched to talk after meeting() set it to meeting, so the meeting's
             // live flag and transcript stay in the state while the talk page is shown.
             meeting(s, true, false, "통역 중");
             s.transcript.set(long_transcript(6));
             s.page.set("talk");
         }},
        {"talk-face",
         [](AppState& s) {
             talk_live(s);
             s.talk_layout.set(1);
         }},
        {"talk-long",
         [](AppState& s) {
             talk_live(s);
             s.transcript.set(talk_lines(40));
         }},
        {"talk-face-long",
         [](AppState& s) {
             talk_live(s);
             s.talk_layout.set(1);
             s.transcript.set(talk_lines(40));
         }},
        {"talk-ended", talk_ended},
        {"talk-ended-long-summary",
         [](AppState& s) {
             // talk_ended sets two short summaries; these replace them with 30 numbered points
             // each.
             talk_ended(s);
             s.summary_mine.set(summary_points("다음 주 화요일까지 초안을 보낸다", 30));
             s.summary_theirs.set(summary_points("일정부터 정하자고 했다", 30));
         }},
        {"talk-face-ended-long-summary",
         [](AppState& s) {
             talk_ended(s);
             s.talk_layout.set(1);
             s.summary_mine.set(summary_points("다음 주 화요일까지 초안을 보낸다", 30));
             s.summary_theirs.set(summary_points("일정부터 정하자고 했다", 30));
         }},
        {"talk-failed",
         [](AppState& s) {
             on_talk_page(s);
             s.error_text.set("통역 서버 연결이 끊겼습니다.");
         }},
        {"notes", [](AppState& s) { on_page(s, "notes"); s.notes.set(notes(128)); }},
        {"settings", [](AppState& s) { on_page(s, "settings"); }},
        {"home-live", [](AppState& s) { signed_in(s); s.live.set(true); }},
        {"notes-linked", notes_linked},
        {"notes-search",
         [](AppState& s) {
             notes_linked(s);
             s.note_query.set("회의");
             // row_data(0).value() takes the first of the six folder notes, so the search shows
             // exactly one hit.
             s.notes.set(make_model<NoteHit>({folder_notes()->row_data(0).value()}));
         }},
        {"notes-no-hits",
         [](AppState& s) {
             // The notes model is replaced with an empty one, while the linked folder path stays.
             notes_linked(s);
             s.note_query.set("없는 말");
             s.notes.set(make_model<NoteHit>({}));
         }},
        {"notes-long-path",
         [](AppState& s) {
             notes_linked(s);
             s.vault_path.set("/home/mirae/Documents/회사/프로젝트/2024/미레복스/고객 인터뷰와 회의록과 아주 긴 "
                              "폴더 이름이 이어지는 노트 보관함");
         }},
        {"settings-long-name",
         [](AppState& s) {
             on_page(s, "settings");
             s.user_name.set("김미래 (Mirevox 제품 디자인 및 사용자 경험 총괄 책임자)");
             s.their_lang.set("ja");
             s.their_lang_name.set("일본어");
         }},
        {"unknown-page", [](AppState& s) { on_page(s, "archive"); }},
        {"empty-page", [](AppState& s) { on_page(s, ""); }},
        {"notice", [](AppState& s) { signed_in(s); s.notice.set("노트 폴더를 연결했어요."); }},
        {"notice-login", [](AppState& s) { s.notice.set("노트 폴더를 연결했어요."); }},
        {"notice-long",
         [](AppState& s) {
             signed_in(s);
             s.notice.set("노트 폴더를 연결했어요. 이 알림은 아주 길어서 알약보다 넓게 양쪽으로 똑같이 넘쳐 나가는지 "
                          "확인하기 위한 문장입니다.");
         }},
        {"long-name",
         [](AppState& s) {
             signed_in(s);
             s.user_name.set("김미래 (Mirevox 제품 디자인 및 사용자 경험 총괄 책임자)");
             s.user_email.set("mirae.kim.product.design.lead@very-long-company-domain.example.com");
             s.notes.set(notes(3));
         }},
        {"no-name",
         [](AppState& s) {
             // The name is cleared after signed_in set it, and the page is set directly, without
             // on_page.
             signed_in(s);
             s.user_name.set("");
             s.page.set("settings");
         }},
    };
    return sets;
}

// A failed open and a short write both give "cannot write <path>". No newline is added here; the
// caller appends it.
Status write_file(const std::string& path, const QByteArray& bytes) {
    QFile f(QString::fromStdString(path));
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size()) return fail("cannot write " + path);
    return ok_status();
}

}  // namespace

// Any role value other than the three listed maps to "none".
const char* role_name(std::uint8_t role) {
    switch (role) {
        case ROLE_TEXT: return "text";
        case ROLE_IMAGE: return "image";
        case ROLE_TEXT_INPUT: return "text-input";
        default: return "none";
    }
}

// Names come out in lookup order: this file's table first, then the meeting states.
std::vector<std::string> snapshot_state_names() {
    std::vector<std::string> names;
    for (const auto& [name, apply] : state_sets()) names.push_back(name);
    for (const MeetingsState& m : meetings_states()) names.emplace_back(m.name);
    return names;
}

// A linear search by exact name. An unknown name leaves the state untouched and fails with
// "unknown state set: <name>".
Status apply_state_set(AppState& state, std::string_view name) {
    for (const auto& [n, apply] : state_sets())
        if (n == name) {
            apply(state);
            return ok_status();
        }
    for (const MeetingsState& m : meetings_states())
        if (m.name == name) {
            m.apply(state);
            return ok_status();
        }
    return fail("unknown state set: " + std::string(name));
}

// The output has the shape {"width": W, "height": H, "items": [{"role", "label", "value", "rect":
// [x, y, w, h]}, ...]}, with items in node order. "password" is added only to text-input items.
std::string accessible_json(const std::vector<qt::AccessibleNode>& nodes, int width, int height) {
    json::Value items = json::Value::array();
    for (const auto& n : nodes) {
        json::Value item = json::Value::object();
        item["role"] = role_name(n.role);
        item["label"] = n.label;
        item["value"] = n.value;
        if (n.role == ROLE_TEXT_INPUT) item["password"] = n.password;
        item["rect"] = json::Value::array({n.rect.x(), n.rect.y(), n.rect.width(), n.rect.height()});
        items.push_back(std::move(item));
    }
    json::Value doc = json::Value::object();
    doc["width"] = width;
    doc["height"] = height;
    doc["items"] = std::move(items);
    return json::write(doc);
}

Status take_snapshot(const SnapshotOptions& o) {
    // Width and height must each be 1 to 8192, and scale must lie in (0, 4]. Writing !(o.scale >
    // 0) instead of o.scale <= 0 also rejects NaN, which strtod returns for "nan"; strtod returns
    // 0 for a non-number, and that is rejected too.
    if (o.width <= 0 || o.height <= 0 || o.width > 8192 || o.height > 8192 || !(o.scale > 0) || o.scale > 4)
        return fail("size or scale out of range");
    auto created = MainWindow::create();
    if (!created) return fail(created.error());
    MainWindow& window = **created;
    // A fill function wins over the state name; when one is set, the name is never looked up.
    if (o.fill) {
        o.fill(window.app_state());
    } else {
        if (Status s = apply_state_set(window.app_state(), o.state); !s) return s;
        // Only a meetings state with a nonzero wheel scrolls. The window is rendered once first,
        // then gets one wheel event of (0, wheel) at (500, 400), and the final render below shows
        // the scrolled list.
        for (const MeetingsState& m : meetings_states())
            if (m.name == o.state && m.wheel != 0) {  // over the history list
                window.backend().render(QSize(o.width, o.height), o.scale);
                window.backend().wheel(QPointF(500, 400), QPointF(0, m.wheel));
            }
    }
    // Uses the size and scale validated above; the accessible nodes for the JSON are read after
    // this render.
    const QImage image = window.backend().render(QSize(o.width, o.height), o.scale);
    if (!image.save(QString::fromStdString(o.png_path), "PNG")) return fail("cannot write " + o.png_path);
    // Without a JSON path, the snapshot ends once the PNG is saved.
    if (o.json_path.empty()) return ok_status();
    return write_file(o.json_path, QByteArray::fromStdString(accessible_json(window.backend().accessible_nodes(), o.width, o.height) + "\n"));
}

}  // namespace mirevox::ui
