/*
 * Tests the transcript line helpers: deciding whether a line is the user's own, which text a row
 * shows first and second, whether a line still waits for a translation, finding or adding a line
 * by its number, and applying incremental changes. The last test replays random change streams and
 * compares the kept lines with lines rebuilt whole from every change, so apply_change, edit_line
 * and row_of_line are checked together. Lines stay in the order of their numbers, and an edit for
 * a number not yet present adds a line at the end.
 */
#include "src/records/transcript_line.h"

#include <iterator>
#include <map>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "src/state/languages.h"

namespace mirevox {
namespace {

// Builds a line as received; mine is left for the test to set through is_mine, and the fixed id is
// not checked.
TranscriptLine heard(std::string text, std::string translation, std::optional<std::string> language, bool final,
                     bool settled) {
    TranscriptLine l;
    l.text = std::move(text);
    l.translation = std::move(translation);
    l.language = std::move(language);
    l.final = final;
    l.settled = settled;
    l.id = 3;
    return l;
}

// Whose line it is, judged against the user's language, and how its row reads it.
TEST(TranscriptLine, DecidesWhoseLineAndWhatShowsFirst) {
    // Everything a row reads from a line, compared at once so a failure prints the case name.
    struct Shown {
        std::string first, second;
        bool mine, waits;
        std::string speaker;
        bool operator==(const Shown&) const = default;
    };
    struct Case {
        const char* what;
        TranscriptLine line;
        const char* my_lang;
        Shown expected;
    } cases[] = {
        {"mine", heard("안녕하세요", "Hello", "ko", true, true), "ko", {"안녕하세요", "Hello", true, false, "나"}},
        {"mine, untranslated", heard("안녕", "", "ko", false, false), "ko", {"안녕", "", true, false, "나"}},
        {"zh-tw compares as zh", heard("你好", "", "zh", true, false), "zh-tw", {"你好", "", true, false, "나"}},
        {"Filipino is heard as tl", heard("Kumusta", "Hello", "tl", true, true), "fil", {"Kumusta", "Hello", true, false, "나"}},
        {"no language is never mine", heard("hm", "", std::nullopt, true, true), "ko", {"hm", "", false, false, "상대"}},
        {"language case matters", heard("Hi", "", "KO", false, false), "ko", {"Hi", "", false, true, "상대"}},
        {"theirs, translated", heard("Hello", "안녕하세요", "en", false, false), "ko",
         {"안녕하세요", "Hello", false, false, "상대"}},
        {"theirs, provisional", heard("Hel", "", "en", false, false), "ko", {"Hel", "", false, true, "상대"}},
        {"theirs, final unsettled", heard("Hello", "", "en", true, false), "ko", {"Hello", "", false, true, "상대"}},
        {"theirs, final settled", heard("Hello", "", "en", true, true), "ko", {"Hello", "", false, false, "상대"}},
        {"theirs, settled provisional", heard("Hello", "", "en", false, true), "ko", {"Hello", "", false, true, "상대"}},
    };
    // The table shows that a line is mine when its language matches the user's after codes are
    // folded (zh-tw against zh, fil against tl), never when the language is absent, and the match
    // is case-sensitive. A line of mine shows its text first; another speaker's line shows its
    // translation first when there is one. Another speaker's untranslated line waits unless it is
    // both final and settled, while a line of mine never waits.
    for (auto& c : cases) {
        // The row helpers read mine as a stored field, so it must be set from is_mine before they
        // run.
        c.line.mine = is_mine(c.line.language, c.my_lang);
        const TranscriptLine& l = c.line;
        EXPECT_EQ((Shown{first_text(l), second_text(l), l.mine, waits_for_translation(l), speaker_label(l)}), c.expected)
            << c.what;
    }
}

// A made-up line reads as it was asked to, whoever spoke it.
TEST(TranscriptLine, AMadeUpLineReadsItsTextsInTheOrderGiven) {
    struct Case {
        const char* first;
        const char* second;
        bool mine, final, waits;
    } cases[] = {
        {"안녕", "Hello", true, true, false},  {"안녕", "Hello", false, true, false}, {"Hi", "", false, true, false},
        {"Hi", "", false, false, true},        {"안녕", "", true, false, false},
    };
    // line_reading takes the texts in display order, so first and second come back as given
    // whoever spoke. It waits only with no second text, not final and not mine, as the fourth case
    // shows.
    for (const auto& c : cases) {
        const TranscriptLine l = line_reading(c.first, c.second, c.mine, c.final);
        EXPECT_EQ(first_text(l), c.first);
        EXPECT_EQ(second_text(l), c.second);
        EXPECT_EQ(l.mine, c.mine);
        EXPECT_EQ(l.final, c.final);
        EXPECT_EQ(waits_for_translation(l), c.waits) << c.first << c.mine << c.final;
    }
}

TEST(TranscriptLine, TheRowOfALineIsFoundByItsNumber) {
    std::vector<TranscriptLine> lines;
    // An empty list gives row 0.
    EXPECT_EQ(row_of_line(lines, 0), 0u);
    // Each unknown number is appended, so numbers 4, 7 and 8 land in rows 0, 1 and 2.
    for (std::uint64_t id : {4u, 7u, 8u}) edit_line(lines, id).text = std::to_string(id);
    struct Case {
        std::uint64_t id;
        std::size_t row;
    } cases[] = {{4, 0}, {7, 1}, {8, 2}, {9, 3}, {5, 3}, {0, 3}};
    // A number that is present gives its row; any other, whether larger, in between or zero, gives
    // the list size, 3, not an insertion point.
    for (const auto& c : cases) EXPECT_EQ(row_of_line(lines, c.id), c.row) << c.id;
    // An existing line is edited where it is; a new one is added at the end, numbered.
    edit_line(lines, 7).text += "!";
    edit_line(lines, 9);
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[1].text, "7!");
    EXPECT_EQ(lines[3].id, 9u);
}

// The lines kept up to date change by change, in order, are the whole lines the changes make, as
// the session held them when every reply carried its lines whole.
TEST(TranscriptLine, ChangesGiveTheWholeLinesOnRandomChanges) {
    const char* pieces[] = {"", "a", " word", "안녕", " 하세요", "x y", "."};
    const std::optional<std::string> languages[] = {"ko", "en", "zh", std::nullopt};
    // A fixed seed makes every run replay the same 300 sessions.
    std::mt19937 random(22);
    auto pick = [&](const auto& list) { return list[random() % std::size(list)]; };
    for (int session = 0; session < 300; ++session) {
        // Every third session uses zh-tw as the user's language, so the folded comparison is
        // exercised.
        const char* my_lang = session % 3 == 0 ? "zh-tw" : "ko";
        std::vector<TranscriptLine> lines;
        std::map<std::uint64_t, TranscriptLine> expected;  // each line made whole, by number
        // Numbers start at 7'000'000 and rise by one after each final change, so a line stays open
        // until a final change closes it.
        std::uint64_t line_number = 7'000'000;
        for (int step = 0; step < 80; ++step) {
            LineChange change;
            change.line = line_number;
            // operator[] default-constructs an unseen line, so the first change to a number starts
            // from empty texts.
            const TranscriptLine before = expected[line_number];
            auto edit = [&](const std::string& text) {
                // Mostly appended to; now and then cut back to a shorter text, or past its end.
                TextEdit e{random() % 3 == 0 ? random() % (text.size() + 2) : text.size(), {}};
                for (int n = static_cast<int>(random() % 3); n > 0; --n) e.append += pick(pieces);
                return e;
            };
            change.text = edit(before.text);
            // Half the time the translation is left exactly as it was, keeping all of it and
            // appending nothing.
            change.translation = random() % 2 ? edit(before.translation) : TextEdit{before.translation.size(), {}};
            if (random() % 4 == 0) change.translation = TextEdit{0, {}};  // a provisional translation withdrawn
            // Mostly the session's own language, now and then one picked from the list, which
            // includes none.
            change.language = random() % 6 == 0 ? pick(languages) : languages[session % 4];
            change.settled = random() % 2;
            change.final = random() % 8 == 0;
            change.mine = is_mine(change.language, my_lang);
            // After a final change the next step writes to a fresh number, so that line is not
            // touched again.
            if (change.final) ++line_number;

            // The expected line is rebuilt from the previous whole line and every field of the
            // change.
            TranscriptLine& whole = expected[change.line];
            whole.text = std::string(before.text, 0, std::min(change.text.keep, before.text.size())) + change.text.append;
            whole.translation = std::string(before.translation, 0, std::min(change.translation.keep, before.translation.size())) +
                                change.translation.append;
            whole.language = change.language;
            whole.id = change.line;
            whole.mine = change.mine;
            whole.settled = change.settled;
            whole.final = change.final;

            // The path under test: find or add the line by number, then apply only the change.
            apply_change(edit_line(lines, change.line), change);
            std::vector<TranscriptLine> in_order;
            for (const auto& [number, line] : expected) in_order.push_back(line);
            // Comparing whole vectors also checks that no extra line appeared and that the order
            // by number holds.
            ASSERT_EQ(lines, in_order) << "session " << session << " step " << step;
        }
    }
}

}  // namespace
}  // namespace mirevox
