// The per-user folder of the program's own files: "mirevox" under the roaming application-data
// folder on Windows, under the XDG configuration folder elsewhere.
#pragma once

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>

namespace mirevox::platform {

// Asked anew on every call; absent when the system names no such folder.
std::optional<std::filesystem::path> user_dir();

// The program's own small files (settings, saved sign-in) are far below this size.
inline constexpr std::size_t kOwnFileLimit = 1 << 20;

// The whole text of one of the program's own files; absent when it cannot be read, is not a
// file (a folder, say) or is larger than `limit` bytes. Never throws.
std::optional<std::string> read_own_file(const std::filesystem::path& path, std::size_t limit = kOwnFileLimit);

}  // namespace mirevox::platform
