// The program in this process against the local stand-in service: a settings folder of its own,
// the stand-in service and its speech stand-in on loopback, the real window and the real start-up.
// Header only: the end-to-end tests and the whole-program benchmark share it.
#pragma once

#include <stdlib.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <system_error>
#include <utility>

#include "src/account/endpoints.h"
#include "app/startup.h"
#include "src/records/result.h"
#include "tools/devserver/devserver.h"
#include "tools/devserver/speech_service.h"
#include "ui/app_state/app_state.h"
#include "ui/frame/main_window.h"

namespace mirevox::testing {

struct InProcessApp {
    std::filesystem::path config;
    std::unique_ptr<devserver::Server> server;
    std::unique_ptr<devserver::SpeechServer> speech;
    std::shared_ptr<ui::MainWindow> window;
    WeakWindow handle;
    StartedApp started;
    // Set before start(): whether the speech stand-in runs, start-up's platform services (a test may
    // put fakes in), and what runs once the settings folder and the services exist, before the window
    // and start-up (files a test puts in place, meetings the service lists, a browser stand-in).
    bool with_speech = true;
    HandlerServices services;
    std::function<void()> before_window;

    // Everything the program does before its event loop runs; the window is not shown.
    Status start(devserver::Options options) {
        char pattern[] = "/tmp/mirevox-app-config-XXXXXX";
        if (mkdtemp(pattern) == nullptr) return fail("cannot make a settings folder");
        config = pattern;
        setenv("XDG_CONFIG_HOME", pattern, 1);
        unsetenv("MIREVOX_DEMO");
        server = std::make_unique<devserver::Server>(std::move(options));
        if (Status s = server->start(); !s) return s;
        if (with_speech) {
            speech = std::make_unique<devserver::SpeechServer>();
            if (Status s = speech->start(); !s) return s;
        }
        set_endpoints(Endpoints{server->url(), server->url(), speech ? speech->url() : std::string()});
        if (before_window) before_window();
        auto created = ui::MainWindow::create();
        if (!created) return fail(created.error());
        window = std::move(*created);
        handle = WeakWindow(window, window->loop());
        started = start_app(window->app_state(), handle, services);
        return ok_status();
    }

    // Only handles are released, as when the program ends; late updates find no window.
    void stop() {
        started = {};
        handle = WeakWindow();
        window.reset();
        speech.reset();
        server.reset();
        set_endpoints(Endpoints{});
        std::error_code ignored;
        if (!config.empty()) std::filesystem::remove_all(config, ignored);
        config.clear();
    }

    ui::AppState& app() { return window->app_state(); }
};

}  // namespace mirevox::testing
