#include "src/soniox/line_assembler.h"

#include <algorithm>

#include "src/text/regex.h"
#include "src/text/text.h"

namespace mirevox {

namespace {

// The final words joined with the provisional tail and trimmed at both ends, as an edit of the
// previous report: the part of the final words that both reports hold stays, the rest is
// appended. Looks only at the words added since then and at the tail; white space after the last
// word that the previous report held (before its tail) is not sent again while the tail stays.
TextEdit report_text(GrowingText& head, std::string_view tail) {
    TextEdit edit;
    if (head.blank()) {
        edit.append = text::trim(tail);
        head.reported = 0;
        return edit;
    }
    const std::string_view words(head.bytes());
    const std::string_view kept_tail = text::trim_end(tail);
    // A tail that is not blank keeps the white space between the words and itself.
    const std::size_t upto = kept_tail.empty() ? head.end() : words.size();
    const std::size_t held = upto - head.start();
    edit.keep = std::min(head.reported, held);
    const std::size_t from = head.start() + edit.keep;
    edit.append.reserve(upto - from + kept_tail.size());
    edit.append = words.substr(from, upto - from);
    edit.append += kept_tail;
    head.reported = held;
    return edit;
}

}  // namespace

void GrowingText::append(std::string_view piece) {
    const std::size_t before = bytes_.size();
    bytes_ += piece;
    const std::string_view added = std::string_view(bytes_).substr(before);
    if (start_ == before) start_ = bytes_.size() - text::trim_start(added).size();  // blank until now
    const std::size_t kept = text::trim_end(added).size();
    if (kept > 0) end_ = before + kept;
}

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

void report_line(LineAssembler& assembler, std::vector<LineChange>& out, std::string_view spoken_suffix,
                 std::string_view translation_suffix, bool final, const std::optional<std::string>& fallback_language,
                 const std::optional<std::string>& fallback_speaker) {
    LineChange line;
    line.text = report_text(assembler.text, spoken_suffix);
    line.translation = report_text(assembler.translation, translation_suffix);
    line.language = assembler.language ? assembler.language : fallback_language;
    line.speaker = assembler.speaker ? assembler.speaker : fallback_speaker;
    line.line = assembler.line;
    // The translation is empty only when nothing of it is kept and nothing appended.
    const bool translated = line.translation.keep > 0 || !line.translation.append.empty();
    line.settled = translated || assembler.original_status;
    line.final = final;
    out.push_back(std::move(line));
}

void flush_pending_line(LineAssembler& assembler, std::vector<LineChange>& out) {
    report_line(assembler, out, {}, {}, true, std::nullopt, std::nullopt);
    const std::uint64_t next = assembler.line + 1;
    assembler = LineAssembler{};
    assembler.line = next;
}

std::vector<LineChange> segment_tokens(LineAssembler& assembler, std::span<const SonioxToken> tokens) {
    std::vector<LineChange> out;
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
            assembler.text.append(piece);
            assembler.original_status = token.translation_status == "original";
        } else if (final) {
            if (!assembler.language) assembler.language = token.source_language;
            if (!assembler.speaker) assembler.speaker = token.speaker;
            assembler.translation.append(piece);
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
    const GrowingText& test_text = assembler.original_status || !assembler.translation.empty()
                                       ? assembler.translation
                                       : assembler.text;
    // White space after the last word does not change whether the text ends like a sentence.
    if (!test_text.empty() && (endpoint || (!pending && SENTENCE_END.matches(test_text.words())))) {
        flush_pending_line(assembler, out);
        if (pending)
            report_line(assembler, out, pending_text, pending_translation, false, pending_language,
                                 pending_speaker);
    } else if (!assembler.text.empty() || !assembler.translation.empty() || pending) {
        report_line(assembler, out, pending_text, pending_translation, false, pending_language,
                             pending_speaker);
    }
    return out;
}

}  // namespace mirevox
