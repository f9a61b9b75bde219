// Text with the real fonts: measuring and drawing plain text through QTextLayout. Lines wrap at
// word boundaries and, where a word does not fit (Korean without spaces), between any two
// characters; "\n" breaks a line. Nothing is ever interpreted as rich text. The cost of a text is
// linear in its length, and bounded: a text longer than a few screens' worth is shown cut.
#pragma once

#include <QtGui/QFont>
#include <QtGui/QTextLayout>

#include <array>
#include <cmath>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "ui/toolkit/text_measure.h"

class QPainter;

namespace mirevox::ui::qt {

QFont font_for(const TextStyle& style);

// Lays `text` out into `layout` at `width` (not finite: one line per paragraph); answers the
// height of all lines. Lines stand at x 0, one below the other from y 0.
qreal lay_out(QTextLayout& layout, const QString& text, const QFont& font, qreal width);

// The most UTF-16 units of one text that are shaped and drawn: many screens of a text column, a
// single line wider than any screen, and a few milliseconds to lay out.
inline constexpr qsizetype kShownTextUnits = 1 << 14;

// Plain text for drawing: "\n" becomes a line separator. A text longer than `kShownTextUnits` is
// cut there (between two graphemes) and ends in "…".
QString display_text(std::string_view utf8);

// The start of a UTF-8 text that `display_text` reads: all of a text of no more bytes than the
// bound, else the bytes that hold enough characters to pass it (up to a character's start), which
// `display_text` shows cut like the whole text. What follows never shows: the part stands for the
// text wherever what is shown is kept or compared, at the cost of the part however long the text.
std::string_view shown_part(std::string_view utf8);

// Whether a character surely takes width: at least a tenth of the font's size. Format characters
// (zero-width spaces and joiners, direction marks, soft hyphens), marks (alone they stand on
// nothing), line and paragraph separators, characters not yet assigned, the hair space and the
// Hangul fillers may take none or less, however many follow one another. Where a text is cut by
// the graphemes or characters that take width, counting one that has width as one that has none
// only lays out more of the text, never less than shows.
bool has_width(char32_t c);

// The fewest graphemes that take width (that hold a character that has width) that are always
// wider than `width` in `font`: none is narrower than a tenth of the font's size.
int graphemes_wider_than(const QFont& font, qreal width);

// The start of `text` up to its `graphemes`-th grapheme that takes width, with the graphemes that
// take none among them (all of the text when it has no more).
QString first_wide_graphemes(const QString& text, int graphemes);

// The part [first, last) of a one-line text that is worth laying out when the view follows the
// part from `from` to `to` in a line `width` wide: everything when the text is short; else what
// lies less than a line's width of characters that take width before `from` and after `to`, with
// the characters that take none among them, but no more than `kShownTextUnits` units on either
// side (cut between graphemes). Beyond that nothing can be in view.
std::pair<qsizetype, qsizetype> line_part_around(const QString& text, qsizetype from, qsizetype to,
                                                 const QFont& font, qreal width);

// Shaping is the cost of a measurement: a text measured on one line and then asked for its height
// at a width it fits in (a bubble as wide as its text) is answered from that one line, and a text
// laid out at one width is laid out again at another without shaping it again.
class QtTextMeasurer : public TextMeasurer {
public:
    float advance(std::string_view text, const TextStyle& style) override;
    float line_height(const TextStyle& style) override;
    float wrapped_height(std::string_view text, const TextStyle& style, float width) override;
    std::string_view measured_part(std::string_view text) const override { return shown_part(text); }

    // A text is mostly drawn right after it was measured (a line that grew), at the width it was
    // measured at: its layout is handed over to the drawing, which need not shape it again.
    struct Laid {
        std::unique_ptr<QTextLayout> layout;
        qreal height = 0;
    };
    // The layout of `text` in `style` that a recent measurement shaped, broken at `width` (not
    // finite: one line per paragraph) as `lay_out` would break it, with its height; taken from the
    // measurer. None when no recent measurement shaped it, or when the text is empty.
    std::optional<Laid> take_layout(std::string_view text, const TextStyle& style, qreal width);

private:
    struct Shaped {
        std::string text;  // the shown part
        TextStyle style;
        std::unique_ptr<QTextLayout> layout = std::make_unique<QTextLayout>();
        float one_line_width = -1;   // the widest paragraph on one line; -1 until measured
        float one_line_height = -1;  // the height of all paragraphs on one line each
        qreal broken_at = NAN;       // the width its lines were last broken at
        qreal broken_height = 0;     // and their height
    };
    // Breaks the lines of `s` at `width` and remembers it.
    static qreal break_at(Shaped& s, qreal width);
    const QFont& font(const TextStyle& style);
    // The layout of `text` in `style`, shaped once for the last few texts asked.
    Shaped& shaped(std::string_view text, const TextStyle& style);
    // The slot of the last few that holds `text` in `style`, or null.
    std::unique_ptr<Shaped>* recent(std::string_view text, const TextStyle& style);
    std::vector<std::pair<TextStyle, QFont>> fonts_;
    std::array<std::unique_ptr<Shaped>, 4> recent_;
    std::size_t next_ = 0;
};

}  // namespace mirevox::ui::qt
