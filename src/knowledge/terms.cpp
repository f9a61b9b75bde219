#include "src/knowledge/terms.h"

#include <cstdint>
#include <unordered_map>
#include <utility>

#include "src/text/text.h"

namespace mirevox {
namespace {

bool lower_alnum(char c) { return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'); }

// Whether a scalar is a letter or a number, as TERM's classes see it. ASCII and Hangul syllables
// are known; any other scalar is asked of the regular expression engine once per thread.
bool letter_or_number(std::uint32_t c, std::string_view encoded) {
    if (c < 0x80) return (c | 0x20) - 'a' < 26 || c - '0' < 10;
    if (c >= 0xAC00 && c <= 0xD7A3) return true;
    static const text::Regex one(R"(^[\p{L}\p{N}])");
    thread_local std::unordered_map<std::uint32_t, bool> known;
    auto [it, fresh] = known.try_emplace(c, false);
    if (fresh) it->second = one.find_in_valid(encoded).has_value();
    return it->second;
}

// The scalar at byte i of valid UTF-8 and its length.
std::pair<std::uint32_t, std::size_t> scalar_at(std::string_view s, std::size_t i) {
    const auto b = static_cast<unsigned char>(s[i]);
    if (b < 0x80) return {b, 1};
    const std::size_t n = b >= 0xF0 ? 4 : b >= 0xE0 ? 3 : 2;
    std::uint32_t c = b & (0x7F >> n);
    for (std::size_t k = 1; k < n; ++k) c = c << 6 | (static_cast<unsigned char>(s[i + k]) & 0x3F);
    return {c, n};
}

}  // namespace

const text::Regex& TERM() {
    static const text::Regex term(R"([\p{L}\p{N}][\p{L}\p{N}.\-]*)");
    return term;
}

WordTokens::WordTokens(std::string_view lowered) : text_(lowered), valid_(text::is_valid_utf8(lowered)) {}

std::optional<std::string_view> WordTokens::next_view() {
    // The matches of TERM, walked by hand: a letter or number, then as many letters, numbers, "."
    // and "-" as follow.
    while (valid_ && pos_ < text_.size()) {
        auto [c, n] = scalar_at(text_, pos_);
        if (!letter_or_number(c, text_.substr(pos_, n))) {
            pos_ += n;
            continue;
        }
        const std::size_t begin = pos_;
        std::size_t scalars = 1;
        for (pos_ += n; pos_ < text_.size(); ++scalars) {
            auto [d, m] = scalar_at(text_, pos_);
            if (d != '.' && d != '-' && !letter_or_number(d, text_.substr(pos_, m))) break;
            pos_ += m;
        }
        if (scalars >= 2) return text_.substr(begin, pos_ - begin);
    }
    pos_ = text_.size();
    return std::nullopt;
}

std::optional<std::string> WordTokens::word_tokens_next() {
    auto v = next_view();
    return v ? std::optional<std::string>(std::string(*v)) : std::nullopt;
}

std::vector<std::string> extract_terms(std::string_view s) {
    std::string lowered = text::to_lower(s);
    std::vector<std::string> terms;
    WordTokens tokens(lowered);
    while (auto t = tokens.word_tokens_next()) terms.push_back(std::move(*t));
    return terms;
}

bool is_ascii_term(std::string_view name) {
    if (name.empty()) return false;
    for (char c : name)
        if (!lower_alnum(c) && c != ' ' && c != '.' && c != '-') return false;
    return true;
}

bool folded_name_in(std::string_view text, std::string_view name, bool ascii_term) {
    if (text::scalar_count(text::take_scalars(name, 2)) < 2) return false;
    if (!ascii_term) return text.find(name) != std::string_view::npos;
    // The name with a boundary on each side: the text's ends, or any character but a-z and 0-9.
    // This is the test "(^|[^a-z0-9])" + escaped name + "($|[^a-z0-9])", without building a pattern.
    for (std::size_t at = text.find(name); at != std::string_view::npos; at = text.find(name, at + 1)) {
        std::size_t end = at + name.size();
        if ((at == 0 || !lower_alnum(text[at - 1])) && (end == text.size() || !lower_alnum(text[end]))) return true;
    }
    return false;
}

bool term_matches(std::string_view text, std::string_view name) {
    std::string lowered = text::to_lower(name);
    bool ascii = is_ascii_term(lowered);
    // The boundary test runs as a regular expression would: over text that is not UTF-8 it finds nothing.
    if (ascii && !text::is_valid_utf8(text)) return false;
    return folded_name_in(text, lowered, ascii);
}

}  // namespace mirevox
