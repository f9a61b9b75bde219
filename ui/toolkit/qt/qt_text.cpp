#include "ui/toolkit/qt/qt_text.h"

#include <QtCore/QTextBoundaryFinder>
#include <QtGui/QTextOption>

#include <algorithm>
#include <cmath>

namespace mirevox::ui::qt {

QFont font_for(const TextStyle& style) {
    QFont font(QString::fromStdString(style.family));
    font.setPixelSize(std::max(1, static_cast<int>(std::lround(style.pixel_size))));
    font.setWeight(static_cast<QFont::Weight>(std::clamp(style.weight, 1, 1000)));
    return font;
}

std::string_view shown_part(std::string_view utf8) {
    // A UTF-16 unit takes one to three bytes (a pair of them four): a text of no more bytes than
    // the bound needs no cut, and three bytes a unit past the bound are more than enough to decode.
    // So many bytes, less the few of a character cut short, decode to more units than the bound,
    // whether the text goes on or ends there: the part is cut where the text is.
    std::size_t bytes = utf8.size();
    if (bytes > static_cast<std::size_t>(kShownTextUnits)) {
        bytes = std::min(bytes, static_cast<std::size_t>(3 * (kShownTextUnits + 64)));
        while (bytes > 0 && bytes < utf8.size() && (static_cast<unsigned char>(utf8[bytes]) & 0xC0) == 0x80) --bytes;
    }
    return utf8.substr(0, bytes);
}

QString display_text(std::string_view utf8) {
    const std::string_view part = shown_part(utf8);
    QString s = QString::fromUtf8(part.data(), static_cast<qsizetype>(part.size()));
    if (part.size() < utf8.size() || s.size() > kShownTextUnits) {
        // The characters decoded past the bound let the grapheme boundary before it be found as
        // in the whole text: the cut falls between two whole graphemes.
        qsizetype at = std::min(kShownTextUnits, s.size());
        QTextBoundaryFinder graphemes(QTextBoundaryFinder::Grapheme, s);
        graphemes.setPosition(at);
        if (!graphemes.isAtBoundary()) at = std::max<qsizetype>(0, graphemes.toPreviousBoundary());
        s.truncate(at);
        s.append(QChar(0x2026));  // "…": there is more than what is shown
    }
    s.replace(QLatin1Char('\n'), QChar::LineSeparator);
    return s;
}

bool has_width(char32_t c) {
    switch (QChar::category(c)) {
        case QChar::Mark_NonSpacing:
        case QChar::Mark_Enclosing:
        case QChar::Other_Format:
        case QChar::Other_NotAssigned:
        case QChar::Separator_Line:
        case QChar::Separator_Paragraph: return false;
        default: return c != 0x200A && c != 0x115F && c != 0x1160 && c != 0x3164 && c != 0xFFA0;
    }
}

namespace {

// The units of the character that starts at `at` (a surrogate pair is read whole) and the character.
std::pair<qsizetype, char32_t> char_at(const QString& text, qsizetype at) {
    const QChar c = text.at(at);
    if (c.isHighSurrogate() && at + 1 < text.size() && text.at(at + 1).isLowSurrogate())
        return {2, QChar::surrogateToUcs4(c, text.at(at + 1))};
    return {1, c.unicode()};
}

// Whether any character of [from, to) has width.
bool takes_width(const QString& text, qsizetype from, qsizetype to) {
    for (qsizetype at = from; at < to;) {
        const auto [units, c] = char_at(text, at);
        if (has_width(c)) return true;
        at += units;
    }
    return false;
}

// Where the `count`-th grapheme that takes width ends, walking the graphemes of `text` from `from`
// to `end` (`next(at)` answers where the grapheme at `at` ends); -1 when fewer lie there. The
// graphemes that take none are passed over: a line may hold any number of them.
template <class Next>
qsizetype end_of_wide_graphemes(const QString& text, qsizetype from, qsizetype end, int count, Next&& next) {
    if (count <= 0) return from;
    for (qsizetype at = from; at < end;) {
        qsizetype after = next(at);
        if (after <= at || after > end) after = end;
        if (takes_width(text, at, after) && --count == 0) return after;
        at = after;
    }
    return -1;
}

// The place `units` UTF-16 units of characters that have width away from `at`, forwards or
// backwards, with the characters that have none passed over; no further than `kShownTextUnits`
// units away, nor past the text's ends.
qsizetype units_with_width_away(const QString& text, qsizetype at, qsizetype units, bool forwards) {
    const qsizetype bound = forwards ? std::min(text.size(), at + kShownTextUnits) : std::max<qsizetype>(0, at - kShownTextUnits);
    while (units > 0 && (forwards ? at < bound : at > bound)) {
        qsizetype first = forwards ? at : at - 1;
        if (!forwards && first > 0 && text.at(first).isLowSurrogate() && text.at(first - 1).isHighSurrogate()) --first;
        const auto [n, c] = char_at(text, first);
        if (has_width(c)) units -= n;
        at = forwards ? first + n : first;
    }
    return at;
}

// Runs of a text that hold no break opportunity, longer than `longer_than` UTF-16 units.
struct Run {
    int start;
    int end;
};

// Whether a text may hold such a run at all: a run holds no white space, so a text whose every
// stretch between spaces is short has none (the common case costs one pass over the characters).
bool has_stretch_longer_than(const QString& text, int longer_than) {
    int stretch = 0;
    for (const QChar c : text) {
        // A no-break space joins what stands on either side of it.
        stretch = c.isSpace() && c.decompositionTag() != QChar::NoBreak ? 0 : stretch + 1;
        if (stretch > longer_than) return true;
    }
    return false;
}

// The runs longer than `longer_than`, as the layout itself finds them: wrapped at no width at word
// boundaries, each line is one run and the spaces after it.
std::vector<Run> long_runs(QTextLayout& layout, int longer_than) {
    QTextOption option;
    option.setWrapMode(QTextOption::WordWrap);
    layout.setTextOption(option);
    const QString& text = layout.text();
    std::vector<Run> runs;
    layout.beginLayout();
    while (true) {
        QTextLine line = layout.createLine();
        if (!line.isValid()) break;
        line.setLineWidth(0);
        const int start = line.textStart();
        int end = start + line.textLength();
        while (end > start && text.at(end - 1).isSpace()) --end;
        if (end - start > longer_than) runs.push_back(Run{start, end});
    }
    layout.endLayout();
    return runs;
}

// Breaks the shaped text of `layout` into lines at `width` (not finite: one line per paragraph);
// answers the height of all lines.
//
// Wrapping at word boundaries looks for the end of the word before it decides where a line ends,
// so a line that starts inside a run with no break opportunity reads the rest of the run: over a
// long unbroken run (a link, a pasted blob) that is the square of its length. A line that starts
// with more of such a run than can fit on it (more graphemes that take width than fit: those that
// take none, a run of zero-width spaces or joiners, fill no line) is broken between graphemes
// instead, which places its end where the word-boundary wrap would (it too breaks such a run
// anywhere) and reads only the characters of the line.
qreal break_lines(QTextLayout& layout, qreal width) {
    const bool wrap = std::isfinite(width);
    const qreal line_width = wrap ? std::max<qreal>(0, width) : 16777215.0;
    const int fits = wrap ? graphemes_wider_than(layout.font(), line_width) : 0;
    std::vector<Run> runs;
    if (wrap && has_stretch_longer_than(layout.text(), fits)) runs = long_runs(layout, fits);
    QTextOption option;
    option.setWrapMode(wrap ? QTextOption::WrapAtWordBoundaryOrAnywhere : QTextOption::NoWrap);
    layout.setTextOption(option);
    auto run = runs.begin();
    qreal y = 0;
    layout.beginLayout();
    while (true) {
        QTextLine line = layout.createLine();
        if (!line.isValid()) break;
        if (!runs.empty()) {
            const int start = line.textStart();
            while (run != runs.end() && run->end <= start) ++run;
            bool overfull = false;
            if (run != runs.end() && run->start <= start && run->end - start > fits) {
                const auto next = [&](qsizetype at) { return layout.nextCursorPosition(static_cast<int>(at)); };
                overfull = end_of_wide_graphemes(layout.text(), start, run->end, fits + 1, next) >= 0;
            }
            option.setWrapMode(overfull ? QTextOption::WrapAnywhere : QTextOption::WrapAtWordBoundaryOrAnywhere);
            layout.setTextOption(option);
        }
        // Laying the line out now (not at the next line) gives it its height.
        line.setLineWidth(line_width);
        line.setPosition(QPointF(0, y));
        y += line.height();
    }
    layout.endLayout();
    return y;
}

}  // namespace

int graphemes_wider_than(const QFont& font, qreal width) {
    const qreal narrowest = 0.1 * std::max(1, font.pixelSize());
    return static_cast<int>(std::min<qreal>(std::ceil(std::max<qreal>(0, width) / narrowest) + 1, 1 << 30));
}

namespace {

// The grapheme boundary at or before `at` in `text`, found from the characters around it.
qsizetype grapheme_start(const QString& text, qsizetype at) {
    if (at <= 0 || at >= text.size()) return std::clamp<qsizetype>(at, 0, text.size());
    const qsizetype lo = std::max<qsizetype>(0, at - 32);
    const qsizetype hi = std::min(text.size(), at + 32);
    QTextBoundaryFinder graphemes(QTextBoundaryFinder::Grapheme, text.constData() + lo, hi - lo);
    graphemes.setPosition(at - lo);
    if (graphemes.isAtBoundary()) return at;
    const qsizetype before = graphemes.toPreviousBoundary();
    return before < 0 ? at : lo + before;
}

}  // namespace

QString first_wide_graphemes(const QString& text, int graphemes) {
    if (text.size() <= graphemes) return text;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    const auto next = [&](qsizetype at) {
        finder.setPosition(at);
        return finder.toNextBoundary();
    };
    const qsizetype end = end_of_wide_graphemes(text, 0, text.size(), graphemes, next);
    return end < 0 ? text : text.left(end);
}

std::pair<qsizetype, qsizetype> line_part_around(const QString& text, qsizetype from, qsizetype to,
                                                 const QFont& font, qreal width) {
    // A grapheme is one UTF-16 unit or a few: a margin of some units that have width per grapheme
    // that fits.
    const qsizetype margin = 4 * static_cast<qsizetype>(graphemes_wider_than(font, width)) + 64;
    if (text.size() <= 2 * margin) return {0, text.size()};
    return {grapheme_start(text, units_with_width_away(text, from, margin, false)),
            grapheme_start(text, units_with_width_away(text, to, margin, true))};
}

qreal lay_out(QTextLayout& layout, const QString& text, const QFont& font, qreal width) {
    layout.setText(text);
    layout.setFont(font);
    layout.setCacheEnabled(true);
    const qreal y = break_lines(layout, width);
    if (y > 0 || text == QStringLiteral("A")) return y;
    QTextLayout probe;  // empty text is one line high (a line of spaces alone has no height)
    return lay_out(probe, QStringLiteral("A"), font, INFINITY);
}

const QFont& QtTextMeasurer::font(const TextStyle& style) {
    for (const auto& [s, f] : fonts_)
        if (s == style) return f;
    fonts_.emplace_back(style, font_for(style));
    return fonts_.back().second;
}

std::unique_ptr<QtTextMeasurer::Shaped>* QtTextMeasurer::recent(std::string_view text, const TextStyle& style) {
    const std::string_view part = shown_part(text);
    for (auto& r : recent_)
        if (r && r->style == style && r->text == part) return &r;
    return nullptr;
}

QtTextMeasurer::Shaped& QtTextMeasurer::shaped(std::string_view text, const TextStyle& style) {
    if (auto* r = recent(text, style)) return **r;
    std::unique_ptr<Shaped>& slot = recent_[next_++ % recent_.size()];
    slot = std::make_unique<Shaped>();
    slot->text = shown_part(text);
    slot->style = style;
    slot->layout->setText(display_text(slot->text));
    slot->layout->setFont(font(style));
    slot->layout->setCacheEnabled(true);  // the glyphs stay for the next width
    return *slot;
}

qreal QtTextMeasurer::break_at(Shaped& s, qreal width) {
    s.broken_height = break_lines(*s.layout, width);
    s.broken_at = width;
    return s.broken_height;
}

std::optional<QtTextMeasurer::Laid> QtTextMeasurer::take_layout(std::string_view text, const TextStyle& style,
                                                                qreal width) {
    std::unique_ptr<Shaped>* r = recent(text, style);
    if (r == nullptr) return std::nullopt;
    Shaped& s = **r;
    // Shaped already, the lines are quickly broken again where the drawing needs them.
    const qreal at = std::isfinite(width) ? width : INFINITY;
    if (s.broken_at != at) break_at(s, at);
    // An empty text has no lines; `lay_out` gives it a line's height, which the drawing never needs.
    if (!(s.broken_height > 0)) return std::nullopt;
    Laid laid{std::move(s.layout), s.broken_height};
    r->reset();
    return laid;
}

float QtTextMeasurer::advance(std::string_view text, const TextStyle& style) {
    Shaped& s = shaped(text, style);
    if (s.one_line_width < 0) {
        const qreal h = break_at(s, INFINITY);
        qreal widest = 0;
        for (int i = 0; i < s.layout->lineCount(); ++i) widest = std::max(widest, s.layout->lineAt(i).naturalTextWidth());
        s.one_line_width = static_cast<float>(widest);
        s.one_line_height = h > 0 ? static_cast<float>(h) : line_height(style);
    }
    return s.one_line_width;
}

float QtTextMeasurer::line_height(const TextStyle& style) {
    QTextLayout layout;  // the height a laid-out line really takes
    return static_cast<float>(lay_out(layout, QStringLiteral("A"), font(style), INFINITY));
}

float QtTextMeasurer::wrapped_height(std::string_view text, const TextStyle& style, float width) {
    Shaped& s = shaped(text, style);
    // Wider than every paragraph on one line: the lines are those.
    if (s.one_line_width >= 0 && width > s.one_line_width) return s.one_line_height;
    const qreal y = break_at(s, width);
    return y > 0 ? static_cast<float>(y) : line_height(style);
}

}  // namespace mirevox::ui::qt
