/*
 * Fills a window's AppState with fixed sample data and opens the page a name picks, with no
 * network or account involved. Small helpers wrap row vectors in shared list models and build
 * history and transcript rows. `fill_demo` writes the account, list and session properties first,
 * then branches on the page name to set the page, the talk layout and whether interpreting shows
 * as live.
 */
#include "app/demo.h"

#include <memory>
#include <string>
#include <vector>

#include "ui/app_state/app_state.h"

namespace mirevox {

namespace {

// Each call makes a new VectorModel, so every list property gets a model handle of its own.
template <class Row>
ui::ModelHandle<Row> model(std::vector<Row> rows) {
    return std::make_shared<ui::VectorModel<Row>>(std::move(rows));
}

// `talk` marks the entry as a talk rather than a meeting.
HistoryRow history_row(std::string id, std::string title, std::string subtitle, std::string last_used, bool talk) {
    HistoryRow r;
    r.id = std::move(id);
    r.title = std::move(title);
    r.subtitle = std::move(subtitle);
    r.last_used = std::move(last_used);
    r.is_talk = talk;
    return r;
}

// Takes the line built by line_reading from the two texts and the speaker side, then gives it a
// fixed id.
TranscriptLine line(std::uint64_t id, std::string first, std::string second, bool mine) {
    TranscriptLine l = line_reading(std::move(first), std::move(second), mine);
    l.id = id;
    return l;
}

}  // namespace

void fill_demo(ui::AppState& app, std::string_view page) {
    // Only "login" leaves the user signed out; every other name shows the signed-in shell.
    app.signed_in.set(page != "login");
    app.user_name.set("도담");
    app.user_email.set("dodam@example.com");

    app.history.set(model<HistoryRow>({
        history_row("1", "Northwind 정기 미팅", "회의 · 영어 ↔ 한국어", "방금", false),
        history_row("2", "Sakura Electronics 첫 상담", "회의 · 일본어 ↔ 한국어", "2시간 전", false),
        history_row("3", "오사카 출장 · 거래처 방문", "대화 · 일본어 ↔ 한국어", "1일 전", true),
        history_row("4", "투자사 IR 미팅", "회의 · 영어 ↔ 한국어", "3일 전", false),
    }));
    app.transcript.set(model<TranscriptLine>({
        line(1, "HB-200을 2,000롤 주문하면 단가가 얼마인가요?", "What's your price for HB-200 if we order 2,000 rolls?",
             false),
        line(2, "두께는 0.1mm로 생각하시나요?", "Are you thinking of the 0.1mm thickness?", true),
        line(3, "네, 그리고 3월 말까지 받을 수 있을까요?", "Yes, and could we get them by the end of March?", false),
    }));
    app.suggestions.set(model<SuggestionRow>({
        {"For 2,000 rolls of 0.1mm, the price is $3.90 per roll, FOB Busan.",
         "0.1mm 2,000롤이면 롤당 3.90달러, 부산 본선인도 조건입니다.", "HB-200 가격표"},
        {"Lead time is six weeks, so ordering by mid-February works for end of March.",
         "납기가 6주라서 2월 중순까지 발주하시면 3월 말에 맞출 수 있습니다.", "표준 납기"},
    }));
    app.suggestion_status.set("참고한 노트: HB-200 가격표, 표준 납기");

    app.notes.set(model<NoteHit>({
        {"HB-200 양면 테이프", "제품", "접착력이 좋고 0.1mm·0.2mm 두 가지"},
        {"HB-200 가격표", "가격표", "1,000롤 이상 롤당 3.90달러(FOB 부산)"},
        {"표준 납기", "정책", "2,000롤까지 6주"},
    }));
    app.vault_path.set("C:/Users/me/Documents/영업 노트");
    app.session_title.set("Northwind 정기 미팅");

    // Live by default; the branches below turn it off for every page except "meeting", "talk" and
    // "talk-face".
    app.live.set(true);
    app.status_text.set("통역 중");
    app.elapsed.set("12:48");
    app.input_level.set(0.12f);

    if (page == "new") {
        app.page.set("new");
        app.live.set(false);
    } else if (page == "talk-face") {
        app.page.set("talk");
        app.session_is_talk.set(true);
        app.talk_layout.set(1);
    } else if (page == "home") {
        app.page.set("home");
        app.selected_index.set(0);
        app.live.set(false);
    } else if (page == "talk") {
        app.page.set("talk");
        app.session_is_talk.set(true);
        app.talk_layout.set(0);
    } else {
        // Any other name, such as "login", "notes" or "settings", becomes the page name as given.
        app.page.set(std::string(page));
        if (page != "meeting") app.live.set(false);
    }
}

}  // namespace mirevox
