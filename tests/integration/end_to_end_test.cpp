// The application end to end, in this process: the real window (offscreen) and the real start-up,
// the local stand-in service and its speech stand-in on loopback, and a PulseAudio daemon of the
// test's own. Where a page is not there yet, the test raises AppState's callbacks as the page would
// and reads the properties it would show; the live meeting page is driven through the window.
#include <QtCore/QCoreApplication>
#include <QtCore/QEventLoop>
#include <QtGui/QKeyEvent>
#include <QtCore/QRectF>
#include <QtGui/QImage>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "src/account/account_file.h"
#include "src/account/endpoints.h"
#include "app/startup.h"
#include "src/platform/desktop.h"
#include "src/runtime/timings.h"
#include "src/state/prefs.h"
#include "tests/support/in_process_app.h"
#include "tests/support/pulse_daemon.h"
#include "tools/devserver/devserver.h"
#include "tools/devserver/speech_service.h"
#include "ui/frame/app_shell.h"
#include "ui/app_state/app_state.h"
#include "ui/frame/main_window.h"
#include "ui/pages/live_meeting/live_meeting_page.h"
#include "tests/ui_qt/qt_test_support.h"
#include "ui/pages/talk/talk_page.h"
#include "ui/toolkit/qt/qt_window.h"

namespace mirevox {
namespace {

using namespace std::chrono_literals;
using devserver::sentence_tokens;
using devserver::SpeechStep;
using devserver::tokens_reply;

// The other party asks about HB-200; the stand-in recognises it with its translation.
devserver::SpeechPlan price_question() {
    return {0,
            {{SpeechStep::Kind::send, 2,
              tokens_reply(sentence_tokens("Can we get 2,000 rolls of HB-200 by March?", "en", "1",
                                           "3월까지 HB-200을 2,000롤 받을 수 있을까요?", "ko")),
              0}},
            {}};
}

constexpr const char* kPassword = "end-to-end-password";

// The loudest sample of a frame of 16-bit little-endian audio.
int peak_of(const std::string& frame) {
    int peak = 0;
    for (std::size_t k = 0; k + 1 < frame.size(); k += 2) {
        const auto lo = static_cast<unsigned char>(frame[k]);
        const auto hi = static_cast<unsigned char>(frame[k + 1]);
        peak = std::max(peak, std::abs(static_cast<int>(static_cast<std::int16_t>(lo | (hi << 8)))));
    }
    return peak;
}

template <class Row>
std::vector<Row> rows_of(const ui::ModelHandle<Row>& model) {
    std::vector<Row> out;
    for (std::size_t i = 0; model && i < model->row_count(); ++i) out.push_back(*model->row_data(i));
    return out;
}

// The rows as they read: speaker, first and second text, final, waiting for a translation.
std::string describe(const std::vector<TranscriptLine>& rows) {
    std::string out;
    for (const auto& r : rows)
        out += "[" + speaker_label(r) + "|" + first_text(r) + "|" + second_text(r) + (r.final ? "|final" : "") +
               (waits_for_translation(r) ? "|waits" : "") + "] ";
    return out;
}

class EndToEnd : public ::testing::Test, protected testing::InProcessApp {
protected:
    // Started before any other thread of the program.
    static void SetUpTestSuite() { pulse_.start(); }
    static void TearDownTestSuite() { pulse_.stop(); }

    void SetUp() override {
        if (!pulse_.running()) GTEST_SKIP() << "PulseAudio cannot start here (pulseaudio -n with null sinks failed)";
        Timings t;
        t.stream_drain = 3s;
        t.ticker = 50ms;
        t.debounce = 100ms;
        t.notice = 500ms;
        set_timings(t);
        before_window = [this] {
            server->add_event(json::Value{{"title", "지난 회의"}});
            before_start();
        };
        devserver::Options options;
        options.password = kPassword;
        ASSERT_TRUE(start(std::move(options)).ok());
    }

    void TearDown() override {
        stop();
        set_timings(Timings{});
    }

    // Runs the window's event loop until `condition` holds, within `limit`.
    template <class F>
    bool pump_until(F condition, std::chrono::milliseconds limit = 20s) {
        return ui::testing::pump_until(condition, limit);
    }
    // Runs once the settings folder exists, before start-up reads it.
    virtual void before_start() {}
    // The stand-in answers the other party's sentence, then the user's own.
    void plan_two_sentences() {
        speech->plan(
            {0,
             {{SpeechStep::Kind::send, 2, tokens_reply(sentence_tokens("Hello there.", "en", "1", "안녕하세요.", "ko")), 0},
              {SpeechStep::Kind::send, 4, tokens_reply(sentence_tokens("반갑습니다.", "ko", "2", "Nice to meet you.", "en")),
               0}},
             {}});
    }

    static inline testing::PulseDaemon pulse_;
};

TEST_F(EndToEnd, SignInTalkOnPulseAudioAndEndWithASummary) {
    // Start-up: nobody signed in, the providers as the service lists them.
    ASSERT_TRUE(pump_until([&] { return rows_of(app().login_providers.get()).size() == 2; }));
    EXPECT_FALSE(app().signed_in.get());
    EXPECT_EQ(app().page.get(), "home");

    // E-mail sign-in, then the refresh fills the meeting list.
    app().email_login.call("tester@mirevox.test", std::string(kPassword));
    ASSERT_TRUE(pump_until([&] { return app().signed_in.get() && rows_of(app().history.get()).size() == 1; }))
        << "signed in " << app().signed_in.get() << ", error " << app().error_text.get();
    EXPECT_EQ(app().page.get(), "home");
    EXPECT_EQ(app().user_email.get(), "tester@mirevox.test");
    EXPECT_EQ(app().user_name.get(), "테스터");
    EXPECT_EQ(rows_of(app().history.get())[0].title, "지난 회의");
    EXPECT_TRUE(load_account().has_value());

    // A talk captures the microphone: the tone goes into the sink behind the "mic" source. The
    // stand-in answers the other party's sentence and then the user's own.
    plan_two_sentences();
    testing::Tone tone("mic_in", 1);
    ASSERT_TRUE(tone.playing());
    app().start_talk.call();
    ASSERT_TRUE(pump_until([&] { return app().live.get(); })) << "status " << app().status_text.get() << ", error "
                                                              << app().error_text.get();
    EXPECT_EQ(app().page.get(), "talk");
    EXPECT_EQ(app().status_text.get(), "통역 중");

    const std::string expected = "[상대|안녕하세요.|Hello there.|final] [나|반갑습니다.|Nice to meet you.|final] ";
    ASSERT_TRUE(pump_until([&] { return describe(rows_of(app().transcript.get())) == expected; }))
        << describe(rows_of(app().transcript.get()));

    // What reached the speech service: whole 100 ms frames carrying the tone.
    const auto heard = speech->connections();
    ASSERT_EQ(heard.size(), 1u);
    EXPECT_TRUE(heard[0].start_request.starts_with(R"({"api_key":"temp-)")) << heard[0].start_request;
    ASSERT_GE(heard[0].frames.size(), 4u);
    std::size_t loud = 0;
    for (const auto& f : heard[0].frames) {
        EXPECT_EQ(f.size(), 4800u);
        if (peak_of(f) > 8000) ++loud;
    }
    EXPECT_GE(loud, 2u) << "frames " << heard[0].frames.size();

    // The end: live off, the event reported ended, the summary of both sides shown, and the
    // refresh that follows lists the talk too.
    app().end_session.call();
    ASSERT_TRUE(pump_until([&] {
        return !app().live.get() && app().status_text.get() == "끝남" && !app().summary_theirs.get().empty();
    })) << "live " << app().live.get() << ", status " << app().status_text.get();
    EXPECT_EQ(app().summary_mine.get(), "· 반갑습니다.");
    EXPECT_EQ(app().summary_theirs.get(), "· 안녕하세요.");
    EXPECT_TRUE(app().error_text.get().empty()) << app().error_text.get();
    EXPECT_TRUE(speech->wait_until([](const auto& c) { return c.size() == 1 && c[0].end_of_audio; }));

    std::string event_id;
    std::vector<std::string> statuses;
    for (const auto& r : server->requests()) {
        if (r.method != "POST" || !r.path.starts_with("/api/rooms/")) continue;
        statuses.push_back(r.body);
        event_id = r.path.substr(std::string("/api/rooms/").size());
        event_id = event_id.substr(0, event_id.find('/'));
    }
    EXPECT_EQ(statuses, (std::vector<std::string>{R"({"status":"live"})", R"({"status":"ended"})"}));
    ASSERT_TRUE(server->event(event_id).has_value()) << event_id;
    EXPECT_EQ((*server->event(event_id))["status"], "ended");
    EXPECT_TRUE(pump_until([&] { return rows_of(app().history.get()).size() == 2; }));
}

// A notes folder holding one price list, named in the settings so that start-up loads it.
std::filesystem::path price_list_notes(const std::filesystem::path& folder) {
    std::filesystem::create_directories(folder);
    std::FILE* f = std::fopen((folder / "HB-200 가격표.md").c_str(), "w");
    EXPECT_NE(f, nullptr);
    if (f != nullptr) {
        std::fputs("---\ntype: 가격표\n---\nHB-200 rolls: 3.90 USD per roll for 2,000 rolls, delivery by March.\n", f);
        std::fclose(f);
    }
    Prefs prefs;
    prefs.vault = folder.string();
    save_prefs(prefs);
    return folder;
}

// A meeting with a notes folder, driven through the live meeting page in the window.
class MeetingEndToEnd : public EndToEnd {
protected:
    void before_start() override { notes_ = price_list_notes(config / "notes"); }

    ui::LiveMeetingPage* page() {
        auto* shell = static_cast<ui::AppShell*>(window->root().shell.instance.get());
        if (shell == nullptr) return nullptr;
        return static_cast<ui::LiveMeetingPage*>(shell->live_meeting_page.instance.get());
    }
    ui::qt::QtWindowBackend& backend() { return window->backend(); }
    // The labels the window's accessible items carry now.
    std::vector<std::string> labels() {
        std::vector<std::string> out;
        for (const auto& n : backend().accessible_nodes()) out.push_back(n.label);
        return out;
    }
    bool shows(const std::string& label) {
        const auto l = labels();
        return std::find(l.begin(), l.end(), label) != l.end();
    }
    QPointF centre_of(std::uint32_t node) {
        backend().sync();
        return backend().window_rect(page(), node).value_or(QRectF()).center();
    }
    ui::TalkPage* talk_page() {
        auto* shell = static_cast<ui::AppShell*>(window->root().shell.instance.get());
        return shell != nullptr ? static_cast<ui::TalkPage*>(shell->talk_page.instance.get()) : nullptr;
    }
    QPointF sidebar_centre(std::uint32_t node) {
        backend().sync();
        return backend().window_rect(window->root().shell.instance.get(), node).value_or(QRectF()).center();
    }
    void click(QPointF at) {
        backend().pointer_move(at, false);
        backend().pointer_press(at);
        backend().pointer_release(at);
    }

    std::filesystem::path notes_;
};

TEST_F(MeetingEndToEnd, TranscriptAndSuggestionOnThePageAndTheEndButtonEndsIt) {
    ASSERT_TRUE(pump_until([&] { return !app().vault_path.get().empty(); })) << "the notes folder was not loaded";
    app().email_login.call("tester@mirevox.test", std::string(kPassword));
    ASSERT_TRUE(pump_until([&] { return app().signed_in.get(); })) << app().error_text.get();
    backend().resized(QSize(1200, 800));

    // The other party asks; the stand-in recognises it with its translation.
    speech->plan(price_question());
    testing::Tone tone("mic_in", 1);
    ASSERT_TRUE(tone.playing());
    app().meeting_name.set("Northwind 정기 미팅");
    app().use_microphone.set(true);
    app().start_meeting.call();
    ASSERT_TRUE(pump_until([&] { return app().page.get() == "meeting" && page() != nullptr; }));
    ASSERT_TRUE(pump_until([&] { return app().live.get(); })) << app().status_text.get() << " " << app().error_text.get();
    EXPECT_TRUE(shows("Northwind 정기 미팅"));
    EXPECT_TRUE(shows("통역 중"));

    // The line appears as a row of the page: translation first, the words as spoken below.
    ASSERT_TRUE(pump_until([&] { return page()->rows.count() == 1 && shows("3월까지 HB-200을 2,000롤 받을 수 있을까요?"); }))
        << describe(rows_of(app().transcript.get()));
    EXPECT_TRUE(shows("Can we get 2,000 rolls of HB-200 by March?"));
    EXPECT_TRUE(shows("상대"));
    EXPECT_EQ(page()->hint.text.get(), "");

    // The debounce asks for suggestions with the notes as context; the cards show them.
    ASSERT_TRUE(pump_until([&] { return page()->cards.count() == 2; })) << app().suggestion_status.get();
    EXPECT_TRUE(shows("Could you tell me a little more about that?"));
    EXPECT_TRUE(shows("그 부분을 조금 더 설명해 주시겠어요?"));
    EXPECT_TRUE(shows("참고: HB-200 가격표")) << "the note the suggestion drew on";
    bool sent_notes = false;
    for (const auto& r : server->requests())
        if (r.path == "/api/mirevox/suggest" && r.body.find("HB-200") != std::string::npos) sent_notes = true;
    EXPECT_TRUE(sent_notes);

    // Typing in the compose field and Enter ask with the typed words; the field empties.
    click(centre_of(ui::node_of<&ui::LiveMeetingPage::compose, &ui::TextField::input>()));
    for (QChar c : QString("Let me check")) {
        QKeyEvent key(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
        backend().key_press(key);
    }
    EXPECT_EQ(app().compose_text.get(), "Let me check");
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, "\r");
    backend().key_press(enter);
    EXPECT_EQ(app().compose_text.get(), "");
    EXPECT_EQ(page()->compose.text.get(), "");
    ASSERT_TRUE(pump_until([&] {
        for (const auto& r : server->requests())
            if (r.path == "/api/mirevox/suggest" && r.body.find("Let me check") != std::string::npos) return true;
        return false;
    }));

    // The talk page meanwhile shows none of the meeting and cannot end it; "새 회의" leads back.
    const char* line = "3월까지 HB-200을 2,000롤 받을 수 있을까요?";
    click(sidebar_centre(ui::node_of<&ui::AppShell::sidebar, &ui::Sidebar::talk_touch>()));
    ASSERT_TRUE(pump_until([&] { return talk_page() != nullptr; })) << app().page.get();
    backend().sync();
    EXPECT_EQ(talk_page()->main_button.text.get(), "대화 시작");
    EXPECT_FALSE(talk_page()->main_button.enabled.get());
    EXPECT_FALSE(shows("대화 끝내기"));
    EXPECT_FALSE(shows(line));
    EXPECT_EQ(talk_page()->meter.instance.get(), nullptr);
    click(sidebar_centre(ui::node_of<&ui::AppShell::sidebar, &ui::Sidebar::new_touch>()));
    ASSERT_TRUE(pump_until([&] { return page() != nullptr; })) << app().page.get();

    // The end button ends the session.
    click(centre_of(ui::node_of<&ui::LiveMeetingPage::end, &ui::Button::frame>()));
    ASSERT_TRUE(pump_until([&] { return !app().live.get() && app().status_text.get() == "끝남"; }))
        << "live " << app().live.get() << ", status " << app().status_text.get();
    EXPECT_TRUE(shows("끝남"));
    EXPECT_FALSE(page()->end.enabled.get());
    EXPECT_TRUE(speech->wait_until([](const auto& c) { return c.size() == 1 && c[0].end_of_audio; }));

    // Ended, the meeting's lines stay on its page and never show on the talk page.
    EXPECT_TRUE(shows(line));
    click(sidebar_centre(ui::node_of<&ui::AppShell::sidebar, &ui::Sidebar::talk_touch>()));
    ASSERT_TRUE(pump_until([&] { return talk_page() != nullptr; })) << app().page.get();
    backend().sync();
    EXPECT_FALSE(shows(line));
    EXPECT_TRUE(shows("아래 '대화 시작'을 누르면 마이크로 듣기 시작해요."));
    EXPECT_TRUE(talk_page()->main_button.enabled.get());
}

// The accessible item with this label in the window's current frame, as a window rectangle.
std::optional<QRectF> find_label(ui::MainWindow& w, const std::string& label) {
    for (const auto& n : w.backend().accessible_nodes())
        if (n.label == label) return n.rect;
    return std::nullopt;
}

void click(ui::MainWindow& w, QPointF at) {
    w.backend().pointer_move(at, false);
    w.backend().pointer_press(at);
    w.backend().pointer_release(at);
}

TEST_F(EndToEnd, SignInSelectAPastMeetingOnTheListRestartItAndEndIt) {
    window->backend().render(QSize(1200, 800));
    app().email_login.call("tester@mirevox.test", std::string(kPassword));
    ASSERT_TRUE(pump_until([&] { return app().signed_in.get() && rows_of(app().history.get()).size() == 1; }))
        << "signed in " << app().signed_in.get() << ", error " << app().error_text.get();

    // The home page lists the refreshed history: one row, nothing selected yet.
    window->backend().render(QSize(1200, 800));
    auto* shell = static_cast<ui::AppShell*>(window->root().shell.instance.get());
    ASSERT_NE(shell, nullptr);
    auto* page = static_cast<ui::MeetingListPage*>(shell->meeting_list_page.instance.get());
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->table()->subtree_range(page, 1).end, 1u);
    ASSERT_TRUE(find_label(*window, "회의를 고르면 여기에 보여요."));
    const auto row = find_label(*window, "지난 회의");
    ASSERT_TRUE(row) << "the row's title is not on screen";

    // A click on the row selects it and the detail panel shows it.
    click(*window, row->center());
    ASSERT_TRUE(pump_until([&] { return app().selected_index.get() == 0; }));
    window->backend().render(QSize(1200, 800));
    EXPECT_FALSE(find_label(*window, "회의를 고르면 여기에 보여요."));
    EXPECT_TRUE(find_label(*window, "마지막 사용 · 방금"));
    const auto restart = find_label(*window, "이 회의 다시 시작");
    ASSERT_TRUE(restart);

    // Restarting captures the computer's sound and opens the live meeting page.
    testing::Tone tone("speaker", 2);
    ASSERT_TRUE(tone.playing());
    click(*window, restart->center());
    ASSERT_TRUE(pump_until([&] { return app().live.get() && app().page.get() == "meeting"; }))
        << "page " << app().page.get() << ", error " << app().error_text.get();
    window->backend().render(QSize(1200, 800));
    EXPECT_EQ(shell->meeting_list_page.instance.get(), nullptr);
    EXPECT_NE(shell->live_meeting_page.instance.get(), nullptr);
    EXPECT_EQ(app().session_title.get(), "지난 회의");

    // The same event was reported live again, then ended.
    app().end_session.call();
    ASSERT_TRUE(pump_until([&] { return !app().live.get() && !app().connecting.get(); }));
    std::vector<std::string> statuses;
    for (const auto& r : server->requests())
        if (r.method == "POST" && r.path.starts_with("/api/rooms/")) statuses.push_back(r.body);
    EXPECT_EQ(statuses, (std::vector<std::string>{R"({"status":"live"})", R"({"status":"ended"})"}));
    EXPECT_TRUE(app().error_text.get().empty()) << app().error_text.get();
}

// The same talk as a user has it: the sidebar and the talk page's main button clicked through the
// window's own mouse events, both parties' lines in the list of bubbles and in the facing cards,
// and the summary card under the talk once it has ended.
TEST_F(EndToEnd, TalkThroughTheWindowFromTheMainButtonToTheSummary) {
    ASSERT_TRUE(pump_until([&] { return rows_of(app().login_providers.get()).size() == 2; }));
    app().email_login.call("tester@mirevox.test", std::string(kPassword));
    ASSERT_TRUE(pump_until([&] { return app().signed_in.get(); })) << app().error_text.get();

    auto& backend = window->backend();
    backend.resized(QSize(1200, 800));
    backend.sync();
    auto shell = [&] { return static_cast<ui::AppShell*>(window->root().shell.instance.get()); };
    auto page = [&] {
        ui::AppShell* s = shell();
        return s != nullptr ? static_cast<ui::TalkPage*>(s->talk_page.instance.get()) : nullptr;
    };
    auto click_node = [&](const ui::TreeObject* tree, std::uint32_t node) {
        backend.sync();
        const auto r = backend.window_rect(tree, node);
        ASSERT_TRUE(r.has_value());
        ui::testing::click(backend.window(), r->center());
        backend.sync();
    };
    auto save = [&](const char* name) {  // MIREVOX_TEST_PNG_DIR=/tmp/x to look at the window
        if (const char* dir = std::getenv("MIREVOX_TEST_PNG_DIR"))
            backend.render(QSize(1200, 800)).save(QString::fromStdString(std::string(dir) + "/" + name + ".png"));
    };
    ASSERT_NE(shell(), nullptr);
    click_node(shell(), ui::node_of<&ui::AppShell::sidebar, &ui::Sidebar::talk_entry>());
    ASSERT_TRUE(pump_until([&] { return page() != nullptr; })) << app().page.get();
    // The sign-in's refresh of the history keeps the app busy ("준비 중…") for a moment.
    ASSERT_TRUE(pump_until([&] { return page()->main_button.text.get() == "대화 시작"; }))
        << page()->main_button.text.get();

    plan_two_sentences();
    testing::Tone tone("mic_in", 1);
    ASSERT_TRUE(tone.playing());
    constexpr std::uint32_t kButton = ui::node_of<&ui::TalkPage::main_button, &ui::Button::frame>();
    click_node(page(), kButton);
    ASSERT_TRUE(pump_until([&] { return app().live.get(); })) << app().status_text.get() << app().error_text.get();
    EXPECT_EQ(page()->main_button.text.get(), "대화 끝내기");

    // Both lines as bubbles: the other party's at the left in white, the user's at the right in blue.
    auto* list = static_cast<ui::TalkListView*>(page()->list_view.instance.get());
    ASSERT_NE(list, nullptr);
    ASSERT_TRUE(pump_until([&] {
        backend.sync();
        return list->rows.count() == 2 &&
               second_text(static_cast<ui::TalkRow*>(list->rows.instance_at(1)->get())->data.get()) == "Nice to meet you.";
    })) << describe(rows_of(app().transcript.get()));
    const QImage live = backend.render(QSize(1200, 800));
    save("talk-e2e-live");
    for (std::size_t i = 0; i < 2; ++i) {
        auto* row = static_cast<ui::TalkRow*>(list->rows.instance_at(i)->get());
        const auto bubble = backend.window_rect(row, 1);
        ASSERT_TRUE(bubble.has_value());
        const QRgb fill = live.pixel(static_cast<int>(bubble->left() + 6), static_cast<int>(bubble->bottom() - 6));
        EXPECT_EQ(fill & 0xFFFFFFu, row->data.get().mine ? 0x2F6BFFu : 0xFFFFFFu) << i;
    }
    EXPECT_EQ(static_cast<ui::TalkRow*>(list->rows.instance_at(0)->get())->main_text.text.get(), "안녕하세요.");

    // What reached the speech service: whole 100 ms frames carrying the tone.
    const auto heard = speech->connections();
    ASSERT_EQ(heard.size(), 1u);
    std::size_t loud = 0;
    for (const auto& f : heard[0].frames)
        if (peak_of(f) > 8000) ++loud;
    EXPECT_GE(loud, 2u) << "frames " << heard[0].frames.size();

    // Ended with the same button; the summary card shows both sides under the talk.
    click_node(page(), kButton);
    ASSERT_TRUE(pump_until([&] {
        backend.sync();
        return !app().live.get() && page()->summary.instance.get() != nullptr && !app().summary_theirs.get().empty() &&
               !app().summary_mine.get().empty() && page()->main_button.text.get() == "대화 시작";
    })) << "live " << app().live.get() << ", busy " << app().busy.get() << ", status " << app().status_text.get();
    auto* summary = static_cast<ui::SummaryPanel*>(page()->summary.instance.get());
    EXPECT_EQ(summary->mine.text.get(), "· 반갑습니다.");
    EXPECT_EQ(summary->theirs.text.get(), "· 안녕하세요.");
    save("talk-e2e-ended");

    // The toggle is back: the facing cards show the same talk, each in its reader's language: the
    // other person's card in English, the user's in Korean.
    const auto header = backend.window_rect(page(), ui::node_of<&ui::TalkPage::header_row>());
    ASSERT_TRUE(header.has_value());
    ui::testing::click(backend.window(),
                       QPointF(header->left() + page()->toggle_x() + 0.75 * page()->toggle_width(), header->center().y()));
    ASSERT_TRUE(pump_until([&] {
        backend.sync();
        return page()->face_view.instance.get() != nullptr;
    }));
    EXPECT_EQ(app().talk_layout.get(), 1);
    auto* face = static_cast<ui::FaceToFaceView*>(page()->face_view.instance.get());
    ASSERT_EQ(face->partner_rows.count(), 2u);
    auto text_of = [](const ui::TreeHandle* row) { return static_cast<ui::FaceToFaceRowA*>(row->get())->text.text.get(); };
    EXPECT_EQ(text_of(face->partner_rows.instance_at(0)), "Hello there.");
    EXPECT_EQ(text_of(face->partner_rows.instance_at(1)), "Nice to meet you.");
    EXPECT_EQ(static_cast<ui::FaceToFaceRowB*>(face->own_rows.instance_at(0)->get())->text.text.get(), "안녕하세요.");
    EXPECT_EQ(static_cast<ui::FaceToFaceRowB*>(face->own_rows.instance_at(1)->get())->text.text.get(), "반갑습니다.");
    EXPECT_NE(page()->summary.instance.get(), nullptr);
    save("talk-e2e-face");
}

// A folder picker that answers one folder, as a user choosing it would.
class PickedFolder : public platform::FolderPicker {
public:
    explicit PickedFolder(std::string folder) : folder_(std::move(folder)) {}
    std::optional<std::string> pick_folder(const std::string&) override { return folder_; }

private:
    std::string folder_;
};

// Notes and settings as a user meets them: a folder of notes connected from the notes page, searched
// by typing into its field, then settings opened and the user signed out, all through the window.
class NotesAndSettings : public EndToEnd {
protected:
    void before_start() override {
        folder_ = config / "vault";
        std::filesystem::create_directories(folder_);
        const std::pair<const char*, const char*> notes[] = {
            {"가격 정책.md", "---\ntype: 결정\n---\n무료 요금제는 월 60분, 프로 요금제는 무제한.\n"},
            {"Onboarding.md", "---\ntype: guide\n---\nAccounts, laptop setup and the first week.\n"},
            {"주간 회의.md", "---\ntype: 회의록\n---\n다음 분기 로드맵과 가격 검토.\n"},
        };
        for (const auto& [name, text] : notes) {
            std::FILE* f = std::fopen((folder_ / name).c_str(), "w");
            ASSERT_NE(f, nullptr);
            std::fputs(text, f);
            std::fclose(f);
        }
        services.folder_picker = std::make_shared<PickedFolder>(folder_.string());
    }
    bool click_label(const std::string& label) {
        window->backend().sync();
        const auto at = find_label(*window, label);
        if (!at) return false;
        click(*window, at->center());
        return true;
    }
    std::filesystem::path folder_;
};

TEST_F(NotesAndSettings, ConnectAFolderSearchItOpenSettingsAndSignOut) {
    window->backend().render(QSize(1200, 800));
    app().email_login.call("tester@mirevox.test", std::string(kPassword));
    ASSERT_TRUE(pump_until([&] { return app().signed_in.get(); }));

    ASSERT_TRUE(click_label("내 노트"));
    ASSERT_TRUE(pump_until([&] { return app().page.get() == "notes"; }));
    ASSERT_TRUE(click_label("노트 폴더 고르기"));
    ASSERT_TRUE(pump_until([&] { return rows_of(app().notes.get()).size() == 3; }));
    window->backend().sync();
    EXPECT_TRUE(find_label(*window, folder_.string() + " · 노트 3개"));
    EXPECT_TRUE(find_label(*window, "다른 폴더 고르기"));

    // Typing into the search field: the rows follow each keystroke.
    window->backend().sync();
    auto nodes = window->backend().accessible_nodes();
    auto input = std::find_if(nodes.begin(), nodes.end(), [](const auto& n) { return n.role == ui::ROLE_TEXT_INPUT; });
    ASSERT_NE(input, nodes.end());
    click(*window, input->rect.center());
    ui::testing::send_commit(window->backend().window(), QString::fromUtf8("가격"));
    ASSERT_TRUE(pump_until([&] { return rows_of(app().notes.get()).size() == 2; }));
    EXPECT_EQ(app().note_query.get(), "가격");
    window->backend().sync();
    EXPECT_TRUE(find_label(*window, folder_.string() + " · 노트 2개"));
    ui::testing::send_key(window->backend().window(), Qt::Key_Backspace, Qt::NoModifier, "\b");
    ui::testing::send_key(window->backend().window(), Qt::Key_Backspace, Qt::NoModifier, "\b");
    ASSERT_TRUE(pump_until([&] { return rows_of(app().notes.get()).size() == 3; }));

    // Settings: the account, then sign-out back to the login screen.
    ASSERT_TRUE(click_label("설정"));
    ASSERT_TRUE(pump_until([&] { return app().page.get() == "settings"; }));
    window->backend().sync();
    EXPECT_TRUE(find_label(*window, "tester@mirevox.test"));
    ASSERT_TRUE(click_label("로그아웃"));
    ASSERT_TRUE(pump_until([&] { return !app().signed_in.get(); }));
    EXPECT_FALSE(std::filesystem::exists(config / "mirevox" / "account.json"));
}

// The whole app as a user meets it, with nothing but pointer clicks, keys and input-method text on
// the real window: sign in, the history, a new meeting named in Korean on the microphone with lines
// and a suggestion, a face-to-face talk in both views with its summary, another notes folder and a
// search, the default pair changed in settings, and sign-out.
class WalkThrough : public NotesAndSettings {
protected:
    void before_start() override {
        NotesAndSettings::before_start();
        // The folder the settings name at start: suggestions during the meeting draw on it.
        price_list_notes(config / "first-notes");
    }
    void type(const QString& text) {
        for (QChar c : text) {
            QKeyEvent key(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
            window->backend().key_press(key);
        }
    }
    // The text inputs of the current frame, in drawing order.
    std::vector<QRectF> inputs() {
        window->backend().sync();
        std::vector<QRectF> out;
        for (const auto& n : window->backend().accessible_nodes())
            if (n.role == ui::ROLE_TEXT_INPUT) out.push_back(n.rect);
        return out;
    }
    bool shows(const std::string& label) {
        window->backend().sync();
        return find_label(*window, label).has_value();
    }
};

TEST_F(WalkThrough, EveryPageReachedByClickingAndTyping) {
    auto& w = *window;
    w.backend().resized(QSize(1200, 800));
    ASSERT_TRUE(pump_until([&] { return rows_of(app().login_providers.get()).size() == 2; }));

    // Sign in: the e-mail and the password typed, the button clicked.
    auto fields = inputs();
    ASSERT_EQ(fields.size(), 2u);
    click(w, fields[0].center());
    type("tester@mirevox.test");
    click(w, fields[1].center());
    type(QString::fromStdString(kPassword));
    ASSERT_TRUE(click_label("로그인"));
    ASSERT_TRUE(pump_until([&] { return app().signed_in.get() && shows("지난 회의"); })) << app().error_text.get();

    // The meeting list's actions, and the header's start above it, that fail say so right there, as
    // the window's notice, and leave nothing behind for the new-meeting page's error line.
    const std::string listed_id = rows_of(app().history.get()).at(0).id;
    const struct {
        const char* button;
        std::string method, path, sentence;
    } list_failures[] = {
        {"새로고침", "GET", "/api/tenants/tenant-1/events", "목록을 지금은 불러올 수 없어요."},
        {"이 회의 다시 시작", "GET", "/api/tenants/tenant-1/events/" + listed_id, "이 회의를 열 수 없어요."},
        {"● 회의 통역 시작", "POST", "/api/tenants/tenant-1/events", "새 회의를 만들 수 없어요."},
    };
    ASSERT_TRUE(click_label("지난 회의"));
    ASSERT_TRUE(pump_until([&] { return shows("이 회의 다시 시작"); }));
    for (const auto& f : list_failures) {
        SCOPED_TRACE(f.button);
        server->script(f.method, f.path, devserver::Reply::error(403, f.sentence));
        ASSERT_TRUE(click_label(f.button));
        ASSERT_TRUE(pump_until([&] { return shows(f.sentence) && !app().busy.get(); }));
        EXPECT_EQ(app().notice.get(), f.sentence);
        EXPECT_EQ(app().error_text.get(), "");
        EXPECT_EQ(app().page.get(), "home");
        EXPECT_TRUE(shows("지난 회의"));  // the list keeps its rows
        ASSERT_TRUE(pump_until([&] { return !shows(f.sentence); }));  // the notice goes after its time
    }

    // A new meeting, named in Korean through the input method, on the microphone.
    ASSERT_TRUE(click_label("새 회의"));
    ASSERT_TRUE(pump_until([&] { return app().page.get() == "new"; }));
    EXPECT_EQ(app().error_text.get(), "");
    EXPECT_FALSE(shows(list_failures[0].sentence));
    fields = inputs();
    ASSERT_EQ(fields.size(), 1u);
    click(w, fields[0].center());
    ui::testing::send_preedit(w.backend().window(), QString::fromUtf8("주"));
    ui::testing::send_commit(w.backend().window(), QString::fromUtf8("주간 회의"));
    EXPECT_EQ(app().meeting_name.get(), "주간 회의");
    ASSERT_TRUE(click_label("마이크 (마주 보는 회의)"));
    EXPECT_TRUE(app().use_microphone.get());
    speech->plan(price_question());
    testing::Tone tone("mic_in", 1);
    ASSERT_TRUE(tone.playing());
    ASSERT_TRUE(click_label("● 통역 시작"));
    ASSERT_TRUE(pump_until([&] { return app().live.get() && app().page.get() == "meeting"; })) << app().error_text.get();
    EXPECT_TRUE(shows("주간 회의"));
    ASSERT_TRUE(pump_until([&] { return shows("3월까지 HB-200을 2,000롤 받을 수 있을까요?"); }));
    ASSERT_TRUE(pump_until([&] { return shows("참고: HB-200 가격표"); })) << app().suggestion_status.get();
    // Other pages, the talk page included, do not lose the running meeting: "새 회의" leads back.
    ASSERT_TRUE(click_label("대화 통역"));
    ASSERT_TRUE(pump_until([&] { return app().page.get() == "talk"; }));
    ASSERT_TRUE(click_label("회의 목록"));
    ASSERT_TRUE(pump_until([&] { return app().page.get() == "home" && shows("지난 회의"); }));
    ASSERT_TRUE(click_label("새 회의"));
    ASSERT_TRUE(pump_until([&] { return app().page.get() == "meeting" && shows("3월까지 HB-200을 2,000롤 받을 수 있을까요?"); }));
    EXPECT_TRUE(app().live.get());
    ASSERT_TRUE(click_label("끝내기"));
    ASSERT_TRUE(pump_until([&] { return !app().live.get() && !app().busy.get(); }));

    // A face-to-face talk: started with the main button, both views, ended with its summary.
    ASSERT_TRUE(click_label("대화 통역"));
    ASSERT_TRUE(pump_until([&] { return app().page.get() == "talk" && shows("대화 시작"); }));
    plan_two_sentences();
    ASSERT_TRUE(click_label("대화 시작"));
    ASSERT_TRUE(pump_until([&] { return app().live.get(); })) << app().error_text.get();
    ASSERT_TRUE(pump_until([&] { return shows("안녕하세요.") && shows("반갑습니다."); }))
        << describe(rows_of(app().transcript.get()));
    ASSERT_TRUE(click_label("대화 끝내기"));
    ASSERT_TRUE(pump_until([&] { return !app().live.get() && shows("정해진 것") && shows("대화 시작"); }));
    ASSERT_TRUE(click_label("마주 보기"));
    ASSERT_TRUE(pump_until([&] { return app().talk_layout.get() == 1 && shows("상대에게 보이는 쪽"); }));
    EXPECT_TRUE(shows("· 안녕하세요."));
    EXPECT_TRUE(shows("· 반갑습니다."));
    ASSERT_TRUE(click_label("목록형"));
    ASSERT_TRUE(pump_until([&] { return app().talk_layout.get() == 0; }));

    // Another notes folder, searched as the user types.
    ASSERT_TRUE(click_label("내 노트"));
    ASSERT_TRUE(pump_until([&] { return app().page.get() == "notes" && shows("다른 폴더 고르기"); }));
    ASSERT_TRUE(click_label("다른 폴더 고르기"));
    ASSERT_TRUE(pump_until([&] { return rows_of(app().notes.get()).size() == 3; }));
    fields = inputs();
    ASSERT_EQ(fields.size(), 1u);
    click(w, fields[0].center());
    ui::testing::send_commit(w.backend().window(), QString::fromUtf8("가격"));
    ASSERT_TRUE(pump_until([&] { return rows_of(app().notes.get()).size() == 2; }));

    // Settings: the other party's default language chosen from its list, then sign-out.
    ASSERT_TRUE(click_label("설정"));
    ASSERT_TRUE(pump_until([&] { return app().page.get() == "settings" && shows("상대 언어"); }));
    auto* shell = static_cast<ui::AppShell*>(w.root().shell.instance.get());
    ASSERT_NE(shell, nullptr);
    auto* settings = static_cast<ui::TreeObject*>(shell->settings_page.instance.get());
    ASSERT_NE(settings, nullptr);
    w.backend().sync();
    const auto box = w.backend().window_rect(settings, 20);  // the "상대 언어" selector's box
    ASSERT_TRUE(box.has_value());
    click(w, box->center());
    ASSERT_EQ(w.backend().popup_count(), 1u);
    ASSERT_TRUE(click_label("일본어"));
    ASSERT_TRUE(pump_until([&] { return app().their_lang.get() == "ja"; }));
    EXPECT_EQ(load_prefs().their_lang, std::optional<std::string>("ja"));
    ASSERT_TRUE(click_label("로그아웃"));
    ASSERT_TRUE(pump_until([&] { return !app().signed_in.get() && inputs().size() == 2; }));
}

}  // namespace
}  // namespace mirevox
