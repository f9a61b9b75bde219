/*
 * Turns the web API's suggestion, summary and text-list replies from JSON into records, and writes
 * one conversation line back as JSON. Each record reader hands the shared reader a table that
 * names each member and marks it as must or may.
 */
#include "src/records/suggestion.h"

#include "src/records/reader.h"

namespace mirevox {

using records::may;
using records::must;

Result<Suggestion> suggestion_from_value(const json::Value& value) {
    static constexpr records::Field<Suggestion> fields[] = {
        must<&Suggestion::text>("text"),
        may<&Suggestion::meaning>("meaning"),
        may<&Suggestion::sources>("sources"),
    };
    return records::read_record(value, fields);
}

Result<std::vector<Suggestion>> suggestions_from_value(const json::Value& value) {
    return records::read_list(value, &suggestion_from_value);
}

Result<Summary> summary_from_value(const json::Value& value) {
    static constexpr records::Field<Summary> fields[] = {
        must<&Summary::mine>("mine"),
        must<&Summary::theirs>("theirs"),
    };
    return records::read_record(value, fields);
}

Result<std::vector<std::string>> texts_from_value(const json::Value& value) {
    // A text list has no field table: read_as reads the whole value as a vector of strings.
    return records::read_as<std::vector<std::string>>(value);
}

json::Value serialize_suggest_line(const SuggestLine& line) {
    json::Value v = json::Value::object();
    v["who"] = line.who;
    v["text"] = line.text;
    // An absent translation writes no ko member at all, not a null.
    if (line.ko) v["ko"] = *line.ko;
    return v;
}

}  // namespace mirevox
