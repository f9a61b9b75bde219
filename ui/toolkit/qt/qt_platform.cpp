#include "ui/toolkit/qt/qt_platform.h"

#include <QtGui/QFontDatabase>
#include <QtGui/QGuiApplication>

#include <cstdlib>
#include <string>

#include "assets/assets.h"
#include "assets/embedded.h"
#include "ui/toolkit/qt/qt_window.h"
#include "ui/toolkit/stop.h"

namespace mirevox::ui::qt {

namespace {
bool env_set(const char* name) {
    const char* v = std::getenv(name);
    return v != nullptr && *v != '\0';
}
}  // namespace

bool display_available() { return env_set("QT_QPA_PLATFORM") || env_set("DISPLAY") || env_set("WAYLAND_DISPLAY"); }

Status ensure_application() {
    if (QGuiApplication::instance() != nullptr) return ok_status();
    if (!display_available()) return fail("no display: set DISPLAY or WAYLAND_DISPLAY, or QT_QPA_PLATFORM=offscreen");
    assets::init_embedded_assets();
    // Qt keeps references to argc and argv for the application's lifetime.
    static int argc = 1;
    static char name[] = "mirevox";
    static char* argv[] = {name, nullptr};
    // Deliberately never destroyed: windows, fonts and posted closures may outlive any owner here.
    static QGuiApplication* app = new QGuiApplication(argc, argv);
    (void)app;
    QGuiApplication::setApplicationName(QStringLiteral("mirevox"));
    return ok_status();
}

void register_embedded_fonts() {
    static bool registered = false;
    if (registered) return;
    for (const char* path : assets::FONT_FILES) {
        if (QFontDatabase::addApplicationFont(QString::fromLatin1(path)) < 0)
            stop(std::string("the renderer refused the embedded font ") + path);
    }
    registered = true;
}

Result<std::shared_ptr<WindowBackend>> QtContext::create_window_backend() {
    if (Status s = ensure_application(); !s) return fail(s.error());
    return std::shared_ptr<WindowBackend>(std::make_shared<QtWindowBackend>());
}

Result<std::shared_ptr<ToolkitContext>> make_context() {
    if (Status s = ensure_application(); !s) return fail(s.error());
    return std::shared_ptr<ToolkitContext>(std::make_shared<QtContext>());
}

}  // namespace mirevox::ui::qt
