// The records of the answer-suggestion and summary exchanges with the web API.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "src/records/json.h"
#include "src/records/result.h"

namespace mirevox {

// One suggested answer: the answer, what it means, and the titles of the notes it drew on.
struct Suggestion {
    std::string text;
    std::string meaning;
    std::vector<std::string> sources;
    bool operator==(const Suggestion&) const = default;
};

// The points of what each side said.
struct Summary {
    std::vector<std::string> mine;
    std::vector<std::string> theirs;
    bool operator==(const Summary&) const = default;
};

// One conversation line sent with a request: "me" or "them", the spoken text and, for the other
// party's line, the translation shown first.
struct SuggestLine {
    std::string who;
    std::string text;
    std::optional<std::string> ko;
    bool operator==(const SuggestLine&) const = default;
};

Result<Suggestion> suggestion_from_value(const json::Value& value);
// A JSON array of suggestions; one bad element fails the whole list.
Result<std::vector<Suggestion>> suggestions_from_value(const json::Value& value);
Result<Summary> summary_from_value(const json::Value& value);
// A JSON array of texts; one element of another type fails the whole list.
Result<std::vector<std::string>> texts_from_value(const json::Value& value);

// A JSON object value; written, its members come in name order: ko (only when present), text, who.
json::Value serialize_suggest_line(const SuggestLine& line);

}  // namespace mirevox
