// The per-user folder of the program's own files: "mirevox" under the roaming application-data
// folder on Windows, under the XDG configuration folder elsewhere.
#pragma once

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace mirevox::platform {

// Asked anew on every call; absent when the system names no such folder.
std::optional<std::filesystem::path> user_dir();

// The program's own small files (settings, saved sign-in) are far below this size. Reading and
// writing share it: a text larger than this is never written, since it would not be read back.
inline constexpr std::size_t kOwnFileLimit = 1 << 20;

// The whole text of one of the program's own files; absent when it cannot be read, is not a
// regular file (a folder, a pipe, a device) or is larger than `limit` bytes. Never waits for a
// writer: a pipe or device put in the file's place is no file. Never throws.
std::optional<std::string> read_own_file(const std::filesystem::path& path, std::size_t limit = kOwnFileLimit);

#ifndef _WIN32
// What reading one regular file gave: its text, or none; `too_large` when it was left unread, or
// unfinished, because it holds more than the limit.
struct RegularRead {
    std::optional<std::string> text;
    bool too_large = false;
};

// Reads the file `name` in the folder open as `dir` (or AT_FDCWD): only when it is a regular
// file of at most `limit` bytes, never more than one byte past the limit even when the file grows
// meanwhile, and without waiting on a pipe or device put in its place. With `follow_links` false
// a link is not opened. Throws only std::bad_alloc.
RegularRead read_regular_file(int dir, const char* name, std::size_t limit, bool follow_links);
#endif

// Creates `dir` and the folders missing above it; the innermost is owner-only where the system
// has such permissions. Failures are left for the write that follows to meet.
void make_own_folder(const std::filesystem::path& dir);

// Replaces the file whole with `text`: a new owner-only file beside it, under a name of its own
// that nothing stood at, then a rename over it, so that a reader never sees half a file and
// nothing in the file's place or at a temporary name (a pipe or a link, say) is opened or written
// through. False when the file was not replaced (also for a text over kOwnFileLimit, which
// read_own_file would refuse); no temporary file is left either way.
bool write_own_file(const std::filesystem::path& path, std::string_view text);

}  // namespace mirevox::platform
