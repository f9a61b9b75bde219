// Note scoring: which notes fit the latest conversation texts best, and the context records of
// the chosen notes that an answer-suggestion request carries.
#pragma once

#include <cstddef>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "src/knowledge/note_index.h"
#include "src/records/json.h"

namespace mirevox {

struct ScoredNote {
    std::string path;
    double score = 0.0;
    bool operator==(const ScoredNote&) const = default;
};

struct NoteContext {
    std::string title;
    std::string kind;
    std::string text;
    double score = 0.0;
    bool operator==(const NoteContext&) const = default;
};

inline constexpr double kSeedThreshold = 5.0;
inline constexpr double kChoiceThreshold = 1.0;
inline constexpr std::size_t kChosenNotes = 4;
inline constexpr std::size_t kContextUnits = 1500;  // UTF-16 code units of one context text

// Scores per note path; the views point at the paths of the index being scored.
using ScoreMap = std::unordered_map<std::string_view, double, TextHash, std::equal_to<>>;

// A walk through a list of paths, in list order. Each step yields (path, score) for the next path
// whose score reaches the threshold: 5.0 for the strong matches, 1.0 for the weak ones (a NaN
// never does). A path missing from the map is a broken invariant: the program stops.
struct ScoreMatches {
    std::span<const std::string_view> paths;
    const ScoreMap& scores;
    std::size_t next = 0;
};
std::optional<std::pair<std::string, double>> strong_matches_next(ScoreMatches& walk);
std::optional<std::pair<std::string, double>> weak_matches_next(ScoreMatches& walk);

// The texts are oldest first (at most seven: the last six lines and a question). Returns at most
// four notes with a score of at least 1.0, best first; equal scores keep the order of first points.
std::vector<ScoredNote> score_notes(const std::vector<std::string>& texts, const NoteIndex& index);

// Note path -> note, ordered by the path's bytes; for equal paths the later note.
using NoteLookup = std::map<std::string_view, const Note*>;
NoteLookup collect_sorted_map(const std::vector<Note>& notes);

NoteContext build_note_context(const ScoredNote& chosen, const Note& note, const NoteLookup& lookup,
                               const NoteIndex& index);

// Appends the contexts of the first `limit` entries of the ranked list, in rank order.
void note_context_step(std::vector<ScoredNote> ranked, std::size_t limit, const NoteLookup& lookup,
                       const NoteIndex& index, std::vector<NoteContext>& out);

// Scoring and context together: the contexts of the chosen notes of `texts`, best first.
std::vector<NoteContext> choose_note_contexts(const std::vector<std::string>& texts, const NoteIndex& index);

// One object {"text", "title", "type"} per context, appended in order.
void notes_to_json(const std::vector<NoteContext>& contexts, std::vector<json::Value>& out);

}  // namespace mirevox
