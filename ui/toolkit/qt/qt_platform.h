// The Qt side of the toolkit: the one application object of the process (a QApplication), the embedded fonts, and the
// toolkit context that creates Qt window backends.
#pragma once

#include <QtCore/QByteArray>

#include <memory>
#include <string_view>

#include "src/records/result.h"
#include "ui/toolkit/window.h"

namespace mirevox::ui::qt {

// True when Qt can open windows here, judged from QT_QPA_PLATFORM, DISPLAY and WAYLAND_DISPLAY
// (empty: not set): the X11 plugin needs DISPLAY, the Wayland one WAYLAND_DISPLAY, any other named
// plugin (offscreen, ...) nothing, and no named plugin either display. Without one, Qt would abort
// the process.
bool display_available(std::string_view platform, std::string_view display, std::string_view wayland_display);
// The same, from the environment.
bool display_available();

// Creates the process's QApplication on first use (on the calling thread, which becomes the UI
// thread) and makes the embedded assets readable. It lives until the process ends.
Status ensure_application();

// The bytes of an embedded asset; empty when there is none. An asset stored uncompressed is not
// copied: the array points into the program's read-only data, which lives as long as the process.
QByteArray embedded_bytes(const char* path);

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
