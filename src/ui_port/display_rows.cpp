#include "src/ui_port/display_rows.h"

#include <chrono>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>

#include "src/state/languages.h"

namespace mirevox {

namespace {

// "zh-tw" counts as "zh".
bool is_mine(const std::optional<std::string>& language, std::string_view my_lang) {
    const std::string_view own = my_lang == "zh-tw" ? std::string_view("zh") : my_lang;
    return language && *language == own;
}

const char* speaker_label(bool mine) { return mine ? "나" : "상대"; }

template <class Row>
void apply_to_row(Row& row, const TranscriptChange& change) {
    if (change.swap) row.text.swap(row.second_text);
    apply_edit(row.text, change.text);
    apply_edit(row.second_text, change.second_text);
    row.mine = change.mine;
    row.pending = change.pending;
    row.final = change.final;
}

}  // namespace

TranscriptItem transcript_item_from_line(const RecognizedLine& line, std::uint64_t line_number,
                                         std::string_view my_lang) {
    TranscriptItem item;
    item.line = line_number;
    item.final = line.final;
    item.mine = is_mine(line.language, my_lang);
    if (item.mine) {
        item.text = line.text;
        item.second_text = line.translation;
    } else if (!line.translation.empty()) {
        item.text = line.translation;
        item.second_text = line.text;
    } else {
        item.text = line.text;
        item.pending = !(line.final && line.settled);
    }
    return item;
}

std::vector<TranscriptLine> transcript_rows(std::span<const TranscriptItem> items) {
    std::vector<TranscriptLine> rows;
    rows.reserve(items.size());
    for (const TranscriptItem& i : items) {
        rows.push_back({i.text, i.second_text, speaker_label(i.mine), i.final, i.mine, i.pending});
    }
    return rows;
}

void apply_transcript_change(TranscriptItem& item, const TranscriptChange& change) { apply_to_row(item, change); }

void apply_transcript_change(TranscriptLine& row, const TranscriptChange& change) {
    apply_to_row(row, change);
    row.speaker = speaker_label(change.mine);
}

TranscriptChange TranscriptBuilder::apply(std::vector<TranscriptItem>& items, const LineChange& change,
                                          std::string_view my_lang) {
    const std::uint64_t number = base_ + change.line;
    translation_first_.resize(items.size(), false);
    // Lines are added in the order of their numbers, and a change is for the newest line or one
    // just before it.
    std::size_t row = items.size();
    if (!items.empty() && items.back().line >= number) {
        for (std::size_t i = items.size(); i > 0; --i) {
            if (items[i - 1].line == number) {
                row = i - 1;
                break;
            }
        }
    }
    if (row == items.size()) {
        items.push_back(TranscriptItem{});
        items.back().line = number;
        translation_first_.push_back(false);
    }
    TranscriptItem& item = items[row];
    const bool was_first = translation_first_[row];
    const std::string& translation = was_first ? item.text : item.second_text;
    const bool translated = std::min(change.translation.keep, translation.size()) + change.translation.append.size() > 0;

    TranscriptChange out;
    out.row = row;
    out.mine = is_mine(change.language, my_lang);
    // The other party's translated line shows its translation first.
    const bool first = !out.mine && translated;
    out.swap = first != was_first;
    out.text = first ? change.translation : change.text;
    out.second_text = first ? change.text : change.translation;
    out.pending = !out.mine && !first && !(change.final && change.settled);
    out.final = change.final;
    apply_transcript_change(item, out);
    translation_first_[row] = first;
    return out;
}

double wall_clock_ms() {
    using namespace std::chrono;
    const double ms = duration<double, std::milli>(system_clock::now().time_since_epoch()).count();
    return ms > 0 ? ms : 0;
}

std::string age_label(double stamp_ms, double now_ms) {
    const double raw = (now_ms - stamp_ms) / 60000.0;
    std::int64_t m = 0;  // negative (a future stamp) and undefined both count as 0
    if (raw >= 9223372036854775808.0) m = std::numeric_limits<std::int64_t>::max();
    else if (raw > 0) m = static_cast<std::int64_t>(raw);
    if (m == 0) return "방금";
    if (m < 60) return std::to_string(m) + "분 전";
    if (m < 1440) return std::to_string(m / 60) + "시간 전";
    return std::to_string(m / 1440) + "일 전";
}

HistoryRow history_row(const Meeting& meeting, double now_ms) {
    HistoryRow row;
    row.id = meeting.id;
    row.title = meeting.title;
    row.is_talk = meeting.useCase && *meeting.useCase == "talk";
    const std::string target = meeting.targetLangs.empty() ? "ko" : meeting.targetLangs.front();
    row.subtitle = std::string(row.is_talk ? "대화" : "회의") + " · " + language_name(meeting.sourceLang) + " ↔ " +
                   language_name(target);
    const auto& stamp = meeting.lastUsedAt ? meeting.lastUsedAt : meeting.createdAt;
    if (stamp) row.last_used = age_label(*stamp, now_ms);
    return row;
}

namespace {

template <class Now>
std::vector<HistoryRow> rows_at(std::span<const Meeting> meetings, Now now_ms) {
    std::vector<HistoryRow> rows;
    rows.reserve(meetings.size());
    for (const Meeting& m : meetings) rows.push_back(history_row(m, now_ms()));
    return rows;
}

}  // namespace

std::vector<HistoryRow> history_rows(std::span<const Meeting> meetings) { return rows_at(meetings, wall_clock_ms); }

std::vector<HistoryRow> history_rows(std::span<const Meeting> meetings, double now_ms) {
    return rows_at(meetings, [now_ms] { return now_ms; });
}

std::string now_label() {
    using namespace std::chrono;
    const auto s = duration_cast<seconds>(system_clock::now().time_since_epoch()).count();
    return now_label(static_cast<std::uint64_t>(s > 0 ? s : 0));
}

std::string now_label(std::uint64_t unix_seconds) {
    using namespace std::chrono;
    const std::uint64_t s = unix_seconds + 32400;  // UTC+9, never the machine's zone
    const year_month_day date{sys_days{days{static_cast<days::rep>(s / 86400)}}};
    char label[48];
    std::snprintf(label, sizeof label, "%u/%u %02d:%02d", static_cast<unsigned>(date.month()),
                  static_cast<unsigned>(date.day()), static_cast<int>(s % 86400 / 3600),
                  static_cast<int>(s % 3600 / 60));
    return label;
}

}  // namespace mirevox
