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
    // The same walk, told by `known` (of a query that `query` holds) which notes before its end
    // can match at all.
    NoteRows(const NoteIndex& index, std::string_view query, std::size_t limit, const KnownMatches* known);
    std::optional<NoteHit> next_note_row();
    // What this walk has learnt so far.
    KnownMatches learnt() const;

private:
    bool matches(std::size_t i);
    const NoteIndex& index_;
    std::string_view query_;
    std::size_t left_;
    std::size_t i_ = 0;
    bool letters_;  // the query holds a-z
    const KnownMatches* known_ = nullptr;
    std::size_t k_ = 0;                // next of known_->notes
    std::vector<std::uint32_t> found_;
    std::size_t tested_end_ = 0;       // every note before it has been tested or is known not to match
    std::vector<std::uint64_t> candidates_;  // one bit per note: its body may hold the query
    std::vector<bool> named_;           // notes whose title or an alias holds the query
};

std::vector<NoteHit> collect_note_rows(const NoteIndex& index, std::string_view query, std::size_t limit);

// The rows for a query as typed: trimmed, lower-cased, at most 500 rows.
std::vector<NoteHit> search_notes(const NoteIndex& index, std::string_view query);

}  // namespace mirevox
