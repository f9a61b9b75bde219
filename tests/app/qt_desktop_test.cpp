// The Qt folder picker and URL opener. The dialog is answered from a timer while it runs modally.
#include "app/qt_desktop.h"

#include <cstdlib>
#include <filesystem>
#include <functional>

#include <QtCore/QTimer>
#include <QtCore/QUrl>
#include <QtGui/QDesktopServices>
#include <QtWidgets/QApplication>
#include <QtWidgets/QFileDialog>

#include <gtest/gtest.h>

namespace mirevox::platform {

// Takes the URLs that the desktop would open.
class UrlCatcher : public QObject {
    Q_OBJECT
public:
    QList<QUrl> urls;
public slots:
    void take(const QUrl& url) { urls.push_back(url); }
};

namespace {

// One QApplication serves every test in the program and is never deleted; argc and argv are static
// because QApplication needs them to stay valid for its whole life.
QApplication& application() {
    static int argc = 1;
    static char name[] = "qt_desktop_test";
    static char* argv[] = {name, nullptr};
    static QApplication* app = new QApplication(argc, argv);
    return *app;
}

// Runs `answer` on the dialog once it is up.
void when_dialog_shows(std::function<void(QFileDialog&)> answer) {
    // Polling is needed because pick_folder blocks in the dialog's modal loop, and the timer's
    // ticks are handled inside that loop; it ticks every 10 ms.
    auto* timer = new QTimer(&application());
    QObject::connect(timer, &QTimer::timeout, [timer, answer] {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        // Until the dialog is up there is no modal widget, so the tick does nothing and the timer
        // keeps polling.
        if (dialog == nullptr) return;
        // Stopping before answer runs keeps later ticks from answering the dialog again;
        // deleteLater is used because the timer is still inside its own timeout signal.
        timer->stop();
        timer->deleteLater();
        answer(*dialog);
    });
    timer->start(10);
}

TEST(QtFolderPicker, AModalFolderDialogWithTheTitle) {
    application();
    char pattern[] = "/tmp/mirevox-picker-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    const std::filesystem::path folder = std::filesystem::path(pattern) / "노트";
    std::filesystem::create_directories(folder);

    QtFolderPicker picker;
    QString title;
    // Starts at AnyFile, so the check below shows that the picker itself chose Directory mode.
    QFileDialog::FileMode mode = QFileDialog::AnyFile;
    when_dialog_shows([&](QFileDialog& d) {
        title = d.windowTitle();
        mode = d.fileMode();
        d.reject();
    });
    // A rejected dialog makes pick_folder return nullopt.
    EXPECT_EQ(picker.pick_folder("옵시디언 볼트(노트 폴더) 고르기"), std::nullopt);
    EXPECT_EQ(title.toStdString(), "옵시디언 볼트(노트 폴더) 고르기");
    EXPECT_EQ(mode, QFileDialog::Directory);

    when_dialog_shows([&](QFileDialog& d) {
        // Points the dialog at the folder with the Korean name, so the accepted result shows that
        // a non-ASCII path comes back unchanged.
        d.setDirectory(QString::fromStdString(folder.string()));
        static_cast<QDialog&>(d).accept();  // QFileDialog::accept, reached through its public base
    });
    EXPECT_EQ(picker.pick_folder("t"), folder.string());
    std::filesystem::remove_all(pattern);
}

TEST(QtUrlOpener, HandsWellFormedUrlsToTheDesktop) {
    application();
    UrlCatcher catcher;
    // Sends https URLs to the catcher's take slot instead of a browser, so nothing is actually
    // opened.
    QDesktopServices::setUrlHandler("https", &catcher, "take");
    QtUrlOpener opener;
    EXPECT_TRUE(opener.open_url("https://mirevox.test/ko/signup"));
    EXPECT_FALSE(opener.open_url("not a url at all"));
    EXPECT_FALSE(opener.open_url("https://exa mple.test/"));
    // Removed before the assertions, because a failing ASSERT returns at once and would otherwise
    // leave the handler pointing at a destroyed catcher.
    QDesktopServices::unsetUrlHandler("https");
    // Only the well-formed URL reaches the handler; the two malformed ones are refused before they
    // get to it.
    ASSERT_EQ(catcher.urls.size(), 1);
    EXPECT_EQ(catcher.urls[0].toString().toStdString(), "https://mirevox.test/ko/signup");
}

}  // namespace
}  // namespace mirevox::platform

#include "qt_desktop_test.moc"
