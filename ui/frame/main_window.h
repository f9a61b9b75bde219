// The application's one window and the root of its UI: the AppState global, the embedded fonts,
// the window's look, and a focus scope holding three conditional parts: the login screen while
// nobody is signed in, the signed-in shell while somebody is, and the notice overlay above either
// while a notice is set. Ctrl+N opens the new-meeting page while signed in and not live.
#pragma once

#include <array>
#include <cstdint>
#include <memory>

#include "src/records/result.h"
#include "src/ui_port/window_handle.h"
#include "ui/app_state/app_views.h"
#include "ui/frame/app_shell.h"
#include "ui/frame/root_overlay.h"
#include "ui/pages/login/login_screen.h"
#include "ui/structure/tree.h"
#include "ui/toolkit/items.h"

namespace mirevox::ui {

class AppState;

namespace qt {
class QtWindowBackend;
}

// The root tree.
class MainWindowTree : public TreeKind<MainWindowTree> {
public:
    static constexpr bool is_root = true;
    WindowItem window;
    KeyScopeItem focus;
    ConditionalState login;
    ConditionalState shell;
    ConditionalState overlay;

    static constexpr auto nodes() {
        return std::array{item<&MainWindowTree::window>(0), item<&MainWindowTree::focus>(1), dynamic(2, 0),
                          dynamic(2, 1), dynamic(2, 2)};
    }
    static constexpr auto dynamic_nodes() {
        return std::array{conditional_node<LoginScreen, &MainWindowTree::login>(),
                          conditional_node<AppShell, &MainWindowTree::shell>(),
                          conditional_node<RootOverlay, &MainWindowTree::overlay>()};
    }
    // The window and the focus scope both cover the window.
    ItemRect item_rect(std::uint32_t i) const {
        if (i != node_of<&MainWindowTree::window>() && i != node_of<&MainWindowTree::focus>()) return {};
        return {0, 0, window.width.get(), window.height.get()};
    }
    // At least 960 x 640, preferably 1200 x 800, no upper bound.
    LayoutConstraints layout_constraints(std::uint8_t orientation) const;
};

class MainWindow : public UiWindow {
public:
    // Creates the window (not shown) with AppState at its defaults; fails when there is no display
    // or the window cannot be made.
    static Result<std::shared_ptr<MainWindow>> create();
    ~MainWindow() override;
    MainWindow(const MainWindow&) = delete;
    MainWindow& operator=(const MainWindow&) = delete;

    // Shows the window, runs the UI event loop until the window is closed, then hides it.
    Status run();
    // The focus scope's key handler: Ctrl+N opens the new-meeting page while signed in and not live.
    static EventResult key_pressed(AppState& state, const KeyEvent& event);

    // The window's AppState, which start-up, the handlers and the tests read and write directly.
    AppState& app_state();
    UiViews views() override;
    void show() override;
    void after_first_frame(std::function<void()> work) override;

    // The loop that background work posts through.
    std::shared_ptr<UiLoop> loop() const;
    qt::QtWindowBackend& backend() { return *backend_; }
    MainWindowTree& root() { return *static_cast<MainWindowTree*>(root_.get()); }

private:
    MainWindow() = default;
    std::shared_ptr<UiSharedGlobals> globals_;
    std::unique_ptr<AppStateViews> views_;
    TreeHandle root_;
    std::shared_ptr<qt::QtWindowBackend> backend_;
};

}  // namespace mirevox::ui
