/*
 * Checks score_notes against points worked out by hand: mention weights by text age, capped
 * shared-term points, link shares from seeds, inclusive thresholds and tie order. It also checks
 * the ScoreMatches walkers over a score map. Finally it covers the context text built for a chosen
 * note: its header and property lines, the cut at 1500 UTF-16 units, the step that appends
 * contexts, their JSON form and collect_sorted_map.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "src/knowledge/scoring.h"

namespace mirevox {
namespace {

using Texts = std::vector<std::string>;

TEST(Scoring, MentionSharedTermAndLinkPointsExactly) {
    // Eps's only link is unresolved and its body term is "alphabet", not "alpha", so it scores
    // nothing.
    NoteIndex index = build_note_index({
        {"Alpha.md", "---\naliases: [AL-1]\nowner: [[Beta]]\n---\nbody one"},
        {"Beta.md", "plain"},
        {"Delta.md", "---\nsee: [[Alpha]]\n---\n"},
        {"Eps.md", "---\nref: [[Nowhere]]\n---\nalphabet"},
        {"Gamma.md", "[[Alpha]]"},
    });
    // One text names Alpha by title and alias (counted once) and shares "alpha" and "al-1".
    auto got = score_notes({"Alpha and AL-1"}, index);
    // With five notes, "alpha" is held by Alpha's title and Gamma's body link (df 2), and "al-1"
    // only by Alpha's alias (df 1). Alpha is about 10 + (1.253 + 1.792) × 0.5 ≈ 11.52, which makes
    // it a seed.
    const double alpha = 10.0 + std::min((std::log(1.0 + 5.0 / 2.0) + std::log(1.0 + 5.0 / 1.0)) * 0.5, 4.0);
    // Gamma ≈ 0.626 + 0.15 × 11.52 ≈ 2.35, below Delta's 0.3 × 11.52 ≈ 3.46, which fixes the
    // expected order.
    const double gamma = std::min(std::log(1.0 + 5.0 / 2.0) * 0.5, 4.0) + 0.15 * alpha;  // body link to a seed
    EXPECT_EQ(got, (std::vector<ScoredNote>{
                       {"Alpha.md", alpha},
                       {"Beta.md", 0.5 * alpha},   // typed link from the seed; reaching 5.0 here makes no seed
                       {"Delta.md", 0.3 * alpha},  // typed link to the seed
                       {"Gamma.md", gamma},
                   }));
}

TEST(Scoring, MentionWeightsByAge) {
    NoteIndex index = build_note_index({{"Alpha.md", "x1"}, {"Bravo.md", "x2"}, {"Charlie.md", "x3"}});
    Texts seven{"alpha here", "q1", "q2", "q3", "q4", "q5", "q6"};
    // Alpha is named only in the oldest of seven texts, giving 10/7 ≈ 1.43, enough to be chosen.
    // That text is outside the last three, so it earns no shared points.
    EXPECT_EQ(score_notes(seven, index), (std::vector<ScoredNote>{{"Alpha.md", (1.0 / 7.0) * 10.0}}));

    // Named in the last two texts: 10 + 5 before the shared-term points.
    auto got = score_notes({"q0", "see bravo", "bravo again"}, index);
    // "bravo" is held only by Bravo's title: ln 4 × 0.5 ≈ 0.69.
    const double shared = std::min(std::log(1.0 + 3.0 / 1.0) * 0.5, 4.0);
    EXPECT_EQ(got, (std::vector<ScoredNote>{{"Bravo.md", (1.0 / 2.0) * 10.0 + (1.0 / 1.0) * 10.0 + shared}}));

    // Only the last three texts give shared terms: "x3" in the oldest of four counts for nothing.
    EXPECT_TRUE(score_notes({"x3 x3", "q1", "q2", "q3"}, index).empty());
    // No name or term matches, so nothing reaches 1.0.
    EXPECT_TRUE(score_notes({"nothing to see"}, index).empty());
}

TEST(Scoring, SharedTermPointsAreCappedAndNeverSeed) {
    std::vector<NoteFile> files;
    for (int i = 0; i < 10; ++i) files.push_back({"n" + std::to_string(i) + ".md", "common"});
    files[3].text = "common rare1 rare2 rare3 rare4 rare5";
    NoteIndex index = build_note_index(files);
    auto got = score_notes({"common rare1 rare2 rare3 rare4 rare5"}, index);
    ASSERT_EQ(got.size(), 1u);  // the others have ln 2 × 0.5 < 1.0
    // n3's sum is ln 2 + 5 ln 11 ≈ 12.68; halved that is 6.34, capped to exactly 4.0, so n3 is no
    // seed.
    EXPECT_EQ(got[0], (ScoredNote{"n3.md", 4.0}));
    // Below the cap the points are the halved sum: (0.693 + 2.398) × 0.5 ≈ 1.55.
    EXPECT_EQ(score_notes({"common rare1"}, index),
              (std::vector<ScoredNote>{{"n3.md", (std::log(1.0 + 10.0 / 10.0) + std::log(1.0 + 10.0 / 1.0)) * 0.5}}));
}

TEST(Scoring, SeedAndChoiceThresholdsAreInclusive) {
    NoteIndex index = build_note_index({
        {"c+.md", "---\nnext: [[Target]]\n---\n"},  // a name without terms: no shared-term points
        {"Target.md", ""},
        {"Weak.md", "---\nnext: [[Far]]\n---\n"},
        {"Far.md", ""},
    });
    // Named only in the older of two texts: exactly 5.0, a seed; its target gets 2.5.
    EXPECT_EQ(score_notes({"x c+ y", "nothing"}, index),
              (std::vector<ScoredNote>{{"c+.md", 5.0}, {"Target.md", 2.5}}));
    // Named in the oldest of ten: exactly 1.0 is chosen; of eleven: 0.909 is not.
    Texts ten(10, "q");
    ten[0] = "weak";
    // Weak stays below 5.0, so its link to Far passes nothing. Its name in the oldest of ten texts
    // lies outside the shared-term query.
    EXPECT_EQ(score_notes(ten, index), (std::vector<ScoredNote>{{"Weak.md", (1.0 / 10.0) * 10.0}}));
    ten.insert(ten.begin() + 1, "q");
    EXPECT_TRUE(score_notes(ten, index).empty());
}

TEST(Scoring, NeighbourGetsItsBestCandidateOnly) {
    NoteIndex index = build_note_index({
        {"One.md", "---\nrel: [[Hub]]\n---\n"},
        {"Two.md", "[[Hub]] [[One]]"},
        {"Hub.md", ""},
        {"Loose.md", "[[Two.md]]"},  // unresolved: "Two.md" is a path, not a name
    });
    // Both notes score at least 10 from mentions, so both are seeds: One ≈ 10.55 and Two ≈ 11.35.
    // Hub's candidates are 0.5 × 10.55 ≈ 5.27 from One's typed link and 0.25 × 11.35 ≈ 2.84 from
    // Two's body link.
    auto got = score_notes({"one two"}, index);
    // "one" is in One's title and Two's body, "two" only in Two's title.
    const double one = 10.0 + std::min(std::log(1.0 + 4.0 / 2.0) * 0.5, 4.0);
    const double two = 10.0 + std::min((std::log(1.0 + 4.0 / 2.0) + std::log(1.0 + 4.0 / 1.0)) * 0.5, 4.0);
    // One ends at about 13.39 and Two at about 12.94; each share uses the other seed's score
    // before any spread.
    EXPECT_EQ(got, (std::vector<ScoredNote>{
                       {"One.md", one + 0.25 * two},  // seeds pass points to each other
                       {"Two.md", two + 0.15 * one},
                       {"Hub.md", 0.5 * one},  // the larger of 0.5 × one and 0.25 × two
                   }));
}

TEST(Scoring, TiesKeepTheOrderOfFirstPointsAndAtMostFourAreChosen) {
    std::vector<NoteFile> files;
    for (const char* n : {"nf", "nb", "na", "nd", "ne", "nc"}) files.push_back({std::string(n) + ".md", ""});
    NoteIndex index = build_note_index(files);
    // Each note is named once by the single text and holds one query term that no other note
    // holds, so all six tie.
    auto got = score_notes({"na nb nc nd ne nf"}, index);
    ASSERT_EQ(got.size(), 4u);
    // Ties keep the order of first points, which follows the file list rather than the paths; ne
    // and nc fall past fourth place.
    for (std::size_t i = 0; i < 4; ++i) EXPECT_EQ(got[i].path, files[i].path);
    EXPECT_EQ(got[0].score, got[3].score);
}

TEST(Scoring, MatchesStepThroughTheListInItsOrder) {
    std::vector<std::string> paths{"b", "a", "d", "c", "e"};
    std::vector<std::string_view> order(paths.begin(), paths.end());
    // The scores sit exactly on and just below 5.0 and 1.0, plus a NaN that fails every
    // comparison.
    ScoreMap scores{{"a", 5.0}, {"b", std::nextafter(5.0, 0.0)}, {"c", 1.0}, {"d", std::nextafter(1.0, 0.0)},
                    {"e", std::numeric_limits<double>::quiet_NaN()}};
    auto collect = [&](std::span<const std::string_view> list, auto step) {
        ScoreMatches walk{list, scores};
        std::vector<std::string> out;
        while (auto p = step(walk)) out.push_back(p->first);
        return out;
    };
    // Strong matches need at least 5.0, so only "a" passes; "b" is one step below.
    EXPECT_EQ(collect(order, strong_matches_next), (std::vector<std::string>{"a"}));
    // Weak matches need at least 1.0 and come in list order; "d" is one step below and "e" is NaN.
    EXPECT_EQ(collect(order, weak_matches_next), (std::vector<std::string>{"b", "a", "c"}));
    std::vector<std::string_view> missing{"zz"};
    // A path missing from the map ends the process with a message holding "no entry"; EXPECT_DEATH
    // runs it in a child process.
    EXPECT_DEATH(collect(missing, weak_matches_next), "no entry");
}

TEST(Context, TextLayout) {
    NoteIndex index = build_note_index({
        {"people/Kim.md", ""},
        {"p/Plain.md", "---\ntype: 제품\n---\nHello"},
        {"p/Empty.md", "---\ntags: [a, b]\nnone: []\n---\n"},
        {"p/Linked.md", "---\nowner: [[Kim]]\nhelper: [[Lee]]\nowner: x\n---\n"
                        "[[Kim]] ![[chart.png]] [[Price list#2024|prices]] [[ Price list ]]"},
        {"p/Twice.md", "---\nsee: [[Kim]], [[kim]]\n---\n"},
    });
    auto lookup = collect_sorted_map(index.notes);
    auto ctx = [&](const std::string& path) { return build_note_context({path, 2.5}, *lookup.at(path), lookup, index); };
    // The kind comes from the "type" property, which gets no line of its own: "종류: " and the kind,
    // a blank line, then the body.
    EXPECT_EQ(ctx("p/Plain.md"), (NoteContext{"Plain", "제품", "종류: 제품\n\nHello", 2.5}));
    // Without a type the kind is the folder name "p". A list joins its items with ", ", an empty
    // list leaves the value empty, and an empty body still ends after the blank line.
    EXPECT_EQ(ctx("p/Empty.md").text, "종류: p\ntags: a, b\nnone: \n\n");
    // "owner: x" replaced the link entry in place, so only "helper" links.
    EXPECT_EQ(ctx("p/Linked.md").text, "종류: p\nowner: x\nhelper: Lee\n\nKim !chart.png Price list  Price list ");
    // Each link of a list value gets its own line, and "kim" prints as the title Kim.
    EXPECT_EQ(ctx("p/Twice.md").text, "종류: p\nsee: Kim\nsee: Kim\n\n");
}

TEST(Context, CutAt1500Utf16Units) {
    const std::string header = "종류: 노트\n\n";  // 8 units
    NoteIndex index = build_note_index({
        {"Long.md", [] { std::string s; for (int i = 0; i < 1600; ++i) s += "가"; return s; }()},
        {"Astral.md", std::string(1491, 'a') + "\xF0\x9F\x98\x80" + "b"},
        {"Header.md", "---\nk: " + std::string(2000, 'v') + "\n---\nbody"},
    });
    // Notes at the root get the kind 노트.
    auto lookup = collect_sorted_map(index.notes);
    auto text = [&](const std::string& p) { return build_note_context({p, 1}, *lookup.at(p), lookup, index).text; };
    std::string hangul;
    for (int i = 0; i < 1492; ++i) hangul += "가";
    // Each 가 is one UTF-16 unit: 8 header units + 1492 = 1500.
    EXPECT_EQ(text("Long.md"), header + hangul);
    EXPECT_EQ(text("Astral.md"), header + std::string(1491, 'a'));  // the pair would end at unit 1501
    // The cut falls inside the property line and drops the body: 7 units for "종류: 노트\n", 3 for "k:
    // ", then 1490 v's make 1500.
    EXPECT_EQ(text("Header.md"), "종류: 노트\nk: " + std::string(1500 - 10, 'v'));
}

TEST(Context, StepLookupAndJson) {
    NoteIndex index = build_note_index({{"A.md", "a \"q\"\n줄"}, {"B.md", "b"}, {"c.md", "c"}});
    auto lookup = collect_sorted_map(index.notes);
    std::vector<NoteContext> out;
    // Contexts are appended in the order of the score list, not sorted by title or path: c comes
    // first.
    note_context_step({{"c.md", 3}, {"A.md", 2}, {"B.md", 1}}, 4, lookup, index, out);
    ASSERT_EQ(out.size(), 3u);
    EXPECT_EQ(out[0].title, "c");
    // A limit of zero or an empty score list appends nothing, and out keeps its three entries.
    note_context_step({{"B.md", 1}}, 0, lookup, index, out);
    note_context_step({}, 4, lookup, index, out);
    EXPECT_EQ(out.size(), 3u);

    std::vector<json::Value> values;
    notes_to_json({}, values);
    EXPECT_TRUE(values.empty());
    notes_to_json({out[1]}, values);
    // Members come out in key order, with the quotes and the newline escaped.
    EXPECT_EQ(json::write(values[0]), R"({"text":"종류: 노트\n\na \"q\"\n줄","title":"A","type":"노트"})");

    EXPECT_TRUE(collect_sorted_map({}).empty());
    std::vector<Note> notes{{"b.md", "1", "", {}, {}, ""}, {"B.md", "2", "", {}, {}, ""}, {"b.md", "3", "", {}, {}, ""}};
    auto map = collect_sorted_map(notes);
    ASSERT_EQ(map.size(), 2u);
    // B.md orders before b.md.
    EXPECT_EQ(map.begin()->second->title, "2");
    // Of two notes with the same path, the later one is kept.
    EXPECT_EQ(map.at("b.md")->title, "3");
}

}  // namespace
}  // namespace mirevox
