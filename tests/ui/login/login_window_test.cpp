// The login screen in the real window (offscreen, Pretendard): keyboard focus, the input method,
// Enter, what assistive technology hears, and the drawn colours.
#include <gtest/gtest.h>

#include <QtGui/QColor>
#include <QtGui/QImage>

#include <string>
#include <vector>

#include "tests/ui_qt/qt_test_support.h"
#include "ui/frame/app_state.h"
#include "ui/frame/main_window.h"
#include "ui/toolkit/qt/qt_window.h"

namespace mirevox::ui {
namespace {

using testing::click;
using testing::send_commit;
using testing::send_key;
using testing::send_preedit;

class LoginWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        auto created = MainWindow::create();
        ASSERT_TRUE(created) << created.error();
        window = *created;
        state().email_login.set_handler(
            [this](const std::string& e, const std::string& p) { logins.push_back(e + "|" + p); });
        window->backend().sync();
        ASSERT_NE(screen(), nullptr);
    }
    AppState& state() { return window->app_state(); }
    QWindow& qwindow() { return window->backend().window(); }
    LoginScreen* screen() { return static_cast<LoginScreen*>(window->root().login.instance.get()); }
    // The accessible item with this label (or the n-th text input), in window coordinates.
    qt::AccessibleNode node(const std::string& label) {
        for (const auto& n : window->backend().accessible_nodes())
            if (n.label == label) return n;
        ADD_FAILURE() << "no accessible item " << label;
        return {};
    }
    qt::AccessibleNode input(int which) {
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

TEST_F(LoginWindowTest, TabMovesBetweenTheFieldsAndEnterInThePasswordSignsIn) {
    click(qwindow(), input(0).rect.center());
    EXPECT_TRUE(screen()->email_input.has_focus.get());
    type("a@b.c");
    send_key(qwindow(), Qt::Key_Return, Qt::NoModifier, "\r");  // Enter in the e-mail field: nothing
    EXPECT_TRUE(logins.empty());
    send_key(qwindow(), Qt::Key_Tab, Qt::NoModifier, "\t");
    EXPECT_TRUE(screen()->password_input.has_focus.get());
    type("pw");
    send_key(qwindow(), Qt::Key_Backtab, Qt::ShiftModifier, "");
    EXPECT_TRUE(screen()->email_input.has_focus.get());
    send_key(qwindow(), Qt::Key_Tab, Qt::NoModifier, "\t");
    send_key(qwindow(), Qt::Key_Return, Qt::NoModifier, "\r");
    EXPECT_EQ(logins, (std::vector<std::string>{"a@b.c|pw"}));
    EXPECT_EQ(screen()->email_text(), "a@b.c");
    EXPECT_EQ(screen()->password_text(), "pw");
}

TEST_F(LoginWindowTest, KoreanThroughTheInputMethodInTheEmailField) {
    click(qwindow(), input(0).rect.center());
    for (const char* step : {"ㅎ", "하", "한"}) send_preedit(qwindow(), QString::fromUtf8(step));
    send_commit(qwindow(), QString::fromUtf8("한"));
    send_preedit(qwindow(), QString::fromUtf8("그"));
    send_preedit(qwindow(), QString::fromUtf8("글"));
    send_commit(qwindow(), QString::fromUtf8("글"));
    EXPECT_EQ(screen()->email_text(), "한글");
    EXPECT_EQ(input(0).value, "한글");
}

TEST_F(LoginWindowTest, ThePasswordIsNeverHandedToAssistiveTechnology) {
    click(qwindow(), input(1).rect.center());
    type("s3cret");
    ASSERT_EQ(screen()->password_text(), "s3cret");
    const qt::AccessibleNode password = input(1);
    EXPECT_TRUE(password.password);
    EXPECT_EQ(password.value.find("s3cret"), std::string::npos) << password.value;
    EXPECT_EQ(input(0).value, "");
    for (const auto& n : window->backend().accessible_nodes())
        EXPECT_EQ(n.label.find("s3cret"), std::string::npos) << n.label;
}

TEST_F(LoginWindowTest, ColoursAsDrawn) {
    state().error_text.set("이메일 또는 비밀번호가 맞지 않습니다.");
    window->backend().sync();
    const QImage frame = window->backend().render(QSize(1200, 800));
    auto colour_at = [&](QPointF p) { return frame.pixelColor(p.toPoint()).rgb() & 0xFFFFFF; };
    EXPECT_EQ(colour_at({4, 4}), 0xF5F6F8u);
    // The disabled login button, the banner's fill left of its message, a provider pill's face.
    const QRectF button = node("로그인").rect;
    EXPECT_EQ(colour_at({button.left() + 8, button.center().y()}), 0xD1D6DBu);
    const QRectF message = node("이메일 또는 비밀번호가 맞지 않습니다.").rect;
    EXPECT_EQ(colour_at({message.left() - 6, message.center().y()}), 0xFDECEEu);
    const QRectF google = node("구글로 계속하기").rect;
    EXPECT_EQ(colour_at({google.right() + 40, google.center().y()}), 0xFFFFFFu);

    click(qwindow(), input(0).rect.center());
    type("a");
    click(qwindow(), input(1).rect.center());
    type("b");
    const QImage enabled = window->backend().render(QSize(1200, 800));
    EXPECT_EQ(enabled.pixelColor(QPoint(static_cast<int>(button.left()) + 8, static_cast<int>(button.center().y()))).rgb() & 0xFFFFFF,
              0x2F6BFFu);
}

}  // namespace
}  // namespace mirevox::ui
