/*
 * Builds and runs the main window. create() makes the Qt context, the shared globals, the root
 * tree and its AppState, then gets a backend window for that root. It binds the root's three
 * conditional parts to AppState, sets the window's look and installs the Ctrl+N handler. run()
 * drives the Qt event loop, and the remaining methods forward to the backend or the globals.
 */
#include "ui/frame/main_window.h"

#include <string>

#include "assets/assets.h"
#include "ui/app_state/app_state.h"
#include "ui/structure/bindings.h"
#include "ui/style/style.h"
#include "ui/toolkit/qt/qt_loop.h"
#include "ui/toolkit/qt/qt_platform.h"
#include "ui/toolkit/qt/qt_window.h"

namespace mirevox::ui {

LayoutConstraints MainWindowTree::layout_constraints(std::uint8_t orientation) const {
    LayoutConstraints c;
    const bool vertical = orientation_from(orientation) == Orientation::Vertical;
    c.min = vertical ? 640.0f : 960.0f;
    c.preferred = vertical ? 800.0f : 1200.0f;
    return c;
}

Result<std::shared_ptr<MainWindow>> MainWindow::create() {
    auto context = qt::make_context();
    if (!context) return fail(context.error());

    // Uses new rather than make_shared because the constructor is private.
    std::shared_ptr<MainWindow> w(new MainWindow());
    w->globals_ = std::make_shared<UiSharedGlobals>();
    w->root_ = create_root<MainWindowTree>(w->globals_);
    w->globals_->app_state = make_app_state();
    w->views_ = std::make_unique<AppStateViews>(w->globals_->app_state);
    w->globals_->style = std::make_shared<StyleGlobal>();
    w->globals_->context = *context;

    // The window comes into being with the root as its content; then the fonts are registered.
    auto backend = shared_window_handle(*w->globals_);
    if (!backend) return fail(backend.error());
    w->backend_ = std::static_pointer_cast<qt::QtWindowBackend>(*backend);
    qt::register_embedded_fonts();

    MainWindowTree& root = w->root();
    // Login and shell bind to opposite values of signed_in, so exactly one of them exists at a
    // time; the overlay follows the notice on its own.
    bind_required(root.login.condition, root, root, [](MainWindowTree& r) { return !r.app_state().signed_in.get(); });
    bind_required(root.shell.condition, root, root, [](MainWindowTree& r) { return r.app_state().signed_in.get(); });
    bind_required(root.overlay.condition, root, root,
                  [](MainWindowTree& r) { return not_empty(r.app_state().notice.get()); });

    root.window.background.set(style::palette::window_background);
    root.window.default_font_family.set("Pretendard");
    root.window.icon.set(Image{assets::LOGO_PNG});
    root.window.title.set("mirevox");
    MainWindowTree* tree = &root;  // the handler lives inside the tree it points at
    root.focus.key_pressed.set_handler(
        [tree](const KeyEvent& e) { return MainWindow::key_pressed(tree->app_state(), e); });

    // Focus starts on the key scope, so Ctrl+N reaches key_pressed without a click first; the item
    // is named through a weak handle of the root.
    w->backend_->set_focus(WeakItem{w->root_.downgrade(), node_of<&MainWindowTree::focus>()});
    w->backend_->sync();
    return w;
}

MainWindow::~MainWindow() {
    // backend_ is null only when create failed before setting it, and then there are no popups to
    // close.
    if (backend_) backend_->close_all_popups();
}

EventResult MainWindow::key_pressed(AppState& state, const KeyEvent& event) {
    // Example: Ctrl+N passes while signed_in is true and live is false; Ctrl+M, or N without
    // Control, is rejected.
    if (!event.modifiers.control || event.text != "n") return EventResult::Reject;
    if (!state.signed_in.get() || state.live.get()) return EventResult::Reject;
    state.page.set(Page::new_meeting);
    return EventResult::Accept;
}

Status MainWindow::run() {
    backend_->show();
    // A nonzero exit code returns a failure with the window still shown; hide runs only after a
    // clean exit.
    if (int code = qt::run_event_loop(); code != 0) return fail("the UI event loop ended with code " + std::to_string(code));
    backend_->hide();
    return ok_status();
}

AppState& MainWindow::app_state() { return *globals_->app_state; }

UiViews MainWindow::views() { return views_->views(); }

void MainWindow::show() { backend_->show(); }

void MainWindow::after_first_frame(std::function<void()> work) { backend_->after_first_frame(std::move(work)); }

std::shared_ptr<UiLoop> MainWindow::loop() const { return qt::ui_loop(); }

}  // namespace mirevox::ui
