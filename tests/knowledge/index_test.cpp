/*
 * Tests for build_note_index and the text helpers it uses. Each test passes path/text pairs in and
 * checks the resulting notes (path, title, kind, aliases, properties, body) and the links between
 * them. The small helper one builds an index from a single file, so each case sees one note. The
 * tests cover front-matter parsing, kind and alias rules, name resolution and the markdown filter.
 * They also check that the file-taking build matches the copying one, and that link texts stay
 * valid through copies and moves.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "src/knowledge/note_index.h"

namespace mirevox {
namespace {

using Props = std::vector<NoteProperty>;
using Texts = std::vector<std::string>;

// Builds an index from one file and returns its note. If the path yields no note, the EXPECT
// reports it and at(0) throws, so the test fails instead of reading past the end.
Note one(const std::string& text, const std::string& path = "n.md") {
    NoteIndex index = build_note_index({{path, text}});
    EXPECT_EQ(index.notes.size(), 1u);
    return index.notes.at(0);
}

TEST(NoteIndex, ByteOrderMarkAndCrLfReadLikePlainText) {
    // The same file is written twice: once with a byte order mark and CRLF endings, once with
    // plain LF. The lone "\r" inside "Line\r2" is not a line end, so both bodies keep it, while
    // the trailing line break is trimmed.
    Note a = one("\xEF\xBB\xBF---\r\ntype: 제품\r\nowner: Kim\r\n---\r\nLine 1\r\nLine\r2\r\n");
    Note b = one("---\ntype: 제품\nowner: Kim\n---\nLine 1\nLine\r2\n");
    EXPECT_EQ(a.kind, "제품");
    EXPECT_EQ(a.properties, b.properties);
    EXPECT_EQ(a.body, "Line 1\nLine\r2");
    EXPECT_EQ(a.body, b.body);
}

// Taken together, these cases show the rules for the block. It opens only when the text starts
// with exactly "---" on its own line. It closes at the next line that begins with "---", and text
// after that marker ("--- more") starts the body. An unclosed block leaves the whole text as body.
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
    // The case text is streamed with each failure so the failing row is visible.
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
    // Each front is wrapped in "---" lines over the body "B". Lines starting with "#", lines with
    // an empty key and lines without a colon are dropped, but an indented "# note" is kept as a
    // key. Only the first colon splits, list items join with ", ", keys are case-sensitive, and "-
    // lost" before any key attaches to nothing.
    for (const auto& c : cases) EXPECT_EQ(one("---\n" + c.front + "\n---\nB").properties, c.props) << c.front;
}

TEST(NoteIndex, ManyKeysKeepTheirPlaceAndTheLastValue) {
    // Keys found through the index keep the order of their first appearance (the time it takes
    // is measured by BM_FrontMatterKeys).
    std::string front;
    // There are 20000 distinct keys plus a second k7. The count stays 20000 because the repeat
    // replaces k7's value at index 7 instead of appending.
    constexpr int kKeys = 20000;
    for (int i = 0; i < kKeys; ++i) front += "k" + std::to_string(i) + ": v\n";
    front += "k7: last\n";
    Props props = one("---\n" + front + "---\nB").properties;
    ASSERT_EQ(props.size(), static_cast<std::size_t>(kKeys));
    EXPECT_EQ(props[7], (NoteProperty{"k7", "last"}));
    EXPECT_EQ(props.back(), (NoteProperty{"k" + std::to_string(kKeys - 1), "v"}));
}

TEST(NoteIndex, KindAliasAndTagKeys) {
    // The kind comes from "type" in any letter case, or from "종류", including from a one-item list.
    // When the last such value is empty, the nearest folder is used instead: "deep/sales/Price.md"
    // gives "sales". With no folder the kind is "노트".
    EXPECT_EQ(one("---\ntype: 제품\n---\n").kind, "제품");
    EXPECT_EQ(one("---\nType:\n- 가격표\n---\n").kind, "가격표");
    EXPECT_EQ(one("---\n종류: 회의\n---\n", "a/b.md").kind, "회의");
    EXPECT_EQ(one("---\ntype: ''\n---\n", "sales/Price.md").kind, "sales");
    EXPECT_EQ(one("---\ntype: x\nTYPE: []\n---\n", "deep/sales/Price.md").kind, "sales");
    EXPECT_EQ(one("", "Price.md").kind, "노트");
    // The title is the file name without its extension, and ".MD" is stripped like ".md".
    EXPECT_EQ(one("", "sales/Price.md").title, "Price");
    EXPECT_EQ(one("", "sales/Price.MD").title, "Price");

    // With alias X followed by aliases Y, only Y remains. A later alias list adds Y after X. A
    // [[...]] alias stays plain text, and empty quoted items are dropped.
    EXPECT_EQ(one("---\nalias: X\naliases: Y\n---\n").aliases, Texts{"Y"});
    EXPECT_EQ(one("---\nalias: X\nalias:\n- Y\n---\n").aliases, (Texts{"X", "Y"}));
    EXPECT_EQ(one("---\naliases: [[Other]]\n---\n").aliases, Texts{"[[Other]]"});
    EXPECT_EQ(one("---\nAliases: ['', a, \"\"]\n---\n").aliases, Texts{"a"});

    // Tags are properties even when they hold links.
    Note tagged = one("---\ntags: [[x]]\n---\n");
    EXPECT_EQ(tagged.properties, (Props{{"tags", "[[x]]"}}));
    // A tag key holding [[x]] produces no link.
    EXPECT_TRUE(build_note_index({{"n.md", "---\ntag: [[x]]\n---\n"}}).links.empty());
}

TEST(NoteIndex, TypedAndBodyLinks) {
    // In the front matter, a value holding [[...]] becomes a typed link under its key and leaves
    // the properties. That is why "related", despite its "plain" part, is not among note 1's
    // properties.
    NoteIndex index = build_note_index({
        {"A.md", ""},
        {"n.md", "---\nowner: [[Sales team]]\nrelated: [[A]], plain\n---\n"
                 "[[A#Intro|see A]] [[#Intro]] ![[chart.png]] [[ ]] [[Multi\nline]] [[[x]]"},
    });
    EXPECT_TRUE(index.notes[1].properties.empty());
    // Typed links come first, then body links under "관련". [[A#Intro|see A]] adds nothing here
    // because A.md is already linked through "related", and [[#Intro]] adds nothing either.
    // Unresolved targets keep their text, including the empty [[ ]] and "[x" from [[[x]].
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
    // Names match titles and aliases without regard to letter case. A link to the note's own title
    // is dropped. Repeated body links to one target appear once, while the two typed "see" links
    // in d.md both remain.
    NoteIndex index = build_note_index({
        {"B.md", "[[b]] [[B.md]] [[b]] [[X]]"},                      // self links dropped
        {"a/Plan.md", "---\naliases: [x, Shared]\n---\n"},
        {"b/Plan.md", "---\naliases: [Shared]\n---\n"},
        {"c.md", "---\nsee: [[B]]\n---\n[[B]] [[plan]] [[shared]] [[New Idea]] [[New Idea]]"},
        {"d.md", "---\nsee: [[B]], [[B]]\n---\n"},
        {"X.md", ""},
    });
    // Unresolved targets keep the written text as the target and false as the flag, such as "New
    // Idea".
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
    // The ".md" extension is matched in any letter case, so b.txt is skipped and C.Md becomes
    // notes[1].
    NoteIndex index = build_note_index({{"a.md", "x"}, {"b.txt", "y"}, {"C.Md", "z"}});
    ASSERT_EQ(index.notes.size(), 2u);
    EXPECT_EQ(index.notes[1].title, "C");
}

// Every field of two indexes' notes, and their links.
void expect_same_notes_and_links(const NoteIndex& a, const NoteIndex& b, const std::string& name) {
    // ASSERT returns from the helper on a size mismatch, so the loop below never indexes past the
    // shorter vector.
    ASSERT_EQ(a.notes.size(), b.notes.size()) << name;
    for (std::size_t i = 0; i < a.notes.size(); ++i) {
        const Note &x = a.notes[i], &y = b.notes[i];
        EXPECT_EQ(std::tie(x.path, x.title, x.kind, x.aliases, x.properties, x.body),
                  std::tie(y.path, y.title, y.kind, y.aliases, y.properties, y.body))
            << name << ": " << x.path;
    }
    EXPECT_EQ(a.links, b.links) << name;
}

// Given its files to keep, the build cuts each body out of its file's text: the notes are those
// of the build that copies, whatever stands around the body.
TEST(NoteIndex, TakingTheFilesGivesTheSameNotes) {
    const std::string long_body(3000, 'x');
    const std::vector<std::vector<NoteFile>> cases = {
        {{"a.md", ""}, {"b.md", "x"}, {"c.md", "  \n"}, {"d.txt", "not a note"}},
        {{"bom.md", "\xEF\xBB\xBF---\r\ntype: 제품\r\n---\r\n  Body [[crlf]]\r\n"}, {"crlf.md", "a\r\nb"}},
        {{"bom only.md", "\xEF\xBB\xBF  [[x]] body  "}, {"x.md", "\xEF\xBB\xBF"}},
        {{"front.md", "---\naliases: [A, B]\nowner: [[short]]\n---\n\n  " + long_body + "\n\n"},
         {"short.md", "---\ntitle: t\n---\nbody"}},
        {{"large front.md", "---\nnote: " + long_body + "\n---\nsmall body"}, {"z.MD", "\t[[front]] x \n"}},
    };
    for (std::size_t c = 0; c < cases.size(); ++c) {
        std::vector<NoteFile> given = cases[c];
        NoteIndex taken = build_note_index(std::move(given));
        // The moved-in vector must be left empty, which shows the build took the files rather than
        // copying them.
        EXPECT_TRUE(given.empty());
        // The same files are passed by copy, together with Helpers{}, to give the reference
        // result.
        expect_same_notes_and_links(taken, build_note_index(cases[c], Helpers{}), "case " + std::to_string(c));
    }
}

// The links' texts belong to the index: one copy of each distinct text, kept by every copy and
// move of the index after the one it came from is gone.
TEST(NoteIndex, LinksKeepTheirTextsThroughCopiesAndMoves) {
    const std::vector<NoteLink> expected = {
        {"a.md", "owner", "b.md", true},
        {"a.md", "see", "b.md", true},
        {"a.md", "관련", "Missing", false},
        {"a.md", "관련", "missing", false},  // unresolved texts are told apart by their letter case
        {"b.md", "owner", "a.md", true},
        {"b.md", "관련", "Missing", false},
        {"Long folder name/c.md", "owner", "b.md", true},
        {"Long folder name/c.md", "관련", "a.md", true},
    };
    const std::vector<NoteFile> files = {
        {"a.md", "---\nowner: [[B]]\nsee: [[b]]\n---\n[[a]] [[B]] [[Missing]] [[missing]] [[a.md]]"},
        {"b.md", "---\nowner: [[A]]\n---\n[[Missing]] [[b]]"},
        {"Long folder name/c.md", "---\nowner: [[b]]\n---\n[[c]] [[a]]"},
    };
    // The index is held on the heap so that reset() destroys the original before its copies and
    // moved-to index are checked.
    auto built = std::make_unique<NoteIndex>(build_note_index(files));
    ASSERT_EQ(built->links, expected);
    // Equal texts are one copy.
    const auto& l = built->links;
    // Equal pointers show that repeated texts are stored once. Links 0 and 6 both target "b.md",
    // links 0 and 4 both carry "owner", links 2 and 5 share "Missing", links 0 and 2 share the
    // source, and links 4 and 7 share "a.md".
    EXPECT_EQ(l[0].target.data(), l[6].target.data());
    EXPECT_EQ(l[0].relation.data(), l[4].relation.data());
    EXPECT_EQ(l[2].target.data(), l[5].target.data());
    EXPECT_EQ(l[0].source.data(), l[2].source.data());
    EXPECT_EQ(l[4].target.data(), l[7].target.data());

    // Both the copy constructor and copy assignment are covered.
    NoteIndex copied(*built);
    NoteIndex assigned;
    assigned = *built;
    // A copy views texts of its own, not those of the index it was copied from.
    for (std::size_t k = 0; k < expected.size(); ++k)
        for (const NoteIndex* copy : {&copied, &assigned})
            for (auto text : {&NoteLink::source, &NoteLink::relation, &NoteLink::target})
                EXPECT_NE((copy->links[k].*text).data(), (built->links[k].*text).data()) << k;
    // Unlike a copy, the move is only checked for correct values after built is destroyed.
    NoteIndex moved(std::move(*built));
    built.reset();
    EXPECT_EQ(copied.links, expected);
    EXPECT_EQ(assigned.links, expected);
    EXPECT_EQ(moved.links, expected);
    // Moving into a shared_ptr to const must also keep the texts readable.
    const auto whole = std::make_shared<const NoteIndex>(std::move(moved));
    EXPECT_EQ(whole->links, expected);

    // An index filled in by hand, its links viewing texts that go away, is completed with texts
    // of its own.
    NoteIndex by_hand;
    {
        // These strings die at the end of the block. own_link_texts must therefore give the links
        // copies that are still readable at the check below.
        std::vector<std::string> texts = {"x.md", "owner", "y.md"};
        by_hand.notes.push_back({texts[0], "x", "노트", {}, {}, ""});
        by_hand.notes.push_back({texts[2], "y", "노트", {}, {}, ""});
        by_hand.links.push_back({texts[0], texts[1], texts[2], true});
        own_link_texts(by_hand);
    }
    EXPECT_EQ(by_hand.links, (std::vector<NoteLink>{{"x.md", "owner", "y.md", true}}));
}

TEST(NoteText, UnquoteSplitAndWikiLinks) {
    // unquote_value trims the text, then removes exactly one matching outer pair of quotes. A lone
    // quote or a mismatched pair is left as it is.
    EXPECT_EQ(unquote_value("  'a b'  "), "a b");
    EXPECT_EQ(unquote_value("\"\""), "");
    EXPECT_EQ(unquote_value("'"), "'");
    EXPECT_EQ(unquote_value("'a\""), "'a\"");
    EXPECT_EQ(unquote_value("\"'x'\""), "'x'");  // one pair only
    // Splitting happens at every comma, even inside quotes, so "'x, y'" gives two pieces with
    // stray quotes. Items that are empty after trimming and unquoting are dropped, and that
    // includes a no-break space.
    EXPECT_EQ(split_list_values(" a ,, 'b' ,\"c\", ,"), (Texts{"a", "b", "c"}));
    EXPECT_EQ(split_list_values("'x, y'"), (Texts{"'x", "y'"}));
    EXPECT_EQ(split_list_values(""), Texts{});
    EXPECT_EQ(split_list_values(" '' , \u00A0"), Texts{});
    // Targets are trimmed and cut at "|", so [[ |x]] gives an empty target, while the unclosed
    // "[[x]" gives none.
    EXPECT_EQ(wiki_link_targets("[[ A ]] [[B|c]] [[ |x]] [[x]"), (Texts{"A", "B", ""}));
}

}  // namespace
}  // namespace mirevox
