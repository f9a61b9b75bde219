#include "src/platform/user_dir.h"

#ifdef _WIN32
#include <windows.h>
#include <knownfolders.h>
#include <shlobj.h>
#else
#include <cstdlib>
#endif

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

}  // namespace mirevox::platform
