// One transcript line as the speech-service stream produces it: numbered within its stream; a
// provisional line and the completed line that follows it carry the same number. The stream
// reports a line as changes (what is new since it last reported that line), so that a line that
// goes on for an hour costs each reply only what the reply changed; a receiver that wants the
// whole line keeps a `RecognizedLine` and applies every change of its number to it.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string>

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

struct RecognizedLine {
    std::string text;
    std::string translation;
    std::optional<std::string> language;
    std::optional<std::string> speaker;
    std::uint64_t line = 0;
    bool settled = false;
    bool final = false;
    bool operator==(const RecognizedLine&) const = default;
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
    bool operator==(const LineChange&) const = default;
};

// Brings the receiver's copy of the line up to date.
inline void apply_change(RecognizedLine& held, const LineChange& change) {
    apply_edit(held.text, change.text);
    apply_edit(held.translation, change.translation);
    held.language = change.language;
    held.speaker = change.speaker;
    held.line = change.line;
    held.settled = change.settled;
    held.final = change.final;
}

// The whole lines of one stream as a receiver holds them.
class HeldLines {
public:
    // Applies the change to the line of its number and answers that line as it now is.
    const RecognizedLine& apply(const LineChange& change) {
        RecognizedLine& held = lines_[change.line];
        apply_change(held, change);
        return held;
    }

private:
    std::map<std::uint64_t, RecognizedLine> lines_;
};

}  // namespace mirevox
