// Closing the browser window of a finished sign-in. The callback page carries a title made for
// this ("mirevox-login-" and the start of the attempt's state) and browsers show it as the window
// title, so the closer looks for visible top-level windows with exactly that title and asks each
// to close. Best effort: it reports nothing and nobody waits for it.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace mirevox {

// The top-level windows of the desktop, as the closer needs them.
class TopLevelWindows {
public:
    using Id = std::uintptr_t;
    virtual ~TopLevelWindows() = default;
    // Visits every top-level window.
    virtual void for_each(const std::function<void(Id)>& visit) = 0;
    virtual bool is_visible(Id window) = 0;
    // The window's title, at most `max_units` UTF-16 code units of it.
    virtual std::u16string title(Id window, std::size_t max_units) = 0;
    // Asks the window to close, without waiting.
    virtual void post_close(Id window) = 0;
};

// The search of one try: the wanted title and the matching windows in visiting order.
struct WindowSearch {
    std::u16string wanted;
    std::vector<TopLevelWindows::Id> found;
};

// At most this many units of a window title are read (a 256-unit buffer with its terminator).
inline constexpr std::size_t TITLE_UNITS = 255;

// Adds the window to the search when it is visible and its title is exactly the wanted one.
void match_login_window(TopLevelWindows& windows, TopLevelWindows::Id window, WindowSearch& search);

// Up to `tries` searches, each after `pause`; the first search that finds windows closes them
// all and stops.
void close_login_windows(const std::string& title, TopLevelWindows& windows, std::chrono::milliseconds pause,
                         std::uint32_t tries);

// The thread body the callback server starts: the system's windows with the product's timing.
// Where the system has no top-level windows to enumerate it returns at once (the page closes
// itself).
void close_login_windows(std::string title);

// The system's top-level windows; none on systems without window enumeration.
std::unique_ptr<TopLevelWindows> system_windows();

}  // namespace mirevox
