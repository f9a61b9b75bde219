/*
 * Turns text into layout constraints and caches what the measurer answers. measure_text_item picks
 * a shape from the item, reads the text only when the answer depends on it, and goes through
 * measure_styled_text, or through figure cells for even figures. Every measurement then passes
 * through TextMeasureCache. The cache keys each question by the measured part of the text, the
 * style and a width code, and calls the window's TextMeasurer only on a miss. FakeTextMeasurer
 * answers with plain arithmetic, so tests can predict sizes and count calls.
 */
#include "ui/toolkit/text_measure.h"

#include <bit>
#include <cmath>
#include <functional>

#include "ui/toolkit/window.h"

namespace mirevox::ui {

std::size_t code_points(std::string_view text) {
    std::size_t n = 0;
    // Example: "é" is bytes C3 A9; only C3 starts a code point, so it counts 1.
    for (unsigned char c : text) n += (c & 0xC0) != 0x80 ? 1 : 0;
    return n;
}

float FakeTextMeasurer::advance(std::string_view text, const TextStyle& style) {
    ++calls;
    std::size_t widest = 0, start = 0;
    while (true) {
        std::size_t nl = text.find('\n', start);
        // On the last line nl is npos, so nl - start wraps to a huge count, which substr clamps to
        // the text's end. Example: "ab\ncde" at pixel size 10 gives widest 3 and an advance of 15.
        widest = std::max(widest, code_points(text.substr(start, nl - start)));
        if (nl == std::string_view::npos) break;
        start = nl + 1;
    }
    return 0.5f * style.pixel_size * static_cast<float>(widest);
}

float FakeTextMeasurer::line_height(const TextStyle& style) {
    ++line_height_calls;
    return 1.5f * style.pixel_size;
}

float FakeTextMeasurer::wrapped_height(std::string_view text, const TextStyle& style, float width) {
    ++calls;
    float char_w = 0.5f * style.pixel_size;
    std::size_t per_line = SIZE_MAX;
    // Example: pixel size 10 gives char_w 5, so width 25 fits 5 characters per line, while width 3
    // rounds to 0 and is raised to 1. An infinite or NaN width keeps SIZE_MAX.
    if (std::isfinite(width) && char_w > 0) per_line = std::max<std::size_t>(1, static_cast<std::size_t>(std::max(0.0f, width) / char_w));
    std::size_t lines = 0, start = 0;
    while (true) {
        std::size_t nl = text.find('\n', start);
        std::size_t n = code_points(text.substr(start, nl - start));
        // An empty line still takes one line. Example: 12 code points at 5 per line take 3 lines.
        lines += n == 0 ? 1 : (n + per_line - 1) / per_line;
        if (nl == std::string_view::npos) break;
        start = nl + 1;
    }
    return 1.5f * style.pixel_size * static_cast<float>(lines);
}

std::size_t TextKeyHash::operator()(const TextKeyView& k) const {
    std::size_t h = std::hash<std::string_view>()(k.text);
    h = h * 31 + std::hash<std::string_view>()(k.family);
    for (const std::uint64_t n : k.numbers) h = h * 31 + std::hash<std::uint64_t>()(n);
    return h;
}

// Numbers are compared by their bits. The width codes -2 (advance) and -3 (one line) cannot
// collide with heights, because height() turns every negative or NaN width into infinity first.
TextKeyView TextMeasureCache::key(std::string_view text, const TextStyle& style, float width) {
    return {text, style.family,
            {std::bit_cast<std::uint32_t>(style.pixel_size), static_cast<std::uint32_t>(style.weight),
             std::bit_cast<std::uint32_t>(width)}};
}

float TextMeasureCache::lookup(const TextKeyView& key, auto&& compute) {
    if (auto it = current_.find(key); it != current_.end()) return it->second;
    // An entry of the previous generation moves back whole; only a new one copies its key.
    TextKeyMap<float>::node_type kept;
    // The entry is extracted before the rotation below, so it survives even when previous_ is
    // replaced.
    if (auto it = previous_.find(key); it != previous_.end()) kept = previous_.extract(it);
    // When the current generation reaches kGeneration entries it becomes the previous one, and the
    // old previous generation is dropped whole.
    if (current_.size() >= kGeneration) {
        previous_ = std::move(current_);
        // A moved-from map is only valid in an unspecified state, so clear() makes it empty for
        // certain.
        current_.clear();
    }
    // Reinserting the node moves the key's strings back instead of copying them.
    if (kept) return current_.insert(std::move(kept)).position->second;
    const float v = compute();
    // TextKey copies the viewed strings, so the entry no longer depends on the caller's buffers.
    current_.emplace(TextKey(key), v);
    return v;
}

float TextMeasureCache::advance(const void*, TextMeasurer& m, std::string_view text, const TextStyle& style) {
    const std::string_view part = m.measured_part(text);
    // Only the measured part forms the key, so long texts that share a start share one entry.
    return lookup(key(part, style, -2.0f), [&] { return m.advance(part, style); });
}

float TextMeasureCache::height(const void*, TextMeasurer& m, std::string_view text, const TextStyle& style,
                               float width, bool wrap) {
    // One line's height depends on the font alone; the real measurer lays a line out to know it.
    if (!wrap) return lookup(key({}, style, -3.0f), [&] { return m.line_height(style); });
    // This makes -1 and NaN share one key and measure unwrapped.
    if (!(width >= 0)) width = INFINITY;
    const std::string_view part = m.measured_part(text);
    return lookup(key(part, style, width), [&] { return m.wrapped_height(part, style, width); });
}

LayoutConstraints measure_styled_text(std::string_view text, float font_size, int font_weight, TextShape shape,
                                      const TreeHandle& tree, WindowBackend& backend, Orientation orientation,
                                      float width) {
    TextStyle style{backend.default_font_family(), font_size, font_weight};
    TextMeasureCache& cache = backend.text_cache();
    LayoutConstraints c;
    if (orientation == Orientation::Horizontal) {
        c.preferred = cache.advance(tree.get(), backend.text_measurer(), text, style);
        // Only a plain one-line text refuses to shrink; eliding and wrapping texts get min 0.
        c.min = shape == TextShape::OneLine ? c.preferred : 0.0f;
    } else if (shape != TextShape::Wrapping) {
        // A one-line text is one line high whatever it says: neither its text nor its width is
        // read, so a layout that asks stays valid when the text changes.
        c.preferred = cache.height(tree.get(), backend.text_measurer(), {}, style, -1, false);
        c.min = c.preferred;
    } else {
        c.preferred = cache.height(tree.get(), backend.text_measurer(), text, style, width, true);
        c.min = c.preferred;
    }
    return c;
}

LayoutConstraints measure_text_item(const ItemPointer& item, const TreeHandle& tree, WindowBackend& backend,
                                    Orientation orientation, float width) {
    if (!item.is_text()) stop("text measurement of an item that is not a text");
    const TextItem& t = *item.as<TextItem>();
    // The WrappingText kind wins over the overflow setting.
    const TextShape shape = item.is(ItemKind::WrappingText)      ? TextShape::Wrapping
                            : t.overflow.get() == Overflow::Elide ? TextShape::Eliding
                                                                  : TextShape::OneLine;
    // The text is read only where the answer depends on it.
    if (orientation == Orientation::Vertical && shape != TextShape::Wrapping)
        return measure_styled_text({}, t.font_size.get(), t.font_weight.get(), shape, tree, backend, orientation, -1);
    if (orientation == Orientation::Horizontal && shape == TextShape::OneLine && t.even_figures.get()) {
        // As wide as its cells, each measured (and cached) like any other text.
        const TextStyle style{backend.default_font_family(), t.font_size.get(), t.font_weight.get()};
        LayoutConstraints c;
        // Example with the fake measurer at pixel size 10: the digits and the colon are each 5
        // wide, so "12:30" gets cells at x 0, 5, 10, 15 and 20 and a width of 25.
        c.preferred = c.min = figures_width(figure_cells(t.text.get(), [&](std::string_view piece) {
            return backend.text_cache().advance(tree.get(), backend.text_measurer(), piece, style);
        }));
        return c;
    }
    // Vertically, a negative or NaN width falls back to the item's own width. Horizontally the
    // width is passed on but not read.
    const float w = orientation == Orientation::Vertical && !(width >= 0) ? t.width.get() : width;
    return measure_styled_text(t.text.get(), t.font_size.get(), t.font_weight.get(), shape, tree, backend,
                               orientation, w);
}

LayoutConstraints measure_text_input(const TextInputItem& input, const TreeHandle& tree, WindowBackend& backend,
                                     Orientation orientation) {
    TextStyle style{backend.default_font_family(), input.font_size.get(), input.font_weight.get()};
    TextMeasureCache& cache = backend.text_cache();
    LayoutConstraints c;
    if (orientation == Orientation::Horizontal) {
        const std::string& text = input.text.get();
        const bool password = input.password.get();
        // A password measures its mask, so the width matches what is shown. The temporary string
        // lives until the call returns.
        c.preferred = cache.advance(tree.get(), backend.text_measurer(), password ? masked_text(text) : text, style);
        c.stretch = 1;
    } else {
        // The input is always one line high, whatever its text.
        c.preferred = cache.height(tree.get(), backend.text_measurer(), "", style, -1, false);
        c.min = c.preferred;
    }
    return c;
}

std::string masked_text(std::string_view text) {
    std::string out;
    const std::size_t n = code_points(text);
    out.reserve(n * kPasswordMask.size());
    // One mask per code point, not per byte: "é" gives a single mask.
    for (std::size_t i = 0; i < n; ++i) out += kPasswordMask;
    return out;
}

}  // namespace mirevox::ui
