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

#include "src/records/recognized_line.h"
#include "src/records/soniox_token.h"

namespace mirevox {

// The line being built; kept across replies and reconnects of one stream.
struct LineAssembler {
    std::string text;         // final spoken words so far, joined as they came
    std::string translation;  // final translation words so far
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

// Appends one line built from the assembler (unchanged) plus the given suffixes.
void make_recognized_line(const LineAssembler& assembler, std::vector<RecognizedLine>& out,
                          std::string_view spoken_suffix, std::string_view translation_suffix, bool final,
                          const std::optional<std::string>& fallback_language,
                          const std::optional<std::string>& fallback_speaker);

// Appends the line being built as a completed line and starts the next one. Call it only while
// the assembler holds text or translation.
void flush_pending_line(LineAssembler& assembler, std::vector<RecognizedLine>& out);

// Feeds one reply's tokens; returns the lines to show now, in the order made: lines completed by a
// change of speaker or language, at most one completed at an endpoint or sentence end, and at
// most one provisional line.
std::vector<RecognizedLine> segment_tokens(LineAssembler& assembler, std::span<const SonioxToken> tokens);

}  // namespace mirevox
