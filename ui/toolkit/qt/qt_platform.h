// The Qt side of the toolkit: the one QGuiApplication of the process, the embedded fonts, and the
// toolkit context that creates Qt window backends.
#pragma once

#include <memory>

#include "src/records/result.h"
#include "ui/toolkit/window.h"

namespace mirevox::ui::qt {

// True when Qt can open windows here: a platform plugin is named (QT_QPA_PLATFORM) or a display
// is reachable (DISPLAY, WAYLAND_DISPLAY). Without one, Qt would abort the process.
bool display_available();

// Creates the process's QGuiApplication on first use (on the calling thread, which becomes the UI
// thread) and makes the embedded assets readable. It lives until the process ends.
Status ensure_application();

// Registers the five embedded Pretendard files with the renderer, Bold, ExtraBold, Medium, Regular,
// SemiBold, once per process. A file the renderer refuses stops the program.
void register_embedded_fonts();

// Creates Qt window backends (each one window, not yet shown).
class QtContext : public ToolkitContext {
public:
    Result<std::shared_ptr<WindowBackend>> create_window_backend() override;
};

// The platform context, creating the application on first use; the error when there is no display.
Result<std::shared_ptr<ToolkitContext>> make_context();

}  // namespace mirevox::ui::qt
