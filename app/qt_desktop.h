// The desktop services through Qt: QFileDialog for the folder picker, QDesktopServices for URLs.
// Both run on the UI thread; the folder dialog needs the process's application object to be a
// QApplication (widgets).
#pragma once

#include "src/platform/desktop.h"

namespace mirevox::platform {

class QtFolderPicker : public FolderPicker {
public:
    // None (as if cancelled) when no widget application exists to show the dialog.
    std::optional<std::string> pick_folder(const std::string& title) override;
};

class QtUrlOpener : public UrlOpener {
public:
    // Only a well-formed absolute URL is handed on.
    bool open_url(const std::string& url) override;
};

}  // namespace mirevox::platform
