/*
 * Checks the pure functions that turn meeting records and timestamps into display text: the
 * history row with its kind and language pair, the relative age label, the time stamp choice
 * between last use and creation, and a clock label fixed at UTC+9. Timestamps are milliseconds,
 * except now_label, which takes whole seconds. Cases are given as fixed inputs with exact expected
 * strings, so any change to wording or rounding shows.
 */
#include "src/ui_port/display_rows.h"

#include <algorithm>
#include <iterator>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace mirevox {
namespace {

// Builds a meeting with id "e1", the given languages and use case, and every other field empty or
// unset.
Meeting meeting(std::string source, std::vector<std::string> targets, std::optional<std::string> use_case) {
    return Meeting{"e1", "slug", "", std::move(source), std::move(targets), "", std::move(use_case), std::nullopt,
                   std::nullopt};
}

TEST(HistoryRows, KindAndLanguagePair) {
    // The second argument is the current time; with no timestamps last_used stays empty. A meeting
    // with no targets pairs its source with the same name that ko gets.
    EXPECT_EQ(history_row(meeting("en", {}, std::nullopt), 0),
              (HistoryRow{"e1", "회의 · 영어 ↔ 한국어", "", "", false}));
    // Only the first target takes part in the pair.
    EXPECT_EQ(history_row(meeting("ko", {"ja", "en"}, "talk"), 0).subtitle, "대화 · 한국어 ↔ 일본어");
    EXPECT_TRUE(history_row(meeting("ko", {"ja"}, "talk"), 0).is_talk);
    EXPECT_FALSE(history_row(meeting("ko", {"ja"}, "meeting"), 0).is_talk);
    // The use case must be exactly "talk"; other spellings count as a meeting.
    EXPECT_FALSE(history_row(meeting("ko", {"ja"}, "Talk"), 0).is_talk);
    // An unknown code is shown as it stands, while zh-tw gets its own name.
    EXPECT_EQ(history_row(meeting("xx", {"zh-tw"}, "meeting"), 0).subtitle, "회의 · xx ↔ 중국어(번체)");
}

TEST(HistoryRows, AgeLabels) {
    const double now = 1'700'000'000'000.0;
    const double minute = 60'000.0;
    struct Case {
        double age_ms;
        const char* label;
    } cases[] = {
        {30'000, "방금"},
        {59'999, "방금"},
        {minute, "1분 전"},
        {59 * minute + 59'000, "59분 전"},
        {60 * minute, "1시간 전"},
        {(23 * 60 + 59) * minute, "23시간 전"},
        {24 * 60 * minute, "1일 전"},
        {(3 * 24 * 60 - 1) * minute, "2일 전"},
        {-5 * minute, "방금"},
        {now + 1e300, "6405119470038038일 전"},  // beyond the 64-bit range: capped
    };
    // age_label receives the moment in the past and the current time; ages floor to whole minutes,
    // hours from 60 minutes, days from 24 hours, and anything under a minute or in the future
    // reads as just now.
    for (const auto& c : cases) EXPECT_EQ(age_label(now - c.age_ms, now), c.label) << c.age_ms;
}

TEST(HistoryRows, TimeStampIsLastUseElseCreation) {
    const double now = 1'700'000'000'000.0;
    Meeting m = meeting("en", {"ko"}, std::nullopt);
    m.title = "주간";
    m.createdAt = now - 2 * 3'600'000.0;
    const std::vector<Meeting> list{m};
    // Without lastUsedAt, the creation time two hours back gives the age.
    EXPECT_EQ(history_rows(list, now)[0].last_used, "2시간 전");
    EXPECT_EQ(history_rows(list, now)[0].title, "주간");
    m.lastUsedAt = now - 5 * 60'000.0;
    // lastUsedAt, when present, wins over createdAt.
    EXPECT_EQ(history_row(m, now).last_used, "5분 전");
    m.lastUsedAt.reset();
    m.createdAt.reset();
    // With neither timestamp the label is empty rather than an age.
    EXPECT_EQ(history_row(m, now).last_used, "");
    EXPECT_TRUE(history_rows({}, now).empty());
}

TEST(HistoryRows, WallClockOverloadReadsTheClock) {
    Meeting m = meeting("en", {}, std::nullopt);
    m.lastUsedAt = wall_clock_ms() - 3 * 86'400'000.0 - 1'000.0;
    // The overload without a time reads wall_clock_ms itself; three days and a second back floor
    // to three days.
    EXPECT_EQ(history_rows(std::vector<Meeting>{m})[0].last_used, "3일 전");
}

TEST(NowLabel, FixedUtcPlusNine) {
    EXPECT_EQ(now_label(1704065400), "1/1 08:30");   // 23:30 UTC, 31 December
    EXPECT_EQ(now_label(1709942700), "3/9 09:05");   // 00:05 UTC, 9 March
    EXPECT_EQ(now_label(1709769900), "3/7 09:05");
    EXPECT_EQ(now_label(1709218740), "2/29 23:59");  // leap day
    // Epoch 0 shows as 1/1 09:00, the nine-hour offset applied to midnight UTC.
    EXPECT_EQ(now_label(0), "1/1 09:00");
}

}  // namespace
}  // namespace mirevox
