// A transcript as the speech service delivers it to the page: the last line grows by a word, and
// every eighth update a new line begins; and the replies of the service as the session hands them
// to the window. Shared by the benchmarks of the pages that show them.
#pragma once

#include <cstddef>
#include <cstdint>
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

// The replies of the speech service at a real pace, as the session hands them to the window: the
// newest line grows by a word (the other party speaking, then its translation arriving two words
// at a time), and once translated and final the next line starts.
class RealPaceReplies {
public:
    explicit RealPaceReplies(std::uint64_t first_line) : line_(first_line) {}
    std::vector<LineChange> next() {
        std::vector<LineChange> changes(1);
        LineChange& c = changes[0];
        if (step_ == kWords + kTranslationReplies) {  // a new line
            ++line_;
            step_ = 0;
            text_ = translation_ = 0;
        }
        c.line = line_;
        c.language = "en";
        c.speaker = "1";
        if (step_ < kWords) {
            c.text = TextEdit{text_, step_ == 0 ? "Could" : " you"};
            text_ += c.text.append.size();
        } else {
            c.text = TextEdit{text_, {}};
            c.translation = TextEdit{translation_, " 납기를 앞당길"};
            translation_ += c.translation.append.size();
            c.final = true;
            c.settled = step_ + 1 == kWords + kTranslationReplies;
        }
        ++step_;
        return changes;
    }

private:
    static constexpr int kWords = 12, kTranslationReplies = 4;
    std::uint64_t line_;
    int step_ = 0;
    std::size_t text_ = 0, translation_ = 0;
};

}  // namespace mirevox::bench
