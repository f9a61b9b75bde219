#include "ui/structure/layout_rules.h"

#include "ui/toolkit/text_measure.h"
#include "ui/toolkit/window.h"

namespace mirevox::ui {

LayoutConstraints one_line_horizontal(TreeInstance& tree, const TextItem& text, bool elided) {
    LayoutConstraints c = measure_text(tree, text, Orientation::Horizontal);
    c.preferred = std::ceil(c.preferred);
    if (!elided) {
        c.min = c.preferred;
        return c;
    }
    auto backend = shared_window_handle(tree.shared());
    if (!backend) stop("text measurement: the window backend cannot be created");
    WindowBackend& b = **backend;
    const TextStyle style{b.default_font_family(), text.font_size.get(), text.font_weight.get()};
    c.min = std::min(c.preferred, std::ceil(b.text_cache().advance(&tree, b.text_measurer(), "…", style)));
    return c;
}

LayoutConstraints one_line_vertical_of(TreeInstance& tree, const TextItem& text) {
    LayoutConstraints c = measure_text(tree, text, Orientation::Vertical);
    c.min = c.preferred = std::ceil(c.preferred);
    return c;
}

}  // namespace mirevox::ui
