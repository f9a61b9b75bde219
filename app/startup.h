// Start-up once the window exists: the settings, the one SharedState, the window's start values,
// the first background tasks, the saved sign-in or demo mode, and the callback handlers. Plain
// C++ over the window's AppState, so it runs the same against the real window and a test window.
#pragma once

#include <memory>

#include "src/state/shared_state.h"
#include "app/handlers.h"
#include "src/ui_port/window_handle.h"

namespace mirevox {

namespace ui {
class AppState;
}

struct StartedApp {
    std::shared_ptr<SharedState> state;
    std::shared_ptr<LoginTaskCell> login_cell;
};

// Runs on the UI thread before the event loop: reads prefs.json, builds SharedState, fills the
// start values of `app`, starts the notes-folder load (when a folder is set) and the provider
// fetch, then either fills the sample data (MIREVOX_DEMO holding valid UTF-8, the empty text
// included) or restores the saved account, and installs the 21 handlers. What the tasks post
// waits in the loop's queue until the loop runs.
StartedApp start_app(ui::AppState& app, const WeakWindow& window, const HandlerServices& services);

}  // namespace mirevox
