// The typed record reader behind every record read from JSON.
//
// A record is described by a table of its fields in declared order. An object is read by member
// names (other members ignored), an array by position (elements in declared order; more elements
// than fields fail). A required field that is missing fails; a present value of the wrong type
// fails; JSON null is accepted only by optional fields (std::optional), where it means absent.
// A field that is neither required nor present keeps the record's default value. Lists fail
// whole when one element fails. A repeated member is refused by `json::parse`, or reaches here
// as a discarded value that no field accepts, so the record that reads it fails.
//
//     Result<Meeting> meeting_from_value(const json::Value& v) {
//         static constexpr records::Field<Meeting> fields[] = {
//             records::must<&Meeting::id>("id"), records::may<&Meeting::status>("status"), ...};
//         return records::read_record(v, fields);
//     }
#pragma once

#include <concepts>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "src/records/json.h"
#include "src/records/result.h"

namespace mirevox::records {

// Short descriptions of what was wrong, prefixed with where it was.
Failure wrong_type(const char* expected);
Failure at_member(const char* name, const std::string& error);
Failure at_element(std::size_t index, const std::string& error);

Status read_value(const json::Value& v, std::string& out);
Status read_value(const json::Value& v, bool& out);
// Any JSON number, integer or fraction.
Status read_value(const json::Value& v, double& out);

// Null gives absent; anything else is read as a T.
template <class T>
Status read_value(const json::Value& v, std::optional<T>& out);
// A JSON array whose every element is read as a T.
template <class T>
Status read_value(const json::Value& v, std::vector<T>& out);

// A JSON integer (no fraction, no exponent) within the range of I.
template <std::integral I>
    requires(!std::same_as<I, bool>)
Status read_value(const json::Value& v, I& out) {
    if (const auto* u = v.get_ptr<const json::Value::number_unsigned_t*>()) {
        if (!std::in_range<I>(*u)) return wrong_type("an integer in range");
        out = static_cast<I>(*u);
        return ok_status();
    }
    if (const auto* i = v.get_ptr<const json::Value::number_integer_t*>()) {
        if (!std::in_range<I>(*i)) return wrong_type("an integer in range");
        out = static_cast<I>(*i);
        return ok_status();
    }
    return wrong_type("an integer");
}

template <class T>
Status read_value(const json::Value& v, std::optional<T>& out) {
    if (v.is_null()) {
        out.reset();
        return ok_status();
    }
    T value{};
    Status s = read_value(v, value);
    if (s) out = std::move(value);
    return s;
}

template <class T>
Status read_value(const json::Value& v, std::vector<T>& out) {
    if (!v.is_array()) return wrong_type("an array");
    std::vector<T> list;
    list.reserve(v.size());
    for (const auto& element : v) {
        Status s = read_value(element, list.emplace_back());
        if (!s) return at_element(list.size(), s.error());
    }
    out = std::move(list);
    return ok_status();
}

// One value of type T, or a failure.
template <class T>
Result<T> read_as(const json::Value& v) {
    T value{};
    Status s = read_value(v, value);
    if (!s) return fail(s.error());
    return value;
}

// A list whose elements are records with their own reader.
template <class T>
Result<std::vector<T>> read_list(const json::Value& v, Result<T> (*element)(const json::Value&)) {
    if (!v.is_array()) return wrong_type("an array");
    std::vector<T> list;
    list.reserve(v.size());
    for (const auto& e : v) {
        Result<T> r = element(e);
        if (!r) return at_element(list.size() + 1, r.error());
        list.push_back(std::move(r).value());
    }
    return list;
}

template <class R>
struct Field {
    const char* name;
    bool required;
    Status (*read)(const json::Value&, R&);
};

template <auto Member>
struct MemberOf;
template <class R, class T, T R::*M>
struct MemberOf<M> {
    using Record = R;
    static Status read(const json::Value& v, R& r) { return read_value(v, r.*M); }
};

// A field that must be there / a field that may be missing.
template <auto M>
constexpr Field<typename MemberOf<M>::Record> must(const char* name) {
    return {name, true, &MemberOf<M>::read};
}
template <auto M>
constexpr Field<typename MemberOf<M>::Record> may(const char* name) {
    return {name, false, &MemberOf<M>::read};
}

struct RecordOptions {
    // The array form must hold one element per field, even for fields that may be missing.
    bool array_needs_all = false;
};

template <class R, std::size_t N>
Result<R> read_record(const json::Value& v, const Field<R> (&fields)[N], RecordOptions options = {}) {
    R record{};
    if (v.is_object()) {
        for (const Field<R>& f : fields) {
            auto it = v.find(f.name);
            if (it == v.end()) {
                if (f.required) return fail(std::string("missing member \"") + f.name + "\"");
                continue;
            }
            Status s = f.read(*it, record);
            if (!s) return at_member(f.name, s.error());
        }
        return record;
    }
    if (v.is_array()) {
        if (v.size() > N) return fail("array longer than the record");
        for (std::size_t i = 0; i < N; ++i) {
            if (i >= v.size()) {
                if (fields[i].required || options.array_needs_all) return fail("array shorter than the record");
                break;
            }
            Status s = fields[i].read(v[i], record);
            if (!s) return at_element(i + 1, s.error());
        }
        return record;
    }
    return wrong_type("an object or an array");
}

}  // namespace mirevox::records
