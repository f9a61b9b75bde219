// Reading the notes folder: the walk, the files it reads, and one whole load (scan, index, first
// rows) as it runs on the blocking pool.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "src/knowledge/note_index.h"
#include "src/records/ui_rows.h"

namespace mirevox {

// The Markdown files below `folder`, sorted by path in byte order. Entries whose name begins with
// "." are skipped (hidden folders are not entered); links are neither followed nor read; only
// regular files named "*.md" in any letter case are read, and only when they are valid UTF-8.
// Blocks on the file system; never fails: what cannot be read is left out.
std::vector<NoteFile> scan_vault(const std::string& folder);

struct VaultLoad {
    std::shared_ptr<const NoteIndex> index;
    std::vector<NoteHit> rows;  // the first rows of the empty query
};

// Scan, index and first rows of one folder. Never throws: a failure gives an empty index. The
// helpers share the index build.
VaultLoad load_vault(const std::string& folder, const Helpers& helpers = {});

}  // namespace mirevox
