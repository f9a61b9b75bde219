// Reading the notes folder: the walk, the files it reads, and one whole load (scan, index, first
// rows) as it runs on the blocking pool.
#pragma once

#include <cstddef>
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
    // files', in byte order ("" for the notes folder itself when its listing broke off); what they
    // hold is left out.
    std::vector<std::string> unreadable;
    // Markdown files left unread because they hold more than a note does (kNoteSizeLimit), by
    // path in byte order.
    std::vector<std::string> too_large;
    // The walk broke off (out of memory, say): no file is kept, and the scan must not pass for an
    // empty folder.
    bool failed = false;
    // The notes folder itself could not be opened (missing, an unplugged drive, not a folder,
    // closed to this user), or was taken away or replaced while it was read: nothing of it is
    // kept, and this is not an empty folder either.
    bool unreachable = false;
};

// The largest file read as a note. Notes are a few kilobytes; a whole novel pasted into one note
// (some 3 MiB) still fits. A larger file (an export, a log, a database given the extension)
// would be held in memory with the index for the whole session and searched at every suggestion.
inline constexpr std::size_t kNoteSizeLimit = 4u << 20;

// Called with each folder's path below the notes folder (the file system's bytes, "" for the
// notes folder itself) right before the walk opens it.
using BeforeFolderOpen = std::function<void(const std::string& raw_path)>;

// The Markdown files below `folder`, sorted by path in byte order. Entries whose name begins with
// "." are skipped (hidden folders are not entered); links are neither followed nor read; only
// regular files named "*.md" in any letter case are read, and only when they are valid UTF-8 and
// no larger than kNoteSizeLimit. Each folder is opened from its parent, so the walk's cost grows
// with the number of folders, not with their depth, and it holds a few dozen descriptors at most
// however deep or wide the folder is. Blocks on the file system; never throws: what cannot be
// read is left out, a folder left out is named in `unreadable`, a file too large in `too_large`.
VaultScan walk_vault(const std::string& folder, const BeforeFolderOpen& before_open = {});
std::vector<NoteFile> scan_vault(const std::string& folder);  // the files of walk_vault

struct VaultLoad {
    std::shared_ptr<const NoteIndex> index;
    std::vector<NoteHit> rows;            // the first rows of the empty query
    std::vector<std::string> unreadable;  // as VaultScan's; each is also written to the log
    std::vector<std::string> too_large;   // as VaultScan's; each is also written to the log
    // The load broke off, or the notes folder itself could not be read (VaultScan::unreachable):
    // the index is empty, and that is not what the folder holds.
    bool failed = false;
};

// Scan, index and first rows of one folder. Never throws: a failure gives an empty index with
// `failed` set, and a line in the log. The helpers share the index build.
VaultLoad load_vault(const std::string& folder, const Helpers& helpers = {}, const BeforeFolderOpen& before_open = {});

}  // namespace mirevox
