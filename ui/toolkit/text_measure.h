// Text measurement. A window backend owns a `TextMeasurer` (the Qt one shapes with the real font;
// tests use `FakeTextMeasurer`) and a cache of its answers per tree. `measure_text_item` is the
// text item kind's layout query:
// - horizontal: preferred = the natural one-line advance; min = preferred for a single-line text
//   that does not elide, else 0 (a wrapping text may shrink to nothing and wraps between any two
//   characters when it must; an eliding text elides);
// - vertical: the height at the given width (-1 or any negative width: the item's own `width`; a
//   width that is still negative or not a number means no wrapping) as min and preferred;
//   a single-line text is one line high; empty text measures one line.
// max is the neutral max and stretch 0 in both.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "ui/toolkit/geometry.h"
#include "ui/toolkit/items.h"

namespace mirevox::ui {

struct TextStyle {
    std::string family;
    float pixel_size = 14;
    int weight = 400;
    bool operator==(const TextStyle&) const = default;
};

class TextMeasurer {
public:
    virtual ~TextMeasurer() = default;
    // Width of the text on one line.
    virtual float advance(std::string_view text, const TextStyle& style) = 0;
    // Height of one line.
    virtual float line_height(const TextStyle& style) = 0;
    // Height of the text wrapped at `width` (at least one line).
    virtual float wrapped_height(std::string_view text, const TextStyle& style, float width) = 0;
    // The start of a text that its measurements read: measuring the part answers what measuring
    // the text does, and two texts with the same part measure alike. All of it, unless the
    // measurer shows only the start of a long text.
    virtual std::string_view measured_part(std::string_view text) const { return text; }
};

// Deterministic stand-in: every code point is 0.5 x pixel size wide, a line is 1.5 x pixel size
// high, lines break at "\n" and wrap by character count (at least one character per line).
class FakeTextMeasurer : public TextMeasurer {
public:
    float advance(std::string_view text, const TextStyle& style) override;
    float line_height(const TextStyle& style) override;
    float wrapped_height(std::string_view text, const TextStyle& style, float width) override;
    std::size_t calls = 0;              // advances and wrapped heights
    std::size_t line_height_calls = 0;  // one-line heights
};

// A key of a cache of what a text measures or lays out as: the text in a font family, with a few
// numbers (size, weight, width...) compared by their bits. An entry keeps a copy (`TextKey`); a
// question is looked up as views (`TextKeyView`), so asking copies nothing.
struct TextKeyView {
    std::string_view text, family;
    std::array<std::uint64_t, 3> numbers{};
    bool operator==(const TextKeyView&) const = default;
};
struct TextKey {
    std::string text, family;
    std::array<std::uint64_t, 3> numbers{};
    explicit TextKey(const TextKeyView& k) : text(k.text), family(k.family), numbers(k.numbers) {}
    operator TextKeyView() const { return {text, family, numbers}; }
};
struct TextKeyHash {
    using is_transparent = void;
    std::size_t operator()(const TextKeyView& k) const;
};
struct TextKeyEqual {
    using is_transparent = void;
    bool operator()(const TextKeyView& a, const TextKeyView& b) const { return a == b; }
};
template <class Value>
using TextKeyMap = std::unordered_map<TextKey, Value, TextKeyHash, TextKeyEqual>;

// Measurements of one window, shared by all its trees, keyed by (text, family, size, weight,
// width): the same text in the same font (at the same width) is measured once, whichever row or
// part asks, so rows that are rebuilt or rewritten with texts seen before cost nothing to lay out.
// An entry keeps only the part of its text that the measurer reads (`measured_part`), and a
// question copies nothing, so a huge text costs no more to look up than what is shown of it. Two
// generations bound the memory: when the current one is full it becomes the previous one, and an
// entry found there moves back into the current one.
class TextMeasureCache {
public:
    static constexpr std::size_t kGeneration = 16384;
    // `tree` is the asking tree; measurements do not depend on it.
    float advance(const void* tree, TextMeasurer& m, std::string_view text, const TextStyle& style);
    float height(const void* tree, TextMeasurer& m, std::string_view text, const TextStyle& style, float width,
                 bool wrap);
    void drop_tree(const void*) {}
    std::size_t size() const { return current_.size() + previous_.size(); }

private:
    // `width` -2: advance; -3: one line.
    static TextKeyView key(std::string_view text, const TextStyle& style, float width);
    float lookup(const TextKeyView& key, auto&& compute);
    TextKeyMap<float> current_;
    TextKeyMap<float> previous_;
};

class WindowBackend;
class TreeHandle;

enum class TextShape { OneLine, Eliding, Wrapping };

// The same query for a text given by its words and font rather than by an item, for lists that lay
// out rows from their data: `width` is the wrapping width (negative or not a number: no wrapping).
LayoutConstraints measure_styled_text(std::string_view text, float font_size, int font_weight, TextShape shape,
                                      const TreeHandle& tree, WindowBackend& backend, Orientation orientation,
                                      float width);

// Where the pieces of a text drawn with even figures stand on its line: each ASCII digit in a cell
// as wide as the widest of the ten digits in the text's font, each run of other characters (a
// clock's colon) in a cell of its own advance; cells follow one another from x 0. A digit is drawn
// centred in its cell. `advance(piece)` answers a piece's one-line width in the text's font, the
// same way for measuring and for drawing, so both agree. The line is as wide as the last cell's end.
struct FigureCell {
    std::size_t begin = 0, end = 0;  // the piece's bytes in the text
    float x = 0, width = 0;
    bool operator==(const FigureCell&) const = default;
};
inline bool is_figure(char c) { return c >= '0' && c <= '9'; }
template <class Advance>
std::vector<FigureCell> figure_cells(std::string_view text, Advance&& advance) {
    static constexpr std::string_view kDigits = "0123456789";
    float digit = 0;
    for (std::size_t d = 0; d < kDigits.size(); ++d) digit = std::max(digit, advance(kDigits.substr(d, 1)));
    std::vector<FigureCell> cells;
    float x = 0;
    for (std::size_t i = 0; i < text.size();) {
        std::size_t end = i + 1;
        if (!is_figure(text[i]))
            while (end < text.size() && !is_figure(text[end])) ++end;
        const float w = is_figure(text[i]) ? digit : advance(text.substr(i, end - i));
        cells.push_back(FigureCell{i, end, x, w});
        x += w;
        i = end;
    }
    return cells;
}
inline float figures_width(const std::vector<FigureCell>& cells) {
    return cells.empty() ? 0.0f : cells.back().x + cells.back().width;
}

// The text item kind's layout query, measured by the window's renderer.
LayoutConstraints measure_text_item(const ItemPointer& item, const TreeHandle& tree, WindowBackend& backend,
                                    Orientation orientation, float width);

// The layout query of a text input: horizontally its shown text's one-line advance as preferred,
// min 0 (the text scrolls inside the input) and stretch 1; vertically one line.
LayoutConstraints measure_text_input(const TextInputItem& input, const TreeHandle& tree, WindowBackend& backend,
                                     Orientation orientation);

// What a password input shows and tells assistive technology: one mask character per character.
inline constexpr std::string_view kPasswordMask = "\u25CF";
std::string masked_text(std::string_view text);

// Number of code points of UTF-8 text (bytes that do not continue a sequence).
std::size_t code_points(std::string_view text);

}  // namespace mirevox::ui
