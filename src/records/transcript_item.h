// One line of the running session's transcript as the application state keeps it. A later item
// with the same line number replaces the earlier one.
#pragma once

#include <cstdint>
#include <string>

namespace mirevox {

struct TranscriptItem {
    std::string text;         // shown first
    std::string second_text;  // the line in the other language; empty when there is none
    std::uint64_t line = 0;
    bool mine = false;     // spoken in the user's own language
    bool pending = false;  // still waits for its translation
    bool final = false;    // completed, not a provisional recognition
    bool operator==(const TranscriptItem&) const = default;
};

}  // namespace mirevox
