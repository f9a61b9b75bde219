#include <gtest/gtest.h>

#include <QtCore/QByteArray>
#include <QtCore/QDir>
#include <QtCore/QResource>
#include <QtCore/QTemporaryDir>
#include <QtGui/QFontInfo>
#include <QtGui/QImage>
#include <QtGui/QPainter>
#include <QtGui/QRegion>
#include <QtGui/QTextLayout>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "assets/assets.h"
#include "tests/ui_qt/sample_tree.h"
#include "ui/toolkit/qt/qt_platform.h"
#include "ui/toolkit/qt/qt_text.h"

namespace mirevox::ui {
namespace {

using testing::SampleTree;
using testing::SampleWindow;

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
TEST(Render, RepaintingTheOutdatedAreaGivesTheWholeFramesPixels) {
    using Rows = VectorModel<std::string>;
    struct Case {
        const char* what;
        void (*change)(SampleTree&);
        QRect within;  // the outdated area lies inside this; empty: nothing is outdated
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
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SampleWindow w;
        ASSERT_TRUE(w.backend);
        static_cast<Rows&>(*w.tree().model).set_rows({"첫째 줄", "둘째 줄"});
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
        {
            QPainter p(&frame);
            w.qt_backend().paint(p, size, 1, outdated);
        }
        EXPECT_FALSE(w.qt_backend().frame_outdated());
        EXPECT_TRUE(frame == w.qt_backend().render(size));
    }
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

}  // namespace
}  // namespace mirevox::ui
