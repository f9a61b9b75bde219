// The note search of the notes page: which notes match a query, in index order, and their rows.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "src/knowledge/note_index.h"
#include "src/records/ui_rows.h"

namespace mirevox {

inline constexpr std::size_t kNoteRowLimit = 500;

// Whether note i matches a query that is already trimmed and lower-cased: the empty query matches
// every note, any other is a substring of the lower-cased title, an alias or the body.
bool note_matches_query(const NoteIndex& index, std::size_t i, std::string_view query);

// The first non-blank line of a body, cut to 80 characters.
std::string note_snippet(std::string_view body);

// Steps through the rows of the matching notes, in index order, at most `limit` of them.
class NoteRows {
public:
    NoteRows(const NoteIndex& index, std::string_view query, std::size_t limit);
    std::optional<NoteHit> next_note_row();

private:
    bool matches(std::size_t i);
    const NoteIndex& index_;
    std::string_view query_;
    std::size_t left_;
    std::size_t i_ = 0;
    std::vector<std::uint32_t> grams_;  // query_grams of the query
};

std::vector<NoteHit> collect_note_rows(const NoteIndex& index, std::string_view query, std::size_t limit);

// The rows for a query as typed: trimmed, lower-cased, at most 500 rows.
std::vector<NoteHit> search_notes(const NoteIndex& index, std::string_view query);

}  // namespace mirevox
