#include <gtest/gtest.h>

#include "src/knowledge/note_index.h"

namespace mirevox {
namespace {

using Props = std::vector<NoteProperty>;
using Texts = std::vector<std::string>;

Note one(const std::string& text, const std::string& path = "n.md") {
    NoteIndex index = build_note_index({{path, text}});
    EXPECT_EQ(index.notes.size(), 1u);
    return index.notes.at(0);
}

TEST(NoteIndex, ByteOrderMarkAndCrLfReadLikePlainText) {
    Note a = one("\xEF\xBB\xBF---\r\ntype: 제품\r\nowner: Kim\r\n---\r\nLine 1\r\nLine\r2\r\n");
    Note b = one("---\ntype: 제품\nowner: Kim\n---\nLine 1\nLine\r2\n");
    EXPECT_EQ(a.kind, "제품");
    EXPECT_EQ(a.properties, b.properties);
    EXPECT_EQ(a.body, "Line 1\nLine\r2");
    EXPECT_EQ(a.body, b.body);
}

TEST(NoteIndex, FrontMatterOpeningAndClosing) {
    struct Case {
        std::string text;
        Props props;
        std::string body;
    } cases[] = {
        {"---\ntitle: A\n---\nBody", {{"title", "A"}}, "Body"},
        {"---\n---\nx: 1\n---\nB", {{"x", "1"}}, "B"},        // the second "---" is the block's first line
        {"---\n---\nBody", {}, "---\n---\nBody"},               // never closed
        {"---\ntitle: A\nBody", {}, "---\ntitle: A\nBody"},
        {"---\na: 1\n--- more\nrest", {{"a", "1"}}, "more\nrest"},
        {"---\n\n---\n\n  B  \n", {}, "B"},
        {"----\na: 1\n---\nB", {}, "----\na: 1\n---\nB"},
        {" ---\na: 1\n---\nB", {}, "---\na: 1\n---\nB"},        // body is trimmed, the block needs "---" first
        {"---\na: 1\n---", {{"a", "1"}}, ""},
    };
    for (const auto& c : cases) {
        Note n = one(c.text);
        EXPECT_EQ(n.properties, c.props) << c.text;
        EXPECT_EQ(n.body, c.body) << c.text;
    }
}

TEST(NoteIndex, KeyLinesListsAndQuoting) {
    struct Case {
        std::string front;
        Props props;
    } cases[] = {
        {"time: 10:30", {{"time", "10:30"}}},
        {" # note: x", {{"# note", "x"}}},
        {"# note: x\n: y\nfree text", {}},
        {"tags:\n  - a\n\n- b", {{"tags", "a, b"}}},
        {"tags:", {}},
        {"tags: [a, 'b', , 'c']", {{"tags", "a, b, c"}}},
        {"tags: []", {{"tags", ""}}},
        {"tags: [a, b", {{"tags", "a, b"}}},
        {"q: \"quoted\"\nr: 'x\"", {{"q", "quoted"}, {"r", "'x\""}}},
        {"a: 1\nb: 2\na: 3", {{"a", "3"}, {"b", "2"}}},             // a repeated key keeps its place
        {"x: one\nx:\n- two\n-\n- ", {{"x", "one, two, "}}},           // "-" alone is no item, "- " is an empty one
        {"x: ''\nx:\n  -   two  ", {{"x", "two"}}},                     // an empty single value is no value
        {"- lost\nk:\n  - v\nother: o\n- w", {{"k", "v"}, {"other", "o"}}},
        {"Tags: a\ntags: b", {{"Tags", "a"}, {"tags", "b"}}},
    };
    for (const auto& c : cases) EXPECT_EQ(one("---\n" + c.front + "\n---\nB").properties, c.props) << c.front;
}

TEST(NoteIndex, ManyKeysKeepTheirPlaceAndTheLastValue) {
    // Keys found through the index keep the order of their first appearance (the time it takes
    // is measured by BM_FrontMatterKeys).
    std::string front;
    constexpr int kKeys = 20000;
    for (int i = 0; i < kKeys; ++i) front += "k" + std::to_string(i) + ": v\n";
    front += "k7: last\n";
    Props props = one("---\n" + front + "---\nB").properties;
    ASSERT_EQ(props.size(), static_cast<std::size_t>(kKeys));
    EXPECT_EQ(props[7], (NoteProperty{"k7", "last"}));
    EXPECT_EQ(props.back(), (NoteProperty{"k" + std::to_string(kKeys - 1), "v"}));
}

TEST(NoteIndex, KindAliasAndTagKeys) {
    EXPECT_EQ(one("---\ntype: 제품\n---\n").kind, "제품");
    EXPECT_EQ(one("---\nType:\n- 가격표\n---\n").kind, "가격표");
    EXPECT_EQ(one("---\n종류: 회의\n---\n", "a/b.md").kind, "회의");
    EXPECT_EQ(one("---\ntype: ''\n---\n", "sales/Price.md").kind, "sales");
    EXPECT_EQ(one("---\ntype: x\nTYPE: []\n---\n", "deep/sales/Price.md").kind, "sales");
    EXPECT_EQ(one("", "Price.md").kind, "노트");
    EXPECT_EQ(one("", "sales/Price.md").title, "Price");
    EXPECT_EQ(one("", "sales/Price.MD").title, "Price");

    EXPECT_EQ(one("---\nalias: X\naliases: Y\n---\n").aliases, Texts{"Y"});
    EXPECT_EQ(one("---\nalias: X\nalias:\n- Y\n---\n").aliases, (Texts{"X", "Y"}));
    EXPECT_EQ(one("---\naliases: [[Other]]\n---\n").aliases, Texts{"[[Other]]"});
    EXPECT_EQ(one("---\nAliases: ['', a, \"\"]\n---\n").aliases, Texts{"a"});

    // Tags are properties even when they hold links.
    Note tagged = one("---\ntags: [[x]]\n---\n");
    EXPECT_EQ(tagged.properties, (Props{{"tags", "[[x]]"}}));
    EXPECT_TRUE(build_note_index({{"n.md", "---\ntag: [[x]]\n---\n"}}).links.empty());
}

TEST(NoteIndex, TypedAndBodyLinks) {
    NoteIndex index = build_note_index({
        {"A.md", ""},
        {"n.md", "---\nowner: [[Sales team]]\nrelated: [[A]], plain\n---\n"
                 "[[A#Intro|see A]] [[#Intro]] ![[chart.png]] [[ ]] [[Multi\nline]] [[[x]]"},
    });
    EXPECT_TRUE(index.notes[1].properties.empty());
    EXPECT_EQ(index.links, (std::vector<NoteLink>{
                               {"n.md", "owner", "Sales team", false},
                               {"n.md", "related", "A.md", true},
                               {"n.md", "관련", "chart.png", false},
                               {"n.md", "관련", "", false},
                               {"n.md", "관련", "Multi\nline", false},
                               {"n.md", "관련", "[x", false},
                           }));
}

TEST(NoteIndex, NameResolution) {
    NoteIndex index = build_note_index({
        {"B.md", "[[b]] [[B.md]] [[b]] [[X]]"},                      // self links dropped
        {"a/Plan.md", "---\naliases: [x, Shared]\n---\n"},
        {"b/Plan.md", "---\naliases: [Shared]\n---\n"},
        {"c.md", "---\nsee: [[B]]\n---\n[[B]] [[plan]] [[shared]] [[New Idea]] [[New Idea]]"},
        {"d.md", "---\nsee: [[B]], [[B]]\n---\n"},
        {"X.md", ""},
    });
    EXPECT_EQ(index.links, (std::vector<NoteLink>{
                               {"B.md", "관련", "X.md", true},              // the title beats the alias "x"
                               {"c.md", "see", "B.md", true},
                               {"c.md", "관련", "b/Plan.md", true},         // the later of equal titles
                               {"c.md", "관련", "a/Plan.md", true},         // the earlier alias
                               {"c.md", "관련", "New Idea", false},
                               {"d.md", "see", "B.md", true},
                               {"d.md", "see", "B.md", true},
                           }));
}

TEST(NoteIndex, OnlyMarkdownPathsAreIndexed) {
    NoteIndex index = build_note_index({{"a.md", "x"}, {"b.txt", "y"}, {"C.Md", "z"}});
    ASSERT_EQ(index.notes.size(), 2u);
    EXPECT_EQ(index.notes[1].title, "C");
}

TEST(NoteText, UnquoteSplitAndWikiLinks) {
    EXPECT_EQ(unquote_value("  'a b'  "), "a b");
    EXPECT_EQ(unquote_value("\"\""), "");
    EXPECT_EQ(unquote_value("'"), "'");
    EXPECT_EQ(unquote_value("'a\""), "'a\"");
    EXPECT_EQ(unquote_value("\"'x'\""), "'x'");  // one pair only
    EXPECT_EQ(split_list_values(" a ,, 'b' ,\"c\", ,"), (Texts{"a", "b", "c"}));
    EXPECT_EQ(split_list_values("'x, y'"), (Texts{"'x", "y'"}));
    EXPECT_EQ(split_list_values(""), Texts{});
    EXPECT_EQ(split_list_values(" '' , \u00A0"), Texts{});
    EXPECT_EQ(wiki_link_targets("[[ A ]] [[B|c]] [[ |x]] [[x]"), (Texts{"A", "B", ""}));
}

}  // namespace
}  // namespace mirevox
