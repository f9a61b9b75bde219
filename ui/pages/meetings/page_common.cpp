#include "ui/pages/meetings/page_common.h"

#include "ui/structure/text_part.h"
#include "ui/toolkit/window.h"

namespace mirevox::ui {

LayoutConstraints along(std::span<const LayoutConstraints> cells, const BoxParams& p) {
    const float gaps = p.spacing * static_cast<float>(cells.empty() ? 0 : cells.size() - 1);
    const float extra = gaps + p.padding_before + p.padding_after;
    LayoutConstraints r;
    float mins = extra, maxes = extra, prefs = extra, stretch = 0;
    for (const auto& c : cells) {
        mins = sat_add(mins, c.min);
        maxes = sat_add(maxes, c.max);
        prefs = sat_add(prefs, held(c.preferred, c.min, c.max));
        stretch += c.stretch;
    }
    r.min = mins;
    r.max = std::max(maxes, mins);
    r.preferred = prefs;
    r.stretch = stretch;
    return r;
}

LayoutConstraints across(std::span<const LayoutConstraints> cells, const BoxParams& p) {
    LayoutConstraints r = combine_across(cells, p);
    r.min = sat(r.min);
    r.max = sat(r.max);
    r.preferred = sat(r.preferred);
    return r;
}

LayoutConstraints one_line_height(TreeInstance& tree, std::uint32_t text_node) {
    return measure_text_part(tree, text_node, 1, 0.0f);
}

float text_advance(TreeInstance& tree, style::TypePair type, const std::string& text) {
    auto backend = shared_window_handle(tree.shared());
    if (!backend) stop("text measurement: the window backend cannot be created");
    WindowBackend& b = **backend;
    TextStyle style{b.default_font_family(), type.size, type.weight};
    return b.text_cache().advance(&tree, b.text_measurer(), text, style);
}

}  // namespace mirevox::ui
