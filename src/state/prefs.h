// The user's settings and their file, prefs.json, in the per-user folder. Reading is silent:
// anything wrong with the file gives all settings absent. Writing says whether it worked.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "src/records/result.h"

namespace mirevox {

// Absent settings stay absent here; their users apply the defaults ("en", "ko", no notes
// folder, list view), so a later save writes them as null.
struct Prefs {
    std::optional<std::string> their_lang;
    std::optional<std::string> my_lang;
    std::optional<std::string> vault;               // notes folder as the picker returned it
    std::optional<std::int32_t> talk_layout;        // 0 list view, 1 face-to-face view
    bool operator==(const Prefs&) const = default;
};

std::optional<std::filesystem::path> prefs_path();

// An object with any of the four keys, or an array of exactly four values in field order.
Result<Prefs> read_prefs(std::string_view text);

// The file's bytes: compact, keys in field order, absent values as null.
std::string prefs_text(const Prefs& prefs);

// The settings as start-up reads them: all absent when there is no folder, no readable file,
// or a file that `read_prefs` rejects.
Prefs load_prefs();

// Rewrites prefs.json whole, creating its folder first. The new text goes to a new file beside
// it that then replaces prefs.json, so an interrupted write never leaves a cut file and nothing
// put in the file's place (a pipe) holds the write up.
// False when the settings were not stored (no per-user folder, a folder in the file's place, a
// settings folder that cannot be made or written, a full disk): the old file (or none) stays.
bool save_prefs(const Prefs& prefs);

}  // namespace mirevox
