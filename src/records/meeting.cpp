/*
 * Reads meetings from JSON through the generic record reader, with one field table that names each
 * member and says whether it is required.
 */
#include "src/records/meeting.h"

#include "src/records/reader.h"

namespace mirevox {

using records::may;
using records::must;

Result<Meeting> meeting_from_value(const json::Value& value) {
    // In the array form order matters: ["i","s","t","en"] fills the four required fields and
    // leaves the others at their defaults, while fewer than four elements or more than nine fail.
    static constexpr records::Field<Meeting> fields[] = {
        must<&Meeting::id>("id"),
        must<&Meeting::slug>("slug"),
        must<&Meeting::title>("title"),
        must<&Meeting::sourceLang>("sourceLang"),
        may<&Meeting::targetLangs>("targetLangs"),
        may<&Meeting::status>("status"),
        may<&Meeting::useCase>("useCase"),
        may<&Meeting::lastUsedAt>("lastUsedAt"),
        may<&Meeting::createdAt>("createdAt"),
    };
    return records::read_record(value, fields);
}

Result<std::vector<Meeting>> meetings_from_value(const json::Value& value) {
    return records::read_list(value, &meeting_from_value);
}

}  // namespace mirevox
