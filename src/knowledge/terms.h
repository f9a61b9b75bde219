// Terms: the words that the note scoring compares, and the name-in-text test of mentions.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "src/text/regex.h"

namespace mirevox {

// A letter or number of any script, then letters, numbers, "." and "-". Compiled on first use.
const text::Regex& TERM();

// Steps through the TERM matches of a text (already lower-cased), yielding each match of at least
// two characters as a new text.
class WordTokens {
public:
    explicit WordTokens(std::string_view lowered);
    std::optional<std::string> word_tokens_next();
    // As `word_tokens_next`, without the copy; the view points into the text given.
    std::optional<std::string_view> next_view();

private:
    std::string_view text_;
    std::size_t pos_ = 0;
    bool valid_;
};

// All terms of a text, lower-cased, in order, repeats included.
std::vector<std::string> extract_terms(std::string_view text);

// Whether `name` (lower-cased here) occurs in `text` (searched as it is: callers lower-case it).
// A name made only of a-z, 0-9, blank, "." and "-" counts only where no a-z or 0-9 touches it on
// either side; any other name is a plain substring. Names shorter than two characters never match.
bool term_matches(std::string_view text, std::string_view name);

// The same for a name that is already lower-cased, with its ASCII_TERM test already made
// (`is_ascii_term`), over a text known to be valid UTF-8.
bool folded_name_in(std::string_view text, std::string_view lowered_name, bool ascii_term);
bool is_ascii_term(std::string_view lowered_name);  // ASCII_TERM: ^[a-z0-9 .\-]+$

}  // namespace mirevox
