/*
 * Gives the window backend shared by a window's trees, creating it on first use and attaching the
 * root tree to it, and finds the window item at the root tree's node 0.
 */
#include "ui/structure/tree.h"

namespace mirevox::ui {

Result<std::shared_ptr<WindowBackend>> shared_window_handle(UiSharedGlobals& g) {
    if (g.window_backend) return g.window_backend;
    if (!g.context) return fail("no toolkit context");
    Result<std::shared_ptr<WindowBackend>> created = g.context->create_window_backend();
    if (!created) return created;
    {
        TreeHandle root = g.root.upgrade();
        if (!root) stop("the root tree is gone while its window backend is created");
        (*created)->attach_root(root);
    }
    // Creating the backend can call back into this function; if that stored a backend already,
    // this one would replace it, so it stops instead.
    if (g.window_backend) stop("re-entrant first creation of the window backend");
    g.window_backend = *created;
    return g.window_backend;
}

const WindowItem* root_window_item(const TreeInstance& tree) {
    TreeObject* root = tree.shared().root.peek();
    if (root == nullptr) return nullptr;
    // Any item at node 0 that is not a window gives null.
    ItemPointer item = root->table()->item_at(root, 0);
    return item.is(ItemKind::Window) ? item.as<WindowItem>() : nullptr;
}

}  // namespace mirevox::ui
