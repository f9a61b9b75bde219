// The fallback behind Pretendard: every language's own name in the pickers is drawn with real
// glyphs (scripts Pretendard lacks come from the system fonts scripts/setup installs), and the
// fallback never takes Hangul or Latin away from Pretendard.
#include <gtest/gtest.h>

#include <QtGui/QGlyphRun>
#include <QtGui/QRawFont>
#include <QtGui/QTextLayout>

#include <algorithm>
#include <cmath>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "src/state/languages.h"
#include "tests/ui_qt/sample_tree.h"
#include "ui/toolkit/qt/qt_text.h"

namespace mirevox::ui {
namespace {

using testing::SampleWindow;

struct Drawn {
    bool missing = false;  // some character has no glyph in any font of the chain
    int glyphs = 0;
    std::set<std::string> families;
};

std::u32string code_points(std::string_view text) {
    const QList<uint> ucs4 = QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())).toUcs4();
    return {ucs4.begin(), ucs4.end()};
}

// The text as the window lays it out: the glyph runs, one per font that draws a part of it.
Drawn draw(std::string_view text, const TextStyle& style) {
    QTextLayout layout;
    qt::lay_out(layout, qt::display_text(text), qt::font_for(style), INFINITY);
    Drawn out;
    std::vector<QRawFont> fonts;
    for (const QGlyphRun& run : layout.glyphRuns()) {
        // Where no font has the letters, the renderer draws boxes of its own: a font without a
        // character map (and without a family name to ask for).
        if (!run.rawFont().isValid() || run.rawFont().fontTable("cmap").isEmpty()) {
            out.missing = true;
            continue;
        }
        fonts.push_back(run.rawFont());
        out.families.insert(run.rawFont().familyName().toStdString());
        for (quint32 glyph : run.glyphIndexes()) {
            ++out.glyphs;
            if (glyph == 0) out.missing = true;  // glyph 0 is a font's "no such character" box
        }
    }
    // Shaping may stand a stand-in glyph (a dotted circle) where no font has the letters, so each
    // character must also be in one of the fonts that drew the text.
    for (const char32_t c : code_points(text)) {
        if (c == U' ') continue;
        if (std::none_of(fonts.begin(), fonts.end(), [c](const QRawFont& f) { return f.supportsCharacter(c); }))
            out.missing = true;
    }
    return out;
}

// Whether Pretendard alone has a glyph for every character of the text.
bool pretendard_draws_all(std::string_view text, const TextStyle& style) {
    const QRawFont pretendard = QRawFont::fromFont(qt::font_for(style));
    const std::u32string all = code_points(text);
    return std::all_of(all.begin(), all.end(), [&](char32_t c) { return pretendard.supportsCharacter(c); });
}

TEST(FontFallback, EveryLanguageNameIsDrawnWithRealGlyphsAndPretendardKeepsWhatItHas) {
    SampleWindow w;
    ASSERT_TRUE(w.backend);
    int pretendard_only = 0, fallen_back = 0;
    for (const Language& l : LANGUAGES) {
        for (std::string_view text : {l.name, l.native_name}) {
            // The list's weights: names regular, the chosen one strong (a synthesised bold where a
            // fallback font has no bold of its own).
            for (int weight : {400, 700}) {
                SCOPED_TRACE(std::string(l.code) + " \"" + std::string(text) + "\" " + std::to_string(weight));
                const TextStyle style{"Pretendard", 14, weight};
                ASSERT_EQ(QRawFont::fromFont(qt::font_for(style)).familyName(), "Pretendard");
                const Drawn d = draw(text, style);
                EXPECT_FALSE(d.missing) << "a box instead of a glyph: is a font for this script installed "
                                           "(scripts/setup)?";
                EXPECT_GT(d.glyphs, 0);
                if (pretendard_draws_all(text, style)) {
                    // Hangul, Latin and the rest of what Pretendard has never go to another font.
                    ++pretendard_only;
                    EXPECT_EQ(d.families, std::set<std::string>{"Pretendard"});
                } else {
                    ++fallen_back;
                    EXPECT_NE(d.families, std::set<std::string>{"Pretendard"}) << "no fallback font drew it";
                }
            }
        }
    }
    // Both kinds were met: every Korean name and the Latin ones, and the names in other scripts
    // (Japanese, Chinese, Arabic, Thai, Hindi, Persian, Hebrew, Bengali, Tamil: 10 with Traditional
    // Chinese), each at two weights.
    EXPECT_EQ(fallen_back, 10 * 2);
    EXPECT_EQ(pretendard_only, (2 * static_cast<int>(LANGUAGES.size()) - 10) * 2);
}

}  // namespace
}  // namespace mirevox::ui
