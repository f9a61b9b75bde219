// The whole lines of one stream as a receiver holds them, by number: what the tests compare a
// stream's changes against.
#pragma once

#include <cstdint>
#include <map>

#include "src/records/transcript_line.h"

namespace mirevox {

class HeldLines {
public:
    // Applies the change to the line of its number and answers that line as it now is.
    const TranscriptLine& apply(const LineChange& change) {
        TranscriptLine& held = lines_[change.line];
        apply_change(held, change);
        return held;
    }

private:
    std::map<std::uint64_t, TranscriptLine> lines_;
};

}  // namespace mirevox
