// Unicode helpers shared by the application core and the notes knowledge: white space is exactly
// Unicode's White_Space set, lower-casing is ICU's full mapping in the root locale, counts are in
// Unicode scalar values or UTF-16 code units. Nothing here throws.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace mirevox::text {

bool is_white_space(char32_t c);

// The text without Unicode white space at both ends (or only at one end).
std::string_view trim(std::string_view s);
std::string_view trim_start(std::string_view s);
std::string_view trim_end(std::string_view s);

// Full Unicode lower-casing (root locale). Invalid UTF-8 sequences are kept as they are.
std::string to_lower(std::string_view s);

// Whether to_lower(s) changes nothing but A-Z, so that it equals s with A-Z made a-z.
bool lowers_as_ascii(std::string_view s);

// Strict UTF-8: no overlong forms, no surrogates, nothing above U+10FFFF.
bool is_valid_utf8(std::string_view s);

// The text with every ill-formed sequence replaced by U+FFFD.
std::string make_valid_utf8(std::string_view s);

std::size_t scalar_count(std::string_view s);
std::size_t utf16_count(std::string_view s);

// The first n scalar values / UTF-16 code units (never splitting a scalar; a scalar that needs a
// surrogate pair and does not fit whole is left out).
std::string_view take_scalars(std::string_view s, std::size_t n);
std::string_view take_utf16(std::string_view s, std::size_t n);

}  // namespace mirevox::text
