// The per-user folder of the program's own files: "mirevox" under the roaming application-data
// folder on Windows, under the XDG configuration folder elsewhere.
#pragma once

#include <filesystem>
#include <optional>

namespace mirevox::platform {

// Asked anew on every call; absent when the system names no such folder.
std::optional<std::filesystem::path> user_dir();

}  // namespace mirevox::platform
