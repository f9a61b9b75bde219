// One transcript line as the speech-service stream produces it: numbered within its stream; a
// provisional line and the completed line that follows it carry the same number.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace mirevox {

struct RecognizedLine {
    std::string text;
    std::string translation;
    std::optional<std::string> language;
    std::optional<std::string> speaker;
    std::uint64_t line = 0;
    bool settled = false;
    bool final = false;
    bool operator==(const RecognizedLine&) const = default;
};

}  // namespace mirevox
