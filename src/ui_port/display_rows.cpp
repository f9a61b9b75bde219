/*
 * Turns meeting records into the rows of the meeting list and formats the current time as a short
 * label. history_row builds a subtitle from the meeting's kind and languages and an age label from
 * its last-used or creation stamp. history_rows either reads the wall clock once per row or uses
 * one fixed time for all rows. now_label always formats at a fixed UTC+9 offset, so the machine's
 * time zone never changes the result.
 */
#include "src/ui_port/display_rows.h"

#include <chrono>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>

#include "src/state/languages.h"

namespace mirevox {

double wall_clock_ms() {
    using namespace std::chrono;
    const double ms = duration<double, std::milli>(system_clock::now().time_since_epoch()).count();
    // A clock set before the epoch gives 0 rather than a negative time.
    return ms > 0 ? ms : 0;
}

std::string age_label(double stamp_ms, double now_ms) {
    // Minutes, truncated: 90.5 minutes gives m = 90, which is over 60 and under 1440, so the label
    // is "1시간 전"; 59.9 minutes gives 59 and "59분 전".
    const double raw = (now_ms - stamp_ms) / 60000.0;
    std::int64_t m = 0;  // negative (a future stamp) and undefined both count as 0
    // 2^63 is the first double past the int64 range, so a larger gap (or +infinity) saturates
    // instead of overflowing the cast; NaN fails both tests and stays 0.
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
    row.is_talk = meeting.kind() == MeetingKind::talk;
    // A meeting with no target language is shown as going to "ko".
    const std::string target = meeting.targetLangs.empty() ? "ko" : meeting.targetLangs.front();
    row.subtitle = std::string(row.is_talk ? "대화" : "회의") + " · " + language_name(meeting.sourceLang) + " ↔ " +
                   language_name(target);
    // lastUsedAt wins when it is set; with neither stamp, last_used keeps the value HistoryRow
    // starts with.
    const auto& stamp = meeting.lastUsedAt ? meeting.lastUsedAt : meeting.createdAt;
    if (stamp) row.last_used = age_label(*stamp, now_ms);
    return row;
}

namespace {

template <class Now>
std::vector<HistoryRow> rows_at(std::span<const Meeting> meetings, Now now_ms) {
    std::vector<HistoryRow> rows;
    rows.reserve(meetings.size());
    // now_ms is called once per row, so with the wall clock a long list can give rows slightly
    // different times.
    for (const Meeting& m : meetings) rows.push_back(history_row(m, now_ms()));
    return rows;
}

}  // namespace

std::vector<HistoryRow> history_rows(std::span<const Meeting> meetings) { return rows_at(meetings, wall_clock_ms); }

std::vector<HistoryRow> history_rows(std::span<const Meeting> meetings, double now_ms) {
    // Wraps the fixed time in a callable so that every row is labelled against the same instant.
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
    // Whole days since the epoch become a civil date: 0 s becomes 32400 s, day 0 is 1970-01-01,
    // hour 32400/3600 = 9 and minute 0, giving "1/1 09:00".
    const year_month_day date{sys_days{days{static_cast<days::rep>(s / 86400)}}};
    char label[48];
    std::snprintf(label, sizeof label, "%u/%u %02d:%02d", static_cast<unsigned>(date.month()),
                  static_cast<unsigned>(date.day()), static_cast<int>(s % 86400 / 3600),
                  static_cast<int>(s % 3600 / 60));
    return label;
}

}  // namespace mirevox
