// The one strict JSON reader and the one writer of the program.
//
// Reading: a repeated member anywhere fails, trailing text fails, a UTF-8 byte-order mark fails
// unless the caller allows it, invalid UTF-8 fails. Nothing throws out of these functions.
// Writing: compact, UTF-8 as is. A free JSON value (`Value`) keeps its object members in
// ascending byte order of their keys; records written directly build their text themselves
// with `quote` so that they keep their declared member order.
#pragma once

#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "src/records/result.h"

namespace mirevox::json {

using Value = nlohmann::json;

struct ParseOptions {
    bool allow_bom = false;
};

Result<Value> parse(std::string_view text, ParseOptions options = {});

// Compact text of a value; a text that is not valid UTF-8 has its bad bytes replaced by U+FFFD.
std::string write(const Value& value);

// The JSON string literal of a text, quotes included.
std::string quote(std::string_view text);

}  // namespace mirevox::json
