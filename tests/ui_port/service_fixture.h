// A test with the local stand-in service on a port of its own, the program's endpoints pointed at
// it, a private per-user folder (account.json lands there), a fake window and a SharedState.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "src/account/account_file.h"
#include "src/account/endpoints.h"
#include "src/state/shared_state.h"
#include "tests/ui_port/fake_window.h"
#include "tools/devserver/devserver.h"

namespace mirevox::testing {

class ServiceTest : public ::testing::Test {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/mirevox-test-XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        home = pattern;
        ::setenv("XDG_CONFIG_HOME", home.c_str(), 1);
        options.password = "correct horse";
        server = std::make_unique<devserver::Server>(options);
        ASSERT_TRUE(server->start().ok());
        Endpoints e;
        e.api_origin = server->url();
        e.web_origin = server->url();
        set_endpoints(e);
    }
    void TearDown() override {
        server.reset();
        std::error_code ec;
        std::filesystem::remove_all(home, ec);
    }

    // Pumps the window until the condition holds (bounded).
    template <class F>
    bool pump_until(F condition) {
        return ui.loop->pump_until(condition);
    }
    std::size_t count_requests(const std::string& path) const {
        std::size_t n = 0;
        for (const auto& r : server->requests()) n += r.path == path;
        return n;
    }

    std::filesystem::path home;
    devserver::Options options;
    std::unique_ptr<devserver::Server> server;
    FakeUi ui;
    std::shared_ptr<SharedState> state = std::make_shared<SharedState>(Prefs{});
};

}  // namespace mirevox::testing
