#include "ui/toolkit/qt/qt_text.h"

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

QString display_text(std::string_view utf8) {
    QString s = QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
    s.replace(QLatin1Char('\n'), QChar::LineSeparator);
    return s;
}

namespace {

// Breaks the shaped text of `layout` into lines at `width` (not finite: one line per paragraph);
// answers the height of all lines.
qreal break_lines(QTextLayout& layout, qreal width) {
    QTextOption option;
    option.setWrapMode(std::isfinite(width) ? QTextOption::WrapAtWordBoundaryOrAnywhere : QTextOption::NoWrap);
    layout.setTextOption(option);
    qreal y = 0;
    layout.beginLayout();
    while (true) {
        QTextLine line = layout.createLine();
        if (!line.isValid()) break;
        // Laying the line out now (not at the next line) gives it its height.
        line.setLineWidth(std::isfinite(width) ? std::max<qreal>(0, width) : 16777215.0);
        line.setPosition(QPointF(0, y));
        y += line.height();
    }
    layout.endLayout();
    return y;
}

}  // namespace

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

QtTextMeasurer::Shaped& QtTextMeasurer::shaped(std::string_view text, const TextStyle& style) {
    for (const auto& r : recent_)
        if (r && r->style == style && r->text == text) return *r;
    std::unique_ptr<Shaped>& slot = recent_[next_++ % recent_.size()];
    slot = std::make_unique<Shaped>();
    slot->text = text;
    slot->style = style;
    slot->layout.setText(display_text(text));
    slot->layout.setFont(font(style));
    slot->layout.setCacheEnabled(true);  // the glyphs stay for the next width
    return *slot;
}

float QtTextMeasurer::advance(std::string_view text, const TextStyle& style) {
    Shaped& s = shaped(text, style);
    if (s.one_line_width < 0) {
        const qreal h = break_lines(s.layout, INFINITY);
        qreal widest = 0;
        for (int i = 0; i < s.layout.lineCount(); ++i) widest = std::max(widest, s.layout.lineAt(i).naturalTextWidth());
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
    const qreal y = break_lines(s.layout, width);
    return y > 0 ? static_cast<float>(y) : line_height(style);
}

}  // namespace mirevox::ui::qt
