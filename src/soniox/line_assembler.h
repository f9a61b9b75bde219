// Assembly of speech-service tokens into numbered transcript lines. A line is completed when the
// speaker or the spoken language changes, when the service marks an endpoint, or when its text
// ends like a sentence; each reply also re-sends the open line as a provisional one.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "src/records/transcript_line.h"
#include "src/records/soniox_token.h"

namespace mirevox {

// The final words of the open line, joined as they came, with where the text less its white
// space at both ends starts and ends: kept as the words arrive, so that neither trimming nor
// reporting the line looks at the words that were there before. Pieces are whole UTF-8 texts.
class GrowingText {
public:
    void append(std::string_view piece);
    const std::string& bytes() const { return bytes_; }
    bool empty() const { return bytes_.empty(); }
    bool blank() const { return start_ == bytes_.size(); }  // white space only, or empty
    std::size_t start() const { return start_; }
    std::size_t end() const { return end_; }  // not past start() while blank
    // The bytes up to the end of the last word: no white space at the end; empty while blank.
    std::string_view words() const { return std::string_view(bytes_).substr(0, blank() ? 0 : end_); }
    // Bytes from start() on that the last report of the line holds as they are here.
    std::size_t reported = 0;

private:
    std::string bytes_;
    std::size_t start_ = 0;
    std::size_t end_ = 0;
};

// The line being built; kept across replies and reconnects of one stream.
struct LineAssembler {
    GrowingText text;         // final spoken words so far
    GrowingText translation;  // final translation words so far
    std::optional<std::string> language;
    std::optional<std::string> speaker;
    std::uint64_t line = 0;
    bool original_status = false;  // the last final spoken token had the status "original"
};

// A sentence end at the end of the text: one of . ! ? 。 ！ ？ …, at most one closing mark, then
// only white space.
inline constexpr std::string_view SENTENCE_END_PATTERN = "[.!?。！？…][\"'”’)\\]」』]?\\s*$";

struct SentenceEnd {
    bool matches(std::string_view text) const;  // compiles the pattern once, on first use
};
inline constexpr SentenceEnd SENTENCE_END{};

// Reports the line being built plus the given provisional suffixes: each text of the line is the
// final words and then the suffix, joined and trimmed at both ends. The change carries only what
// follows the part of the final words that the previous report of the line held too.
void report_line(LineAssembler& assembler, std::vector<LineChange>& out, std::string_view spoken_suffix,
                 std::string_view translation_suffix, bool final, const std::optional<std::string>& fallback_language,
                 const std::optional<std::string>& fallback_speaker);

// Reports the line being built as a completed line and starts the next one. Call it only while
// the assembler holds text or translation.
void flush_pending_line(LineAssembler& assembler, std::vector<LineChange>& out);

// Feeds one reply's tokens; returns the line changes to show now, in the order made: lines
// completed by a change of speaker or language, at most one completed at an endpoint or sentence
// end, and at most one provisional line.
std::vector<LineChange> segment_tokens(LineAssembler& assembler, std::span<const SonioxToken> tokens);

}  // namespace mirevox
