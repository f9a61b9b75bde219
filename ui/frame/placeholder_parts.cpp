#include "ui/frame/placeholder_parts.h"

#include "ui/frame/app_state.h"
#include "ui/structure/bindings.h"

namespace mirevox::ui {

const WindowItem* root_window_item(const TreeInstance& tree) {
    TreeObject* root = tree.shared().root.peek();
    if (root == nullptr) return nullptr;
    ItemPointer item = root->table()->item_at(root, 0);
    // Null when the root is gone or its node 0 is not a window item.
    return item.is(ItemKind::Window) ? item.as<WindowItem>() : nullptr;
}

void LoginScreen::init() {
    init_look(0xFFFFFF);
    label.text.set("로그인");
}

}  // namespace mirevox::ui
