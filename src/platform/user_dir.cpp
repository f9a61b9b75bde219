#include "src/platform/user_dir.h"

#ifdef _WIN32
#include <windows.h>
#include <knownfolders.h>
#include <shlobj.h>
#else
#include <cstdlib>
#endif

#include <fstream>

namespace mirevox::platform {

std::optional<std::filesystem::path> user_dir() {
#ifdef _WIN32
    PWSTR folder = nullptr;
    HRESULT hr = SHGetKnownFolderPath(FOLDERID_RoamingAppData, 0, nullptr, &folder);
    std::optional<std::filesystem::path> dir;
    if (SUCCEEDED(hr) && folder) dir = std::filesystem::path(folder) / L"mirevox";
    CoTaskMemFree(folder);  // owed even when the call failed
    return dir;
#else
    const char* config = std::getenv("XDG_CONFIG_HOME");
    if (config && std::filesystem::path(config).is_absolute()) return std::filesystem::path(config) / "mirevox";
    const char* home = std::getenv("HOME");
    if (home && *home) return std::filesystem::path(home) / ".config" / "mirevox";
    return std::nullopt;
#endif
}

std::optional<std::string> read_own_file(const std::filesystem::path& path, std::size_t limit) {
    try {  // the stream reports some read errors (a folder, a device fault) by throwing
        std::ifstream in(path, std::ios::binary);
        if (!in) return std::nullopt;
        std::string text;
        char chunk[16384];
        // Read in pieces, so that a huge file is given up on at the limit instead of read whole.
        while (in.read(chunk, sizeof chunk) || in.gcount() > 0) {
            const auto got = static_cast<std::size_t>(in.gcount());
            if (text.size() + got > limit) return std::nullopt;
            text.append(chunk, got);
        }
        if (in.bad()) return std::nullopt;
        return text;
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

}  // namespace mirevox::platform
