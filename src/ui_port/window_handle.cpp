#include "src/ui_port/window_handle.h"

#include <utility>

namespace mirevox {

WeakWindow::WeakWindow(std::weak_ptr<UiWindow> window, std::shared_ptr<UiLoop> loop)
    : window_(std::move(window)), loop_(std::move(loop)), ui_thread_(std::this_thread::get_id()) {}

bool WeakWindow::run_now(const std::function<void(UiWindow&)>& update) const {
    if (std::this_thread::get_id() != ui_thread_) return false;
    auto window = window_.lock();
    if (!window) return false;
    update(*window);
    return true;
}

void WeakWindow::post(std::function<void(UiWindow&)> update) const {
    if (!loop_) return;
    // The closure holds no reference to the loop, so a loop that never runs frees it.
    WeakWindow target;
    target.window_ = window_;
    target.ui_thread_ = ui_thread_;
    loop_->post([target = std::move(target), update = std::move(update)]() mutable {
        target.run_now(update);
        update = nullptr;  // release what the update owns on the UI thread, whether it ran or not
    });
}

}  // namespace mirevox
