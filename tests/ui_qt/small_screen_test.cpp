// The main window on a screen of 960 x 640, the smallest size the window allows (offscreen, with
// the screen given in the platform's configuration): it opens within the screen, and the login
// screen's button can be reached there, also under the banner of an expired sign-in.
#include <gtest/gtest.h>

#include <QtCore/QByteArray>
#include <QtCore/QFile>
#include <QtCore/QTemporaryDir>
#include <QtGui/QGuiApplication>
#include <QtGui/QScreen>

#include <memory>

#include "tests/ui_qt/qt_test_support.h"
#include "ui/app_state/app_state.h"
#include "ui/frame/main_window.h"
#include "ui/toolkit/qt/qt_window.h"

namespace mirevox::ui {
namespace {

using testing::wait_until;

class SmallScreenTest : public ::testing::Test {
protected:
    // The application is made with the first window, so the screen is given before that.
    static void SetUpTestSuite() {
        if (QGuiApplication::instance() != nullptr) return;
        static QTemporaryDir dir;
        const QString path = dir.filePath("screen.json");
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(R"({"screens": [{"name": "small", "x": 0, "y": 0, "width": 960, "height": 640,
                       "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1}]})");
        file.close();
        qputenv("QT_QPA_PLATFORM", QByteArray("offscreen:configfile=") + path.toUtf8());
    }
    void SetUp() override {
        auto created = MainWindow::create();
        ASSERT_TRUE(created) << created.error();
        window = *created;
        ASSERT_EQ(QGuiApplication::primaryScreen()->availableGeometry(), QRect(0, 0, 960, 640));
    }
    QWindow& qwindow() { return window->backend().window(); }

    std::shared_ptr<MainWindow> window;
};

TEST_F(SmallScreenTest, OpensWithinTheScreenWithItsFrame) {
    EXPECT_EQ(qwindow().size(), QSize(960, 640));
    EXPECT_EQ(window->root().window.width.get(), 960.0f);
    EXPECT_EQ(window->root().window.height.get(), 640.0f);

    // Shown, the window has a frame: window and frame stay within the screen, and the content
    // follows the window's size.
    window->show();
    ASSERT_TRUE(wait_until([&] { return qwindow().isExposed(); }));
    const QRect screen = qwindow().screen()->availableGeometry();
    EXPECT_TRUE(screen.contains(qwindow().frameGeometry()))
        << qwindow().frameGeometry().x() << "," << qwindow().frameGeometry().y() << " "
        << qwindow().frameGeometry().width() << "x" << qwindow().frameGeometry().height();
    EXPECT_LE(qwindow().minimumWidth(), qwindow().width());
    EXPECT_LE(qwindow().minimumHeight(), qwindow().height());
    EXPECT_TRUE(wait_until([&] {
        return window->root().window.width.get() == static_cast<float>(qwindow().width()) &&
               window->root().window.height.get() == static_cast<float>(qwindow().height());
    }));
}

TEST_F(SmallScreenTest, TheLoginButtonCanBeReachedUnderTheExpiredSignInBanner) {
    window->app_state().error_text.set("로그인이 만료되었습니다. 다시 로그인해 주세요.");
    window->backend().sync();
    auto* screen = static_cast<LoginScreen*>(window->root().login.instance.get());
    ASSERT_NE(screen, nullptr);
    // The part of the window that is on the screen, in the window's coordinates.
    const QRect on_screen = qwindow().screen()->availableGeometry().translated(-qwindow().position());
    const QRectF inside = QRectF(QPointF(0, 0), QSizeF(qwindow().size())).intersected(QRectF(on_screen));
    auto button = [&] {
        return window->backend().window_rect(screen, node_of<&LoginScreen::login_button, &Button::frame>()).value_or(QRectF());
    };
    for (int turns = 0; turns < 20 && !inside.contains(button()); ++turns) window->backend().wheel(inside.center(), {0, -48});
    EXPECT_TRUE(inside.contains(button())) << button().y();
}

}  // namespace
}  // namespace mirevox::ui
