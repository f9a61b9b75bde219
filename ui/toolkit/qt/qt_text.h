// Text with the real fonts: measuring and drawing plain text through QTextLayout. Lines wrap at
// word boundaries and, where a word does not fit (Korean without spaces), between any two
// characters; "\n" breaks a line. Nothing is ever interpreted as rich text.
#pragma once

#include <QtGui/QFont>
#include <QtGui/QTextLayout>

#include <string_view>

#include "ui/toolkit/text_measure.h"

class QPainter;

namespace mirevox::ui::qt {

QFont font_for(const TextStyle& style);

// Lays `text` out into `layout` at `width` (not finite: one line per paragraph); answers the
// height of all lines. Lines stand at x 0, one below the other from y 0.
qreal lay_out(QTextLayout& layout, const QString& text, const QFont& font, qreal width);

// Plain text for drawing: "\n" becomes a line separator.
QString display_text(std::string_view utf8);

class QtTextMeasurer : public TextMeasurer {
public:
    float advance(std::string_view text, const TextStyle& style) override;
    float line_height(const TextStyle& style) override;
    float wrapped_height(std::string_view text, const TextStyle& style, float width) override;
};

}  // namespace mirevox::ui::qt
