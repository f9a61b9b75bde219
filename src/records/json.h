// The one strict JSON reader and the one writer of the program.
//
// Reading: a repeated member anywhere fails, any text after the value (a NUL byte included)
// fails, a UTF-8 byte-order mark fails unless the caller allows it, invalid UTF-8 fails, and
// values nested deeper than `kMaxDepth` fail (so that nothing later recurses without bound).
// Nothing throws out of these functions.
// Writing: compact, UTF-8 as is. A free JSON value (`Value`) keeps its object members in
// ascending byte order of their keys; records written directly build their text themselves
// with `quote` so that they keep their declared member order.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "src/records/result.h"

namespace mirevox::json {

using Value = nlohmann::json;

inline constexpr std::size_t kMaxDepth = 128;

struct ParseOptions {
    bool allow_bom = false;
    // A repeated member does not fail the text: its value becomes unreadable (a discarded
    // value, which no record reader accepts), so only a record that reads it fails.
    bool repeated_member_unreadable = false;
};

Result<Value> parse(std::string_view text, ParseOptions options = {});

// Compact text of a value; a text that is not valid UTF-8 has its bad bytes replaced by U+FFFD.
std::string write(const Value& value);

// The JSON string literal of a text, quotes included.
std::string quote(std::string_view text);

}  // namespace mirevox::json
