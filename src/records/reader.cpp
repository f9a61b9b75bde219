/*
 * The non-template parts of the record reader: failure messages that put in front where an error
 * happened, and the readers of texts, booleans and numbers, each of which refuses every other JSON
 * type.
 */
#include "src/records/reader.h"

namespace mirevox::records {

Failure wrong_type(const char* expected) { return fail(std::string("expected ") + expected); }

// These prefixes nest with their callers: a bad second element inside a member reads member
// "targetLangs": element 2: expected a text.
Failure at_member(const char* name, const std::string& error) {
    return fail(std::string("member \"") + name + "\": " + error);
}

Failure at_element(std::size_t index, const std::string& error) {
    return fail("element " + std::to_string(index) + ": " + error);
}

Status read_value(const json::Value& v, std::string& out) {
    const auto* s = v.get_ptr<const std::string*>();
    if (!s) return wrong_type("a text");
    out = *s;
    return ok_status();
}

Status read_value(const json::Value& v, bool& out) {
    const auto* b = v.get_ptr<const bool*>();
    if (!b) return wrong_type("a boolean");
    out = *b;
    return ok_status();
}

Status read_value(const json::Value& v, double& out) {
    if (!v.is_number()) return wrong_type("a number");
    // Integers of either sign and fractions all become a 64-bit float.
    if (const auto* u = v.get_ptr<const json::Value::number_unsigned_t*>()) out = static_cast<double>(*u);
    else if (const auto* i = v.get_ptr<const json::Value::number_integer_t*>()) out = static_cast<double>(*i);
    else out = *v.get_ptr<const json::Value::number_float_t*>();
    return ok_status();
}

}  // namespace mirevox::records
