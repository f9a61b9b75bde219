// The notes index and its search: the input holds a query and notes, separated by NUL bytes
// (query, then path and text of each note in turn).
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "src/knowledge/note_index.h"
#include "src/knowledge/scoring.h"
#include "src/knowledge/search.h"

using namespace mirevox;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view rest(reinterpret_cast<const char*>(data), size);
    std::vector<std::string> parts;
    while (!rest.empty() && parts.size() < 64) {
        const std::size_t end = rest.find('\0');
        parts.emplace_back(rest.substr(0, end));
        rest.remove_prefix(end == std::string_view::npos ? rest.size() : end + 1);
    }
    if (parts.empty()) return 0;
    std::vector<NoteFile> files;
    for (std::size_t i = 1; i + 1 < parts.size(); i += 2) files.push_back({parts[i] + ".md", parts[i + 1]});
    const NoteIndex index = build_note_index(files);
    (void)search_notes(index, parts[0]);
    (void)search_notes(index, "");
    (void)choose_note_contexts({parts[0]}, index);
    return 0;
}
