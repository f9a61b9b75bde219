/*
 * Closes the browser windows whose title equals a given one. The title is converted to UTF-16, and
 * each try enumerates windows through the TopLevelWindows interface and collects the visible exact
 * matches. Tries repeat after a pause until one finds windows, which are then asked to close. Only
 * the Windows build supplies a real window set; elsewhere system_windows gives none and the closer
 * returns at once.
 */
#include "src/login_window/closer.h"

#include <thread>
#include <utility>

#include "src/platform/win32.h"
#include "src/runtime/timings.h"

namespace mirevox {

namespace {

// UTF-8 to UTF-16; an ill-formed byte becomes U+FFFD.
std::u16string to_utf16(const std::string& s) {
    std::u16string out;
    for (std::size_t i = 0; i < s.size();) {
        const auto b = static_cast<unsigned char>(s[i]);
        // The lead byte's high bits give the length: 0xxxxxxx 1, 110xxxxx 2, 1110xxxx 3, 11110xxx
        // 4; a continuation byte or 0xF8 and up gives 0 and is replaced.
        const std::size_t len = b < 0x80 ? 1 : (b >> 5) == 6 ? 2 : (b >> 4) == 14 ? 3 : (b >> 3) == 30 ? 4 : 0;
        char32_t c = 0xFFFD;
        bool good = len != 0 && i + len <= s.size();
        if (good) {
            // 0x7F >> len keeps the lead's payload bits: for len 3 the mask is 0x0F, so the lead
            // 0xE2 contributes 0x2.
            c = len == 1 ? b : b & (0x7F >> len);
            for (std::size_t k = 1; k < len && good; ++k) {
                const auto next = static_cast<unsigned char>(s[i + k]);
                good = (next & 0xC0) == 0x80;
                c = (c << 6) | (next & 0x3F);
            }
        }
        // A bad sequence consumes only its lead byte, so the next byte is tried again as a lead of
        // its own.
        if (!good) {
            out.push_back(u'\uFFFD');
            ++i;
            continue;
        }
        i += len;
        // Past the BMP a surrogate pair is written: U+1F600 minus 0x10000 is 0xF600, giving
        // 0xD800+0x3D = 0xD83D and 0xDC00+0x200 = 0xDE00.
        if (c >= 0x10000) {
            c -= 0x10000;
            out.push_back(static_cast<char16_t>(0xD800 + (c >> 10)));
            out.push_back(static_cast<char16_t>(0xDC00 + (c & 0x3FF)));
        } else {
            out.push_back(static_cast<char16_t>(c));
        }
    }
    return out;
}

#ifdef _WIN32
class WindowsDesktop : public TopLevelWindows {
public:
    void for_each(const std::function<void(Id)>& visit) override {
        EnumWindows(&visit_one, reinterpret_cast<LPARAM>(&visit));
    }
    bool is_visible(Id window) override { return IsWindowVisible(handle(window)) != FALSE; }
    std::u16string title(Id window, std::size_t max_units) override {
        // The extra unit holds the terminator GetWindowTextW writes, so up to max_units title
        // units fit. The string is then cut to the count read, and is empty on failure.
        std::u16string buffer(max_units + 1, u'\0');
        const int read = GetWindowTextW(handle(window), reinterpret_cast<LPWSTR>(buffer.data()),
                                        static_cast<int>(buffer.size()));
        buffer.resize(read > 0 ? static_cast<std::size_t>(read) : 0);
        return buffer;
    }
    void post_close(Id window) override { PostMessageW(handle(window), WM_CLOSE, 0, 0); }

private:
    static HWND handle(Id window) { return reinterpret_cast<HWND>(window); }
    static BOOL CALLBACK visit_one(HWND window, LPARAM context) {
        (*reinterpret_cast<const std::function<void(Id)>*>(context))(reinterpret_cast<Id>(window));
        return TRUE;  // always visit every window
    }
};
#endif

}  // namespace

void match_login_window(TopLevelWindows& windows, TopLevelWindows::Id window, WindowSearch& search) {
    if (!windows.is_visible(window)) return;
    const std::u16string title = windows.title(window, TITLE_UNITS);
    if (title.empty()) return;
    if (title == search.wanted) search.found.push_back(window);
}

void close_login_windows(const std::string& title, TopLevelWindows& windows, std::chrono::milliseconds pause,
                         std::uint32_t tries) {
    for (std::uint32_t i = 0; i < tries; ++i) {
        // The pause comes before every search, the first included, so even the first look happens
        // one pause after the call.
        std::this_thread::sleep_for(pause);
        WindowSearch search{to_utf16(title), {}};
        windows.for_each([&](TopLevelWindows::Id w) { match_login_window(windows, w, search); });
        if (search.found.empty()) continue;
        for (auto w : search.found) windows.post_close(w);
        return;
    }
}

void close_login_windows(std::string title) {
    auto windows = system_windows();
    if (!windows) return;
    const Timings t = timings();
    close_login_windows(title, *windows, t.window_closer_pause, t.window_closer_tries);
}

std::unique_ptr<TopLevelWindows> system_windows() {
#ifdef _WIN32
    return std::make_unique<WindowsDesktop>();
#else
    return nullptr;
#endif
}

}  // namespace mirevox
