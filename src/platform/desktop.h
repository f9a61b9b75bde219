// The two desktop services that the UI handlers use: the native folder picker and opening a web
// page in the default browser. Plain interfaces, so the handlers stay free of the window system
// and tests put fakes in their place; app/qt_desktop.h has the real ones.
#pragma once

#include <optional>
#include <string>

namespace mirevox::platform {

class FolderPicker {
public:
    virtual ~FolderPicker() = default;
    // Shows a modal folder-only dialog with the title and returns when the user has chosen or
    // cancelled: the chosen folder as UTF-8 text (characters that cannot be represented become
    // U+FFFD), or none when cancelled.
    virtual std::optional<std::string> pick_folder(const std::string& title) = 0;
};

class UrlOpener {
public:
    virtual ~UrlOpener() = default;
    // Hands the URL to the desktop's default handler (never through a shell). True when it took it.
    virtual bool open_url(const std::string& url) = 0;
};

}  // namespace mirevox::platform
