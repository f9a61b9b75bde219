// A new user at the login screen of the real window (offscreen) and the real start-up, against the
// local stand-in service: keys typed into the fields, clicks on the button, the provider buttons
// and "취소", found where assistive technology sees them.
#include <QtCore/QCoreApplication>
#include <QtCore/QEventLoop>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "src/account/account_file.h"
#include "src/account/endpoints.h"
#include "src/login/browser_login.h"
#include "src/login/password_login.h"
#include "app/startup.h"
#include "tests/login/raw_tcp.h"
#include "tests/support/in_process_app.h"
#include "tests/ui_qt/qt_test_support.h"
#include "tools/devserver/devserver.h"
#include "ui/app_state/app_state.h"
#include "ui/frame/main_window.h"
#include "ui/toolkit/qt/qt_window.h"

namespace mirevox {
namespace {

using namespace std::chrono_literals;
using ui::testing::click;
using ui::testing::send_key;

constexpr const char* kEmail = "tester@mirevox.test";
constexpr const char* kPassword = "login-screen-password";

class LoginScreenFlow : public ::testing::Test, protected testing::InProcessApp {
protected:
    void SetUp() override {
        with_speech = false;
        before_window = [this] {
            server->add_event(json::Value{{"title", "지난 회의"}});
            set_browser_opener([this](const std::string& url) {
                std::lock_guard lock(mutex);
                opened.push_back(url);
                return true;  // the page is "open"; nobody signs in there
            });
        };
        devserver::Options options;
        options.password = kPassword;
        ASSERT_TRUE(start(std::move(options)).ok());
        window->show();
        // The providers as the service lists them: two buttons.
        ASSERT_TRUE(pump_until([&] { return has("카카오로 계속하기"); }));
    }

    void TearDown() override {
        set_browser_opener({});
        stop();
    }

    template <class F>
    bool pump_until(F condition, std::chrono::milliseconds limit = 20s) {
        return ui::testing::pump_until(condition, limit);
    }
    QWindow& qwindow() { return window->backend().window(); }
    std::vector<ui::qt::AccessibleNode> nodes() { return window->backend().accessible_nodes(); }
    bool has(const std::string& label) {
        for (const auto& n : nodes())
            if (n.label == label) return true;
        return false;
    }
    QPointF centre_of(const std::string& label) {
        for (const auto& n : nodes())
            if (n.label == label) return n.rect.center();
        ADD_FAILURE() << "nothing labelled " << label;
        return {};
    }
    QPointF input_centre(int which) {
        int seen = 0;
        for (const auto& n : nodes())
            if (n.role == ui::ROLE_TEXT_INPUT && seen++ == which) return n.rect.center();
        ADD_FAILURE() << "no text input " << which;
        return {};
    }
    // Types text key by key, as a keyboard does.
    void type(const std::string& text) {
        for (char c : text) send_key(qwindow(), 0, Qt::NoModifier, QString(QChar(c)));
    }
    void sign_in_with(const std::string& password) {
        click(qwindow(), input_centre(0));
        type(kEmail);
        send_key(qwindow(), Qt::Key_Tab, Qt::NoModifier, "\t");
        type(password);
        click(qwindow(), centre_of("로그인"));
    }
    // What the browser does with the sign-in page: asks the service for it and answers where the
    // page sends the browser next (the loopback callback), without going there.
    std::string browse(const std::string& url) {
        const std::string origin = server->url();
        EXPECT_EQ(url.rfind(origin, 0), 0u) << url;
        const auto port = static_cast<std::uint16_t>(std::stoi(origin.substr(origin.rfind(':') + 1)));
        return location_of(testing::RawTcp(port).exchange("GET " + url.substr(origin.size()) +
                                                           " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n"));
    }
    static std::string location_of(const std::string& reply) {
        const auto at = reply.find("Location: ");
        if (at == std::string::npos) return {};
        return reply.substr(at + 10, reply.find("\r\n", at) - at - 10);
    }
    static std::uint16_t port_of(const std::string& url) {
        const auto at = url.find("&port=");
        return at == std::string::npos ? 0 : static_cast<std::uint16_t>(std::stoi(url.substr(at + 6)));
    }
    std::string opened_url(std::size_t i) {
        std::lock_guard lock(mutex);
        return opened.size() > i ? opened[i] : std::string();
    }

    std::mutex mutex;
    std::vector<std::string> opened;
};

TEST_F(LoginScreenFlow, TypedEmailAndPasswordAndAClickReachTheSignedInShellWithTheHistory) {
    sign_in_with(kPassword);
    ASSERT_TRUE(pump_until([&] { return app().signed_in.get(); }));
    EXPECT_EQ(window->root().login.instance.get(), nullptr);  // the screen is gone
    ASSERT_TRUE(pump_until([&] { return app().history.get() && app().history.get()->row_count() == 1; }));
    EXPECT_EQ(app().history.get()->row_data(0)->title, "지난 회의");
    EXPECT_EQ(app().user_email.get(), kEmail);
    ASSERT_TRUE(load_account());
}

TEST_F(LoginScreenFlow, AWrongPasswordShowsTheBannerAndKeepsTheTexts) {
    sign_in_with("wrong");
    ASSERT_TRUE(pump_until([&] { return has(std::string(WRONG_PASSWORD)); }));
    EXPECT_FALSE(app().signed_in.get());
    EXPECT_FALSE(app().busy.get());
    auto* screen = static_cast<ui::LoginScreen*>(window->root().login.instance.get());
    ASSERT_NE(screen, nullptr);
    EXPECT_NE(screen->banner.instance.get(), nullptr);
    EXPECT_EQ(screen->email_text(), kEmail);
    EXPECT_EQ(screen->password_text(), "wrong");
    // The banner lies between the password field and the login button.
    const QPointF banner = centre_of(std::string(WRONG_PASSWORD));
    EXPECT_GT(banner.y(), input_centre(1).y());
    EXPECT_LT(banner.y(), centre_of("로그인").y());
}

TEST_F(LoginScreenFlow, AProviderButtonWaitsForTheBrowserUntilCancelled) {
    click(qwindow(), centre_of("카카오로 계속하기"));
    ASSERT_TRUE(pump_until([&] { return !opened_url(0).empty() && has("취소"); }));
    const std::string url = opened_url(0);
    EXPECT_EQ(url.rfind(server->url() + "/api/app/login?provider=kakao&port=", 0), 0u) << url;
    // The service's page sends the browser back to this attempt's loopback callback.
    const std::string callback = browse(url);
    EXPECT_EQ(callback.rfind("http://127.0.0.1:" + std::to_string(port_of(url)) + "/callback?state=", 0), 0u)
        << callback;
    EXPECT_TRUE(app().browser_login_pending.get());
    EXPECT_TRUE(has("브라우저 창이 열렸어요. 로그인하면 앱으로 돌아와요."));
    EXPECT_FALSE(has("카카오로 계속하기"));  // every button says to finish in the browser

    // A second provider replaces the first attempt; the wait goes on for the newer one.
    click(qwindow(), centre_of("브라우저에서 로그인을 마쳐 주세요…"));
    ASSERT_TRUE(pump_until([&] { return !opened_url(1).empty(); }));
    EXPECT_TRUE(testing::refused_soon(port_of(url)));
    QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    EXPECT_TRUE(app().browser_login_pending.get());
    EXPECT_TRUE(has("취소"));

    click(qwindow(), centre_of("취소"));
    ASSERT_TRUE(pump_until([&] { return !app().browser_login_pending.get() && !has("취소"); }));
    EXPECT_TRUE(has("구글로 계속하기"));
    EXPECT_TRUE(testing::refused_soon(port_of(opened_url(1))));
    EXPECT_EQ(app().error_text.get(), "");
    EXPECT_FALSE(app().signed_in.get());
}

TEST_F(LoginScreenFlow, ABrowserThatComesBackSignsIn) {
    click(qwindow(), centre_of("구글로 계속하기"));
    ASSERT_TRUE(pump_until([&] { return !opened_url(0).empty(); }));
    const std::string callback = browse(opened_url(0));
    const std::string origin = "http://127.0.0.1:" + std::to_string(port_of(opened_url(0)));
    ASSERT_EQ(callback.rfind(origin + "/callback?", 0), 0u) << callback;
    testing::RawTcp(port_of(opened_url(0)))
        .exchange("GET " + callback.substr(origin.size()) + " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n");
    ASSERT_TRUE(pump_until([&] { return app().signed_in.get(); }));
    EXPECT_EQ(window->root().login.instance.get(), nullptr);
    EXPECT_FALSE(app().browser_login_pending.get());
}

}  // namespace
}  // namespace mirevox
