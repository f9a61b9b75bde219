// One event of the service (a meeting or a talk) as the API server reports it. Field names follow
// the wire; times are milliseconds since 1970-01-01 00:00 UTC.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "src/records/json.h"
#include "src/records/result.h"

namespace mirevox {

// What an event is for, by its `useCase`: a meeting, a talk, or neither (none given, or another
// product's use).
enum class MeetingKind : std::uint8_t { meeting, talk, other };

struct Meeting {
    std::string id;
    std::string slug;
    std::string title;
    std::string sourceLang;
    std::vector<std::string> targetLangs;
    std::string status;
    std::optional<std::string> useCase;
    std::optional<double> lastUsedAt;
    std::optional<double> createdAt;
    bool operator==(const Meeting&) const = default;

    MeetingKind kind() const {
        if (useCase == "meeting") return MeetingKind::meeting;
        if (useCase == "talk") return MeetingKind::talk;
        return MeetingKind::other;
    }
};

// One meeting from an object or an array in declared order.
Result<Meeting> meeting_from_value(const json::Value& value);
// A JSON array of meetings; one bad element fails the whole list.
Result<std::vector<Meeting>> meetings_from_value(const json::Value& value);

}  // namespace mirevox
