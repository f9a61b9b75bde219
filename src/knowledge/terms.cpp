#include "src/knowledge/terms.h"

#include "src/text/text.h"

namespace mirevox {
namespace {

bool lower_alnum(char c) { return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'); }

}  // namespace

const text::Regex& TERM() {
    static const text::Regex term(R"([\p{L}\p{N}][\p{L}\p{N}.\-]*)");
    return term;
}

WordTokens::WordTokens(std::string_view lowered) : text_(lowered), valid_(text::is_valid_utf8(lowered)) {}

std::optional<std::string_view> WordTokens::next_view() {
    while (valid_ && pos_ < text_.size()) {
        auto m = TERM().find_in_valid(text_, pos_);
        if (!m) break;
        pos_ = m->second;
        std::string_view token = text_.substr(m->first, m->second - m->first);
        if (text::scalar_count(text::take_scalars(token, 2)) >= 2) return token;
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
