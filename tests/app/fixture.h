// What the start-up and handler tests share: a private per-user folder (XDG_CONFIG_HOME, so
// prefs.json and account.json land there), the local stand-in service with the program's endpoints
// pointed at it, a test window whose loop the test pumps, and services that record what the
// handlers launch instead of starting the real tasks.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "src/account/endpoints.h"
#include "src/platform/desktop.h"
#include "src/runtime/timings.h"
#include "app/handlers.h"
#include "tests/ui_port/fake_window.h"
#include "tools/devserver/devserver.h"

namespace mirevox::testing {

struct FakePicker : platform::FolderPicker {
    std::optional<std::string> answer;  // none: the user cancels
    std::vector<std::string> titles;
    std::optional<std::string> pick_folder(const std::string& title) override {
        titles.push_back(title);
        return answer;
    }
};

struct FakeOpener : platform::UrlOpener {
    std::vector<std::string> opened;
    bool open_url(const std::string& url) override {
        opened.push_back(url);
        return true;
    }
};

// One launched task, as the handler asked for it.
struct Launch {
    std::string what;  // "session", "suggestions", "summary", "vault", "refresh"
    std::optional<Meeting> meeting;
    bool talk = false;
    bool microphone = false;
    std::optional<std::string> text;  // title, question, error text or folder
    std::optional<StartedFrom> from = std::nullopt;  // where a session was asked for
    bool operator==(const Launch&) const = default;
};

class AppTest : public ::testing::Test {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/mirevox-main-test-XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        home = pattern;
        ::setenv("XDG_CONFIG_HOME", home.c_str(), 1);
        ::unsetenv("MIREVOX_DEMO");
        server = std::make_unique<devserver::Server>(server_options());
        ASSERT_TRUE(server->start().ok());
        Endpoints e;
        e.api_origin = e.web_origin = server->url();
        set_endpoints(e);
        Timings t;
        t.notice = std::chrono::milliseconds(500);  // long enough to see the notice first
        set_timings(t);

        services.folder_picker = picker;
        services.url_opener = opener;
        auto log = launches;
        services.start_session = [log](WeakWindow, std::shared_ptr<SharedState>, SessionRequest r) {
            log->push_back({"session", std::move(r.meeting), r.kind == SessionKind::talk,
                            r.source == AudioSource::microphone, std::move(r.title), r.from});
        };
        services.request_suggestions = [log](WeakWindow, std::shared_ptr<SharedState>, std::optional<std::string> q) {
            log->push_back({"suggestions", {}, false, false, std::move(q)});
        };
        services.request_summary = [log](WeakWindow, std::shared_ptr<SharedState>, std::optional<std::string> e) {
            log->push_back({"summary", {}, false, false, std::move(e)});
        };
        services.start_vault_index = [log](WeakWindow, std::shared_ptr<SharedState>, std::string path) {
            log->push_back({"vault", {}, false, false, std::move(path)});
        };
        services.refresh_account = [log](WeakWindow, std::shared_ptr<SharedState>) {
            log->push_back({"refresh", {}, false, false, {}});
        };
    }
    void TearDown() override {
        server.reset();
        set_timings(Timings{});
        std::error_code ec;
        std::filesystem::remove_all(home, ec);
    }
    virtual devserver::Options server_options() const {
        devserver::Options o;
        o.password = "correct horse";
        return o;
    }

    std::filesystem::path config_dir() const { return home / "mirevox"; }
    void write_file(const std::string& name, const std::string& text) const {
        std::filesystem::create_directories(config_dir());
        std::ofstream(config_dir() / name, std::ios::binary) << text;
    }
    std::optional<std::string> read_file(const std::string& name) const {
        std::ifstream in(config_dir() / name, std::ios::binary);
        if (!in) return std::nullopt;
        return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    }
    template <class F>
    bool pump_until(F condition) {
        return ui.loop->pump_until(condition);
    }
    // Waits without pumping the window's loop.
    template <class F>
    static bool wait_until(F condition) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!condition()) {
            if (std::chrono::steady_clock::now() > end) return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return true;
    }
    ui::AppState& app() { return ui.app(); }

    std::filesystem::path home;
    std::unique_ptr<devserver::Server> server;
    FakeUi ui;
    std::shared_ptr<FakePicker> picker = std::make_shared<FakePicker>();
    std::shared_ptr<FakeOpener> opener = std::make_shared<FakeOpener>();
    std::shared_ptr<std::vector<Launch>> launches = std::make_shared<std::vector<Launch>>();
    HandlerServices services;
};

// Rows of a list model, empty without one.
template <class Row>
std::vector<Row> rows_of(const ui::ModelHandle<Row>& model) {
    std::vector<Row> out;
    if (!model) return out;
    for (std::size_t i = 0; i < model->row_count(); ++i) out.push_back(*model->row_data(i));
    return out;
}

}  // namespace mirevox::testing
