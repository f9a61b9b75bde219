// Reading the notes folder: the walk, the files it reads, and one whole load (scan, index, first
// rows) as it runs on the blocking pool.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "src/knowledge/note_index.h"
#include "src/records/ui_rows.h"

namespace mirevox {

// What one walk of a notes folder found.
struct VaultScan {
    std::vector<NoteFile> files;
    // Folders that could not be opened or listed to the end (taken away, replaced or closed to this
    // user between the listing of their parent and their turn), as paths in the same form as the
    // files' ("" for the notes folder itself when its listing broke off); what they hold is left
    // out. A notes folder that cannot be opened at all is simply empty.
    std::vector<std::string> unreadable;
};

// Called with each folder's path below the notes folder (the file system's bytes, "" for the
// notes folder itself) right before the walk opens it.
using BeforeFolderOpen = std::function<void(const std::string& raw_path)>;

// The Markdown files below `folder`, sorted by path in byte order. Entries whose name begins with
// "." are skipped (hidden folders are not entered); links are neither followed nor read; only
// regular files named "*.md" in any letter case are read, and only when they are valid UTF-8.
// Blocks on the file system; never fails: what cannot be read is left out, and a folder left out
// is named in `unreadable`.
VaultScan walk_vault(const std::string& folder, const BeforeFolderOpen& before_open = {});
std::vector<NoteFile> scan_vault(const std::string& folder);  // the files of walk_vault

struct VaultLoad {
    std::shared_ptr<const NoteIndex> index;
    std::vector<NoteHit> rows;            // the first rows of the empty query
    std::vector<std::string> unreadable;  // as VaultScan's; each is also written to the log
};

// Scan, index and first rows of one folder. Never throws: a failure gives an empty index. The
// helpers share the index build.
VaultLoad load_vault(const std::string& folder, const Helpers& helpers = {}, const BeforeFolderOpen& before_open = {});

}  // namespace mirevox
