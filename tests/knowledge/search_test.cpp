/*
 * Checks search_notes, collect_note_rows and note_snippet on a six-note index. It covers matching
 * of a trimmed, case-insensitive query within titles, aliases and bodies, the title, kind and
 * snippet of each row, and the row limits. It also searches an index filled by hand.
 */
#include <gtest/gtest.h>

#include "src/knowledge/search.h"

namespace mirevox {
namespace {

std::vector<std::string> titles(const std::vector<NoteHit>& rows) {
    std::vector<std::string> out;
    for (const auto& r : rows) out.push_back(r.title);
    return out;
}

class Search : public ::testing::Test {
protected:
    NoteIndex index = build_note_index({
        {"a/Price list.md", "---\ntype: 제품\n---\nPrices of HB-200"},
        {"b.md", "---\naliases: [Cheap PRICES]\n---\n첫 줄"},
        {"c.md", "Nothing here\nbut the PRICE in line two"},
        {"price/d.md", "---\nowner: price\ncost: price\n---\n가격표를 보내 주세요"},
        {"e.md", ""},
        {"f.md", "\n   \n\t" + std::string(100, 'x') + "\nrest"},
    });
};

TEST_F(Search, TrimmedCaseInsensitiveInTitleAliasesAndBody) {
    // The ideographic space U+3000 is trimmed too. d never matches "price" although its folder and
    // both property values hold it.
    EXPECT_EQ(titles(search_notes(index, "  Price \u3000")), (std::vector<std::string>{"Price list", "b", "c"}));
    EXPECT_EQ(titles(search_notes(index, "pri")), (std::vector<std::string>{"Price list", "b", "c"}));
    EXPECT_EQ(titles(search_notes(index, "가격")), (std::vector<std::string>{"d"}));  // kind, keys, folder: not searched
    EXPECT_EQ(titles(search_notes(index, "제품")), (std::vector<std::string>{}));
    EXPECT_EQ(titles(search_notes(index, "two")), (std::vector<std::string>{"c"}));
    // A query of blanks trims to empty and matches all six notes.
    EXPECT_EQ(titles(search_notes(index, " \t")).size(), 6u);
    // Matches never reach from one body into the next.
    EXPECT_TRUE(search_notes(index, "two가").empty());
    // The NUL stays in the query, and no text holds it.
    EXPECT_TRUE(search_notes(index, std::string("hb-200\0", 7)).empty());
}

TEST_F(Search, RowsAndSnippets) {
    auto rows = collect_note_rows(index, "", 500);
    ASSERT_EQ(rows.size(), 6u);
    EXPECT_EQ(rows[0], (NoteHit{"Price list", "제품", "Prices of HB-200"}));
    // d has no type, so its kind is its folder "price"; e at the root gets 노트 and an empty
    // snippet.
    EXPECT_EQ(rows[3], (NoteHit{"d", "price", "가격표를 보내 주세요"}));
    EXPECT_EQ(rows[4], (NoteHit{"e", "노트", ""}));
    // f's snippet skips the blank lines and stops at 80 scalars.
    EXPECT_EQ(rows[5].snippet, std::string(80, 'x'));
    // Blank "\r\n" lines are skipped, but the first line keeps its leading blanks: 2 blanks, 가 and
    // 77 y's make 80 scalars.
    EXPECT_EQ(note_snippet("\r\n \r\n  가" + std::string(90, 'y') + "\r\nz"), "  가" + std::string(77, 'y'));
    EXPECT_EQ(titles(collect_note_rows(index, "", 2)), (std::vector<std::string>{"Price list", "b"}));
    EXPECT_TRUE(collect_note_rows(index, "", 0).empty());
}

TEST(SearchLimit, At500RowsInPathOrder) {
    std::vector<NoteFile> files;
    for (int i = 0; i < 600; ++i) files.push_back({"n" + std::to_string(1000 + i) + ".md", "common word"});
    NoteIndex index = build_note_index(files);
    auto rows = search_notes(index, "WORD");
    // All 600 notes hold "word", and rows stop at 500 in path order.
    ASSERT_EQ(rows.size(), 500u);
    EXPECT_EQ(rows.front().title, "n1000");
    EXPECT_EQ(rows.back().title, "n1499");
}

TEST(SearchDirect, IndexFilledWithoutBuildIsCompletedFirst) {
    NoteIndex index;
    // These notes are pushed in without build_note_index, yet the search must still find both the
    // alias and the body.
    index.notes.push_back({"x.md", "X", "노트", {"Alias"}, {}, "Body"});
    EXPECT_EQ(search_notes(index, "alias").size(), 1u);
    EXPECT_EQ(search_notes(index, "body").size(), 1u);
}

}  // namespace
}  // namespace mirevox
