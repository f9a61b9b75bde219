// What the UI shows of the logic's records: transcript rows, meeting-list rows and the label of
// the current time. Plain functions, safe on any thread; they never touch UI objects.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "src/records/meeting.h"
#include "src/records/recognized_line.h"
#include "src/records/transcript_item.h"
#include "src/records/ui_rows.h"

namespace mirevox {

// The item of a recognised line, stored under `line_number`. A line is the user's own when its
// language is `my_lang` ("zh-tw" counting as "zh"); the other party's translated lines show the
// translation first.
TranscriptItem transcript_item_from_line(const RecognizedLine& line, std::uint64_t line_number,
                                         std::string_view my_lang);

std::vector<TranscriptLine> transcript_rows(std::span<const TranscriptItem> items);

// A change to one transcript row, which the session keeps as a `TranscriptItem` and the window
// shows as a `TranscriptLine`: row `row` (a new last row when it equals the number of rows),
// whose two texts first trade places when `swap` is set and then take their edits.
struct TranscriptChange {
    std::size_t row = 0;
    bool swap = false;
    TextEdit text;
    TextEdit second_text;
    bool mine = false;
    bool pending = false;
    bool final = false;
    bool operator==(const TranscriptChange&) const = default;
};

void apply_transcript_change(TranscriptItem& item, const TranscriptChange& change);
void apply_transcript_change(TranscriptLine& row, const TranscriptChange& change);

// The transcript items of one session kept up to date with its stream's line changes, each
// change costing what it carries: the item of a line is the one `transcript_item_from_line` makes
// of the whole line, but it is edited in place rather than made anew.
class TranscriptBuilder {
public:
    // Line n of the stream is stored under line_base + n.
    explicit TranscriptBuilder(std::uint64_t line_base) : base_(line_base) {}

    // Applies the change to the item of its line (found from the newest end, or added at the end)
    // and answers the change of the row that shows it.
    TranscriptChange apply(std::vector<TranscriptItem>& items, const LineChange& change, std::string_view my_lang);

private:
    std::uint64_t base_;
    std::vector<bool> translation_first_;  // per item: its text is the translation, its second text the words
};

// The wall clock in milliseconds since 1970-01-01 00:00 UTC; 0 before that.
double wall_clock_ms();

// "방금", "N분 전", "N시간 전" or "N일 전" for a time stamp `stamp_ms` seen at `now_ms`.
std::string age_label(double stamp_ms, double now_ms);

HistoryRow history_row(const Meeting& meeting, double now_ms);
// Each row reads the wall clock.
std::vector<HistoryRow> history_rows(std::span<const Meeting> meetings);
std::vector<HistoryRow> history_rows(std::span<const Meeting> meetings, double now_ms);

// "month/day hh:mm" at UTC+9, whatever the machine's time zone, e.g. "3/7 09:05".
std::string now_label();
std::string now_label(std::uint64_t unix_seconds);

}  // namespace mirevox
