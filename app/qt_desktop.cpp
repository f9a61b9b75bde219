#include "app/qt_desktop.h"

#include <QtCore/QDir>
#include <QtCore/QUrl>
#include <QtGui/QDesktopServices>
#include <QtWidgets/QApplication>
#include <QtWidgets/QFileDialog>

namespace mirevox::platform {

std::optional<std::string> QtFolderPicker::pick_folder(const std::string& title) {
    // A widget made without a QApplication would abort the process.
    if (qobject_cast<QApplication*>(QCoreApplication::instance()) == nullptr) return std::nullopt;
    QFileDialog dialog(nullptr, QString::fromStdString(title));
    dialog.setFileMode(QFileDialog::Directory);
    if (dialog.exec() != QDialog::Accepted) return std::nullopt;
    const QStringList chosen = dialog.selectedFiles();
    if (chosen.isEmpty()) return std::nullopt;
    // QString holds UTF-16; what a file name could not decode to is already U+FFFD.
    return QDir::toNativeSeparators(chosen.front()).toStdString();
}

bool QtUrlOpener::open_url(const std::string& url) {
    const QUrl target(QString::fromStdString(url), QUrl::StrictMode);
    if (!target.isValid() || target.isRelative()) return false;
    return QDesktopServices::openUrl(target);
}

}  // namespace mirevox::platform
