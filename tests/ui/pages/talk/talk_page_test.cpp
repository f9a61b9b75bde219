// The talk page on the component harness. Text is measured by the fake measurer (a character is
// half the font size wide, a line 1.5 x the size high), so widths and heights are exact.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "tests/support/component_harness.h"
#include "ui/app_state/app_state.h"
#include "ui/pages/talk/talk_page.h"

namespace mirevox::ui {
namespace {

using testing::ComponentHarness;
using testing::Measure;
using P = TalkPage;

enum Part : std::uint32_t { kToggle, kList, kFace, kSummary, kError, kMeter, kStatus };
constexpr std::uint32_t kViewport = node_of<&TalkListView::viewport>(), kContent = node_of<&TalkListView::content>(),
                        kBubble = node_of<&TalkRow::bubble>();
constexpr std::uint32_t kPartnerSide = node_of<&FaceToFaceView::partner_side>(),
                        kOwnSide = node_of<&FaceToFaceView::own_side>(),
                        kPartnerLabel = node_of<&FaceToFaceView::partner_label>(),
                        kOwnLabel = node_of<&FaceToFaceView::own_label>();
constexpr std::uint32_t kHeading = node_of<&SummaryPanel::heading>(), kMine = node_of<&SummaryPanel::mine>(),
                        kTheirs = node_of<&SummaryPanel::theirs>();
constexpr std::uint32_t kMeterFill = node_of<&TalkLevelMeter::fill>();

TranscriptLine line(std::string text, std::string second, bool mine, bool final = true) {
    return line_reading(std::move(text), std::move(second), mine, final);
}

// The text a line's row reads first, and the one it reads second, to change in place.
std::string& first_of(TranscriptLine& l) { return translation_first(l) ? l.translation : l.text; }
std::string& second_of(TranscriptLine& l) { return translation_first(l) ? l.text : l.translation; }

std::vector<TranscriptLine> talk(std::size_t n) {
    std::vector<TranscriptLine> out;
    for (std::size_t i = 0; i < n; ++i)
        out.push_back(i % 2 == 0 ? line("안녕하세요 " + std::to_string(i), "Hello " + std::to_string(i), true)
                                 : line("Fine, thanks " + std::to_string(i), "네, 고마워요 " + std::to_string(i), false));
    return out;
}

// The height of a facing row's 20 px text wrapped at `width`, as the fake measurer answers it.
float fake_height(const std::string& text, float width) {
    const std::size_t per_line = std::max<std::size_t>(1, static_cast<std::size_t>(width / 10));
    const std::size_t n = code_points(text);
    return 30.0f * static_cast<float>(n == 0 ? 1 : (n + per_line - 1) / per_line);
}

class TalkPageTest : public ::testing::Test {
protected:
    // The session the flags describe is a talk unless a case says otherwise.
    explicit TalkPageTest(int w = 1000, int hgt = 700) : h(w, hgt, Measure::Fake) {
        h.state().session_is_talk.set(true);
        h.sync();
    }
    P& page() { return h.component(); }
    TreeObject* part(Part p) { return h.instance(page(), p); }
    template <class T>
    T& part_as(Part p) {
        TreeObject* t = part(p);
        if (t == nullptr) throw std::runtime_error("part missing");
        return *static_cast<T*>(t);
    }
    QRectF button() { return h.rect(page(), node_of<&P::main_button, &Button::frame>()); }
    // The centre of the accessible item with this label (a toggle's segment).
    QPointF centre_of(const char* label) {
        for (const auto& a : h.accessible())
            if (a.label == label) return a.rect.center();
        ADD_FAILURE() << label;
        return QPointF();
    }
    void set_talk(std::vector<TranscriptLine> lines) {
        sync_rows(h.state().transcript, std::move(lines));  // as the window is given a talk
        h.sync();
    }
    std::vector<std::string> labels() {
        std::vector<std::string> out;
        for (const auto& a : h.accessible()) out.push_back(a.label);
        return out;
    }
    bool has_label(const std::string& s) {
        for (const auto& l : labels())
            if (l == s) return true;
        return false;
    }
    ComponentHarness<P> h;
};

TEST_F(TalkPageTest, MainButtonFollowsTheSessionFlags) {
    struct Case {
        bool live, connecting, busy;
        const char* text;
        ButtonStyle style;
        bool enabled;
        const char* raises;  // nullptr: nothing
    };
    const Case cases[] = {
        {false, false, false, "대화 시작", ButtonStyle::Primary, true, "start_talk"},
        {false, false, true, "준비 중…", ButtonStyle::Primary, false, nullptr},
        {false, true, false, "대화 끝내기", ButtonStyle::Danger, true, "end_session"},
        {false, true, true, "대화 끝내기", ButtonStyle::Danger, false, nullptr},
        {true, false, false, "대화 끝내기", ButtonStyle::Danger, true, "end_session"},
        {true, true, true, "대화 끝내기", ButtonStyle::Danger, true, "end_session"},
        {true, false, true, "대화 끝내기", ButtonStyle::Danger, true, "end_session"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.text) + " live " + std::to_string(c.live) + " connecting " +
                     std::to_string(c.connecting) + " busy " + std::to_string(c.busy));
        h.state().live.set(c.live);
        h.state().connecting.set(c.connecting);
        h.state().busy.set(c.busy);
        h.sync();
        EXPECT_EQ(page().main_button.text.get(), c.text);
        EXPECT_EQ(page().main_button.style.get(), c.style);
        EXPECT_EQ(page().main_button.enabled.get(), c.enabled);
        EXPECT_TRUE(has_label(c.text));
        h.clear_calls();
        h.click(button().center());
        EXPECT_EQ(h.count("start_talk"), c.raises != nullptr && std::string(c.raises) == "start_talk" ? 1 : 0);
        EXPECT_EQ(h.count("end_session"), c.raises != nullptr && std::string(c.raises) == "end_session" ? 1 : 0);
        // The button is 48 high and centred in the action row, whatever its label.
        EXPECT_EQ(button().height(), 48);
        EXPECT_EQ(button().bottom(), 700 - 24);
    }
}

// While a meeting connects or runs the page has no session of its own: no meter, no time, the
// main button "대화 시작" and disabled; the meeting's lines show in neither view, also once it has
// ended. The same flags of a talk give the talk's controls and lines.
TEST_F(TalkPageTest, AMeetingShowsNeitherItsControlsNorItsLines) {
    struct Case {
        bool talk, live, connecting, busy;
        const char* text;
        bool enabled;
        bool indicators;  // meter and elapsed time, no toggle
        const char* raises;  // nullptr: nothing
    };
    const Case cases[] = {
        {false, false, true, false, "대화 시작", false, false, nullptr},
        {false, false, true, true, "대화 시작", false, false, nullptr},
        {false, true, false, false, "대화 시작", false, false, nullptr},
        {false, true, false, true, "대화 시작", false, false, nullptr},
        {false, false, false, false, "대화 시작", true, false, "start_talk"},  // the meeting has ended
        {true, true, false, false, "대화 끝내기", true, true, "end_session"},
        {true, false, false, false, "대화 시작", true, false, "start_talk"},    // the talk has ended
    };
    h.state().elapsed.set("03:12");
    for (std::int32_t layout : {0, 1}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::to_string(layout) + " case " + std::to_string(&c - cases));
            AppState& s = h.state();
            s.talk_layout.set(TalkLayout{layout});
            s.session_is_talk.set(c.talk);
            s.live.set(c.live);
            s.connecting.set(c.connecting);
            s.busy.set(c.busy);
            set_talk({line("안녕하세요", "Hello", true), line("Good morning", "좋은 아침이에요", false)});
            EXPECT_EQ(page().main_button.text.get(), c.text);
            EXPECT_EQ(page().main_button.style.get(), std::string(c.text) == "대화 끝내기" ? ButtonStyle::Danger : ButtonStyle::Primary);
            EXPECT_EQ(page().main_button.enabled.get(), c.enabled);
            EXPECT_EQ(part(kMeter) != nullptr, c.indicators);
            EXPECT_EQ(part(kStatus) != nullptr, c.indicators);
            EXPECT_EQ(part(kToggle) != nullptr, !c.indicators);
            EXPECT_EQ(has_label("03:12"), c.indicators);
            for (const char* l : {"안녕하세요", "Hello", "Good morning", "좋은 아침이에요"}) EXPECT_EQ(has_label(l), c.talk) << l;
            if (layout == 0) {
                auto& view = part_as<TalkListView>(kList);
                EXPECT_EQ(view.rows.count(), c.talk ? 2u : 0u);
                if (!c.talk) {
                    EXPECT_TRUE(has_label(TalkEmptyState::kIdle));
                }
            } else {
                auto& view = part_as<FaceToFaceView>(kFace);
                EXPECT_EQ(view.partner_rows.count(), c.talk ? 2u : 0u);
                EXPECT_EQ(view.own_rows.count(), c.talk ? 2u : 0u);
            }
            h.clear_calls();
            h.click(button().center());
            EXPECT_EQ(h.count("start_talk"), c.raises != nullptr && std::string(c.raises) == "start_talk" ? 1 : 0);
            EXPECT_EQ(h.count("end_session"), c.raises != nullptr && std::string(c.raises) == "end_session" ? 1 : 0);
        }
    }
}

TEST_F(TalkPageTest, SevenPartsExistByTheirConditions) {
    struct Case {
        bool live;
        bool connecting;
        std::int32_t layout;
        const char* mine;
        const char* theirs;
        const char* error;
        std::array<bool, 7> exist;  // toggle, list, face, summary, error, meter, status
    };
    const Case cases[] = {
        {false, false, 0, "", "", "", {true, true, false, false, false, false, false}},
        {false, true, 0, "", "", "", {true, true, false, false, false, false, false}},
        {true, false, 0, "", "", "", {false, true, false, false, false, true, true}},
        {true, false, 1, "", "", "", {false, false, true, false, false, true, true}},
        {false, false, 2, "", "", "", {true, false, false, false, false, false, false}},
        {false, false, -1, "", "", "", {true, false, false, false, false, false, false}},
        {false, false, 0, "· 정함", "", "", {true, true, false, true, false, false, false}},
        {false, false, 1, "", "· decided", "", {true, false, true, true, false, false, false}},
        {false, false, 0, "", "", "연결이 끊겼어요.", {true, true, false, false, true, false, false}},
        {true, false, 0, "· a", "· b", "오류", {false, true, false, true, true, true, true}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(&c - cases));
        AppState& s = h.state();
        s.live.set(c.live);
        s.connecting.set(c.connecting);
        s.talk_layout.set(TalkLayout{c.layout});
        s.summary_mine.set(c.mine);
        s.summary_theirs.set(c.theirs);
        s.error_text.set(c.error);
        h.sync();
        for (std::uint32_t p = 0; p < 7; ++p) EXPECT_EQ(part(static_cast<Part>(p)) != nullptr, c.exist[p]) << "part " << p;
    }
}

TEST_F(TalkPageTest, ColumnAndRowsKeepMarginsSpacingAndHeights) {
    h.state().summary_mine.set("· 하나");
    h.state().error_text.set("오류가 났어요.");
    h.sync();
    const QRectF header = h.rect(page(), node_of<&P::header_row>());
    const QRectF expl = h.rect(page(), node_of<&P::explanation>());
    const QRectF langs = h.rect(page(), node_of<&P::language_row>());
    const QRectF list = h.rect(*part(kList), 0);
    const QRectF summary = h.rect(*part(kSummary), 0);
    const QRectF error = h.rect(*part(kError), 0);
    const QRectF action = h.rect(page(), node_of<&P::action_row>());
    EXPECT_EQ(header.top(), 24);
    EXPECT_EQ(header.height(), 36);  // the toggle's height
    const QRectF cells[] = {header, expl, langs, list, summary, error, action};
    for (std::size_t i = 0; i < std::size(cells); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(cells[i].left(), 24);
        EXPECT_EQ(cells[i].width(), 1000 - 48);
        if (i > 0) {
            EXPECT_EQ(cells[i].top(), cells[i - 1].bottom() + 14);
        }
    }
    EXPECT_EQ(langs.height(), 40);
    EXPECT_EQ(error.height(), 1.5 * 13);  // one wrapped line of 13 px
    EXPECT_EQ(action.height(), 48);
    EXPECT_EQ(action.bottom(), 700 - 24);
    // The toggle stands at the header row's right end.
    EXPECT_EQ(page().toggle_x() + page().toggle_width(), 952);

    // Idle: the button alone in the middle of the row.
    EXPECT_EQ(button().center().x(), 500);
    // Live: the toggle goes, the header shrinks to the title's line, and meter, time and button are
    // centred as a group.
    h.state().live.set(true);
    h.state().elapsed.set("03:12");
    h.sync();
    EXPECT_EQ(h.rect(page(), node_of<&P::header_row>()).height(), 1.5 * 22);
    const QRectF track = h.rect(*part(kMeter), 0);
    EXPECT_EQ(track.width(), 120);
    EXPECT_EQ(track.height(), 10);
    EXPECT_EQ(track.top(), action.top() + 15);
    const QRectF time = h.rect(*part(kStatus), 0);
    EXPECT_EQ(time.left(), track.right() + 14);
    EXPECT_EQ(button().left(), time.right() + 14);
    EXPECT_EQ(track.left() - 24, 976 - button().right());
}

class NarrowTalkPageTest : public TalkPageTest {
protected:
    NarrowTalkPageTest() : TalkPageTest(358, 700) {}
};

TEST_F(NarrowTalkPageTest, SelectorsNeverNarrowerThan150) {
    h.state().their_lang_name.set("아주 아주 긴 언어 이름이에요 정말로");
    h.state().my_lang_name.set("또 다른 아주 긴 언어 이름이에요");
    h.sync();
    EXPECT_GE(page().language_pair.their.width.get(), 150);
    EXPECT_GE(page().language_pair.mine.width.get(), 150);
    EXPECT_EQ(page().language_pair.mine.x.get(), page().language_pair.their.width.get() + 10);
    EXPECT_EQ(page().layout_constraints(0).min, 358);
}

TEST_F(TalkPageTest, BubblesClampTheirWidthAndTakeTheirSideAndColours) {
    const std::string long_text(100, 'a');
    set_talk({line("hi", "", true), line(std::string(30, 'b'), "", false), line(long_text, "", false),
              line("c", std::string(60, 'd'), true)});
    auto& view = part_as<TalkListView>(kList);
    struct Case {
        float width;
        bool right;
    };
    // 16 px main text: 8 per character; 12 px secondary: 6; a bubble is its widest text + 56.
    const Case cases[] = {{120, true}, {30 * 8 + 56, false}, {560, false}, {60 * 6 + 56, true}};
    const QRectF viewport = h.rect(view, kViewport);
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(i);
        TreeObject* row = h.instance(view, 1, i);
        ASSERT_NE(row, nullptr);
        const QRectF bubble = h.rect(*row, kBubble);
        EXPECT_EQ(bubble.width(), cases[i].width);
        EXPECT_EQ(cases[i].right ? bubble.right() : bubble.left(), cases[i].right ? viewport.right() : viewport.left());
        const std::uint32_t fill = h.pixel(bubble.left() + 6, bubble.bottom() - 6);
        EXPECT_EQ(fill, cases[i].right ? 0x2F6BFFu : 0xFFFFFFu);
        if (!cases[i].right) {  // the other party's outline
            EXPECT_EQ(h.pixel(bubble.left() + 0.5, bubble.center().y()), 0xE5E8EBu);
            EXPECT_EQ(static_cast<TalkRow*>(row)->main_text.color.get(), Brush(0xFF191F28u));
        } else {
            EXPECT_EQ(static_cast<TalkRow*>(row)->main_text.color.get(), Brush(0xFFFFFFFFu));
        }
    }
    // A long line wraps inside 532 (66 characters) and makes its bubble taller: two lines of 24,
    // 10 above and 30 below.
    EXPECT_EQ(h.rect(h.instance(view, 1, 2), kBubble).height(), 2 * 24 + 40);
    // With a secondary line: 10, main 24, 13, secondary 18, 20.
    EXPECT_EQ(h.rect(h.instance(view, 1, 3), kBubble).height(), 10 + 24 + 13 + 18 + 20);
    // Rows stand from the top, 6 apart.
    EXPECT_EQ(h.rect(h.instance(view, 1, 0), 0).top(), viewport.top());
    EXPECT_EQ(h.rect(h.instance(view, 1, 1), 0).top(), h.rect(h.instance(view, 1, 0), 0).bottom() + 6);
}

TEST_F(TalkPageTest, HintByLiveFlagUntilTheFirstLine) {
    struct Case {
        bool live;
        const char* hint;
    };
    for (const Case c : {Case{false, TalkEmptyState::kIdle}, Case{true, TalkEmptyState::kLive}}) {
        h.state().live.set(c.live);
        h.sync();
        const QRectF frame = h.rect(*part(kList), 0);
        TreeObject* hint = h.instance(*part(kList), 0);
        ASSERT_NE(hint, nullptr);
        EXPECT_EQ(static_cast<TalkEmptyState*>(hint)->text.text.get(), c.hint);
        EXPECT_EQ(h.rect(*hint, 0).topLeft(), frame.topLeft() + QPointF(18, 18));
        EXPECT_TRUE(has_label(c.hint));
    }
    EXPECT_EQ(std::string(TalkEmptyState::kIdle), "아래 '대화 시작'을 누르면 마이크로 듣기 시작해요.");
    EXPECT_EQ(std::string(TalkEmptyState::kLive), "말해 보세요. 두 사람 말이 여기에 차례로 쌓여요.");
    set_talk({line("첫 줄", "", true)});
    EXPECT_EQ(h.instance(*part(kList), 0), nullptr);
    const QRectF frame = h.rect(*part(kList), 0);
    EXPECT_EQ(h.rect(*part(kList), kViewport).top(), frame.top() + 18);
    EXPECT_EQ(h.rect(*part(kList), kViewport).height(), frame.height() - 36);
}

TEST_F(TalkPageTest, FollowsTheEndUntilTheUserScrollsAwayAndAgainOnceBackAtTheEnd) {
    set_talk(talk(30));
    auto& view = part_as<TalkListView>(kList);
    const QRectF viewport = h.rect(view, kViewport);
    auto last_bottom = [&] {
        const std::size_t n = view.rows.count();
        return h.rect(h.instance(view, 1, n - 1), kBubble).bottom();
    };
    EXPECT_EQ(last_bottom(), viewport.bottom());
    set_talk(talk(31));
    EXPECT_EQ(last_bottom(), viewport.bottom());
    // The last line grows: the content moves up at once.
    auto grown = talk(31);
    first_of(grown.back()) += std::string(200, 'x');
    set_talk(grown);
    EXPECT_EQ(last_bottom(), viewport.bottom());

    h.wheel(viewport.center(), 240);
    h.sync();
    // The end has left the view: the content runs on below it and the last row is no longer
    // walked. The lowest row still in view is the one to watch.
    auto content_bottom = [&] { return h.rect(view, kContent).bottom(); };
    const double bottom_after_scroll = content_bottom();
    EXPECT_GT(bottom_after_scroll, viewport.bottom());
    EXPECT_TRUE(h.rect(h.instance(view, 1, view.rows.count() - 1), 0).isNull());
    auto drawn = [&](std::size_t i) { return !h.rect(h.instance(view, 1, i), 0).isNull(); };
    std::size_t lowest = 0;
    while (!drawn(lowest)) ++lowest;
    while (drawn(lowest + 1)) ++lowest;
    const QRectF lowest_after_scroll = h.rect(h.instance(view, 1, lowest), 0);
    EXPECT_LT(lowest_after_scroll.top(), viewport.bottom());
    EXPECT_GE(h.rect(view, kContent).top() + view.row_y(static_cast<std::int32_t>(lowest) + 1), viewport.bottom());
    auto more = grown;
    for (const auto& l : talk(4)) more.push_back(l);
    set_talk(more);
    EXPECT_EQ(h.rect(h.instance(view, 1, lowest), 0), lowest_after_scroll);
    EXPECT_GT(content_bottom(), bottom_after_scroll);

    // Scrolled back down to the end: the newest line is followed again.
    h.wheel(viewport.center(), -100000);
    h.sync();
    EXPECT_EQ(last_bottom(), viewport.bottom());
    for (const auto& l : talk(3)) more.push_back(l);
    set_talk(more);
    EXPECT_EQ(last_bottom(), viewport.bottom());

    // A new list view follows again.
    h.state().talk_layout.set(TalkLayout::face_to_face);
    h.sync();
    h.state().talk_layout.set(TalkLayout::list);
    h.sync();
    auto& fresh = part_as<TalkListView>(kList);
    EXPECT_EQ(h.rect(h.instance(fresh, 1, fresh.rows.count() - 1), kBubble).bottom(), h.rect(fresh, kViewport).bottom());
}

// A talk that arrives whole (the page opened over a long talk): the rows around what shows are
// there at once, measured; the other lines are measured over later turns of the event loop, and
// then every line stands where its own words put it. Only rows around the viewport have an
// instance, wherever it is scrolled to.
TEST_F(TalkPageTest, ALongTalkKeepsRowsAroundTheViewportAndIsMeasuredOverLaterTurns) {
    std::vector<TranscriptLine> lines = talk(1500);
    for (std::size_t i = 0; i < lines.size(); i += 7) first_of(lines[i]) += std::string(150, 'w');  // wraps
    for (std::size_t i = 3; i < lines.size(); i += 11) second_of(lines[i]).clear();
    set_talk(lines);
    auto& view = part_as<TalkListView>(kList);
    const QRectF viewport = h.rect(view, kViewport);
    const auto exact = [&](std::size_t i) {
        return view.measuring.memos()[i] == TalkRow::size_of(view, first_text(lines[i]), second_text(lines[i]));
    };
    const auto with_instance = [&] {
        std::vector<std::size_t> out;
        for (std::size_t i = 0; i < lines.size(); ++i)
            if (h.instance(view, 1, i) != nullptr) out.push_back(i);
        return out;
    };
    std::vector<std::size_t> kept = with_instance();
    ASSERT_FALSE(kept.empty());
    EXPECT_EQ(kept.back(), 1499u);
    EXPECT_LT(kept.size(), 40u);
    for (std::size_t i : kept) {
        EXPECT_TRUE(exact(i)) << i;
        EXPECT_EQ(static_cast<TalkRow*>(h.instance(view, 1, i))->size.get(), view.measuring.memos()[i]) << i;
    }
    EXPECT_EQ(h.rect(h.instance(view, 1, 1499), kBubble).bottom(), viewport.bottom());
    const auto measured = [&] {
        std::size_t n = 0;
        for (std::size_t i = 0; i < lines.size(); ++i) n += exact(i) ? 1 : 0;
        return n;
    };
    EXPECT_GE(measured(), decltype(TalkListView::measuring)::kPerRound);
    EXPECT_LT(measured(), lines.size());

    // Scrolled to the top before the rest is measured: the rows that come are measured at once,
    // the last rows go.
    h.wheel(viewport.center(), 1e7);
    h.sync();
    kept = with_instance();
    ASSERT_FALSE(kept.empty());
    EXPECT_EQ(kept.front(), 0u);
    EXPECT_LT(kept.back(), 60u);
    for (std::size_t i : kept) EXPECT_TRUE(exact(i)) << i;
    EXPECT_EQ(h.rect(h.instance(view, 1, 0), 0).top(), viewport.top());
    EXPECT_TRUE(has_label(lines[0].text));
    EXPECT_LT(measured(), lines.size());

    h.finish_later_work();
    for (std::size_t i = 0; i < lines.size(); ++i) EXPECT_TRUE(exact(i)) << i;
    const std::span<const TalkRowSize> sizes = view.measuring.memos();
    for (std::int32_t i = 1; i < 1500; ++i)
        ASSERT_FLOAT_EQ(view.row_y(i), view.row_y(i - 1) + sizes[static_cast<std::size_t>(i - 1)].row_height +
                                           TalkListView::kRowSpacing);
    EXPECT_EQ(h.rect(h.instance(view, 1, 0), 0).top(), viewport.top());
}

// However the talk changes, its rows stand where the list's box puts them when it solves the
// whole column, to the bit, and the column is as high and as wide as all of its rows, though a
// change looks only at the rows from the first that changed on.
TEST_F(TalkPageTest, RowsStandWhereTheWholeColumnPutsThemAfterEveryChange) {
    h.state().live.set(true);
    std::vector<TranscriptLine> lines = talk(300);
    for (std::size_t i = 0; i < lines.size(); i += 9) first_of(lines[i]) += " 조금 더 긴 말이에요";
    set_talk(lines);
    h.finish_later_work();
    auto* cell = const_cast<Placement*>(page().owner_as<Placement>());
    ASSERT_NE(cell, nullptr);
    const auto layout = [&](TalkLayout l) {
        h.state().talk_layout.set(l);
        h.sync();
    };
    struct Step {
        const char* what;
        std::function<void()> change;
    } const steps[] = {
        {"the newest line grows by a word", [&] { first_of(lines.back()) += " 그리고"; }},
        {"the newest line wraps", [&] { first_of(lines.back()) += std::string(200, 'w'); }},
        {"a new line", [&] { lines.push_back(line("새 줄", "", false, false)); }},
        {"a line in the middle wraps, the widest", [&] { first_of(lines[150]) += std::string(300, 'm'); }},
        {"and no longer: the widest bubble narrows", [&] { first_of(lines[150]) = "짧게"; }},
        {"a line's translation goes", [&] { second_of(lines[40]).clear(); }},
        {"lines gone from the end", [&] { lines.resize(200); }},
        {"the facing cards and back", [&] { layout(TalkLayout::face_to_face), layout(TalkLayout{0}); }},
        {"a narrower page", [&] { cell->width.set(620); }},
        {"a wider one", [&] { cell->width.set(1300); }},
        {"a talk of a few lines", [&] { lines.resize(3); }},
    };
    const BoxParams column{TalkListView::kRowSpacing, 0, 0, Alignment::Start};
    for (const Step& s : steps) {
        SCOPED_TRACE(s.what);
        s.change();
        set_talk(lines);
        for (bool settled : {false, true}) {
            SCOPED_TRACE(settled ? "every line measured" : "as the change left them");
            if (settled) h.finish_later_work();
            auto& view = part_as<TalkListView>(kList);
            const RowSpans kept = view.row_cells.get();
            const std::span<const TalkRowSize> sizes = view.measuring.memos();
            ASSERT_EQ(sizes.size(), lines.size());
            std::vector<LayoutConstraints> heights(sizes.size()), widths(sizes.size());
            for (std::size_t i = 0; i < sizes.size(); ++i) {
                heights[i].min = heights[i].preferred = sizes[i].row_height;
                widths[i].min = widths[i].preferred = sizes[i].bubble_width;
            }
            LayoutConstraints v = combine_along(heights, column), w = combine_across(widths, BoxParams{});
            v.max = w.max = kMaxFloat;
            EXPECT_EQ(view.column_v.get(), v);
            EXPECT_EQ(view.column_h.get(), w);
            const RowSpans solved = stack_rows(heights, column, view.content_height.get());
            ASSERT_EQ(std::vector<float>(kept.floats().begin(), kept.floats().end()), solved.cells);
            const auto last = static_cast<std::int32_t>(lines.size()) - 1;
            // The newest line at the bottom of what shows, or a short talk from the top.
            const QRectF viewport = h.rect(view, kViewport);
            if (v.min > viewport.height())
                EXPECT_EQ(h.rect(h.instance(view, 1, lines.size() - 1), 0).bottom(), viewport.bottom());
            else
                EXPECT_EQ(h.rect(h.instance(view, 1, 0), 0).top(), viewport.top());
            EXPECT_EQ(view.row_y(last), solved.y(last));
        }
    }
}

// The facing cards are as wide as their widest lines, every line counting: over a long talk the
// widths are measured over later turns, the newest lines first; only the rows the cards show (the
// newest ones) have instances.
TEST_F(TalkPageTest, FacingCardsOverALongTalkGetTheirWidthsOverLaterTurns) {
    h.state().talk_layout.set(TalkLayout::face_to_face);
    std::vector<TranscriptLine> lines = talk(600);
    second_of(lines[50]) = std::string(40, 'v');  // my line: the other person's card shows it
    set_talk(lines);
    const auto widths = [&](FaceToFaceView& v) { return std::pair(v.card_width(0), v.card_width(1)); };
    auto& face = part_as<FaceToFaceView>(kFace);
    const auto first_turn = widths(face);
    EXPECT_NE(h.instance(face, 0, 599), nullptr);
    EXPECT_NE(h.instance(face, 1, 599), nullptr);
    EXPECT_EQ(h.instance(face, 0, 0), nullptr);
    EXPECT_EQ(h.instance(face, 1, 0), nullptr);
    h.finish_later_work();
    const auto settled = widths(face);
    EXPECT_GT(settled.first, first_turn.first);  // line 50 came in

    // The same talk shown in a new view, measured to the end, gives the same cards.
    h.state().talk_layout.set(TalkLayout::list);
    h.sync();
    h.state().talk_layout.set(TalkLayout::face_to_face);
    h.sync();
    h.finish_later_work();
    EXPECT_EQ(widths(part_as<FaceToFaceView>(kFace)), settled);
}

// Each card shows every line in its reader's language: the other person's card their own words as
// spoken and the user's in translation, the user's card the other way round; a line waiting for
// its translation shows as spoken in both.
TEST_F(TalkPageTest, FacingCardsShowEachReaderEveryLineInTheirLanguageDimmingOpenLines) {
    h.state().talk_layout.set(TalkLayout::face_to_face);
    struct Case {
        TranscriptLine l;
        const char* a;  // the other person's card
        const char* b;  // the user's card
        float opacity;
    };
    const Case cases[] = {
        {line("안녕하세요", "Hello", true), "Hello", "안녕하세요", 1.0f},
        {line("안녕", "", true, false), "안녕", "안녕", 0.6f},
        {line("잘 지냈어요", "How are you", false), "How are you", "잘 지냈어요", 1.0f},
        {line("Thanks", "", false, false), "Thanks", "Thanks", 0.6f},
        {line("", "", false), "", "", 1.0f},
    };
    std::vector<TranscriptLine> lines;
    for (const Case& c : cases) lines.push_back(c.l);
    set_talk(lines);
    auto& view = part_as<FaceToFaceView>(kFace);
    EXPECT_EQ(view.partner_label.text.get(), "상대에게 보이는 쪽");
    EXPECT_EQ(view.own_label.text.get(), "내가 보는 쪽");
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(i);
        auto* a = static_cast<FaceToFaceRowA*>(h.instance(view, 0, i));
        auto* b = static_cast<FaceToFaceRowB*>(h.instance(view, 1, i));
        ASSERT_TRUE(a != nullptr && b != nullptr);
        EXPECT_EQ(a->text.text.get(), cases[i].a);
        EXPECT_EQ(b->text.text.get(), cases[i].b);
        EXPECT_FLOAT_EQ(a->layer.opacity.get(), cases[i].opacity);
        EXPECT_FLOAT_EQ(b->layer.opacity.get(), cases[i].opacity);
        // The partner card on the left, the own card on the right; rows at x 22 in their cards.
        EXPECT_EQ(h.rect(*a, 0).left(), h.rect(view, kPartnerSide).left() + 22);
        EXPECT_EQ(h.rect(*b, 0).left(), h.rect(view, kOwnSide).left() + 22);
    }
    EXPECT_EQ(h.rect(view, kOwnSide).left(), h.rect(view, kPartnerSide).right() + 12);
    EXPECT_EQ(h.rect(view, kOwnSide).right(), 976);
    // The translations arrive: the user's line changes in the other person's card, the other
    // person's line in the user's card, each at once.
    second_of(lines[1]) = "Hi";
    lines[1].final = true;
    lines[3].translation = "고마워요";
    set_talk(lines);
    const auto shown = [&](int card, std::size_t row) {
        return card == 0 ? static_cast<FaceToFaceRowA*>(h.instance(view, 0, row))->text.text.get()
                         : static_cast<FaceToFaceRowB*>(h.instance(view, 1, row))->text.text.get();
    };
    EXPECT_EQ(shown(0, 1), "Hi");
    EXPECT_EQ(shown(1, 1), "안녕");
    EXPECT_EQ(shown(0, 3), "Thanks");
    EXPECT_EQ(shown(1, 3), "고마워요");
    EXPECT_FLOAT_EQ(static_cast<FaceToFaceRowA*>(h.instance(view, 0, 1))->layer.opacity.get(), 1.0f);
    EXPECT_TRUE(has_label("상대에게 보이는 쪽"));
    EXPECT_TRUE(has_label("How are you"));
    EXPECT_TRUE(has_label("잘 지냈어요"));
}

TEST_F(TalkPageTest, LongFacingTalkKeepsTheEndButtonInTheWindow) {
    h.state().talk_layout.set(TalkLayout::face_to_face);
    h.state().live.set(true);
    set_talk(talk(300));
    EXPECT_EQ(button().bottom(), 700 - 24);
    EXPECT_EQ(page().main_button.text.get(), "대화 끝내기");
    auto& view = part_as<FaceToFaceView>(kFace);
    const QRectF card = h.rect(view, kPartnerSide);
    EXPECT_EQ(card.bottom() + 14, h.rect(page(), node_of<&P::action_row>()).top());
    // The columns reach past the cards' tops and are cut there: the rows above are not walked.
    EXPECT_LT(view.row_y(0, 0) + view.row_height(0, 0), 0);
    EXPECT_EQ(h.instance(view, 0, 0), nullptr);
    for (int side = 0; side < 2; ++side) {
        std::int32_t highest = 299;
        while (h.instance(view, side, highest - 1) != nullptr && !h.rect(h.instance(view, side, highest - 1), 0).isNull())
            --highest;
        EXPECT_GT(h.rect(h.instance(view, side, highest), 0).bottom(), card.top()) << side;
        EXPECT_LE(view.row_y(side, highest - 1) + view.row_height(side, highest - 1), 0) << side;
    }
    h.clear_calls();
    h.click(button().center());
    EXPECT_EQ(h.count("end_session"), 1);
}

// However long the talk, each card's newest line ends at the card's bottom padding, the lines
// above it 10 apart in model order, so both people always see what was just said; a talk that
// fits keeps its label at the top and spreads the spare height as before.
TEST_F(TalkPageTest, FacingCardsShowTheNewestLineAtTheirBottoms) {
    h.state().talk_layout.set(TalkLayout::face_to_face);
    h.state().live.set(true);
    struct Case {
        std::size_t lines;
        std::size_t long_line;  // a line that wraps over many lines (none: past the end)
        bool fits;
    };
    const Case cases[] = {
        {0, 99, true}, {3, 99, true}, {12, 99, false}, {40, 99, false}, {40, 39, false}, {40, 38, false},
        {300, 299, false}, {300, 150, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.lines) + " lines, long line " + std::to_string(c.long_line));
        std::vector<TranscriptLine> lines = talk(c.lines);
        if (c.long_line < c.lines) lines[c.long_line] = line(std::string(400, 'k'), std::string(300, 'e'), true);
        set_talk(lines);
        auto& view = part_as<FaceToFaceView>(kFace);
        for (int side = 0; side < 2; ++side) {
            SCOPED_TRACE(side == 0 ? "the other person's card" : "the user's card");
            const QRectF card = h.rect(view, side == 0 ? kPartnerSide : kOwnSide);
            const QRectF label = h.rect(view, side == 0 ? kPartnerLabel : kOwnLabel);
            if (c.lines == 0) {
                EXPECT_EQ(label.top(), card.top() + 22);
                continue;
            }
            const auto newest = static_cast<std::int32_t>(c.lines - 1);
            TreeObject* row = h.instance(view, side, c.lines - 1);
            ASSERT_NE(row, nullptr);
            const QRectF last = h.rect(*row, 0);
            // The newest row's text wraps at the card's width and its slot holds all of it.
            const float width = view.card_width(side) - 44;
            const float needed = fake_height(static_cast<FaceToFaceRowA*>(row)->text.text.get(), width);
            EXPECT_GE(last.height(), needed);
            if (c.fits) {
                EXPECT_EQ(label.top(), card.top() + 22);
                EXPECT_GE(last.bottom(), card.bottom() - 22 - (last.height() - needed));
                continue;
            }
            EXPECT_EQ(last.bottom(), card.bottom() - 22);
            EXPECT_EQ(last.height(), needed);
            EXPECT_LT(label.top(), card.top());  // the label left the card first
            for (std::int32_t i = newest; i > 0 && view.row_y(side, i) > 0; --i)
                EXPECT_EQ(view.row_y(side, i - 1) + view.row_height(side, i - 1) + 10, view.row_y(side, i)) << i;
        }
    }
}

// The elapsed time's figures each take the width of the widest one (real fonts): its slot and the
// button after it keep their places as the seconds go by.
TEST(TalkStatusLine, ElapsedTimeKeepsItsWidth) {
    ComponentHarness<P> h(1000, 700, Measure::Real);
    h.state().session_is_talk.set(true);
    h.state().live.set(true);
    const auto rects = [&] {
        TreeObject* status = h.instance(h.component(), kStatus);
        return std::pair(status != nullptr ? h.rect(*status, 0) : QRectF(),
                         h.rect(h.component(), node_of<&P::main_button, &Button::frame>()));
    };
    h.state().elapsed.set("00:00");
    h.sync();
    const auto still = rects();
    EXPECT_GT(still.first.width(), 0);
    for (const char* t : {"11:11", "10:01", "07:48", "59:59"}) {
        h.state().elapsed.set(t);
        h.sync();
        EXPECT_EQ(rects(), still) << t;
    }
}

TEST_F(TalkPageTest, LevelMeterFillFollowsTheClampedLevel) {
    h.state().live.set(true);
    h.sync();
    struct Case {
        float level, width;
    };
    const Case cases[] = {{0, 0},   {0.1f, 48},  {0.25f, 120}, {0.5f, 120},
                          {5, 120}, {-1, 0},     {std::numeric_limits<float>::quiet_NaN(), 0},
                          {std::numeric_limits<float>::infinity(), 120}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.level);
        h.state().input_level.set(c.level);
        h.sync();
        EXPECT_NEAR(h.rect(*part(kMeter), kMeterFill).width(), c.width, 0.01);
    }
    // Colours: green fill on the grey track.
    h.state().input_level.set(0.1f);
    h.sync();
    const QRectF track = h.rect(*part(kMeter), 0);
    EXPECT_EQ(h.pixel(track.left() + 24, track.center().y()), 0x12B886u);
    EXPECT_EQ(h.pixel(track.left() + 90, track.center().y()), 0xE5E8EBu);
}

TEST_F(TalkPageTest, ToggleRaisesTheChosenLayout) {
    h.state().talk_layout.set(TalkLayout::list);
    h.sync();
    h.click(centre_of("마주 보기"));
    h.click(centre_of("목록형"));
    h.click(centre_of("목록형"));
    EXPECT_EQ(h.args_of("talk_layout_changed"),
              (std::vector<std::vector<std::string>>{{"1"}, {"0"}, {"0"}}));
    // Connecting is not live yet: the toggle stays.
    h.state().connecting.set(true);
    h.sync();
    EXPECT_NE(part(kToggle), nullptr);
}

// The toggle shows `talk_layout` whoever writes it, also after the user clicked it: the click
// shows at once, the answer confirms it, a later write (another start, another window) wins.
TEST_F(TalkPageTest, ToggleKeepsShowingTheLayoutAfterClicks) {
    h.state().talk_layout.set(TalkLayout::list);
    h.sync();
    auto dark = [&](const char* name) { return h.pixel(centre_of(name) + QPointF(0, 12)) == 0x191F28u; };
    struct Step {
        const char* click;  // the segment clicked, or null
        int written;        // then written to talk_layout, or -1
        bool list_dark, face_dark;
    } const steps[] = {
        {"마주 보기", -1, false, true},  // at once, before the answer
        {nullptr, 1, false, true},       // the answer
        {nullptr, 0, true, false},       // written later
        {"마주 보기", 1, false, true},
        {"목록형", 0, true, false},
        {nullptr, 1, false, true},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(std::string(s.click ? s.click : "-") + " " + std::to_string(s.written));
        if (s.click) h.click(centre_of(s.click));
        if (s.written >= 0) h.state().talk_layout.set(TalkLayout{s.written});
        h.sync();
        EXPECT_EQ(dark("목록형"), s.list_dark);
        EXPECT_EQ(dark("마주 보기"), s.face_dark);
    }
}

TEST_F(TalkPageTest, SummaryShowsWithEitherSide) {
    struct Case {
        const char* mine;
        const char* theirs;
    };
    for (const Case c : {Case{"· 초안을 보낸다", ""}, Case{"", "· 예산을 포함한다"}, Case{"· 하나\n· 둘", "· a"}}) {
        SCOPED_TRACE(std::string(c.mine) + "|" + c.theirs);
        h.state().summary_mine.set(c.mine);
        h.state().summary_theirs.set(c.theirs);
        h.sync();
        auto& s = part_as<SummaryPanel>(kSummary);
        const QRectF panel = h.rect(s, 0);
        const QRectF heading = h.rect(s, kHeading), mine = h.rect(s, kMine), theirs = h.rect(s, kTheirs);
        EXPECT_EQ(heading.topLeft(), panel.topLeft() + QPointF(16, 16));
        EXPECT_EQ(mine.top(), heading.bottom() + 6);    // an empty side keeps its slot
        EXPECT_EQ(theirs.top(), mine.bottom() + 6);
        EXPECT_EQ(panel.bottom(), theirs.bottom() + 16);
        EXPECT_EQ(mine.width(), 1000 - 80);
        EXPECT_TRUE(has_label("정해진 것"));
        for (const char* t : {c.mine, c.theirs}) {
            if (*t != 0) {
                EXPECT_TRUE(has_label(t));
            }
        }
    }
    h.state().summary_mine.set("");
    h.state().summary_theirs.set("");
    h.sync();
    EXPECT_EQ(part(kSummary), nullptr);
}

// A summary of 60 points, each side.
std::pair<std::string, std::string> long_summary(int points = 60) {
    std::string mine, theirs;
    for (int i = 0; i < points; ++i) {
        mine += (i > 0 ? "\n· " : "· ") + std::string("다음 주 화요일까지 초안을 보낸다 ") + std::to_string(i);
        theirs += (i > 0 ? "\n· " : "· ") + std::string("일정부터 정하자고 했다 ") + std::to_string(i);
    }
    return {mine, theirs};
}

// A summary longer than the window has room for: the row with the main button stays in the
// window, the conversation keeps half of the room the other cells leave, and the summary takes
// the other half and scrolls under its heading to its last point. What the page asks of its host
// does not grow with the summary, so no host gives it more than the window.
TEST_F(TalkPageTest, ALongSummaryScrollsInsideItsPanelAndLeavesTheMainButtonInTheWindow) {
    set_talk(talk(4));
    const float asked_without = page().measured_layout(1000).min;
    const auto [mine, theirs] = long_summary();
    for (std::int32_t layout : {0, 1}) {
        SCOPED_TRACE(layout);
        h.state().talk_layout.set(TalkLayout{layout});
        h.state().summary_mine.set("");
        h.state().summary_theirs.set("");
        h.sync();
        h.state().summary_mine.set(mine);
        h.state().summary_theirs.set(theirs);
        h.sync();
        auto& s = part_as<SummaryPanel>(kSummary);
        const QRectF panel = h.rect(s, 0);
        const QRectF conversation = h.rect(*part(layout == 0 ? kList : kFace), 0);
        const QRectF action = h.rect(page(), node_of<&P::action_row>());
        EXPECT_EQ(action.bottom(), 700 - 24);
        EXPECT_EQ(button().bottom(), 700 - 24);
        EXPECT_EQ(panel.top(), conversation.bottom() + 14);
        EXPECT_EQ(panel.bottom() + 14, action.top());
        EXPECT_GE(conversation.height(), panel.height());
        EXPECT_LE(conversation.height() - panel.height(), 1);
        // The asked height: a heading and a line at the least, however long the summary.
        const LayoutConstraints asked = page().measured_layout(1000);
        EXPECT_LT(asked.min, 700);
        EXPECT_LE(asked.min, asked_without + 14 + 16 + 1.5 * 14 + 6 + std::ceil(1.5 * 13) + 16);

        // The sides scroll between the heading and the panel's bottom padding.
        const QRectF heading = h.rect(s, kHeading);
        const QRectF sides = h.rect(s, node_of<&SummaryPanel::sides>());
        EXPECT_EQ(heading.topLeft(), panel.topLeft() + QPointF(16, 16));
        EXPECT_EQ(sides.top(), heading.bottom() + 6);
        EXPECT_EQ(sides.bottom(), panel.bottom() - 16);
        EXPECT_EQ(h.rect(s, kMine).top(), sides.top());
        EXPECT_GT(h.rect(s, kTheirs).bottom(), sides.bottom());
        EXPECT_EQ(h.rect(s, kTheirs).height(), 60 * 1.5 * 12);  // every point, none cut
        h.wheel(sides.center(), -1e7);
        EXPECT_EQ(h.rect(s, kTheirs).bottom(), sides.bottom());
        EXPECT_EQ(h.rect(s, kHeading), heading);  // the heading stays
        EXPECT_EQ(h.rect(s, 0), panel);
        EXPECT_TRUE(has_label(theirs));
        h.wheel(sides.center(), 1e7);
        EXPECT_EQ(h.rect(s, kMine).top(), sides.top());

        h.clear_calls();
        h.click(button().center());
        EXPECT_EQ(h.count("start_talk"), 1);
    }
    // A short one keeps its whole height and does not scroll.
    h.state().summary_mine.set("· 하나");
    h.state().summary_theirs.set("");
    h.sync();
    auto& s = part_as<SummaryPanel>(kSummary);
    EXPECT_EQ(h.rect(s, 0).bottom(), h.rect(s, kTheirs).bottom() + 16);
    EXPECT_EQ(h.rect(s, kMine).height(), std::ceil(1.5 * 13));
    const QRectF before = h.rect(s, kMine);
    h.wheel(before.center(), -200);
    EXPECT_EQ(h.rect(s, kMine), before);
}

TEST_F(TalkPageTest, AccessibleTextsOfThePage) {
    h.state().live.set(true);
    h.state().elapsed.set("12:48");
    h.state().error_text.set("<b>마이크</b>를 찾을 수 없어요.");
    h.state().their_lang_name.set("영어");
    h.state().my_lang_name.set("한국어");
    h.sync();
    set_talk({line("안녕하세요", "Hello", true)});
    for (const char* l : {P::kTitle, P::kExplanation, "영어", "한국어", "대화 끝내기", "12:48",
                          "<b>마이크</b>를 찾을 수 없어요.", "안녕하세요", "Hello"}) {
        SCOPED_TRACE(l);
        EXPECT_TRUE(has_label(l));
    }
    // The service's words are plain text: the error line is one line as written, tags and all.
    EXPECT_EQ(h.rect(*part(kError), 0).height(), 1.5 * 13);
}

}  // namespace
}  // namespace mirevox::ui

namespace mirevox::ui {
namespace {

// The core sends the whole talk again on every update; the rows of both views stay (with their
// measured texts) and follow the new lines in place.
TEST_F(TalkPageTest, RowsStayAcrossWholeTalkUpdates) {
    for (std::int32_t layout : {0, 1}) {
        SCOPED_TRACE(layout);
        h.state().talk_layout.set(TalkLayout{layout});
        set_talk(talk(3));
        TreeObject* view = part(layout == 0 ? kList : kFace);
        ASSERT_NE(view, nullptr);
        const RepeaterBase& rows = layout == 0 ? static_cast<RepeaterBase&>(static_cast<TalkListView*>(view)->rows)
                                               : static_cast<FaceToFaceView*>(view)->partner_rows;
        const TreeWeak first = rows.instance_at(0)->downgrade();  // gone if the row were built anew
        auto grown = talk(4);
        first_of(grown[0]) = "바뀐 첫 줄";
        second_of(grown[0]) = "changed first line";
        set_talk(grown);
        EXPECT_EQ(first.peek(), h.instance(*view, layout == 0 ? 1 : 0, 0));
        EXPECT_NE(first.peek(), nullptr);
        EXPECT_NE(h.instance(*view, layout == 0 ? 1 : 0, 3), nullptr);
        EXPECT_TRUE(has_label(layout == 0 ? "바뀐 첫 줄" : "changed first line"));
        set_talk({});
        EXPECT_EQ(h.instance(*view, layout == 0 ? 1 : 0, 0), nullptr);
    }
}

}  // namespace
}  // namespace mirevox::ui
