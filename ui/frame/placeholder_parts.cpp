#include "ui/frame/placeholder_parts.h"

#include "ui/frame/app_state.h"
#include "ui/structure/bindings.h"

namespace mirevox::ui {

const WindowItem* root_window_item(const TreeInstance& tree) {
    TreeObject* root = tree.shared().root.peek();
    if (root == nullptr) return nullptr;
    ItemPointer item = root->table()->item_at(root, 0);
    return item.is(ItemKind::Window) ? item.as<WindowItem>() : nullptr;
}

void LoginScreen::init() {
    init_look(0xFFFFFF);
    label.text.set("로그인");
}

void AppShell::init() {
    init_look(0xF7F8FA);
    bind_expression<std::string>(label.text, *this, this,
                                 [](void* self) { return static_cast<AppShell*>(self)->app_state().page.get(); });
}

void RootOverlay::init() {
    init_look(0x191F28);
    label.color.set(Color::rgb(0xFFFFFF));
    bind_expression<std::string>(label.text, *this, this,
                                 [](void* self) { return static_cast<RootOverlay*>(self)->app_state().notice.get(); });
}

}  // namespace mirevox::ui
