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

RecognizedLine line(std::string text, std::string translation, std::optional<std::string> language, bool final,
                    bool settled) {
    RecognizedLine l;
    l.text = std::move(text);
    l.translation = std::move(translation);
    l.language = std::move(language);
    l.final = final;
    l.settled = settled;
    l.line = 3;
    return l;
}

TEST(TranscriptItemFromLine, DecidesWhoseLineAndWhatShowsFirst) {
    struct Case {
        const char* what;
        RecognizedLine line;
        const char* my_lang;
        TranscriptItem expected;  // text, second_text, line, mine, pending, final
    } cases[] = {
        {"mine", line("안녕하세요", "Hello", "ko", true, true), "ko", {"안녕하세요", "Hello", 1000003, true, false, true}},
        {"mine, untranslated", line("안녕", "", "ko", false, false), "ko", {"안녕", "", 1000003, true, false, false}},
        {"zh-tw compares as zh", line("你好", "", "zh", true, false), "zh-tw", {"你好", "", 1000003, true, false, true}},
        {"no language is never mine", line("hm", "", std::nullopt, true, true), "ko", {"hm", "", 1000003, false, false, true}},
        {"language case matters", line("Hi", "", "KO", false, false), "ko", {"Hi", "", 1000003, false, true, false}},
        {"theirs, translated", line("Hello", "안녕하세요", "en", false, false), "ko",
         {"안녕하세요", "Hello", 1000003, false, false, false}},
        {"theirs, provisional", line("Hel", "", "en", false, false), "ko", {"Hel", "", 1000003, false, true, false}},
        {"theirs, final unsettled", line("Hello", "", "en", true, false), "ko", {"Hello", "", 1000003, false, true, true}},
        {"theirs, final settled", line("Hello", "", "en", true, true), "ko", {"Hello", "", 1000003, false, false, true}},
        {"theirs, settled provisional", line("Hello", "", "en", false, true), "ko", {"Hello", "", 1000003, false, true, false}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(transcript_item_from_line(c.line, 1000003, c.my_lang), c.expected) << c.what;
    }
}

TEST(TranscriptRows, OneRowPerItemWithTheSpeaker) {
    const std::vector<TranscriptItem> items{{"a", "b", 1, true, false, true}, {"c", "", 2, false, true, false}};
    EXPECT_EQ(transcript_rows(items), (std::vector<TranscriptLine>{{"a", "b", "나", true, true, false},
                                                                   {"c", "", "상대", false, false, true}}));
    EXPECT_TRUE(transcript_rows({}).empty());
}

// The items and rows kept up to date change by change are the ones made of the whole lines
// each time, as the session did when every reply carried its lines whole.
TEST(TranscriptBuilder, ChangesGiveTheItemsAndRowsOfTheWholeLinesOnRandomChanges) {
    const char* pieces[] = {"", "a", " word", "안녕", " 하세요", "x y", "."};
    const std::optional<std::string> languages[] = {"ko", "en", "zh", std::nullopt};
    std::mt19937 random(22);
    auto pick = [&](const auto& list) { return list[random() % std::size(list)]; };
    for (int session = 0; session < 300; ++session) {
        const char* my_lang = session % 3 == 0 ? "zh-tw" : "ko";
        TranscriptBuilder builder(7'000'000);
        std::vector<TranscriptItem> items, expected_items;
        std::vector<TranscriptLine> rows;
        HeldLines held;
        std::uint64_t line_number = 0;
        for (int step = 0; step < 80; ++step) {
            LineChange change;
            change.line = line_number;
            // The line as held so far (both texts kept whole; the other fields are set by the change below).
            const RecognizedLine before = held.apply(LineChange{{SIZE_MAX, ""}, {SIZE_MAX, ""}, {}, {}, line_number});
            auto edit = [&](const std::string& text) {
                // Mostly appended to; now and then cut back to a shorter text, or past its end.
                TextEdit e{random() % 3 == 0 ? random() % (text.size() + 2) : text.size(), {}};
                for (int n = static_cast<int>(random() % 3); n > 0; --n) e.append += pick(pieces);
                return e;
            };
            change.text = edit(before.text);
            change.translation = random() % 2 ? edit(before.translation) : TextEdit{before.translation.size(), {}};
            if (random() % 4 == 0) change.translation = TextEdit{0, {}};  // a provisional translation withdrawn
            change.language = random() % 6 == 0 ? pick(languages) : languages[session % 4];
            change.settled = random() % 2;
            change.final = random() % 8 == 0;
            if (change.final) ++line_number;

            const RecognizedLine& whole = held.apply(change);
            TranscriptItem item = transcript_item_from_line(whole, 7'000'000 + whole.line, my_lang);
            auto same = std::find_if(expected_items.begin(), expected_items.end(),
                                     [&](const TranscriptItem& t) { return t.line == item.line; });
            if (same != expected_items.end()) *same = item;
            else expected_items.push_back(item);

            const TranscriptChange row_change = builder.apply(items, change, my_lang);
            ASSERT_LE(row_change.row, rows.size());
            if (row_change.row == rows.size()) rows.emplace_back();
            apply_transcript_change(rows[row_change.row], row_change);
            ASSERT_EQ(items, expected_items) << "session " << session << " step " << step;
            ASSERT_EQ(rows, transcript_rows(expected_items)) << "session " << session << " step " << step;
        }
    }
}

Meeting meeting(std::string source, std::vector<std::string> targets, std::optional<std::string> use_case) {
    return Meeting{"e1", "slug", "", std::move(source), std::move(targets), "", std::move(use_case), std::nullopt,
                   std::nullopt};
}

TEST(HistoryRows, KindAndLanguagePair) {
    EXPECT_EQ(history_row(meeting("en", {}, std::nullopt), 0),
              (HistoryRow{"e1", "회의 · 영어 ↔ 한국어", "", "", false}));
    EXPECT_EQ(history_row(meeting("ko", {"ja", "en"}, "talk"), 0).subtitle, "대화 · 한국어 ↔ 일본어");
    EXPECT_TRUE(history_row(meeting("ko", {"ja"}, "talk"), 0).is_talk);
    EXPECT_FALSE(history_row(meeting("ko", {"ja"}, "meeting"), 0).is_talk);
    EXPECT_FALSE(history_row(meeting("ko", {"ja"}, "Talk"), 0).is_talk);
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
    for (const auto& c : cases) EXPECT_EQ(age_label(now - c.age_ms, now), c.label) << c.age_ms;
}

TEST(HistoryRows, TimeStampIsLastUseElseCreation) {
    const double now = 1'700'000'000'000.0;
    Meeting m = meeting("en", {"ko"}, std::nullopt);
    m.title = "주간";
    m.createdAt = now - 2 * 3'600'000.0;
    const std::vector<Meeting> list{m};
    EXPECT_EQ(history_rows(list, now)[0].last_used, "2시간 전");
    EXPECT_EQ(history_rows(list, now)[0].title, "주간");
    m.lastUsedAt = now - 5 * 60'000.0;
    EXPECT_EQ(history_row(m, now).last_used, "5분 전");
    m.lastUsedAt.reset();
    m.createdAt.reset();
    EXPECT_EQ(history_row(m, now).last_used, "");
    EXPECT_TRUE(history_rows({}, now).empty());
}

TEST(HistoryRows, WallClockOverloadReadsTheClock) {
    Meeting m = meeting("en", {}, std::nullopt);
    m.lastUsedAt = wall_clock_ms() - 3 * 86'400'000.0 - 1'000.0;
    EXPECT_EQ(history_rows(std::vector<Meeting>{m})[0].last_used, "3일 전");
}

TEST(NowLabel, FixedUtcPlusNine) {
    EXPECT_EQ(now_label(1704065400), "1/1 08:30");   // 23:30 UTC, 31 December
    EXPECT_EQ(now_label(1709942700), "3/9 09:05");   // 00:05 UTC, 9 March
    EXPECT_EQ(now_label(1709769900), "3/7 09:05");
    EXPECT_EQ(now_label(1709218740), "2/29 23:59");  // leap day
    EXPECT_EQ(now_label(0), "1/1 09:00");
}

}  // namespace
}  // namespace mirevox
