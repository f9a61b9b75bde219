#include <gtest/gtest.h>

#include <QtCore/QByteArray>
#include <QtCore/QDir>
#include <QtCore/QResource>
#include <QtCore/QTemporaryDir>
#include <QtGui/QFontInfo>
#include <QtGui/QFontMetricsF>
#include <QtGui/QImage>
#include <QtGui/QPainter>
#include <QtGui/QPainterPath>
#include <QtGui/QRegion>
#include <QtGui/QTextLayout>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "assets/assets.h"
#include "tests/ui_qt/sample_tree.h"
#include "ui/toolkit/qt/qt_scene.h"
#include "ui/toolkit/qt/qt_platform.h"
#include "ui/toolkit/qt/qt_text.h"
#include "ui/toolkit/qt/qt_window.h"

namespace mirevox::ui {
namespace {

using testing::SampleTree;
using testing::SampleWindow;
using testing::TextsTree;
using testing::TextsWindow;

// Pixels in a rectangle darker than the window background: the ink of a text.
int ink(const QImage& img, QRect r) {
    int n = 0;
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x)
            if (qGray(img.pixel(x, y)) < 128) ++n;
    return n;
}

TEST(Render, ATestTreeRendersToPngWithTextIconShadowAndRoundedBorder) {
    SampleWindow w;
    ASSERT_TRUE(w.backend);
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath("frame.png");
    ASSERT_TRUE(w.qt_backend().render(QSize(1100, 600)).save(path, "PNG"));
    const QImage img(path);
    ASSERT_EQ(img.size(), QSize(1100, 600));
    auto rgb = [&](int x, int y) { return img.pixelColor(x, y).rgb(); };
    const QRgb background = qRgb(0xF5, 0xF6, 0xF8);

    // Rounded border: blue on the left edge, white inside, the corner itself left out.
    EXPECT_EQ(rgb(301, 90), qRgb(0x2F, 0x6B, 0xFF));
    EXPECT_EQ(rgb(400, 90), qRgb(0xFF, 0xFF, 0xFF));
    EXPECT_NE(rgb(301, 41), qRgb(0x2F, 0x6B, 0xFF));
    // Shadow: darker than the background just below the card, fading out further away.
    EXPECT_LT(qGray(rgb(400, 146)), qGray(background) - 20);
    EXPECT_EQ(rgb(400, 175), background);
    EXPECT_EQ(rgb(270, 90), background);
    // Icon: the plus drawn in the tint at its centre, nothing in its corner.
    EXPECT_EQ(rgb(564, 64), qRgb(0xF0, 0x44, 0x52));
    EXPECT_EQ(rgb(542, 42), background);
    // Korean text in each weight: ink everywhere, more for heavier weights.
    std::vector<int> inks;
    for (int k = 0; k < 5; ++k) inks.push_back(ink(img, QRect(40, 200 + 48 * k, 400, 40)));
    for (int k = 0; k < 5; ++k) EXPECT_GT(inks[static_cast<std::size_t>(k)], 200) << k;
    for (int k = 1; k < 5; ++k) EXPECT_GT(inks[static_cast<std::size_t>(k)], inks[static_cast<std::size_t>(k - 1)]) << k;
}

TEST(Render, RepaintsOnlyWhenSomethingDrawnChanged) {
    SampleWindow w;
    ASSERT_TRUE(w.backend);
    // A text whose binding reads more than decides it (as a row's label reads its whole row).
    Property<int> row_version;
    bind(w.tree().medium.text, [&] { return row_version.get() < 2 ? std::string("같은 글") : std::string("다른 글"); });
    w.qt_backend().render(QSize(1100, 600));
    row_version.set(1);  // read, but the text drawn stays the same
    EXPECT_FALSE(w.qt_backend().frame_outdated());
    row_version.set(2);
    EXPECT_TRUE(w.qt_backend().frame_outdated());
    w.qt_backend().render(QSize(1100, 600));
    EXPECT_FALSE(w.qt_backend().frame_outdated());
    w.globals->app_state->busy.set(true);  // nothing drawn reads it
    w.tree().scroll.viewport_y.set(0);     // the same value
    EXPECT_FALSE(w.qt_backend().frame_outdated());
    w.tree().bold.text.set("바뀐 글");
    EXPECT_TRUE(w.qt_backend().frame_outdated());
    w.qt_backend().render(QSize(1100, 600));
    EXPECT_FALSE(w.qt_backend().frame_outdated());
    w.tree().rows.model.set(make_model<std::string>({"새 줄"}));
    EXPECT_TRUE(w.qt_backend().frame_outdated());
}

// After a change, repainting only the area the window finds out of date over the last frame
// gives exactly the pixels of a whole new frame, and that area stays near what changed.
// Paints what the window asks to repaint over `frame` (its last frame), which must then hold the
// whole current frame's pixels with nothing left out of date.
template <class Window>
void expect_repaint_gives_the_frame(Window& w, QImage& frame, QSize size) {
    {
        QPainter p(&frame);
        w.qt_backend().paint(p, size, 1, w.qt_backend().repaint_region());
    }
    EXPECT_FALSE(w.qt_backend().frame_outdated());
    EXPECT_TRUE(frame == w.qt_backend().render(size));
}

TEST(Render, RepaintingTheOutdatedAreaGivesTheWholeFramesPixels) {
    using Rows = VectorModel<std::string>;
    struct Case {
        const char* what;
        void (*change)(SampleTree&);
        QRect within;  // the outdated area lies inside this; empty: nothing is outdated
        void (*before)(SampleTree&) = [](SampleTree&) {};  // the first frame's difference
    };
    const QRect scroll_area(599, 199, 402, 302);
    const Case cases[] = {
        {"nothing drawn changes", [](SampleTree&) {}, QRect()},
        {"a line's text", [](SampleTree& t) { t.bold.text.set("바뀐 글"); }, QRect(38, 342, 404, 44)},
        {"a line's colour", [](SampleTree& t) { t.regular.color.set(Color::rgb(0xF04452)); }, QRect(38, 198, 404, 44)},
        {"the card's fill", [](SampleTree& t) { t.card.background.set(Color::rgb(0xFFF0F0)); }, QRect(298, 38, 204, 104)},
        {"the shadow moves down", [](SampleTree& t) { t.shadow.offset_y.set(20); },
         QRect(280, 20, 240, 160)},
        {"the icon's tint", [](SampleTree& t) { t.icon.colorize.set(Color::rgb(0x2F6BFF)); }, QRect(538, 38, 52, 52)},
        {"a row added", [](SampleTree& t) { static_cast<Rows&>(*t.model).push_back("셋째 줄"); }, scroll_area},
        {"a row's text", [](SampleTree& t) { static_cast<Rows&>(*t.model).set_row_data(0, "첫째 줄 바뀜"); },
         QRect(599, 199, 402, 30)},
        {"the first row removed", [](SampleTree& t) { static_cast<Rows&>(*t.model).remove(0); }, scroll_area},
        {"the rows scrolled", [](SampleTree& t) { t.scroll.viewport_y.set(-10); }, scroll_area},
        {"the window's background", [](SampleTree& t) { t.window.background.set(Color::rgb(0xFFFFFF)); },
         QRect(0, 0, 1100, 600)},
        {"a text over a square card", [](SampleTree& t) { t.regular.text.set("바뀐 글"); }, QRect(38, 198, 404, 44),
         [](SampleTree& t) {
             t.card.border_radius.set(0);
             t.card_rect = {0, 180, 500, 120};
         }},
        {"a text over a translucent square card", [](SampleTree& t) { t.regular.text.set("바뀐 글"); },
         QRect(38, 198, 404, 44),
         [](SampleTree& t) {
             t.card.border_radius.set(0);
             t.card.background.set(Color::rgba(0xFFF0F0, 0x80));
             t.card_rect = {0, 180, 500, 120};
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SampleWindow w;
        ASSERT_TRUE(w.backend);
        static_cast<Rows&>(*w.tree().model).set_rows({"첫째 줄", "둘째 줄"});
        c.before(w.tree());
        const QSize size(1100, 600);
        QImage frame = w.qt_backend().render(size);
        ASSERT_FALSE(w.qt_backend().frame_outdated());
        c.change(w.tree());
        w.qt_backend().collect_repaint();
        const QRegion outdated = w.qt_backend().pending_repaint();
        if (c.within.isEmpty()) {
            EXPECT_TRUE(outdated.isEmpty());
        } else {
            EXPECT_FALSE(outdated.isEmpty());
            EXPECT_TRUE((outdated - QRegion(c.within)).isEmpty()) << outdated.boundingRect().x() << ","
                                                                 << outdated.boundingRect().y() << " "
                                                                 << outdated.boundingRect().width() << "x"
                                                                 << outdated.boundingRect().height();
        }
        expect_repaint_gives_the_frame(w, frame, size);
    }
}

// The focus moving to a text input and away from it repaints that input (its caret comes and
// goes), not the window, and the repaint gives the whole frame's pixels.
TEST(Render, AFocusChangeRepaintsOnlyTheInputItConcerns) {
    TextsWindow w;
    ASSERT_TRUE(w.backend);
    w.tree().input.text.set("찾을 말");
    w.tree().line.text.set("Could you send the price list");
    const QSize size(900, 600);
    QImage frame = w.qt_backend().render(size);
    const QRegion input(559, 99, 302, 30);  // the input at (560, 100), 300 x 28, and its edge pixels
    for (const WeakItem& to : {WeakItem{w.root.downgrade(), 3}, WeakItem{}}) {
        SCOPED_TRACE(to.tree.alive() ? "to the input" : "away");
        w.qt_backend().set_focus(to);
        w.qt_backend().collect_repaint();
        const QRegion outdated = w.qt_backend().pending_repaint();
        EXPECT_FALSE(outdated.isEmpty());
        EXPECT_TRUE((outdated - input).isEmpty());
        expect_repaint_gives_the_frame(w, frame, size);
    }
}

// A text that changes in its words (a line growing word by word as it is heard, its last words
// heard again) is out of date from the word that changed on: the lines before it and the start of
// its line stay as drawn, and repainting what is out of date gives the whole frame's pixels.
TEST(Render, ATextChangedInItsWordsIsRepaintedFromTheWordThatChanged) {
    struct Step {
        const char* text;
        int from_x = -1;  // the out-of-date area starts at or right of this; -1: anywhere
        int from_y = -1;  // and at or below this
    };
    // The one-line text stands at (560, 20), 300 px wide; the wrapping one at (20, 20), 504 px.
    const std::vector<std::pair<const char*, std::vector<Step>>> cases = {
        {"one line",
         {{"Could you send"},
          {"Could you send the price", 600},
          {"Could you send the prices", 640},
          {"Could you send the", 600},
          {"Could you send the f", 640},
          {"Could you send the fjord", 640},  // a j reaches back over the f
          {"Could you send the price list before Friday?", 640},
          {"Could you send the price list before Friday?"},  // the same text: nothing to repaint
          {"네, 그 부분은"},
          {"네, 그 부분은 다음 주까지 정리해서", 585},
          {"네, 그 부분은 다음 주까지 정리해", 620},
          {"Could you send שלום the price"},  // right to left inside: all of it
          {"", -1},
          {"abc", -1}}},
        {"wrapping",
         {{"We would like to move the delivery to the second week of March, and the samples arrived yesterday"},
          {"We would like to move the delivery to the second week of March, and the samples arrived yesterday and "
           "the quality looks good",
           -1, 30},
          {"We would like to move the delivery to the second week of March, and the samples arrived yesterday and "
           "the quality looks good to us, so the order can go ahead as planned next month",
           -1, 30},
          {"We would like to move the delivery to the third week of March, and the samples arrived yesterday"},
          {"이번 분기 물량은 신규 매장 개점 때문에 지난번보다 조금 늘어날 것 같습니다 그리고 납기를 2주 정도 앞당길 수 "
           "있을까요"},
          {"이번 분기 물량은 신규 매장 개점 때문에 지난번보다 조금 늘어날 것 같습니다 그리고 납기를 2주 정도 앞당길 수 "
           "있을까요 샘플이 다음 주 화요일까지 도착하면",
           -1, 30}}},
    };
    for (const auto& [what, steps] : cases) {
        SCOPED_TRACE(what);
        TextsWindow w;
        ASSERT_TRUE(w.backend);
        TextsTree& tree = w.tree();
        tree.wrapping.height.set(200);
        TextItem& text = std::string_view(what) == "one line" ? static_cast<TextItem&>(tree.line) : tree.wrapping;
        const QSize size(900, 600);
        QImage frame = w.qt_backend().render(size);
        for (const Step& step : steps) {
            SCOPED_TRACE(step.text);
            const bool same = text.text.get_untracked() == step.text;
            text.text.set(step.text);
            w.qt_backend().collect_repaint();
            const QRect outdated = w.qt_backend().pending_repaint().boundingRect();
            EXPECT_EQ(outdated.isEmpty(), same);
            if (!same) {
                EXPECT_GE(outdated.left(), step.from_x);
                EXPECT_GE(outdated.top(), step.from_y);
            }
            expect_repaint_gives_the_frame(w, frame, size);
        }
    }
}

// A rectangle that only grows or shrinks in width (a level meter's fill) is out of date at its
// right end alone, past its corners and border; one narrower than its corners all over. Repainting
// what is out of date gives the whole frame's pixels.
TEST(Render, ARectangleThatOnlyChangedItsWidthIsRepaintedAtItsRightEnd) {
    struct Case {
        const char* what;
        void (*style)(SampleTree&);
    };
    const Case cases[] = {
        {"rounded with a border", [](SampleTree&) {}},
        {"a small radius, no border",
         [](SampleTree& t) {
             t.card.border_color.set(std::nullopt);
             t.card.border_radius.set(4);
         }},
        {"translucent", [](SampleTree& t) { t.card.background.set(Color::rgba(0x2F6BFF, 0x80)); }},
        {"square", [](SampleTree& t) { t.card.border_radius.set(0); }},
    };
    // Widths added to the card's 200 px; the card stands at x 300.
    const std::vector<float> grown = {10.5f, -30.25f, -29.9f, 80, 0.3f, -170, -190, -150, 0};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SampleWindow w;
        ASSERT_TRUE(w.backend);
        c.style(w.tree());
        const QSize size(1100, 600);
        QImage frame = w.qt_backend().render(size);
        float width = 200;
        for (float g : grown) {
            SCOPED_TRACE(g);
            const float was = width;
            width = 200 + g;
            w.tree().card_grown.set(g);
            w.qt_backend().collect_repaint();
            const QRect outdated = w.qt_backend().pending_repaint().boundingRect();
            EXPECT_FALSE(outdated.isEmpty());
            const qreal corners = 2 * w.tree().card.border_radius.get();
            if (std::min(was, width) >= corners) EXPECT_GE(outdated.left(), 300 + std::min(was, width) - 22);
            else EXPECT_LE(outdated.left(), 300);
            expect_repaint_gives_the_frame(w, frame, size);
        }
    }
}

// Scrolled content's pixels are moved, and only what the move leaves out of date is painted: the
// window gets the new frame's pixels, over the window's background or a card, whatever changed
// with the scroll, for scrolls that moved once or twice before the paint.
TEST(Render, ScrolledContentIsMovedAndTheRestPaintedToTheFramesPixels) {
    using Rows = VectorModel<std::string>;
    const QRect area(600, 200, 400, 300);
    struct Case {
        const char* what;
        std::vector<float> scrolls;            // viewport_y, one repaint check after each
        void (*change)(SampleTree&) = nullptr;  // with the last scroll
        int most_painted = 0;                   // pixels of the scroll area painted at most; 0: any
        ItemRect card{300, 40, 200, 100};
        void (*late)(SampleTree&) = nullptr;  // after the last repaint check, before the paint
    };
    const auto grow = [](SampleTree& t) { static_cast<Rows&>(*t.model).set_row_data(9, "열째 줄이 길어졌다"); };
    const auto add = [](SampleTree& t) { static_cast<Rows&>(*t.model).push_back("새 줄"); };
    const auto recolour = [](SampleTree& t) { t.window.background.set(Color::rgb(0xEEF1F4)); };
    const Case cases[] = {
        {"up by a row", {-28}, nullptr, 400 * 30},
        {"up by a few pixels", {-3}, nullptr, 400 * 5},
        {"down", {12}, nullptr, 400 * 14},
        {"up twice before the paint", {-10, -25}, nullptr, 400 * 27},
        {"up, then back", {-10, 0}, nullptr, 400 * 12},
        {"up, with a row grown", {-28}, grow, 400 * 60},
        {"up, with a row added", {-28}, add, 400 * 60},
        {"up, with the window's background changed", {-28}, recolour},
        {"by a fraction of a pixel", {-10.5f}},
        {"by more than the area", {-400}},
        {"over an opaque card", {-28}, nullptr, 400 * 30, {560, 160, 480, 380}},
        {"over a card whose corners show", {-28}, nullptr, 0, {580, 180, 440, 340}},
        {"over a card's shadow", {-28}, nullptr, 0, {300, 160, 320, 120}},
        {"down, over a card's lower edge", {12}, nullptr, 0, {300, 160, 320, 60}},
        {"up, and a moved row's text changed before the paint", {-28}, nullptr, 0, {300, 40, 200, 100},
         [](SampleTree& t) { static_cast<Rows&>(*t.model).set_row_data(5, "여섯째 줄 바뀜"); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SampleWindow w;
        ASSERT_TRUE(w.backend);
        w.tree().card_rect = c.card;
        std::vector<std::string> rows;
        for (int i = 0; i < 14; ++i) rows.push_back(std::to_string(i + 1) + "째 줄");
        static_cast<Rows&>(*w.tree().model).set_rows(rows);
        const QSize size(1100, 600);
        QImage frame = w.qt_backend().render(size);
        for (std::size_t i = 0; i < c.scrolls.size(); ++i) {
            w.tree().scroll.viewport_y.set(c.scrolls[i]);
            if (i + 1 == c.scrolls.size() && c.change != nullptr) c.change(w.tree());
            w.qt_backend().collect_repaint();
        }
        const QRegion painted = w.qt_backend().pending_repaint() & area;
        if (c.late != nullptr) c.late(w.tree());
        if (c.most_painted > 0) {
            int pixels = 0;
            for (const QRect& r : painted) pixels += r.width() * r.height();
            EXPECT_LE(pixels, c.most_painted);
        }
        expect_repaint_gives_the_frame(w, frame, size);
    }
}

// A paint that does not cover the area scrolled pixels move in paints that area instead, and asks
// again for what it could not reach.
TEST(Render, APaintSmallerThanTheScrolledAreaPaintsItWhole) {
    using Rows = VectorModel<std::string>;
    SampleWindow w;
    ASSERT_TRUE(w.backend);
    static_cast<Rows&>(*w.tree().model).set_rows({"첫째 줄", "둘째 줄", "셋째 줄", "넷째 줄"});
    const QSize size(1100, 600);
    QImage frame = w.qt_backend().render(size);
    w.tree().scroll.viewport_y.set(-20);
    w.qt_backend().collect_repaint();
    {
        QPainter p(&frame);
        w.qt_backend().paint(p, size, 1, QRegion(600, 200, 400, 100));
    }
    EXPECT_TRUE(w.qt_backend().frame_outdated());
    expect_repaint_gives_the_frame(w, frame, size);
}

// A repaint's region is painted in passes of one rectangle each: rectangles close together as the
// one around them, a small one far from a large one (a side bar's entry beside a new page) alone.
TEST(Render, ARepaintPaintsCloseRectanglesInOnePassAndFarOnesApart) {
    const auto column = [] {
        QRegion r;
        for (int y = 100; y < 400; y += 30) r += QRect(300, y, 600, 22);
        return r;
    };
    const auto many = [] {
        QRegion r;
        for (int i = 0; i < 40; ++i) r += QRect(20 * i, 5 * i, 10, 3);
        return r;
    };
    struct Case {
        const char* what;
        QRegion region;
        std::vector<QRect> passes;
    };
    const Case cases[] = {
        {"a column of moved lines", column(), {QRect(300, 100, 600, 292)}},
        {"a line and its accent bar", QRegion(276, 104, 4, 59) + QRegion(290, 104, 400, 59), {QRect(276, 104, 414, 59)}},
        {"a new page and a side bar's entry", QRegion(236, 0, 964, 800) + QRegion(14, 170, 208, 38),
         {QRect(236, 0, 964, 800), QRect(14, 170, 208, 38)}},
        {"two small ones far apart", QRegion(10, 10, 20, 20) + QRegion(800, 500, 20, 20),
         {QRect(10, 10, 20, 20), QRect(800, 500, 20, 20)}},
        {"very many", many(), {many().boundingRect()}},
    };
    const auto in_order = [](std::vector<QRect> rects) {
        std::sort(rects.begin(), rects.end(),
                  [](const QRect& a, const QRect& b) { return std::pair(a.y(), a.x()) < std::pair(b.y(), b.x()); });
        return rects;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(in_order(qt::paint_rects(c.region)), in_order(c.passes));
    }
}

// Whatever region is repainted over a frame, in one rectangle or many, the window gets exactly the
// frame's pixels: near a rounded corner, along a fractional edge, inside a card or across it.
TEST(Render, ARegionRepaintedOverAFrameGivesItsPixels) {
    struct Card {
        const char* what;
        ItemRect rect;
        float radius, border;
        Color fill = Color::rgb(0xFFFFFF);
    };
    const Card cards[] = {
        {"rounded", {300, 40, 200, 100}, 20, 0},
        {"rounded at fractions", {300.5f, 40.25f, 200.3f, 100.6f}, 20, 0},
        {"square at fractions", {300.5f, 40.25f, 200.3f, 100.6f}, 0, 0},
        {"square on whole pixels", {300, 40, 200, 100}, 0, 0},
        {"translucent, square on whole pixels", {300, 40, 200, 100}, 0, 0, Color::rgba(0x2F6BFF, 0x5A)},
        {"translucent, rounded at fractions", {300.5f, 40.25f, 200.3f, 100.6f}, 20, 0, Color::rgba(0x2F6BFF, 0x5A)},
        {"rounded with a border", {300, 40, 200, 100}, 20, 4},
        {"a pill", {300.5f, 40, 200, 30}, 15, 0},
    };
    const auto many = [] {
        QRegion r;
        for (int y = 30; y < 160; y += 7) r += QRect(295, y, 220, 3);  // a column of thin lines
        return r;
    };
    const struct {
        const char* what;
        QRegion region;
    } regions[] = {
        {"inside", QRegion(350, 80, 40, 10)},
        {"at a corner", QRegion(296, 36, 14, 14)},
        {"across an edge", QRegion(290, 60, 20, 10)},
        {"along the top", QRegion(330, 38, 100, 5)},
        {"two apart", QRegion(350, 80, 40, 10) + QRegion(40, 200, 30, 30)},
        {"five apart", QRegion(350, 80, 40, 10) + QRegion(40, 200, 30, 30) + QRegion(296, 36, 14, 14) +
                           QRegion(700, 300, 20, 20) + QRegion(450, 130, 60, 20)},
        {"many lines", many()},
        {"the card and its shadow", QRegion(280, 20, 240, 160)},
    };
    for (const Card& c : cards)
        for (const auto& r : regions) {
            SCOPED_TRACE(std::string(c.what) + ", " + r.what);
            SampleWindow w;
            ASSERT_TRUE(w.backend);
            w.tree().card_rect = c.rect;
            w.tree().card.border_radius.set(c.radius);
            w.tree().card.border_width.set(c.border);
            w.tree().card.background.set(c.fill);
            const QSize size(1100, 600);
            const QImage whole = w.qt_backend().render(size);
            QImage frame = whole;
            {
                QPainter p(&frame);
                for (const QRect& part : r.region) p.fillRect(part, Qt::magenta);
                w.qt_backend().paint(p, size, 1, r.region);
            }
            EXPECT_TRUE(frame == whole);
        }
}

// The repaint check's walk serves the paint after it, unless something it walked went meanwhile:
// rows dropped between the check and the paint are not drawn from the check's walk.
TEST(Render, APaintAfterRowsWentMeanwhileDrawsTheWindowAsItIsNow) {
    using Rows = VectorModel<std::string>;
    SampleWindow w;
    ASSERT_TRUE(w.backend);
    auto& rows = static_cast<Rows&>(*w.tree().model);
    rows.set_rows({"첫째 줄", "둘째 줄", "셋째 줄"});
    const QSize size(1100, 600);
    QImage frame = w.qt_backend().render(size);
    rows.set_row_data(1, "둘째 줄 바뀜");
    w.qt_backend().collect_repaint();
    const QRegion checked = w.qt_backend().pending_repaint();
    ASSERT_FALSE(checked.isEmpty());
    rows.set_rows({});  // every row's instance goes before the paint
    {
        QPainter p(&frame);
        w.qt_backend().paint(p, size, 1, checked);
    }
    const QImage now = w.qt_backend().render(size);
    for (const QRect& r : checked) EXPECT_TRUE(frame.copy(r) == now.copy(r));
}

// What a rectangle hides when it is painted: only an opaque, wholly visible one hides the pixels it
// covers whole, and a rounded one only away from its corners; a pixel it covers in part still shows
// what lies under it.
TEST(Render, AnOpaqueRectangleHidesOnlyThePixelsItCoversWhole) {
    struct Case {
        const char* what;
        QRectF rect;
        QRectF clip;
        Color fill;
        float radius;
        float opacity;
        QRect area;
        bool hides;
    };
    const QRectF everywhere(0, 0, 1000, 1000);
    const Color white = Color::rgb(0xFFFFFF);
    const Case cases[] = {
        {"covers it", QRectF(10, 10, 100, 50), everywhere, white, 0, 1, QRect(10, 10, 100, 50), true},
        {"one pixel more than it covers", QRectF(10, 10, 100, 50), everywhere, white, 0, 1, QRect(10, 10, 101, 50), false},
        {"edges between pixels: only the whole ones", QRectF(9.5, 9.5, 101, 51), everywhere, white, 0, 1,
         QRect(10, 10, 100, 50), true},
        {"edges between pixels, the part-covered column asked", QRectF(9.5, 9.5, 101, 51), everywhere, white, 0, 1,
         QRect(9, 10, 101, 50), false},
        {"translucent fill", QRectF(10, 10, 100, 50), everywhere, Color::rgba(0xFFFFFF, 0xFE), 0, 1,
         QRect(20, 20, 10, 10), false},
        {"no fill", QRectF(10, 10, 100, 50), everywhere, Color{}, 0, 1, QRect(20, 20, 10, 10), false},
        {"rounded corners, away from them", QRectF(10, 10, 100, 50), everywhere, white, 8, 1, QRect(20, 20, 10, 10), true},
        {"rounded corners, across the middle", QRectF(10, 10, 100, 50), everywhere, white, 8, 1, QRect(10, 18, 100, 34),
         true},
        {"rounded corners, at one", QRectF(10, 10, 100, 50), everywhere, white, 8, 1, QRect(12, 12, 10, 10), false},
        {"rounded corners, along the top edge", QRectF(10, 10, 100, 50), everywhere, white, 8, 1, QRect(10, 10, 100, 4),
         false},
        {"under an opacity", QRectF(10, 10, 100, 50), everywhere, white, 0, 0.99f, QRect(20, 20, 10, 10), false},
        {"its scroll area shows only part", QRectF(10, 10, 100, 50), QRectF(0, 0, 1000, 30), white, 0, 1,
         QRect(20, 20, 10, 20), false},
        {"inside what its scroll area shows", QRectF(10, 10, 100, 50), QRectF(0, 0, 1000, 30), white, 0, 1,
         QRect(20, 20, 10, 10), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RectangleItem r;
        if (c.fill.argb != 0) r.background.set(c.fill);
        r.border_radius.set(c.radius);
        qt::SceneEntry e;
        e.item = ItemPointer{&kind_info(ItemKind::Rectangle), &r};
        e.rect = c.rect;
        e.clip = c.clip;
        e.opacity = c.opacity;
        EXPECT_EQ(qt::covers_opaquely(e, c.area), c.hides);
        // The pixels a square one hides whatever the area, under which the window's background is
        // not filled.
        EXPECT_EQ(qt::opaque_pixels(e).contains(c.area), c.hides && c.radius == 0);
    }
}

// A rounded shape drawn from its kept pixels gives, pixel for pixel, what filling its path gives:
// at every fraction of a pixel, translucent or not, over surfaces of any colour, within a clip and
// under a painter moved by whole pixels or made translucent.
TEST(Render, AKeptRoundedShapeDrawsTheFillsPixels) {
    struct Shape {
        qreal width, height, radius;
    };
    const Shape shapes[] = {{90, 8, 4}, {4, 59, 2}, {68.3, 40, 10}, {420, 56, 28}, {14, 14, 7}, {17.31, 8, 4}, {30, 20, 0}};
    const QPointF places[] = {{10, 6}, {10.5, 6.25}, {11.3, 7.7013}, {12.984375, 6.0078125}};
    const QColor colors[] = {QColor::fromRgba(0xFF2F6BFF), QColor::fromRgba(0x5A2F6BFF), QColor::fromRgba(0xFFFFFFFF)};
    const QSize size(460, 90);
    // Surfaces: plain white, and noise of every colour and opacity (premultiplied); and both
    // opaque, as a window's backing store is.
    QImage white(size, QImage::Format_ARGB32_Premultiplied);
    white.fill(Qt::white);
    QImage noise(size, QImage::Format_ARGB32_Premultiplied);
    std::uint32_t seed = 12345;
    const auto next = [&seed] { return (seed = seed * 1664525u + 1013904223u) >> 24; };
    for (int y = 0; y < size.height(); ++y)
        for (int x = 0; x < size.width(); ++x) {
            const std::uint32_t a = next();
            noise.setPixel(x, y, qRgba(static_cast<int>(next() * a / 255), static_cast<int>(next() * a / 255),
                                       static_cast<int>(next() * a / 255), static_cast<int>(a)));
        }
    const QImage opaque_white = white.convertToFormat(QImage::Format_RGB32);
    const QImage opaque_noise = noise.convertToFormat(QImage::Format_RGB32);
    const auto surface_name = [&](const QImage* s) {
        return s == &white ? "white" : s == &noise ? "noise" : s == &opaque_white ? "opaque white" : "opaque noise";
    };
    const auto paint = [&](const QImage& surface, bool kept, const Shape& s, QPointF at, const QColor& color,
                           bool clipped, bool moved, qreal opacity) {
        QImage out = surface.copy();
        QPainter p(&out);
        p.setOpacity(opacity);
        p.setRenderHint(QPainter::Antialiasing);
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        if (moved) p.translate(3, 5);
        if (clipped) p.setClipRect(QRectF(at.x() + 1, at.y() - 2, s.width * 0.6, s.height * 0.7));
        const QRectF rect(at, QSizeF(s.width, s.height));
        if (kept)
            qt::fill_rounded(p, rect, s.radius, color);
        else
            p.fillPath([&] {
                QPainterPath path;
                if (s.radius > 0) path.addRoundedRect(rect, s.radius, s.radius);
                else path.addRect(rect);
                return path;
            }(),
                       color);
        return out;
    };
    const std::size_t kept_before = qt::kept_shape_draws();
    int cases = 0;
    for (const Shape& s : shapes)
        for (QPointF at : places)
            for (const QColor& color : colors)
                for (const QImage* surface : std::initializer_list<const QImage*>{&white, &noise, &opaque_white, &opaque_noise})
                    for (bool clipped : {false, true})
                        for (bool moved : {false, true})
                            for (qreal opacity : {1.0, 0.6}) {
                                SCOPED_TRACE(::testing::Message()
                                             << s.width << "x" << s.height << " r" << s.radius << " at " << at.x()
                                             << "," << at.y() << " colour " << std::hex << color.rgba() << std::dec
                                             << " surface " << surface_name(surface) << " clipped " << clipped
                                             << " moved " << moved << " opacity " << opacity);
                                const auto fill = [&](bool kept) {
                                    return paint(*surface, kept, s, at, color, clipped, moved, opacity);
                                };
                                const QImage expected = fill(false);
                                fill(true);  // the first fill keeps nothing
                                EXPECT_TRUE(fill(true) == expected);
                                ++cases;
                            }
    EXPECT_EQ(cases, 7 * 4 * 3 * 4 * 2 * 2 * 2);
    // Every case drew from kept pixels at least once, the second fill of the shape at the latest,
    // under a translucent painter too.
    EXPECT_GE(qt::kept_shape_draws() - kept_before, static_cast<std::size_t>(cases));
}

TEST(Render, PretendardIsRegisteredInFiveWeights) {
    SampleWindow w;
    ASSERT_TRUE(w.backend);
    for (int weight : {400, 500, 600, 700, 800}) {
        QFont f = qt::font_for(TextStyle{"Pretendard", 14, weight});
        QFontInfo info(f);
        EXPECT_EQ(info.family(), "Pretendard");
        EXPECT_EQ(info.weight(), weight);
    }
}

// The renderer reads the fonts from the program's own read-only pages: nothing is copied at start.
TEST(Render, TheFontsAreHandedOverWithoutACopy) {
    SampleWindow w;
    ASSERT_TRUE(w.backend);
    for (const char* path : assets::FONT_FILES) {
        const QResource resource(QString::fromLatin1(path));
        ASSERT_TRUE(resource.isValid()) << path;
        EXPECT_EQ(resource.compressionAlgorithm(), QResource::NoCompression) << path;
        const QByteArray bytes = qt::embedded_bytes(path);
        EXPECT_EQ(static_cast<const void*>(bytes.constData()), static_cast<const void*>(resource.data())) << path;
        EXPECT_EQ(bytes.size(), resource.size()) << path;
        EXPECT_TRUE(bytes.startsWith("OTTO")) << path;  // an OpenType font with PostScript outlines
    }
    EXPECT_TRUE(qt::embedded_bytes(":/mirevox/fonts/missing.otf").isEmpty());
}

TEST(Render, KoreanWithoutSpacesWrapsBetweenSyllables) {
    SampleWindow w;
    ASSERT_TRUE(w.backend);
    qt::QtTextMeasurer m;
    const TextStyle style{"Pretendard", 14, 400};
    const std::string text = "가나다라마바사아자차카타파하가나다라마바사";
    const float line = m.line_height(style);
    const float wide = m.advance(text, style);
    EXPECT_GT(wide, 100.0f);
    EXPECT_FLOAT_EQ(m.wrapped_height(text, style, wide + 1), line);
    EXPECT_GE(m.wrapped_height(text, style, wide / 3), 3 * line - 0.5f);
    EXPECT_FLOAT_EQ(m.wrapped_height("", style, 50), line);  // empty text is one line
}

// The measurer keeps a text's shaping for its next question: whatever the order of the questions
// and whatever was asked in between, each answer is the one a fresh layout of that text gives.
TEST(Render, MeasuresGivenFromAKeptShapingEqualFreshLayouts) {
    SampleWindow w;
    ASSERT_TRUE(w.backend);
    const TextStyle styles[] = {{"Pretendard", 16, 400}, {"Pretendard", 12, 700}};
    const std::string texts[] = {
        "Could you send the revised price list before Friday?",
        "네, 그 부분은 다음 주까지 정리해서 공유드리겠습니다. 가격표도 같이 보내 드릴게요.",
        "첫 줄\n둘째 줄은 조금 더 길어서 좁은 폭에서는 여러 줄로 나뉩니다",
        "trailing spaces   ",
        "   ",
        "",
        "가나다라마바사아자차카타파하가나다라마바사",
    };
    const float widths[] = {40, 120, 333.5f, 1000, INFINITY};
    const auto fresh_height = [](const std::string& t, const TextStyle& st, float width) {
        QTextLayout layout;
        return static_cast<float>(qt::lay_out(layout, qt::display_text(t), qt::font_for(st), width));
    };
    const auto fresh_advance = [](const std::string& t, const TextStyle& st) {
        QTextLayout layout;
        qt::lay_out(layout, qt::display_text(t), qt::font_for(st), INFINITY);
        qreal widest = 0;
        for (int i = 0; i < layout.lineCount(); ++i) widest = std::max(widest, layout.lineAt(i).naturalTextWidth());
        return static_cast<float>(widest);
    };
    qt::QtTextMeasurer m;
    for (bool width_first : {false, true}) {
        for (const TextStyle& st : styles) {
            for (const std::string& t : texts) {
                SCOPED_TRACE(t + (width_first ? " (width first)" : " (heights first)"));
                if (width_first) {
                    EXPECT_FLOAT_EQ(m.advance(t, st), fresh_advance(t, st));
                }
                for (float width : widths) {
                    // Each question about this text meets another text's in between.
                    m.advance(texts[0], styles[1]);
                    EXPECT_FLOAT_EQ(m.wrapped_height(t, st, width), fresh_height(t, st, width)) << width;
                }
                EXPECT_FLOAT_EQ(m.advance(t, st), fresh_advance(t, st));
            }
        }
    }
}

// A line is drawn right after it was measured: the layout the measurer shaped is handed to the
// drawing, broken where the drawing needs it, and draws exactly what a fresh layout draws.
TEST(Render, ALayoutTakenFromTheMeasurerDrawsAsAFreshOne) {
    SampleWindow w;
    ASSERT_TRUE(w.backend);
    const TextStyle st{"Pretendard", 16, 400};
    const std::string texts[] = {
        "Could you send the revised price list before Friday?",
        "네, 그 부분은 다음 주까지 정리해서 공유드리겠습니다. 가격표도 같이 보내 드릴게요.",
        "첫 줄\n둘째 줄은 조금 더 길어서 좁은 폭에서는 여러 줄로 나뉩니다",
        "가나다라마바사아자차카타파하가나다라마바사",
        "   ",
        "",
    };
    const auto draw = [](const QTextLayout& layout) {
        QImage image(1100, 400, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::white);
        QPainter p(&image);
        p.setPen(Qt::black);
        layout.draw(&p, QPointF(10, 10));
        return image;
    };
    // How the text was last measured before it is drawn at `width`.
    enum class Measured { OnOneLine, AtTheWidth, AtAnotherWidth };
    for (const std::string& t : texts)
        for (const float width : {40.0f, 333.5f, INFINITY})
            for (const Measured how : {Measured::OnOneLine, Measured::AtTheWidth, Measured::AtAnotherWidth}) {
                SCOPED_TRACE(t + " at " + std::to_string(width) + ", measured " + std::to_string(static_cast<int>(how)));
                qt::QtTextMeasurer m;
                if (how == Measured::OnOneLine) m.advance(t, st);
                if (how == Measured::AtTheWidth) m.wrapped_height(t, st, width);
                if (how == Measured::AtAnotherWidth) m.wrapped_height(t, st, 120);
                EXPECT_FALSE(m.take_layout(t + "x", st, width)) << "a text never measured";
                auto taken = m.take_layout(t, st, width);
                QTextLayout fresh;
                const qreal height = qt::lay_out(fresh, qt::display_text(t), qt::font_for(st), width);
                if (!taken) {
                    EXPECT_EQ(t, "") << "only a text with no line to draw is left to the drawing";
                    continue;
                }
                EXPECT_EQ(taken->height, height);
                ASSERT_EQ(taken->layout->lineCount(), fresh.lineCount());
                EXPECT_TRUE(draw(*taken->layout) == draw(fresh));
                EXPECT_FALSE(m.take_layout(t, st, width)) << "taken once";
                EXPECT_EQ(m.wrapped_height(t, st, 333.5f), static_cast<float>(qt::lay_out(fresh, qt::display_text(t), qt::font_for(st), 333.5f)))
                    << "measured again after it was taken";
            }
}

TEST(Render, NegativeOrNanSizesDrawNothingAndScrollAreasClip) {
    SampleWindow w;
    ASSERT_TRUE(w.backend);
    std::vector<std::string> rows;
    for (int i = 0; i < 30; ++i) rows.push_back("줄 " + std::to_string(i));
    w.tree().model = make_model<std::string>(rows);
    w.tree().rows.model.set(w.tree().model);
    w.tree().scroll.viewport_height.set(30 * 28);
    w.tree().card.border_radius.set(NAN);
    w.tree().shadow.blur.set(-3);
    QImage img = w.qt_backend().render(QSize(1100, 600));
    EXPECT_EQ(img.pixelColor(600, 214).rgb(), qRgb(0xE5, 0xE8, 0xEB));  // first row's border
    EXPECT_EQ(img.pixelColor(700, 520).rgb(), qRgb(0xF5, 0xF6, 0xF8));  // below the area: clipped
    // The wheel scrolls within bounds: down to the last row, never further.
    for (int i = 0; i < 40; ++i) w.qt_backend().wheel(QPointF(700, 300), QPointF(0, -120));
    EXPECT_FLOAT_EQ(w.tree().scroll.viewport_y.get(), 300.0f - 30 * 28);
    for (int i = 0; i < 40; ++i) w.qt_backend().wheel(QPointF(700, 300), QPointF(0, 120));
    EXPECT_FLOAT_EQ(w.tree().scroll.viewport_y.get(), 0.0f);
}

// Long texts: a link, a pasted blob or a whole document in one reply.

std::string repeated(std::string_view piece, std::size_t times) {
    std::string s;
    s.reserve(piece.size() * times);
    for (std::size_t i = 0; i < times; ++i) s += piece;
    return s;
}

// Each line of a layout: where it starts, how long it is, its width, its place and its height.
std::vector<std::vector<qreal>> lines_of(const QTextLayout& layout) {
    std::vector<std::vector<qreal>> lines;
    for (int i = 0; i < layout.lineCount(); ++i) {
        const QTextLine l = layout.lineAt(i);
        lines.push_back({qreal(l.textStart()), qreal(l.textLength()), l.naturalTextWidth(), l.y(), l.height()});
    }
    return lines;
}

// Runs without a break opportunity longer than a line are wrapped in time linear in their length;
// the lines are the ones the word-boundary wrap gives, where it breaks them anywhere, and where it
// breaks words and links at their boundaries before and after them.
TEST(LongText, UnbrokenRunsWrapIntoTheLinesOfTheWordBoundaryWrap) {
    SampleWindow w;  // the application and the fonts
    ASSERT_TRUE(w.backend);
    const TextStyle styles[] = {{"Pretendard", 14, 400}, {"Pretendard", 24, 700}};
    const std::string texts[] = {
        std::string(1500, 'x'),
        "see " + std::string(1500, 'x') + " and the words after it wrap at their boundaries as before",
        repeated("가", 600) + " 다음 말은 띄어 쓴 말",
        "https://example.com/" + repeated("path-segment/", 90) + "?q=" + std::string(300, 'a') + " end",
        std::string(1500, 'i') + " il ll",
        repeated("e\u0301", 700) + " after",
        repeated("a\u00A0", 700),
        std::string(700, 'x') + "\n" + repeated("가", 700) + "\n짧은 줄\n\n" + std::string(40, 'y'),
        repeated("1234567890.,", 120) + " 끝",
        repeated("word ", 30) + std::string(2000, 'z') + repeated(" word", 30),
        // Characters that take no width do not fill a line: the words after them wrap at their
        // boundaries.
        repeated("\u200B", 400) + "Quarterly planning for the northern region, with the northern sales team",
        "x" + repeated("\u2060", 3000) + " and the words after the joiners wrap at their boundaries",
        repeated("\u200D\u00AD", 800) + std::string(1500, 'x') + " and more words",
        repeated("\u0301", 900) + " marks alone before words that wrap at their boundaries",
    };
    const float widths[] = {0, 17, 40, 120, 333.5f, 1000};
    for (const TextStyle& st : styles) {
        for (const std::string& t : texts) {
            for (float width : widths) {
                SCOPED_TRACE(t.substr(0, 40) + "... at " + std::to_string(width) + ", size " +
                             std::to_string(st.pixel_size));
                QTextLayout plain(qt::display_text(t), qt::font_for(st));
                plain.setCacheEnabled(true);
                QTextOption option;
                option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
                plain.setTextOption(option);
                qreal y = 0;
                plain.beginLayout();
                for (QTextLine line = plain.createLine(); line.isValid(); line = plain.createLine()) {
                    line.setLineWidth(width);
                    line.setPosition(QPointF(0, y));
                    y += line.height();
                }
                plain.endLayout();
                QTextLayout ours;
                EXPECT_EQ(qt::lay_out(ours, qt::display_text(t), qt::font_for(st), width), y);
                EXPECT_EQ(lines_of(ours), lines_of(plain));
            }
        }
    }
}

// A text longer than what is ever shown is cut between two graphemes and ends in "…"; a text up
// to that length (counted in UTF-16 units, not bytes) is shown whole.
TEST(LongText, ATextLongerThanIsShownIsCutBetweenGraphemes) {
    const int k = static_cast<int>(qt::kShownTextUnits);
    const QString ellipsis = QString(QChar(0x2026));
    struct Case {
        const char* what;
        std::string text;
        QString shown;
    };
    const Case cases[] = {
        {"exactly the bound", std::string(k, 'a'), QString(k, QChar('a'))},
        {"one more", std::string(k + 1, 'a'), QString(k, QChar('a')) + ellipsis},
        {"Korean: three bytes a unit", repeated("가", k), QString(k, QChar(0xAC00))},
        {"Korean, longer", repeated("가", k + 10), QString(k, QChar(0xAC00)) + ellipsis},
        {"a surrogate pair across the bound", std::string(k - 1, 'a') + repeated("😀", 3),
         QString(k - 1, QChar('a')) + ellipsis},
        {"a combining mark across the bound", std::string(k - 1, 'a') + "e\u0301" + std::string(10, 'b'),
         QString(k - 1, QChar('a')) + ellipsis},
        {"line breaks in the part kept", "x\ny" + std::string(k, 'a'),
         QStringLiteral("x") + QChar::LineSeparator + QStringLiteral("y") + QString(k - 3, QChar('a')) + ellipsis},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QString shown = qt::display_text(c.text);
        EXPECT_EQ(shown.size(), c.shown.size());
        EXPECT_TRUE(shown == c.shown);
    }
}

// What shows of a text is decided by its shown part alone: the part shows as the whole text
// does, and is its own shown part. Measurements and drawings of a huge text are kept and compared
// by it, so a text too long to show whole costs no more than the part.
TEST(LongText, TheShownPartShowsAsTheWholeText) {
    const std::size_t k = static_cast<std::size_t>(qt::kShownTextUnits);
    const struct {
        const char* what;
        std::string text;
    } cases[] = {
        {"empty", ""},
        {"short", "Weekly sync"},
        {"at the bound", std::string(k, 'a')},
        {"a byte more", std::string(k + 1, 'a')},
        {"Korean past the bound in bytes, not in units", repeated("가", k - 10)},
        {"Korean past the bound", repeated("가", k + 10)},
        {"a megabyte", repeated("Could you send the list? ", 40000)},
        {"a megabyte of Korean", repeated("가격표를 보내 드릴게요. ", 30000)},
        {"four-byte characters", repeated("😀", 3 * k)},
        {"broken bytes", repeated("\xF0\x9F\x98 \xE0\xA0\xFF", 3 * k)},
        {"a combining mark at every cut", repeated("e\u0301", 2 * k)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string_view part = qt::shown_part(c.text);
        EXPECT_TRUE(qt::display_text(part) == qt::display_text(c.text));
        EXPECT_EQ(qt::shown_part(part), part);
        EXPECT_LE(part.size(), 3 * (k + 64));
    }
}

// However long a text (one unbroken word, a document of lines, a paste into an input), it is
// measured and the frame shows it, and the lines drawn are the lines measured. How long that takes
// (a frame or two) is the benchmark BM_LongTextToFrame's figure: a timed test would fail on a
// machine busy with other tests.
TEST(LongText, AHugeTextIsMeasuredAndDrawnAsMeasured) {
    TextsWindow w;
    ASSERT_TRUE(w.backend);
    TextsTree& tree = w.tree();
    const std::string family = w.backend->default_font_family();
    enum Item { Wrapping, Eliding, OneLine, Input };
    struct Case {
        const char* what;
        std::string text;
        Item item;
        float width = TextsTree::kWrapWidth;  // where the wrapping text's height is asked
    };
    const std::size_t mib = 1 << 20;
    const Case cases[] = {
        {"a 1 MiB word", std::string(mib, 'w'), Wrapping},
        {"a 1 MiB word at no width: a line for each letter", std::string(mib, 'n'), Wrapping, 0},
        {"a 1 MiB Korean word", repeated("가", mib / 3), Wrapping},
        {"a 256 KiB word among words", "보낸 링크: " + std::string(mib / 4, 'q') + " 확인 부탁드립니다", Wrapping},
        {"5 MiB of lines", repeated("Could you send the revised price list before Friday? 네, 보내 드릴게요.\n", 5 * mib / 80),
         Wrapping},
        {"an eliding 1 MiB word", std::string(mib, 'e'), Eliding},
        {"a one-line 1 MiB word", std::string(mib, 'o'), OneLine},
        {"a 1 MiB paste in an input", repeated("pasted ", mib / 7), Input},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        float height = 0;
        switch (c.item) {
            case Wrapping:
                tree.wrapping.text.set(c.text);
                measure_styled_text(c.text, 16, 400, TextShape::Wrapping, w.root, *w.backend, Orientation::Horizontal, -1);
                height = measure_styled_text(c.text, 16, 400, TextShape::Wrapping, w.root, *w.backend,
                                             Orientation::Vertical, c.width)
                             .preferred;
                tree.wrapping.height.set(height);
                break;
            case Eliding: tree.elided.text.set(c.text); break;
            case OneLine: tree.line.text.set(c.text); break;
            case Input:
                tree.input.text.set(c.text);
                tree.input.cursor_position.set(static_cast<int>(c.text.size()));
                measure_text_input(tree.input, w.root, *w.backend, Orientation::Horizontal);
                break;
        }
        const QImage img = w.qt_backend().render(QSize(900, 600));
        switch (c.item) {
            case Wrapping: {
                QTextLayout drawn;
                EXPECT_EQ(height, static_cast<float>(qt::lay_out(drawn, qt::display_text(c.text),
                                                                 qt::font_for({family, 16, 400}), c.width)));
                EXPECT_GT(ink(img, QRect(20, 20, 504, 20)), 100) << "the first line is drawn";
                break;
            }
            case Eliding:
            case OneLine: EXPECT_GT(ink(img, QRect(560, 20 + 40 * (c.item == OneLine ? 0 : 1), 300, 24)), 100); break;
            case Input: EXPECT_GT(ink(img, QRect(560, 100, 300, 28)), 100); break;
        }
        tree.wrapping.text.set("");
        tree.elided.text.set("");
        tree.line.text.set("");
        tree.input.text.set("");
    }
}

// Characters that take no width (zero-width spaces and joiners, soft hyphens, direction marks)
// draw nothing, however many stand in a text: a title after hundreds of them draws as the
// title alone, in a line that elides and in one that wraps.
TEST(LongText, CharactersWithoutWidthDrawAsTheTextWithoutThem) {
    TextsWindow w;
    ASSERT_TRUE(w.backend);
    TextsTree& tree = w.tree();
    tree.wrapping.height.set(200);
    struct Case {
        const char* what;
        std::string text;   // with the characters that take no width
        std::string alone;  // the same text without them
    };
    const std::string title = "Northwind quarterly planning for the northern region, with the sales team";
    const Case cases[] = {
        {"zero-width spaces before a title", repeated("\u200B", 400) + title, title},
        {"word joiners after a letter", "x" + repeated("\u2060", 3000) + " and " + title, "x and " + title},
        {"joiners and soft hyphens", repeated("\u200D\u00AD", 600) + "짧은 제목", "짧은 제목"},
        {"a short title after zero-width spaces", repeated("\u200B", 2000) + "Weekly sync", "Weekly sync"},
        {"direction marks and byte-order marks between words", "Weekly" + repeated("\u200E\uFEFF", 500) + " sync",
         "Weekly sync"},
    };
    const QRect line(540, 40, 360, 60), column(20, 20, 504, 200);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto show = [&](const std::string& text) {
            tree.elided.text.set(text);
            tree.wrapping.text.set(text);
            return w.qt_backend().render(QSize(900, 600));
        };
        const QImage with = show(c.text), without = show(c.alone);
        EXPECT_GT(ink(without, line), 100);
        EXPECT_TRUE(with.copy(line) == without.copy(line)) << "the eliding line";
        EXPECT_TRUE(with.copy(column) == without.copy(column)) << "the wrapping text";
    }
}

// However many characters without width a text holds (a million zero-width spaces), the part of
// a one-line text laid out around a caret stays within what is ever shown on either side of it,
// and a title among them within that bound is kept.
TEST(LongText, ThePartAroundACaretIsBoundedHoweverManyCharactersTakeNoWidth) {
    SampleWindow w;  // the application and the fonts
    ASSERT_TRUE(w.backend);
    const QFont font = qt::font_for({"Pretendard", 16, 400});
    const qsizetype k = qt::kShownTextUnits;
    const QString nothing(1'000'000, QChar(0x200B));
    const QString title = QStringLiteral("Weekly sync");
    struct Case {
        const char* what;
        QString text;
        qsizetype caret;
        qsizetype longest;  // of the part laid out
        qsizetype first;    // where it starts, or -1 for anywhere
    };
    const Case cases[] = {
        {"a million after a title, caret at the end", title + nothing, title.size() + nothing.size(), k, -1},
        {"caret in the middle", nothing + title + nothing, nothing.size() + 5, 2 * k, -1},
        {"a title within the bound before the caret", title + nothing.left(10000), title.size() + 10000,
         title.size() + 10000, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto [first, last] = qt::line_part_around(c.text, c.caret, c.caret, font, 320);
        EXPECT_LE(last - first, c.longest);
        EXPECT_LE(first, c.caret);
        EXPECT_GE(last, c.caret);
        if (c.first >= 0) {
            EXPECT_EQ(first, c.first);
        }
    }
}

// Only what can be in view of a long text is drawn: the lines in the clip, the start of an eliding
// line. The pixels are those of the whole text drawn.
TEST(LongText, WhatIsOutOfViewIsLeftOutWithoutChangingAPixel) {
    TextsWindow w;
    ASSERT_TRUE(w.backend);
    TextsTree& tree = w.tree();
    const std::string text = repeated("줄마다 조금씩 다른 말이 이어지는 긴 글입니다 and some English words too. ", 400);
    const QFont font = qt::font_for({w.backend->default_font_family(), 16, 400});
    QTextLayout layout;
    const qreal height = qt::lay_out(layout, qt::display_text(text), font, TextsTree::kWrapWidth);
    ASSERT_GT(height, 5000);
    QTextLayout elided;
    qt::lay_out(elided, QFontMetricsF(font).elidedText(qt::display_text(text), Qt::ElideRight, 300), font, INFINITY);
    tree.wrapping.text.set(text);
    tree.wrapping.height.set(static_cast<float>(height));
    tree.elided.text.set(text);
    for (float scrolled : {0.0f, -3017.5f, static_cast<float>(560 - height)}) {
        SCOPED_TRACE(scrolled);
        tree.scroll.viewport_y.set(scrolled);
        const QImage img = w.qt_backend().render(QSize(900, 600));
        QImage whole(img.size(), img.format());
        whole.fill(Qt::white);
        QPainter p(&whole);
        p.setPen(QColor(0x19, 0x1F, 0x28));
        elided.lineAt(0).draw(&p, QPointF(560, 60));
        p.setClipRect(QRectF(20, 20, TextsTree::kWrapWidth, 560));
        for (int i = 0; i < layout.lineCount(); ++i) layout.lineAt(i).draw(&p, QPointF(20, 20 + scrolled));
        p.end();
        EXPECT_GT(ink(img, QRect(20, 20, 504, 560)), 1000);
        EXPECT_TRUE(img.copy(20, 20, 504, 560) == whole.copy(20, 20, 504, 560));
        EXPECT_TRUE(img.copy(540, 40, 360, 60) == whole.copy(540, 40, 360, 60)) << "the eliding line";
    }
}

}  // namespace
}  // namespace mirevox::ui
