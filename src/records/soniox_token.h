// One token of a speech-service reply: a piece of recognised or translated text with its
// attributes. Every member may be missing; JSON null counts as missing.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "src/records/json.h"
#include "src/records/result.h"

namespace mirevox {

struct SonioxToken {
    std::optional<std::string> text;  // "<end>" and "<fin>" are endpoint markers
    std::optional<bool> is_final;
    std::optional<std::string> translation_status;  // "translation" marks translated text
    std::optional<std::string> language;
    std::optional<std::string> source_language;
    std::optional<std::string> speaker;
    bool operator==(const SonioxToken&) const = default;
};

Result<SonioxToken> token_from_value(const json::Value& value);
// The reply's `tokens` member: a JSON array; one bad token fails the whole list.
Result<std::vector<SonioxToken>> tokens_from_value(const json::Value& value);

}  // namespace mirevox
