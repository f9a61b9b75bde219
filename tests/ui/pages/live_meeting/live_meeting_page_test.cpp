/*
 * Tests for the live meeting page. Each test builds the page inside a harness that owns a window,
 * the shared page state and a text measurer: the fake one, or the real fonts when no `Measure` is
 * passed. A test sets state fields, calls `sync` so the page takes them up, and then reads
 * rectangles by tree node, pixels from a render, accessible items, or how many times a handler was
 * raised. The cases cover layout at two window sizes, the control bar, the session states, the
 * compose field, accessibility hit-tests, and the transcript and suggestion-card lists. For those
 * lists they check which rows have an instance, how rows are measured over rounds, and whether the
 * list's row sizes match what each row measures for itself.
 */
#include <gtest/gtest.h>

#include <QtGui/QAccessible>
#include <QtGui/QWindow>

#include <cmath>
#include <limits>
#include <string>
#include <string_view>

#include "tests/support/component_harness.h"
#include "ui/pages/live_meeting/live_meeting_page.h"

namespace mirevox::ui::testing {
namespace {

using P = LiveMeetingPage;
// Node indices inside one `MeetingTranscriptRow`, reached through its `entry` member. They are
// passed to `item_rect` to read a part's box in the row's own coordinates, not the window's.
constexpr std::uint32_t kRowColumn = node_of<&MeetingTranscriptRow::entry, &TranscriptEntry::column>();
constexpr std::uint32_t kRowSpeaker = node_of<&MeetingTranscriptRow::entry, &TranscriptEntry::speaker>();
constexpr std::uint32_t kRowText = node_of<&MeetingTranscriptRow::entry, &TranscriptEntry::text>();
// Node index of the answer text inside one `SuggestionCard`. It is used the same way as the row
// constants, in the card's own coordinates.
constexpr std::uint32_t kCardAnswer = node_of<&SuggestionCard::answer>();

// The page held as the shell holds it (a Placement owner filling the window); `rebuild` leaves the
// page and comes back, which builds a new page.
struct PageHarness : ComponentHarness<P> {
    using ComponentHarness::ComponentHarness;
    // The sync between the two `set` calls lets the page go away before it comes back. `h.state()`
    // lives outside the page, so whatever the page wrote into it outlives the rebuild. The compose
    // test relies on this. References from `component()` taken before a rebuild no longer point at
    // the shown page.
    void rebuild() {
        auto& root = *static_cast<HarnessRoot<P>*>(root_.get());
        root.part.condition.set(false);
        sync();
        root.part.condition.set(true);
        sync();
    }
};

// Builds a transcript line with an empty second text, so its row has no secondary line. `mine`
// passes straight through to `line_reading`.
TranscriptLine line(std::string text, bool mine = false) {
    return line_reading(std::move(text), "", mine);
}

// Puts the page in the running-session state. With live on and connecting off, the hint, dot
// colours and enabled controls take the live case's values checked in the states test. The closing
// `sync` makes rectangles read right after this call current.
void live(HarnessWindow& h) {
    h.state().session_title.set("주간 회의");
    h.state().status_text.set("통역 중");
    h.state().live.set(true);
    h.state().connecting.set(false);
    h.sync();
}

// Runs the measuring rounds the page asks for until every line is measured.
void measure_all(HarnessWindow& h, P& p) {
    // Runs the deferred measuring rounds. A failing ASSERT in this void helper only leaves the
    // helper, so the caller's later checks still run and report their own failures.
    h.finish_later_work();
    ASSERT_EQ(p.measuring.standing_in(), 0u);
}

// The live page showing `lines`.
P& show(PageHarness& h, std::vector<TranscriptLine> lines) {
    // Goes live first so the page is past connecting, then swaps in a new transcript model. The
    // returned reference stays valid until the harness rebuilds the page.
    live(h);
    h.state().transcript.set(make_model(std::move(lines)));
    h.sync();
    return h.component();
}

// `instance_at` yields null for rows that currently have no instance (those outside the band kept
// around the viewport). Tests use a null result from this helper to check that far rows were
// dropped.
const MeetingTranscriptRow* row_at(const P& p, std::size_t i) {
    const TreeHandle* h = p.rows.instance_at(i);
    return h != nullptr ? static_cast<const MeetingTranscriptRow*>(h->get()) : nullptr;
}


// Fake measurer: 0.5 x size per character, lines 1.5 x size high.
TEST(LiveMeetingPage, GeometryAtTheUsualAndTheSmallestSize) {
    // One expected rectangle per case: the window size, a label for the trace, the node to look
    // up, and its box in window coordinates.
    struct Case {
        int w, h;
        const char* what;
        std::uint32_t node;
        QRectF rect;  // window coordinates
    };
    // The bar sits 22 above the window's bottom and is 56 high: 800 − 56 − 22 = 722 at the usual
    // size, and 640 − 78 = 562 at the smallest.
    const float bar_y = 800 - 56 - 22, small_bar_y = 640 - 56 - 22;
    // Worked numbers. The left column is the window minus the fixed 320 panel: 964 − 320 = 644.
    // The header spans 40 to 612, leaving 32 on the right. The title gets 572 − 10 − 44 = 518
    // beside the badge. The 420 bar is centred in 644: (644 − 420) / 2 = 112. The meter starts at
    // 160 + 37.5 + 14 = 211.5, that is 99.5 into the bar, which the small case repeats at 22 +
    // 99.5. The end button ends 8 inside the bar: 112 + 420 − 8 − 53 = 471.
    const Case cases[] = {
        {964, 800, "left column", node_of<&P::left>(), {0, 0, 644, 800}},
        {964, 800, "answer panel", node_of<&P::panel>(), {644, 0, 320, 800}},
        {964, 800, "divider", node_of<&P::divider>(), {644, 0, 1, 800}},
        {964, 800, "title row", node_of<&P::header>(), {40, 26, 572, 36}},
        {964, 800, "title takes what the badge leaves", node_of<&P::title>(), {40, 26, 572 - 10 - 44, 36}},
        {964, 800, "badge at the row's end", node_of<&P::badge, &Badge::pill>(), {40 + 528, 30, 44, 24}},
        {964, 800, "hint line", node_of<&P::hint>(), {40, 72, 572, 21}},
        {964, 800, "transcript down to the bottom", node_of<&P::transcript_area>(), {40, 103, 572, 697}},
        {964, 800, "panel header", node_of<&P::panel_header>(), {662, 18, 284, 32}},
        {964, 800, "suggest button", node_of<&P::suggest, &Button::frame>(), {662 + 284 - 64.5, 18, 64.5, 32}},
        {964, 800, "suggestion status", node_of<&P::suggestion_status>(), {662, 60, 284, 18}},
        {964, 800, "card area", node_of<&P::cards_area>(), {662, 88, 284, 640}},
        {964, 800, "compose field", node_of<&P::compose, &TextField::frame>(), {662, 738, 284, 44}},
        {964, 800, "control bar", node_of<&P::bar>(), {112, bar_y, 420, 56}},
        {964, 800, "its shadow", node_of<&P::bar_shadow>(), {112, bar_y, 420, 56}},
        {964, 800, "live dot", node_of<&P::live_dot>(), {132, bar_y + 21, 14, 14}},
        {964, 800, "elapsed time", node_of<&P::elapsed>(), {160, bar_y, 37.5, 56}},
        {964, 800, "meter track", node_of<&P::meter>(), {211.5, bar_y + 24, 90, 8}},
        {964, 800, "end button", node_of<&P::end, &Button::frame>(), {112 + 420 - 8 - 53, bar_y + 8, 53, 40}},
        {724, 640, "left column", node_of<&P::left>(), {0, 0, 404, 640}},
        {724, 640, "answer panel keeps 320", node_of<&P::panel>(), {404, 0, 320, 640}},
        {724, 640, "transcript", node_of<&P::transcript_area>(), {40, 103, 332, 537}},
        {724, 640, "compose field", node_of<&P::compose, &TextField::frame>(), {422, 578, 284, 44}},
        {724, 640, "card area", node_of<&P::cards_area>(), {422, 88, 284, 480}},
        {724, 640, "control bar narrower, 22 from both column edges", node_of<&P::bar>(), {22, small_bar_y, 360, 56}},
        {724, 640, "its shadow with it", node_of<&P::bar_shadow>(), {22, small_bar_y, 360, 56}},
        {724, 640, "end button at the narrower bar's end", node_of<&P::end, &Button::frame>(),
         {22 + 360 - 8 - 53, small_bar_y + 8, 53, 40}},
        {724, 640, "meter where it was in the bar", node_of<&P::meter>(), {22 + 99.5, small_bar_y + 24, 90, 8}},
    };
    // Each case gets a fresh harness, so no state or scroll position carries over between sizes.
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h) + " " + c.what);
        PageHarness h(c.w, c.h, Measure::Fake);
        live(h);
        EXPECT_EQ(h.rect(h.component(), c.node), c.rect);
    }
}

// At every width the bar stays inside the left column, centred on it, and its parts inside it in
// their order: the time, the meter, then "끝내기" at the end (real fonts).
TEST(LiveMeetingPage, ControlBarStaysInsideTheLeftColumn) {
    struct Case {
        int w;
        float bar_width;
    };
    // The expected widths fit the left column minus 22 on each side, capped at 420. At 724 the
    // column is 404, giving 360. At 744 it is 424, giving 380. From 784 on, 464 − 44 = 420 reaches
    // the cap.
    const Case cases[] = {{724, 360}, {744, 380}, {784, 420}, {800, 420}, {964, 420}, {1164, 420}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.w);
        PageHarness h(c.w, 640);
        live(h);
        // A seven-character time, longer than the usual `mm:ss`, so the check holds with the
        // widest text the bar shows.
        h.state().elapsed.set("1:02:03");
        h.sync();
        P& p = h.component();
        const QRectF left = h.rect(p, node_of<&P::left>());
        const QRectF bar = h.rect(p, node_of<&P::bar>());
        EXPECT_FLOAT_EQ(bar.width(), c.bar_width);
        EXPECT_GE(bar.left(), left.left() + 22);
        EXPECT_LE(bar.right(), left.right() - 22);
        EXPECT_FLOAT_EQ(bar.center().x(), left.center().x());
        const QRectF time = h.rect(p, node_of<&P::elapsed>());
        const QRectF meter = h.rect(p, node_of<&P::meter>());
        const QRectF end = h.rect(p, node_of<&P::end, &Button::frame>());
        EXPECT_LT(time.right(), meter.left());
        EXPECT_LT(meter.right(), end.left());
        EXPECT_LE(end.right(), bar.right());
        // The bar's dark fill covers none of the answer panel.
        const QRectF panel = h.rect(p, node_of<&P::panel>());
        // Two pixels into the panel, at the bar's height, the render must still show 0xFAFBFC
        // rather than the bar's fill.
        EXPECT_EQ(h.pixel(QPointF(panel.left() + 2, bar.center().y())), 0xFAFBFCu);
    }
    // Narrower than the window ever lets the page be, the bar keeps the room its parts need.
    PageHarness h(560, 640);
    live(h);
    P& p = h.component();
    const QRectF bar = h.rect(p, node_of<&P::bar>());
    const QRectF meter = h.rect(p, node_of<&P::meter>());
    const QRectF end = h.rect(p, node_of<&P::end, &Button::frame>());
    EXPECT_FLOAT_EQ(bar.center().x(), h.rect(p, node_of<&P::left>()).center().x());
    EXPECT_FLOAT_EQ(end.left(), meter.right() + 2 * 14);
    EXPECT_FLOAT_EQ(end.right(), bar.right() - 8);
}

// The elapsed time's figures each take the width of the widest one (real fonts): its rectangle,
// the meter after it and the end button keep their places as the seconds go by, and a figure that
// changes leaves every other one drawn where it was.
TEST(LiveMeetingPage, ElapsedTimeKeepsItsWidthAndItsFiguresTheirPlaces) {
    PageHarness h(964, 800);
    live(h);
    P& p = h.component();
    // The time, meter and end-button rectangles, compared as one vector so that any of them moving
    // fails the check.
    const auto rects = [&] {
        return std::vector<QRectF>{h.rect(p, node_of<&P::elapsed>()), h.rect(p, node_of<&P::meter>()),
                                   h.rect(p, node_of<&P::end, &Button::frame>())};
    };
    h.state().elapsed.set("00:00");
    h.sync();
    const std::vector<QRectF> still = rects();
    const QRect time = still[0].toAlignedRect();
    const QImage zeros = h.render().copy(time);
    // Times that change different figures, including narrow ones such as 1, to show that no
    // figure's width moves the boxes.
    for (const char* t : {"11:11", "10:00", "07:48", "59:59", "01:21"}) {
        SCOPED_TRACE(t);
        h.state().elapsed.set(t);
        h.sync();
        EXPECT_EQ(rects(), still);
        if (std::string_view(t) == "10:00") {
            // Only the first figure differs from "00:00": from the second cell on, every pixel is the same.
            const QImage ten = h.render().copy(time);
            // Compares everything from 3/10 of the width onward, which begins past the first
            // figure's cell. Only that first figure changes between "00:00" and "10:00". The whole
            // images must still differ, so the render did change.
            const int from = time.width() * 3 / 10;
            EXPECT_EQ(ten.copy(from, 0, time.width() - from, time.height()),
                      zeros.copy(from, 0, time.width() - from, time.height()));
            EXPECT_NE(ten, zeros);
        }
    }
}

TEST(LiveMeetingPage, DynamicNodesSitWhereTheTreeSays) {
    // The page tree's repeated slots sit at nodes 12 and 23. Index 0 holds the transcript rows
    // under `transcript_content`, and index 1 holds the suggestion cards under `cards_content`.
    // These indices match the second argument of `h.instance` used by later tests. Adding fields
    // to the page ahead of them moves these numbers.
    EXPECT_EQ(dynamic_node_of<P>(0), 12u);
    EXPECT_EQ(dynamic_node_of<P>(1), 23u);
    EXPECT_EQ(tree_shape<P>.nodes[dynamic_node_of<P>(0)].parent_entry, node_of<&P::transcript_content>());
    EXPECT_EQ(tree_shape<P>.nodes[dynamic_node_of<P>(1)].parent_entry, node_of<&P::cards_content>());
    // The bar's spacer carries no accessible role, so it adds no item to the accessible list.
    EXPECT_EQ(tree_shape<P>.roles[node_of<&P::bar_space>()], ROLE_NONE);
}

TEST(LiveMeetingPage, StatesShowTheirHintColoursAndControls) {
    struct Case {
        const char* name;
        bool live, connecting;
        int rows;
        std::string hint;
        std::uint32_t dot, badge_fill, badge_text;
        bool suggest, compose, end;
    };
    // Red for a running session, grey otherwise. The badge pairs these with its own fill colours.
    const std::uint32_t red = 0xF04452, grey = 0x8B95A1;
    const Case cases[] = {
        {"connecting", false, true, 0, "통역 서버에 연결하는 중…", grey, 0xF2F4F6, 0x4E5968, false, false, true},
        {"live, empty", true, false, 0, "화상 회의에서 상대가 말하면 여기에 바로 적혀요.", red, 0xFDECEE, red, true, true, true},
        {"live with a line", true, false, 1, "", red, 0xFDECEE, red, true, true, true},
        {"ended, empty", false, false, 0, "화상 회의에서 상대가 말하면 여기에 바로 적혀요.", grey, 0xF2F4F6, 0x4E5968, false,
         false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PageHarness h(964, 800);
        h.state().status_text.set("상태");
        h.state().live.set(c.live);
        h.state().connecting.set(c.connecting);
        // A single line is enough to clear the hint, as the "live with a line" case expects.
        if (c.rows > 0) h.state().transcript.set(make_model<TranscriptLine>({line("Hello")}));
        h.sync();
        P& p = h.component();
        EXPECT_EQ(p.hint.text.get(), c.hint);
        EXPECT_EQ(p.live_dot.background.get(), Brush(Color::rgb(c.dot)));
        EXPECT_EQ(p.badge.background.get(), Brush(Color::rgb(c.badge_fill)));
        EXPECT_EQ(p.badge.text_colour.get(), Brush(Color::rgb(c.badge_text)));
        // Checks the rendered dot as well as its property, so the colour reaches the pixels.
        EXPECT_EQ(h.pixel(h.rect(p, node_of<&P::live_dot>()).center()), c.dot);
        EXPECT_EQ(p.suggest.enabled.get(), c.suggest);
        EXPECT_EQ(p.compose.enabled.get(), c.compose);
        EXPECT_EQ(p.end.enabled.get(), c.end);
        // A click on a disabled control raises nothing.
        h.click(h.rect(p, node_of<&P::suggest, &Button::frame>()).center());
        h.click(h.rect(p, node_of<&P::end, &Button::frame>()).center());
        EXPECT_EQ(h.count("suggest_now"), c.suggest ? 1 : 0);
        EXPECT_EQ(h.count("end_session"), c.end ? 1 : 0);
    }
}

TEST(LiveMeetingPage, LevelMeterFill) {
    struct Case {
        float level, fill;
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // The expected widths fit the level times 360, clamped to the 90-wide track: 0.1 gives 36, and
    // 0.25 already fills the track. Values above 1, below 0 and NaN land on the clamp, 90 or 0.
    const Case cases[] = {{0, 0}, {0.1f, 36}, {0.25f, 90}, {0.8f, 90}, {1, 90}, {7, 90}, {-0.5f, 0}, {nan, 0}};
    PageHarness h(964, 800, Measure::Fake);
    live(h);
    for (const Case& c : cases) {
        h.state().input_level.set(c.level);
        EXPECT_FLOAT_EQ(h.rect(h.component(), node_of<&P::meter_fill>()).width(), c.fill) << c.level;
    }
    h.state().input_level.set(1);
    const QRectF track = h.rect(h.component(), node_of<&P::meter>());
    // With the track full, its centre shows the fill colour 0x12B886.
    EXPECT_EQ(h.pixel(track.center()), 0x12B886u);
}

TEST(LiveMeetingPage, ComposeSendsWithEnterAndKeepsUnsentText) {
    PageHarness h(964, 800);
    live(h);
    const QPointF field = h.rect(h.component(), node_of<&P::compose, &TextField::input>()).center();
    h.click(field);
    // An input-method sequence: "안" is committed, then "녕" is left in pre-edit. Return has to
    // commit the pending "녕" before the field sends, so the state holds both syllables.
    h.preedit("안");
    h.commit("안");
    h.preedit("녕");
    h.key(Qt::Key_Return);  // the pre-edit is committed before the field accepts
    EXPECT_EQ(h.count("ask"), 1);
    EXPECT_EQ(h.state().compose_text.get(), "안녕");  // emptying is the handler's job
    // The test empties the state the way the handler would. The `sync` then carries the empty text
    // back into the field.
    h.state().compose_text.set({});                // what on_ask does
    h.sync();
    EXPECT_EQ(h.component().compose.text.get(), "");
    // Enter on a blank field still asks: the handler then only empties it.
    h.key(Qt::Key_Return);
    EXPECT_EQ(h.count("ask"), 2);
    // Unsent text survives leaving the page and coming back.
    h.type("see you");
    h.rebuild();
    EXPECT_EQ(h.component().compose.text.get(), "see you");
    EXPECT_EQ(h.state().compose_text.get(), "see you");
}

// Assistive technology asking what lies under a point of the empty question field hears the
// field, not its placeholder drawn inside it: that is what a click there reaches. A text on its
// own still answers for itself.
TEST(LiveMeetingPage, APointOnTheEmptyFieldFindsTheFieldNotItsPlaceholder) {
    PageHarness h(964, 800);
    live(h);
    // The accessibility root of the harness's platform window. Qt hit-tests are asked through it.
    QWindow& window = h.backend().window();
    QAccessibleInterface* root = window.accessibleRoot();
    ASSERT_NE(root, nullptr);
    const auto at = [&](QPointF p) {
        // `QAccessibleInterface::childAt` takes screen coordinates, so window points are mapped to
        // global before asking.
        const QPoint g = window.mapToGlobal(p.toPoint());
        return root->childAt(g.x(), g.y());
    };
    const QRectF field = h.rect(h.component(), node_of<&P::compose, &TextField::input>());
    // The centre and a point 4 inside the top-left corner, both within the area where the empty
    // field's placeholder is drawn. Each must report the editable field.
    for (QPointF p : {field.center(), field.topLeft() + QPointF(4, 4)}) {
        QAccessibleInterface* hit = at(p);
        ASSERT_NE(hit, nullptr);
        EXPECT_EQ(hit->role(), QAccessible::EditableText);
    }
    // The elapsed time is a text on its own, so a point on it reports static text whose name is
    // the shown time.
    QAccessibleInterface* hit = at(h.rect(h.component(), node_of<&P::elapsed>()).center());
    ASSERT_NE(hit, nullptr);
    EXPECT_EQ(hit->role(), QAccessible::StaticText);
    EXPECT_EQ(hit->text(QAccessible::Name).toStdString(), h.state().elapsed.get());
}

TEST(LiveMeetingPage, LongTranscriptFollowsTheNewestLineUntilTheUserScrollsUp) {
    PageHarness h(964, 800, Measure::Fake);
    live(h);
    std::vector<TranscriptLine> lines;
    // Forty lines, every third one the user's own, which is more than the area shows at once.
    for (int i = 0; i < 40; ++i) lines.push_back(line("line " + std::to_string(i), i % 3 == 0));
    h.state().transcript.set(make_model(lines));
    h.sync();
    P& p = h.component();
    const QRectF area = h.rect(p, node_of<&P::transcript_area>());
    auto last_row_bottom = [&] {
        const auto* row = static_cast<MeetingTranscriptRow*>(h.instance(p, 0, p.rows.count() - 1));
        return h.rect(*row, 0).bottom();
    };
    // The newest row's bottom sits 90 above the area's end: the list keeps that much room below
    // its last row.
    EXPECT_FLOAT_EQ(last_row_bottom(), area.bottom() - 90) << "the newest row sits 90 above the list's end";

    lines.push_back(line("one more"));
    h.state().transcript.set(make_model(lines));
    h.sync();
    EXPECT_FLOAT_EQ(last_row_bottom(), area.bottom() - 90);

    // A positive wheel delta scrolls toward older lines. After that the offset must not move as
    // lines arrive.
    h.wheel(area.center(), 120);  // the user scrolls up: the list stays where they put it
    const float offset = p.transcript_area.viewport_y.get();
    lines.push_back(line("and another"));
    h.state().transcript.set(make_model(lines));
    h.sync();
    EXPECT_FLOAT_EQ(p.transcript_area.viewport_y.get(), offset);
    const auto* newest = static_cast<MeetingTranscriptRow*>(h.instance(p, 0, p.rows.count() - 1));
    // An empty rectangle means the row was not reached in layout, because it lies below the view.
    EXPECT_TRUE(h.rect(*newest, 0).isEmpty()) << "the newest row is out of view and not walked";

    // A large negative delta clamps at the bottom. Reaching the bottom switches following back on.
    h.wheel(area.center(), -100000);  // back at the bottom: following again
    lines.push_back(line("last"));
    h.state().transcript.set(make_model(lines));
    h.sync();
    EXPECT_FLOAT_EQ(last_row_bottom(), area.bottom() - 90);

    // Scrolled up when a new session empties the transcript: its lines are followed again.
    h.wheel(area.center(), 300);
    h.state().transcript.set(make_model<TranscriptLine>({}));
    h.sync();
    EXPECT_FLOAT_EQ(p.transcript_area.viewport_y.get(), 0);
    lines.resize(40);
    h.state().transcript.set(make_model(lines));
    h.sync();
    EXPECT_FLOAT_EQ(last_row_bottom(), area.bottom() - 90);
}

TEST(LiveMeetingPage, AShortTranscriptSitsAtTheTop) {
    PageHarness h(964, 800, Measure::Fake);
    live(h);
    h.state().transcript.set(make_model<TranscriptLine>({line("one"), line("two", true)}));
    h.sync();
    P& p = h.component();
    const QRectF area = h.rect(p, node_of<&P::transcript_area>());
    const auto* first = static_cast<MeetingTranscriptRow*>(h.instance(p, 0, 0));
    EXPECT_FLOAT_EQ(h.rect(*first, 0).top(), area.top());
    EXPECT_FLOAT_EQ(p.transcript_area.viewport_y.get(), 0);
    // A row spans the whole area width, 572 at this window size.
    EXPECT_FLOAT_EQ(h.rect(*first, 0).width(), 572);
}

TEST(LiveMeetingPage, AFrameWalksOnlyTheVisibleRows) {
    PageHarness h(964, 800, Measure::Fake);
    live(h);
    std::vector<TranscriptLine> lines;
    for (int i = 0; i < 1000; ++i) lines.push_back(line("line " + std::to_string(i)));
    h.state().transcript.set(make_model(lines));
    h.sync();
    int rows = 0;
    std::string last;
    // Only rows that were walked report accessible items. Their count stays between 5 and 40 out
    // of 1000, and the last one is the newest because the list follows the bottom.
    for (const AccessibleItem& a : h.accessible())
        if (a.label.rfind("line ", 0) == 0) {
            ++rows;
            last = a.label;
        }
    EXPECT_GT(rows, 5);
    EXPECT_LT(rows, 40);
    EXPECT_EQ(last, "line 999");
}

TEST(LiveMeetingPage, OnlyRowsAroundTheViewportHaveAnInstance) {
    PageHarness h(964, 800, Measure::Fake);
    std::vector<TranscriptLine> lines;
    for (int i = 0; i < 1000; ++i) lines.push_back(line("line " + std::to_string(i), i % 4 == 0));
    P& p = show(h, lines);
    const QRectF area = h.rect(p, node_of<&P::transcript_area>());
    // The rows with an instance: one run that holds every row in view and a few dozen at most.
    const auto kept = [&] {
        std::vector<std::size_t> out;
        for (std::size_t i = 0; i < p.rows.count(); ++i)
            if (row_at(p, i) != nullptr) out.push_back(i);
        return out;
    };
    const auto check_band = [&](std::size_t must_hold) {
        const std::vector<std::size_t> k = kept();
        ASSERT_FALSE(k.empty());
        // The first and last kept indices span exactly as many rows as were kept, so the kept rows
        // form one gap-free run.
        EXPECT_EQ(k.back() - k.front() + 1, k.size()) << "one run of rows";
        EXPECT_LT(k.size(), 100u);
        EXPECT_LE(k.front(), must_hold);
        EXPECT_GE(k.back(), must_hold);
        for (std::size_t i = 0; i < p.rows.count(); ++i) {
            // A row's window top is the area's top plus its offset in the list plus `viewport_y`,
            // which is negative when scrolled down. Any row overlapping the area must have an
            // instance.
            const float top = area.top() + p.transcript.row_y(static_cast<std::int32_t>(i)) + p.transcript_area.viewport_y.get();
            const float bottom = top + p.transcript.row_height(static_cast<std::int32_t>(i));
            if (bottom > area.top() && top < area.bottom()) {
                EXPECT_NE(row_at(p, i), nullptr) << "row " << i << " shows";
            }
        }
    };
    check_band(999);
    // At the bottom of 1000 lines, row 0 is far outside the band and has none.
    EXPECT_EQ(row_at(p, 0), nullptr) << "the oldest row is far out of view";

    // A large positive delta clamps at the top, where row 0 must sit flush with the area.
    h.wheel(area.center(), 100000);  // up to the first line
    check_band(0);
    ASSERT_NE(row_at(p, 0), nullptr) << "the oldest row comes back when scrolled to";
    EXPECT_FLOAT_EQ(h.rect(*row_at(p, 0), 0).top(), area.top());
    EXPECT_EQ(row_at(p, 999), nullptr);

    h.wheel(area.center(), -100000);  // back to the newest line, which is followed again
    lines.push_back(line("newest"));
    h.state().transcript.set(make_model(lines));
    h.sync();
    check_band(1000);
    EXPECT_EQ(row_at(p, 0), nullptr);
    EXPECT_FLOAT_EQ(h.rect(*row_at(p, 1000), 0).bottom(), area.bottom() - 90);
}

// A long meeting that arrives whole (coming back to the page) is measured over several rounds:
// the rows in view at once, exactly, and the newest line in sight all along.
TEST(LiveMeetingPage, ALongMeetingIsMeasuredOverRoundsNewestFirst) {
    PageHarness h(964, 800, Measure::Fake);
    std::vector<TranscriptLine> lines;
    for (int i = 0; i < 1000; ++i) {
        // Varied lines: every third line has 150 characters instead of 20, every fifth has a
        // 100-character second text, and odd lines are the user's own. Their heights therefore
        // differ row by row.
        lines.push_back(line_reading(std::string(i % 3 == 0 ? 150 : 20, 'a') + std::to_string(i),
                                     i % 5 == 0 ? std::string(100, 'b') : std::string(), i % 2 == 1));
    }
    P& p = show(h, lines);
    const QRectF area = h.rect(p, node_of<&P::transcript_area>());
    EXPECT_GT(p.measuring.standing_in(), 0u);
    EXPECT_LE(p.measuring.standing_in(), 1000u - 64) << "the rows in view and the newest ones first";
    const auto newest_bottom = [&] { return h.rect(*row_at(p, 999), 0).bottom(); };
    EXPECT_FLOAT_EQ(newest_bottom(), area.bottom() - 90);
    const float newest_height = h.rect(*row_at(p, 999), 0).height();

    measure_all(h, p);
    EXPECT_FLOAT_EQ(newest_bottom(), area.bottom() - 90);
    // The newest row's height does not change once all rows are measured, so rows in view were
    // exact from the first frame.
    EXPECT_FLOAT_EQ(h.rect(*row_at(p, 999), 0).height(), newest_height) << "rows in view were exact from the start";
    // Every row's height is now its own size at the list's width.
    const float width = p.transcript.row_width.get();
    // The content is 90 of room after the last row plus each row and a 2 gap between rows. With n
    // rows that is 88 + Σ(height + 2). For one 20-high row: 88 + 22 = 110.
    float content = 90 - 2;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const float height = MeetingTranscriptRow::size_of(p, lines[i], width).row().preferred;
        EXPECT_FLOAT_EQ(p.transcript.row_height(static_cast<std::int32_t>(i)), height) << i;
        content += height + 2;
    }
    EXPECT_FLOAT_EQ(p.transcript_content_height.get(), content);
}

// The list lays its rows out from the lines' words; a row's own items, measured as items, agree.
TEST(LiveMeetingPage, TheListLaysRowsOutAsTheRowsMeasureThemselves) {
    const std::string long_ko = "이번 분기 물량은 신규 매장 개점 때문에 지난번보다 조금 늘어날 것 같습니다. 납기를 2주 정도 앞당길 수 있을까요?";
    const std::string long_en = "We expect this quarter's volume to be a little higher than last time, mostly because of the new "
                                "store openings, so could you bring the delivery forward by about two weeks?";
    // Lines with and without second text, provisional ones (fourth argument false), long wrapping
    // ones, an empty text with a blank second text, and doubled long text. Together they exercise
    // every part a row can show.
    const std::vector<TranscriptLine> lines{
        line_reading("안녕하세요", "", false),
        line_reading("Hello there", "안녕하세요", false),
        line_reading("번역을 기다리는 줄", "", false, false),
        line_reading("Provisional with a draft", "초안", false, false),
        line_reading(long_ko, long_en, false),
        line_reading(long_en, "", true),
        line_reading("", " ", true, false),
        line_reading(long_ko + " " + long_ko, long_en + " " + long_en, false, false),
    };
    for (const auto& [w, ht] : {std::pair{964, 800}, std::pair{724, 640}}) {
        SCOPED_TRACE(std::to_string(w) + " wide");
        PageHarness h(w, ht);  // the real font: sizes and weights must match the rows' items
        P& p = show(h, lines);
        measure_all(h, p);
        // The list's per-row constraints, one cell for each line.
        const StackedRows::Ref cells = p.transcript_rows.get();
        ASSERT_EQ(cells.count(), lines.size());
        for (std::size_t i = 0; i < lines.size(); ++i) {
            SCOPED_TRACE("line " + std::to_string(i));
            auto* row = const_cast<MeetingTranscriptRow*>(row_at(p, i));
            ASSERT_NE(row, nullptr);
            // Index 1 is the vertical axis: the row's own vertical constraints must equal the
            // list's cell for it.
            EXPECT_EQ(row->layout_constraints(1), cells.cell(i));
            // In the row's own coordinates (rows out of view are not drawn).
            EXPECT_FLOAT_EQ(row->item_rect(0).height, cells.cell(i).preferred);
            const float column = row->item_rect(kRowColumn).width;
            // The text column is 16 narrower than the row.
            EXPECT_FLOAT_EQ(column, p.transcript.row_width.get() - 16);
            EXPECT_FLOAT_EQ(row->item_rect(kRowText).height,
                            measure_text(*row, row->entry.text, Orientation::Vertical, column).preferred);
            EXPECT_FLOAT_EQ(row->item_rect(kRowSpeaker).height,
                            measure_text(*row, row->entry.speaker, Orientation::Vertical, column).preferred);
            auto* second = static_cast<TranscriptSecondaryLine*>(row->entry.second.instance.get());
            // A row builds a second-line instance exactly when the line has second text, and a
            // pending hint exactly when the line waits for translation.
            ASSERT_EQ(second != nullptr, !second_text(lines[i]).empty());
            if (second != nullptr) {
                EXPECT_FLOAT_EQ(second->item_rect(0).height,
                                measure_text(*second, second->text, Orientation::Vertical, column).preferred);
            }
            auto* hint = static_cast<TranscriptPendingHint*>(row->entry.pending.instance.get());
            ASSERT_EQ(hint != nullptr, waits_for_translation(lines[i]));
            if (hint != nullptr) {
                EXPECT_FLOAT_EQ(hint->item_rect(0).height,
                                measure_text(*hint, hint->text, Orientation::Vertical, column).preferred);
            }
            // The column's last part ends at the column's bottom, 8 above the row's.
            const ItemRect last = hint != nullptr ? hint->item_rect(0) : second != nullptr ? second->item_rect(0) : row->item_rect(kRowText);
            EXPECT_FLOAT_EQ(last.y + last.height, row->item_rect(kRowColumn).height);
            // The row is its column plus 8 below it.
            EXPECT_FLOAT_EQ(row->item_rect(kRowColumn).y + row->item_rect(kRowColumn).height + 8, row->item_rect(0).height);
            // The row's narrowest width is what the list keeps its rows at least as wide as.
            EXPECT_LE(row->layout_constraints(0).min, p.transcript.row_width.get());
            // Index 0 is the horizontal axis. The row's narrowest width must be what
            // `min_width_of` computes from the line, and it must not exceed the list's row width.
            EXPECT_FLOAT_EQ(row->layout_constraints(0).min, MeetingTranscriptRow::min_width_of(p, lines[i]));
        }
    }
}

TEST(LiveMeetingPage, AGrowingLastLineMeasuresOneRow) {
    PageHarness h(964, 800, Measure::Fake);
    live(h);
    std::vector<TranscriptLine> lines;
    for (int i = 0; i < 300; ++i) lines.push_back(line("line " + std::to_string(i), i % 2 == 0));
    // The newest line is left provisional, as a line still being spoken would be.
    lines.back().final = false;
    // The model is kept as a shared pointer so `edit_row` can change one row in place instead of
    // the test swapping in a new model.
    auto model = std::make_shared<VectorModel<TranscriptLine>>(lines);
    h.state().transcript.set(model);
    h.sync();
    P& p = h.component();
    measure_all(h, p);
    // This harness uses `Measure::Fake`, so the backend's measurer is the fake one whose `calls`
    // counter can be read.
    auto& measurer = static_cast<FakeTextMeasurer&>(h.backend().text_measurer());
    const MeetingTranscriptRow* newest = row_at(p, 299);
    const float width = p.transcript.row_width.get();
    // A first render lays out the texts in view. Resetting `calls` afterward leaves only the
    // measuring caused by the edit to be counted.
    h.render();  // a frame drawn: the texts in view are laid out
    measurer.calls = 0;

    model->edit_row(299, [](TranscriptLine& l) { l.text += " and it keeps growing until it wraps onto a second line"; });
    h.sync();
    h.render();
    EXPECT_EQ(row_at(p, 299), newest) << "the same row follows its line";
    EXPECT_FLOAT_EQ(p.transcript.row_width.get(), width);
    // At most 4 calls: the grown line is measured by the list and by its row, and no other line is
    // measured again.
    EXPECT_LE(measurer.calls, 4u) << "the grown line alone is measured, by the list and by its row";
    EXPECT_EQ(p.measuring.standing_in(), 0u);
    EXPECT_FLOAT_EQ(h.rect(*newest, 0).bottom(), h.rect(p, node_of<&P::transcript_area>()).bottom() - 90);
}

TEST(LiveMeetingPage, LongTitleAndStatus) {
    PageHarness h(964, 800, Measure::Fake);
    live(h);
    h.state().session_title.set(std::string(200, 'x'));
    // At 12 px the fake measurer gives 6 px per character, and 284 / 6 fits 47. So 150 characters
    // need 4 lines of 18.
    h.state().suggestion_status.set(std::string(150, 's'));  // 47 characters a line at 12 px
    h.sync();
    P& p = h.component();
    // The 200-character title is cut to the 518 the badge leaves, and the badge stays at 568.
    EXPECT_EQ(h.rect(p, node_of<&P::title>()), QRectF(40, 26, 518, 36)) << "elided, the badge keeps its place";
    EXPECT_EQ(p.title.overflow.get(), Overflow::Elide);
    EXPECT_EQ(h.rect(p, node_of<&P::badge, &Badge::pill>()), QRectF(568, 30, 44, 24));
    EXPECT_FLOAT_EQ(h.rect(p, node_of<&P::suggestion_status>()).height(), 4 * 18);
    // The card area starts below the status, with a 10 gap: 60 + 72 + 10 = 142.
    EXPECT_FLOAT_EQ(h.rect(p, node_of<&P::cards_area>()).top(), 60 + 4 * 18 + 10);
    // The page never gives up the panel: its minimum is the left column's plus 320.
    const LayoutConstraints c = p.layout_constraints(0);
    // 27 characters at 14 px are 7 × 27 = 189. Add 40 + 32 of column margins and the 320 panel: 72
    // + 189 + 320 = 581.
    EXPECT_FLOAT_EQ(c.min, 72 + 7 * 27 + 320) << "the hint line (27 characters at 14 px) is the widest fixed text";
    EXPECT_FLOAT_EQ(p.layout_constraints(1).stretch, 1);
}

TEST(LiveMeetingPage, SuggestionCardsStackInThePanel) {
    PageHarness h(964, 800, Measure::Fake);
    live(h);
    h.state().suggestions.set(make_model<SuggestionRow>({{"Sounds good", "좋아요", "회의록"}, {"Next week?", "", ""}}));
    h.sync();
    P& p = h.component();
    const QRectF area = h.rect(p, node_of<&P::cards_area>());
    const auto* first = static_cast<SuggestionCard*>(h.instance(p, 1, 0));
    const auto* second = static_cast<SuggestionCard*>(h.instance(p, 1, 1));
    EXPECT_EQ(h.rect(*first, 0), QRectF(area.left(), area.top(), 284, 21 + 4 + 18 + 4 + 16.5 + 24));
    // Cards stack with an 8 gap between them.
    EXPECT_FLOAT_EQ(h.rect(*second, 0).top(), h.rect(*first, 0).bottom() + 8);
    h.state().suggestions.set(make_model<SuggestionRow>({}));
    h.sync();
    EXPECT_EQ(p.cards.count(), 0u);
}

// ---- a long list of suggestion cards: cards only around the card area, laid out from the rows

const SuggestionCard* card_at(const P& p, std::size_t i) {
    // Same as `row_at`, for the card list: null means the card has no instance.
    const TreeHandle* h = p.cards.instance_at(i);
    return h != nullptr ? static_cast<const SuggestionCard*>(h->get()) : nullptr;
}

TEST(LiveMeetingPage, ManyCardsKeepInstancesOnlyAroundTheCardArea) {
    PageHarness h(964, 800, Measure::Fake);
    live(h);
    std::vector<SuggestionRow> rows;
    for (int i = 0; i < 50000; ++i)
        rows.push_back({"answer " + std::to_string(i), i % 2 == 0 ? "뜻" : "", i % 3 == 0 ? "노트" : ""});
    h.state().suggestions.set(make_model(rows));
    h.sync();
    P& p = h.component();
    const QRectF area = h.rect(p, node_of<&P::cards_area>());
    // The first frame measured the cards it shows and one round's share, not the whole list.
    EXPECT_GT(p.card_measures.standing_in(), 0u);
    // The first frame measured only the cards it shows plus one round's share. Some cards still
    // stand in, and the text cache stays under 2000 entries.
    EXPECT_LT(h.backend().text_cache().size(), 2000u);

    struct Scroll {
        const char* name;
        float fraction;  // of the content's height above the area
    };
    for (const Scroll s : {Scroll{"top", 0}, Scroll{"middle", 0.5f}, Scroll{"bottom", 1}}) {
        SCOPED_TRACE(s.name);
        const float content = p.cards_content_height.get();
        // The viewport is set directly: scrolling down the content moves `viewport_y` negative. At
        // fraction 0.5 with 10000 of content over a 640 area, the value is −round(0.5 × 9360) =
        // −4680.
        p.cards_area.viewport_y.set(-std::round(s.fraction * (content - static_cast<float>(area.height()))));
        h.sync();
        std::vector<std::size_t> kept;
        for (std::size_t i = 0; i < p.cards.count(); ++i)
            if (card_at(p, i) != nullptr) kept.push_back(i);
        ASSERT_FALSE(kept.empty());
        EXPECT_EQ(kept.back() - kept.front() + 1, kept.size()) << "one run of cards";
        EXPECT_LT(kept.size(), 60u);
        // Every card that reaches into the area has an instance, where the list puts it.
        std::size_t in_view = 0;
        // The scan covers one card past each end of the kept run. A card there that overlapped the
        // area without an instance would fail.
        for (std::size_t i = kept.front() > 0 ? kept.front() - 1 : 0; i <= std::min(kept.back() + 1, rows.size() - 1); ++i) {
            const float top = static_cast<float>(area.top()) + p.cards_list.row_y(static_cast<std::int32_t>(i)) +
                              p.cards_area.viewport_y.get();
            const float bottom = top + p.cards_list.row_height(static_cast<std::int32_t>(i));
            if (bottom <= area.top() || top >= area.bottom()) continue;
            ++in_view;
            ASSERT_NE(card_at(p, i), nullptr) << "card " << i << " shows";
            // The instance sits exactly where the list's own offsets place it.
            EXPECT_EQ(h.rect(*card_at(p, i), 0).top(), top) << i;
        }
        EXPECT_GT(in_view, 0u);
        if (s.fraction == 1) {
            // Scrolled to the end, the kept run reaches the last card.
            EXPECT_EQ(kept.back(), rows.size() - 1);
        }
    }
    // The whole list is gone with a new session's empty list.
    h.state().suggestions.set(make_model<SuggestionRow>({}));
    h.sync();
    EXPECT_EQ(p.cards.count(), 0u);
    // With no cards, the content height falls back to the area's height.
    EXPECT_EQ(p.cards_content_height.get(), static_cast<float>(area.height()));
}

TEST(LiveMeetingPage, TheCardListLaysCardsOutAsTheCardsMeasureThemselves) {
    const std::string long_ko = "납기는 2주 앞당길 수 있지만 운송비가 조금 늘어납니다. 다음 주 화요일까지 샘플을 보내 드릴게요.";
    const std::string long_en = "We can bring the delivery forward by two weeks, at a slightly higher freight cost, "
                                "and send the samples by next Tuesday.";
    std::vector<SuggestionRow> rows{
        {"Sounds good", "좋아요", "회의록"},
        {"Next week?", "", ""},
        {long_en, long_ko, ""},
        {long_ko, "", "물류 계약서, 3분기 계획, " + long_ko},
        {"", "", ""},
        {std::string(300, 'x'), "", "a"},
    };
    // Two hundred more long cards, half with meanings, so measuring needs several rounds.
    for (int k = 0; k < 200; ++k) rows.push_back({long_en + " " + std::to_string(k), k % 2 ? long_ko : "", ""});
    PageHarness h(964, 800);  // the real font: sizes and weights must match the cards' items
    live(h);
    h.state().suggestions.set(make_model(rows));
    h.sync();
    P& p = h.component();
    // Runs all deferred card measuring, so every cell below is exact.
    h.finish_later_work();
    ASSERT_EQ(p.card_measures.standing_in(), 0u);
    const std::vector<LayoutConstraints>& cells = p.card_cells.get();
    ASSERT_EQ(cells.size(), rows.size());
    std::vector<LayoutConstraints> widths;
    for (std::size_t i : {0, 1, 2, 3, 4, 5, 150, 205}) {
        SCOPED_TRACE("card " + std::to_string(i));
        // Scrolls so that card `i` starts at the area's top, which forces it to have an instance.
        p.cards_area.viewport_y.set(-p.cards_list.row_y(static_cast<std::int32_t>(i)));
        h.sync();
        auto* card = const_cast<SuggestionCard*>(card_at(p, i));
        ASSERT_NE(card, nullptr);
        EXPECT_EQ(card->layout_constraints(1), cells[i]);
        EXPECT_FLOAT_EQ(card->item_rect(0).height, cells[i].preferred);
        const float inner = card->item_rect(kCardAnswer).width;
        // A card's inner texts are 24 narrower than the card, 12 on each side.
        EXPECT_FLOAT_EQ(inner, p.cards_list.row_width.get() - 24);
        EXPECT_FLOAT_EQ(card->item_rect(kCardAnswer).height,
                        measure_text(*card, card->answer, Orientation::Vertical, inner).preferred);
        auto* meaning = static_cast<SuggestionMeaning*>(card->meaning.instance.get());
        ASSERT_EQ(meaning != nullptr, !rows[i].meaning.empty());
        if (meaning != nullptr) {
            EXPECT_FLOAT_EQ(meaning->item_rect(0).height,
                            measure_text(*meaning, meaning->text, Orientation::Vertical, inner).preferred);
        }
        auto* sources = static_cast<SuggestionSources*>(card->sources.instance.get());
        ASSERT_EQ(sources != nullptr, !rows[i].sources.empty());
        if (sources != nullptr) {
            EXPECT_FLOAT_EQ(sources->item_rect(0).height,
                            measure_text(*sources, sources->text, Orientation::Vertical, inner).preferred);
        }
        widths.push_back(card->layout_constraints(0));
    }
    // Every card takes the area's width, as wide as the cards' own widths would make the list.
    const LayoutConstraints list = combine_across(widths, BoxParams{});
    EXPECT_FLOAT_EQ(p.cards_list.row_width.get(), std::max(std::min(list.max, 284.0f), list.min));
    EXPECT_FLOAT_EQ(p.cards_list.row_width.get(), 284);
}

TEST(LiveMeetingPage, SuggestionPanelStates) {
    struct Case {
        const char* name;
        std::string status;
        std::vector<SuggestionRow> rows;
        // One line is 18 high, and a status with no text still takes one line. 100 characters need
        // three lines of 47, so 54.
        float status_height;  // 12 px lines of 47 characters, at least one line
        std::size_t cards;
    };
    const Case cases[] = {
        {"nothing yet", "", {}, 18, 0},
        {"loading", "답변을 고르는 중…", {}, 18, 0},
        {"shown", "참고한 노트: HB-200 가격표", {{"Sounds good", "좋아요", "HB-200 가격표"}, {"Next week?", "", ""}}, 18, 2},
        {"failed, long", std::string(100, 'e'), {}, 3 * 18, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PageHarness h(964, 800, Measure::Fake);
        live(h);
        h.state().suggestion_status.set(c.status);
        h.state().suggestions.set(make_model(c.rows));
        h.sync();
        P& p = h.component();
        EXPECT_EQ(h.rect(p, node_of<&P::suggestion_status>()), QRectF(662, 60, 284, c.status_height));
        const QRectF area = h.rect(p, node_of<&P::cards_area>());
        EXPECT_FLOAT_EQ(area.top(), 60 + c.status_height + 10);
        // The compose field starts at 738, and the card list ends 10 above it.
        EXPECT_FLOAT_EQ(area.bottom(), 738 - 10) << "the list ends 10 above the compose field";
        EXPECT_EQ(p.cards.count(), c.cards);
        if (c.cards > 0) {
            const auto* first = static_cast<SuggestionCard*>(h.instance(p, 1, 0));
            EXPECT_FLOAT_EQ(h.rect(*first, 0).top(), area.top());
        }
    }
}

TEST(LiveMeetingPage, AccessibleItemsOfThePage) {
    PageHarness h(964, 800);
    live(h);
    h.state().elapsed.set("01:05");
    h.state().suggestion_status.set("답변을 고르는 중…");
    h.sync();
    std::vector<std::string> labels;
    for (const AccessibleItem& a : h.accessible()) labels.push_back(a.role + ":" + a.label);
    // The left column's texts come first, then the panel's (header, suggest button, status, the
    // field with an empty label and its placeholder), then the bar's time and end button.
    const std::vector<std::string> expected{
        "text:주간 회의", "text:통역 중", "text:화상 회의에서 상대가 말하면 여기에 바로 적혀요.", "text:답변 제안",
        "text:제안 받기", "text:답변을 고르는 중…", "text-input:", "text:내 말로 쓰면 상대 언어로 바꿔 드려요", "text:01:05",
        "text:끝내기"};
    EXPECT_EQ(labels, expected);
}

}  // namespace
}  // namespace mirevox::ui::testing
