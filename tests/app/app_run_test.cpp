// The whole program in this process, against a real window (offscreen, or an X server when the
// test runs under one): it starts, shows its window, and ends with status 0 when the window is
// closed. Qt calls the start-up function below when the program creates its application object;
// it closes every window once the window is on screen.
#include "app/app.h"

#include <cstdlib>
#include <filesystem>

#include <QtCore/QCoreApplication>
#include <QtCore/QTimer>
#include <QtGui/QGuiApplication>
#include <QtGui/QWindow>
#include <QtWidgets/QApplication>

#include <gtest/gtest.h>

#include "src/account/endpoints.h"
#include "tools/devserver/devserver.h"

namespace {

int windows_seen = 0;
bool widget_application = false;  // the folder dialog can be shown

void close_when_shown() {
    widget_application = qobject_cast<QApplication*>(QCoreApplication::instance()) != nullptr;
    auto* timer = new QTimer(QCoreApplication::instance());
    QObject::connect(timer, &QTimer::timeout, [timer] {
        bool closed = false;
        for (QWindow* w : QGuiApplication::topLevelWindows()) {
            if (!w->isVisible() || !w->isExposed()) continue;
            ++windows_seen;
            w->close();
            closed = true;
        }
        if (closed) timer->stop();
    });
    timer->start(20);
}
Q_COREAPP_STARTUP_FUNCTION(close_when_shown)

TEST(AppRun, StartsShowsItsWindowAndEndsCleanly) {
    char pattern[] = "/tmp/mirevox-run-test-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    ::setenv("XDG_CONFIG_HOME", pattern, 1);
    ::setenv("MIREVOX_DEMO", "meeting", 1);  // the signed-in shell, without a saved account
    mirevox::devserver::Server server;  // the provider fetch stays on this machine
    ASSERT_TRUE(server.start().ok());
    mirevox::Endpoints e;
    e.api_origin = e.web_origin = server.url();
    mirevox::set_endpoints(e);

    EXPECT_EQ(mirevox::run_app(), 0);
    EXPECT_EQ(windows_seen, 1);
    EXPECT_TRUE(widget_application);
    EXPECT_TRUE(server.wait_for_requests(1));  // the provider fetch
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::path(pattern) / "mirevox"));  // nothing saved
    std::filesystem::remove_all(pattern);
}

}  // namespace
