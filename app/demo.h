// Demo mode: fixed sample data in every page, so the window can be shown without an account, a
// server or a microphone. The value of MIREVOX_DEMO names the page to open.
#pragma once

#include <array>
#include <string_view>

namespace mirevox {

namespace ui {
class AppState;
}

// Writes the sample data into the window's properties and opens the page the value names:
// "login" the login screen, "home" the meeting list with its first row selected, "talk" and
// "talk-face" the talk page in list or face-to-face view, anything else the page of that name
// (`page_named`), or none: the shell with its header alone.
// Only "meeting", "talk" and "talk-face" keep the interpreting state on.
void fill_demo(ui::AppState& app, std::string_view page);

// Every page the demo shows, each value of MIREVOX_DEMO once.
inline constexpr std::array<std::string_view, 8> kDemoPages = {"login", "home",  "new",   "meeting",
                                                               "talk",  "talk-face", "notes", "settings"};

}  // namespace mirevox
