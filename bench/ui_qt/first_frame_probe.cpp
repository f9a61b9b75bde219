// Started anew by the start-to-first-frame benchmark for every measure: the program's own start
// (runtime, window and its fonts, start-up over the settings) until the window has painted its
// first frame; then one byte on standard output, and the process ends at once.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <memory>

#include "app/startup.h"
#include "app/qt_desktop.h"
#include "src/runtime/runtime.h"
#include "ui/frame/main_window.h"
#include "ui/toolkit/qt/qt_window.h"

int main() {
    using namespace mirevox;
    (void)runtime();
    auto created = ui::MainWindow::create();
    if (!created) {
        std::fprintf(stderr, "%s\n", created.error().c_str());
        return 1;
    }
    std::shared_ptr<ui::MainWindow> window = std::move(*created);
    window->backend().on_frame_painted([] {
        if (::write(STDOUT_FILENO, "F", 1) != 1) std::quick_exit(2);
        std::quick_exit(0);
    });
    WeakWindow weak(window, window->loop());
    HandlerServices services;
    services.folder_picker = std::make_shared<platform::QtFolderPicker>();
    services.url_opener = std::make_shared<platform::QtUrlOpener>();
    StartedApp started = start_app(window->app_state(), weak, services);
    (void)window->run();
    std::quick_exit(3);  // closed without a frame
}
