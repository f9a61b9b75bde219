#include "ui/toolkit/qt/qt_platform.h"

#include <QtCore/QByteArray>
#include <QtCore/QResource>
#include <QtGui/QFontDatabase>
#include <QtGui/QGuiApplication>
#include <QtWidgets/QApplication>

#include <cstdlib>
#include <string>

#include "assets/assets.h"
#include "assets/embedded.h"
#include "ui/toolkit/qt/qt_accessible.h"
#include "ui/toolkit/qt/qt_window.h"
#include "ui/toolkit/stop.h"

namespace mirevox::ui::qt {

namespace {
std::string_view env(const char* name) {
    const char* v = std::getenv(name);
    return v != nullptr ? std::string_view(v) : std::string_view();
}
}  // namespace

bool display_available(std::string_view platform, std::string_view display, std::string_view wayland_display) {
    if (platform.empty()) return !display.empty() || !wayland_display.empty();
    // A plugin list ("wayland;xcb") is tried in order, so any usable entry will do.
    while (!platform.empty()) {
        const std::size_t end = platform.find(';');
        std::string_view name = platform.substr(0, end);
        name = name.substr(0, name.find(':'));  // plugin arguments follow a colon
        if (name == "xcb" ? !display.empty() : name.starts_with("wayland") ? !wayland_display.empty() : !name.empty())
            return true;
        platform = end == std::string_view::npos ? std::string_view() : platform.substr(end + 1);
    }
    return false;
}

bool display_available() { return display_available(env("QT_QPA_PLATFORM"), env("DISPLAY"), env("WAYLAND_DISPLAY")); }

// The program keeps no log: Qt's own notes (a missing runtime folder, font fallbacks) are not
// printed. Fatal messages still end the program as Qt intends.
void drop_qt_messages(QtMsgType, const QMessageLogContext&, const QString&) {}

Status ensure_application() {
    if (QGuiApplication::instance() != nullptr) return ok_status();
    qInstallMessageHandler(drop_qt_messages);
    if (!display_available()) return fail("no display: set DISPLAY or WAYLAND_DISPLAY, or QT_QPA_PLATFORM=offscreen");
    assets::init_embedded_assets();
    // The window's updates already come in batches (the UI loop spaces them), so the platform's
    // own wait before it delivers an update request (5 ms) would only add a wake-up to every frame.
    // A value set from outside still holds.
    if (!qEnvironmentVariableIsSet("QT_QPA_UPDATE_IDLE_TIME")) qputenv("QT_QPA_UPDATE_IDLE_TIME", "0");
    // Qt keeps references to argc and argv for the application's lifetime.
    static int argc = 1;
    static char name[] = "mirevox";
    static char* argv[] = {name, nullptr};
    // Deliberately never destroyed: windows, fonts and posted closures may outlive any owner here.
    // A widget application, so that the native folder dialog (a widget) can be shown.
    static QGuiApplication* app = new QApplication(argc, argv);
    (void)app;
    QGuiApplication::setApplicationName(QStringLiteral("mirevox"));
    install_accessibility();
    return ok_status();
}

QByteArray embedded_bytes(const char* path) {
    const QResource resource(QString::fromLatin1(path));
    if (!resource.isValid()) return {};
    // Stored as they are, the bytes are the program's own read-only pages: handed over without a
    // copy, only the parts of a font the renderer reads are ever paged in.
    if (resource.compressionAlgorithm() == QResource::NoCompression)
        return QByteArray::fromRawData(reinterpret_cast<const char*>(resource.data()),
                                       static_cast<qsizetype>(resource.size()));
    return resource.uncompressedData();
}

void register_embedded_fonts() {
    static bool registered = false;
    if (registered) return;
    for (const char* path : assets::FONT_FILES) {
        if (QFontDatabase::addApplicationFontFromData(embedded_bytes(path)) < 0)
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
