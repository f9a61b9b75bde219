#include "src/soniox/line_assembler.h"

#include "src/text/regex.h"
#include "src/text/text.h"

namespace mirevox {

namespace {

// The joined text trimmed at both ends: only the white space at the ends is looked at, and the
// result is the one copy made.
std::string trimmed(const std::string& head, std::string_view tail) {
    if (tail.empty()) return std::string(text::trim(head));
    std::string joined;
    joined.reserve(head.size() + tail.size());
    joined += text::trim_start(head);
    if (joined.empty()) joined += text::trim_start(tail);
    else joined += tail;
    joined.resize(text::trim_end(joined).size());
    return joined;
}

}  // namespace

bool SentenceEnd::matches(std::string_view subject) const {
    static const text::Regex pattern(SENTENCE_END_PATTERN);
    // A match is one or two characters that are not white space, then white space to the end:
    // only that tail is searched, so that a long open line is not scanned whole at every reply.
    const std::string_view kept = text::trim_end(subject);
    std::size_t start = kept.size();
    for (int chars = 0; chars < 2 && start > 0; ++chars) {
        --start;
        while (start > 0 && (static_cast<unsigned char>(kept[start]) & 0xC0) == 0x80) --start;
    }
    return pattern.search(subject.substr(start));
}

void make_recognized_line(const LineAssembler& assembler, std::vector<RecognizedLine>& out,
                          std::string_view spoken_suffix, std::string_view translation_suffix, bool final,
                          const std::optional<std::string>& fallback_language,
                          const std::optional<std::string>& fallback_speaker) {
    RecognizedLine line;
    line.text = trimmed(assembler.text, spoken_suffix);
    line.translation = trimmed(assembler.translation, translation_suffix);
    line.language = assembler.language ? assembler.language : fallback_language;
    line.speaker = assembler.speaker ? assembler.speaker : fallback_speaker;
    line.line = assembler.line;
    line.settled = !line.translation.empty() || assembler.original_status;
    line.final = final;
    out.push_back(std::move(line));
}

void flush_pending_line(LineAssembler& assembler, std::vector<RecognizedLine>& out) {
    make_recognized_line(assembler, out, {}, {}, true, std::nullopt, std::nullopt);
    const std::uint64_t next = assembler.line + 1;
    assembler = LineAssembler{};
    assembler.line = next;
}

std::vector<RecognizedLine> segment_tokens(LineAssembler& assembler, std::span<const SonioxToken> tokens) {
    std::vector<RecognizedLine> out;
    std::string pending_text;
    std::string pending_translation;
    std::optional<std::string> pending_language;
    std::optional<std::string> pending_speaker;
    bool endpoint = false;

    for (const SonioxToken& token : tokens) {
        if (!token.text || token.text->empty()) continue;
        const std::string& piece = *token.text;
        if (piece == "<end>" || piece == "<fin>") {
            endpoint = true;
            continue;
        }
        const bool final = token.is_final.value_or(false);
        const bool translated = token.translation_status == "translation";
        if (final && !translated) {
            if (!assembler.text.empty() &&
                (token.language != assembler.language || token.speaker != assembler.speaker))
                flush_pending_line(assembler, out);
            assembler.language = token.language;
            assembler.speaker = token.speaker;
            assembler.text += piece;
            assembler.original_status = token.translation_status == "original";
        } else if (final) {
            if (!assembler.language) assembler.language = token.source_language;
            if (!assembler.speaker) assembler.speaker = token.speaker;
            assembler.translation += piece;
        } else if (!translated) {
            pending_text += piece;
            if (!pending_language) pending_language = token.language;
            if (!pending_speaker) pending_speaker = token.speaker;
        } else {
            pending_translation += piece;
        }
    }

    const bool pending = !pending_text.empty() || !pending_translation.empty();
    // A line that waits for its translation is judged by the translation.
    const std::string& test_text =
        assembler.original_status || !assembler.translation.empty() ? assembler.translation : assembler.text;
    if (!test_text.empty() && (endpoint || (!pending && SENTENCE_END.matches(test_text)))) {
        flush_pending_line(assembler, out);
        if (pending)
            make_recognized_line(assembler, out, pending_text, pending_translation, false, pending_language,
                                 pending_speaker);
    } else if (!assembler.text.empty() || !assembler.translation.empty() || pending) {
        make_recognized_line(assembler, out, pending_text, pending_translation, false, pending_language,
                             pending_speaker);
    }
    return out;
}

}  // namespace mirevox
