// The login screen in the real main window (offscreen, Pretendard): what assistive technology
// hears of the password.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/ui_qt/qt_test_support.h"
#include "ui/app_state/app_state.h"
#include "ui/frame/main_window.h"
#include "ui/toolkit/qt/qt_window.h"

namespace mirevox::ui {
namespace {

using testing::click;
using testing::send_key;

// Fixture that builds the real main window, records each email login as "email|password" in
// logins, and stops a test early if the window cannot be created or shows no login screen.
class LoginWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        auto created = MainWindow::create();
        ASSERT_TRUE(created) << created.error();
        window = *created;
        state().email_login.set_handler(
            [this](const std::string& e, const std::string& p) { logins.push_back(e + "|" + p); });
        // The sync comes before screen() is read, since the check below needs the login screen to
        // have an instance.
        window->backend().sync();
        ASSERT_NE(screen(), nullptr);
    }
    AppState& state() { return window->app_state(); }
    QWindow& qwindow() { return window->backend().window(); }
    LoginScreen* screen() { return static_cast<LoginScreen*>(window->root().login.instance.get()); }
    // The n-th text input as assistive technology gets it, in window coordinates.
    qt::AccessibleNode input(int which) {
        // Only text inputs are counted, in the backend's accessible order, so input(1) is the
        // second one listed; an index past the last adds a failure and returns an empty node.
        int seen = 0;
        for (const auto& n : window->backend().accessible_nodes())
            if (n.role == ROLE_TEXT_INPUT && seen++ == which) return n;
        ADD_FAILURE() << "no text input " << which;
        return {};
    }
    void type(const char* text) { send_key(qwindow(), 0, Qt::NoModifier, QString::fromUtf8(text)); }

    std::shared_ptr<MainWindow> window;
    std::vector<std::string> logins;
};

TEST_F(LoginWindowTest, ThePasswordIsNeverHandedToAssistiveTechnology) {
    // Click, Tab and Return all go through the real window, so the one recorded login proves both
    // texts reached their fields.
    click(qwindow(), input(0).rect.center());
    type("a@b.c");
    send_key(qwindow(), Qt::Key_Tab, Qt::NoModifier, "\t");
    type("s3cret");
    send_key(qwindow(), Qt::Key_Return, Qt::NoModifier, "\r");
    EXPECT_EQ(logins, (std::vector<std::string>{"a@b.c|s3cret"}));
    const qt::AccessibleNode password = input(1);
    EXPECT_TRUE(password.password);
    EXPECT_EQ(password.value.find("s3cret"), std::string::npos) << password.value;
    EXPECT_EQ(input(0).value, "a@b.c");
    // Labels are checked on every node, not only the password input.
    for (const auto& n : window->backend().accessible_nodes())
        EXPECT_EQ(n.label.find("s3cret"), std::string::npos) << n.label;
}

}  // namespace
}  // namespace mirevox::ui
