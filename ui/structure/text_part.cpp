/*
 * Measures the text item at a node of a tree, using the renderer of the tree's window backend; the
 * height-for-width form asks for orientation 1 at a given width.
 */
#include "ui/structure/text_part.h"

namespace mirevox::ui {

LayoutConstraints measure_text_part(TreeInstance& tree, std::uint32_t text_node, std::uint8_t orientation,
                                    float width) {
    auto backend = shared_window_handle(tree.shared());
    if (!backend) stop("text measurement: the window backend cannot be created");
    // A strong handle of the tree, passed along to the measurement; a tree already destroyed stops
    // here.
    TreeHandle ref = tree.upgrade_self();
    ItemPointer item = tree.table()->item_at(&tree, text_node);
    return measure_text_item(item, ref, **backend, orientation_from(orientation), width);
}

LayoutCell text_part_height_for_width(TreeInstance& tree, std::uint32_t text_node, float w) {
    // The extra word of the cell is always 0.
    return LayoutCell{measure_text_part(tree, text_node, 1, w), 0};
}

}  // namespace mirevox::ui
