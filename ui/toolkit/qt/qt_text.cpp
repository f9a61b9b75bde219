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

qreal lay_out(QTextLayout& layout, const QString& text, const QFont& font, qreal width) {
    layout.setText(text);
    layout.setFont(font);
    QTextOption option;
    option.setWrapMode(std::isfinite(width) ? QTextOption::WrapAtWordBoundaryOrAnywhere : QTextOption::NoWrap);
    layout.setTextOption(option);
    layout.setCacheEnabled(true);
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
    if (y > 0 || text == QStringLiteral("A")) return y;
    QTextLayout probe;  // empty text is one line high (a line of spaces alone has no height)
    return lay_out(probe, QStringLiteral("A"), font, INFINITY);
}

float QtTextMeasurer::advance(std::string_view text, const TextStyle& style) {
    QTextLayout layout;
    lay_out(layout, display_text(text), font_for(style), INFINITY);
    qreal widest = 0;
    for (int i = 0; i < layout.lineCount(); ++i) widest = std::max(widest, layout.lineAt(i).naturalTextWidth());
    return static_cast<float>(widest);
}

float QtTextMeasurer::line_height(const TextStyle& style) {
    QTextLayout layout;  // the height a laid-out line really takes
    return static_cast<float>(lay_out(layout, QStringLiteral("A"), font_for(style), INFINITY));
}

float QtTextMeasurer::wrapped_height(std::string_view text, const TextStyle& style, float width) {
    QTextLayout layout;
    return static_cast<float>(lay_out(layout, display_text(text), font_for(style), width));
}

}  // namespace mirevox::ui::qt
