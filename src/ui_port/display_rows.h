// What the UI shows of the logic's records: meeting-list rows and the label of the current time. Plain functions, safe on any thread; they never touch UI objects.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "src/records/meeting.h"
#include "src/records/ui_rows.h"

namespace mirevox {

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
