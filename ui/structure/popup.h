// Popups: a click handler builds a popup tree and asks the window to show it. The opener keeps the
// popup's id; opening again closes the popup it still shows before the new one is built. The popup
// shares the opener's shared globals (popups are drawn in an overlay layer of the same window);
// its parent link points at node 0 of the tree that holds the opener. The window drops the popup
// tree when the popup closes.
#pragma once

#include <cstdint>
#include <functional>
#include <utility>

#include "ui/structure/tree.h"

namespace mirevox::ui {

struct PopupKeeper {
    std::uint64_t id = 0;  // 0: none shown
};

// Opens a popup of tree kind P for `owner` (the widget inside `host`), placed by `position`
// relative to `relative_to`. Answers the new id, or 0 when the window cannot be created.
template <class P>
std::uint64_t open_popup(PopupKeeper& keeper, TreeInstance& host, void* owner, WeakItem relative_to,
                         std::function<std::pair<float, float>()> position,
                         PopupClosePolicy policy = PopupClosePolicy::CloseOnClick) {
    auto backend = shared_window_handle(host.shared());
    if (!backend) return 0;
    std::shared_ptr<WindowBackend> window = *backend;
    if (keeper.id != 0) {
        window->close_popup(std::exchange(keeper.id, 0));
    }
    TreeHandle popup = create_instance<P>(&host, 0, owner);
    after_create<P>(popup);
    popup.table()->update_dynamic_nodes(popup.get());
    keeper.id = window->show_popup(PopupRequest{std::move(popup), std::move(relative_to), std::move(position), policy});
    return keeper.id;
}

inline void close_popup(PopupKeeper& keeper, TreeInstance& host) {
    if (keeper.id == 0) return;
    if (auto& backend = host.shared().window_backend) backend->close_popup(keeper.id);
    keeper.id = 0;
}

}  // namespace mirevox::ui
