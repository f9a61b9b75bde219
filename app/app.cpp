#include "app/app.h"

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>
#include <utility>

#include "src/account/endpoints.h"
#include "app/startup.h"
#include "app/qt_desktop.h"
#include "src/runtime/runtime.h"
#include "ui/frame/main_window.h"

namespace mirevox {

namespace {

int report_error(std::string text) {
    // One line, whatever the window layer wrote.
    for (char& c : text)
        if (c == '\n' || c == '\r') c = ' ';
    std::fprintf(stderr, "Error: %s\n", text.c_str());
    return 1;
}

#ifdef MIREVOX_DEV_ENDPOINTS
// Development builds only (configured with MIREVOX_DEV_ENDPOINTS=ON): MIREVOX_DEV_ORIGIN points
// the program at the local stand-in service on this machine, e.g. "http://127.0.0.1:8080"; the
// speech service is then the same host's ws://.../transcribe-websocket unless MIREVOX_DEV_STT_URL
// names another loopback WebSocket URL. Product builds have no such switch.
void use_dev_endpoints() {
    const char* origin = std::getenv("MIREVOX_DEV_ORIGIN");
    if (origin == nullptr || !is_loopback_url(origin, "http")) return;
    Endpoints e;
    e.api_origin = origin;
    e.web_origin = origin;
    e.stt_url = "ws" + std::string(origin).substr(4) + "/transcribe-websocket";
    if (const char* stt = std::getenv("MIREVOX_DEV_STT_URL"); stt != nullptr && is_loopback_url(stt, "ws")) e.stt_url = stt;
    set_endpoints(e);
}
#endif

}  // namespace

int run_app() {
    (void)runtime();  // built now; a runtime that cannot be built stops the program
#ifdef MIREVOX_DEV_ENDPOINTS
    use_dev_endpoints();
#endif

    auto created = ui::MainWindow::create();
    if (!created) return report_error(created.error());
    std::shared_ptr<ui::MainWindow> window = std::move(*created);
    WeakWindow weak(window, window->loop());

    HandlerServices services;
    services.folder_picker = std::make_shared<platform::QtFolderPicker>();
    services.url_opener = std::make_shared<platform::QtUrlOpener>();
    StartedApp started = start_app(window->app_state(), weak, services);

    Status ran = window->run();

    // Only handles are released: running tasks are abandoned with the process, nothing is saved.
    started.login_cell.reset();
    started.state.reset();
    weak = WeakWindow();
    window.reset();
    if (!ran) return report_error(ran.error());
    return 0;
}

}  // namespace mirevox
