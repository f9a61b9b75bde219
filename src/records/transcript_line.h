// One line of a transcript, the same record from the speech-service stream to the row that shows
// it. The stream numbers its lines; a provisional line and the completed line that follows it
// carry the same number. It reports a line as changes (what is new since it last reported that
// line), so that a line that goes on for an hour costs each reply only what the reply changed:
// whoever keeps the line (the session's transcript, the window's list) applies every change of its
// number to its own copy, in place.
//
// The record holds what was said and heard, not how it reads: which text shows first and the
// speaker's label are worked out where the row is drawn (`first_text`, `speaker_label` below).
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace mirevox {

// A change to a text its receiver holds: keep the first `keep` bytes, then append `append`.
struct TextEdit {
    std::size_t keep = 0;
    std::string append;
    bool operator==(const TextEdit&) const = default;
};

// A `keep` past the end keeps the whole text.
inline void apply_edit(std::string& text, const TextEdit& edit) {
    text.resize(std::min(edit.keep, text.size()));
    text += edit.append;
}

struct TranscriptLine {
    std::string text;         // the words as spoken
    std::string translation;  // empty until the line is translated
    std::optional<std::string> language;  // the spoken language
    std::optional<std::string> speaker;   // the speech service's speaker tag
    std::uint64_t id = 0;
    bool mine = false;     // spoken in the user's own language
    bool settled = false;  // nothing more to wait for: translated, or marked as needing no translation
    bool final = false;    // completed, not a provisional recognition
    bool operator==(const TranscriptLine&) const = default;
};

// One report of line `line`: its texts as edits of the ones last reported for the same number
// (of empty texts the first time), everything else whole.
struct LineChange {
    TextEdit text;
    TextEdit translation;
    std::optional<std::string> language;
    std::optional<std::string> speaker;
    std::uint64_t line = 0;
    bool settled = false;
    bool final = false;
    // The stream cannot tell; whoever knows the user's language judges it (`is_mine`, by the
    // language table) before the change is applied.
    bool mine = false;
    bool operator==(const LineChange&) const = default;
};

// Brings the receiver's copy of the line up to date.
inline void apply_change(TranscriptLine& held, const LineChange& change) {
    apply_edit(held.text, change.text);
    apply_edit(held.translation, change.translation);
    held.language = change.language;
    held.speaker = change.speaker;
    held.id = change.line;
    held.mine = change.mine;
    held.settled = change.settled;
    held.final = change.final;
}

// The row of line `id` in lines kept in the order of their ids, or `lines.size()` when there is
// none. A change is for the newest line or one just before it, so the search starts at the end.
inline std::size_t row_of_line(std::span<const TranscriptLine> lines, std::uint64_t id) {
    if (lines.empty() || lines.back().id < id) return lines.size();
    for (std::size_t i = lines.size(); i > 0; --i)
        if (lines[i - 1].id == id) return i - 1;
    return lines.size();
}

// Line `id` of such lines, added at the end (empty) when there is none yet.
inline TranscriptLine& edit_line(std::vector<TranscriptLine>& lines, std::uint64_t id) {
    const std::size_t row = row_of_line(lines, id);
    if (row < lines.size()) return lines[row];
    lines.emplace_back().id = id;
    return lines.back();
}

// How a row reads a line. The other party's translated line shows its translation first, so that
// the user reads it in their own language; the words as spoken follow.
inline bool translation_first(const TranscriptLine& l) { return !l.mine && !l.translation.empty(); }
inline const std::string& first_text(const TranscriptLine& l) { return translation_first(l) ? l.translation : l.text; }
inline const std::string& second_text(const TranscriptLine& l) { return translation_first(l) ? l.text : l.translation; }
// The other party's line that shows no translation yet while one may still come.
inline bool waits_for_translation(const TranscriptLine& l) {
    return !l.mine && l.translation.empty() && !(l.final && l.settled);
}
inline std::string speaker_label(const TranscriptLine& l) { return l.mine ? "나" : "상대"; }

// A line made up to read `first` and then `second` (nothing when empty), for lines that were never
// heard (the demo, the snapshots, benchmarks and tests). It is settled: a line of the other
// party's without a second text waits for its translation only while it is not final.
inline TranscriptLine line_reading(std::string first, std::string second, bool mine, bool final = true) {
    TranscriptLine l;
    const bool swapped = !mine && !second.empty();  // the translation reads first
    l.text = std::move(swapped ? second : first);
    l.translation = std::move(swapped ? first : second);
    l.mine = mine;
    l.settled = true;
    l.final = final;
    return l;
}

}  // namespace mirevox
