// A transcript as the speech service delivers it to the page: the last line grows by a word, and
// every eighth update a new line begins. Shared by the benchmarks of the pages that show it.
#pragma once

#include <utility>
#include <vector>

#include "src/records/ui_rows.h"

namespace mirevox::bench {

class GrowingTranscript {
public:
    explicit GrowingTranscript(std::vector<TranscriptLine> lines) : lines_(std::move(lines)) {
        lines_.push_back(line_reading("So", "", false, false));
    }
    // The rows of the next update (the background work's copy).
    std::vector<TranscriptLine> next() {
        if (++step_ % 8 == 0) lines_.push_back(line_reading("And", "", false, false));
        else lines_.back().text += " word";
        return lines_;
    }
    std::size_t size() const { return lines_.size(); }

private:
    std::vector<TranscriptLine> lines_;
    int step_ = 0;
};

}  // namespace mirevox::bench
