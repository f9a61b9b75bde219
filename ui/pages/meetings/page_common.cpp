/*
 * Helpers the meeting pages share for measuring text heights and advances.
 */
#include "ui/pages/meetings/page_common.h"

#include "ui/structure/text_part.h"
#include "ui/toolkit/window.h"

namespace mirevox::ui {

LayoutConstraints one_line_height(TreeInstance& tree, std::uint32_t text_node) {
    return measure_text_part(tree, text_node, 1, 0.0f);
}

float text_advance(TreeInstance& tree, style::TypePair type, const std::string& text) {
    // Stops the program if the window backend cannot be created; otherwise measures with the
    // window's default font family through the backend's text cache.
    auto backend = shared_window_handle(tree.shared());
    if (!backend) stop("text measurement: the window backend cannot be created");
    WindowBackend& b = **backend;
    TextStyle style{b.default_font_family(), type.size, type.weight};
    return b.text_cache().advance(&tree, b.text_measurer(), text, style);
}

}  // namespace mirevox::ui
