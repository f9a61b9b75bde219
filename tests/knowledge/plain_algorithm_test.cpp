// The index, the search and the scoring take short cuts (gram sets, a term table, remembered
// searches, link lists per path, helpers for the build). These tests hold them to the plain
// algorithm, written out here step by step, on a generated folder of Korean and English notes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <thread>
#include <unordered_map>
#include <unordered_set>

#include "src/knowledge/scoring.h"
#include "src/knowledge/search.h"
#include "src/knowledge/terms.h"
#include "src/text/text.h"
#include "tests/support/notes_folder.h"

namespace mirevox {
namespace {

// The generated notes and a few that lower-case beyond A-Z, use "\r\n" or share a name.
std::vector<NoteFile> folder() {
    // The generated folder gets extra notes with case pairs outside A-Z, a byte order mark,
    // "\r\n", repeated and unresolved links, a link in a property value, and two notes titled
    // Plain in different folders.
    std::vector<NoteFile> files = testing::make_notes_folder(700, 5).files;
    files.push_back({"misc/ÄRGER Über.md", "---\naliases: [ΣΟΦΙΑ, İstanbul]\n---\nDer ÄRGER war groß. ПРИВЕТ мир!\r\nZweite Zeile"});
    files.push_back({"misc/Ünïcödé.md", "\xEF\xBB\xBFΣ final ΣΑΣ and İi and ǅ, Ⅻ, ＡＢＣ [[ÄRGER Über]] [[Nowhere]]"});
    files.push_back({"misc/Plain.md", "---\nowner: [[ärger über]]\nsee: [[Ünïcödé]], [[Ünïcödé]]\n---\nplain words: pricing, 가격, HB-200."});
    files.push_back({"zz/Plain.md", "A second note titled Plain, [[Plain]] [[plain]] ³⁴ ٣٤ x²"});
    // Sorting by path fixes the order of the files given to the build, and so the order in which
    // both the fast code and the plain algorithm walk the notes.
    std::sort(files.begin(), files.end(), [](const auto& a, const auto& b) { return a.path < b.path; });
    return files;
}

// TERM walked with the regular expression itself.
std::vector<std::string> plain_terms(std::string_view s) {
    // TERM only ever sees lower-cased input, and a lower-cased text that is not valid UTF-8 yields
    // no terms at all, which the scanner has to reproduce.
    const std::string lowered = text::to_lower(s);
    std::vector<std::string> out;
    if (!text::is_valid_utf8(lowered)) return out;
    // Each search resumes where the previous match ended, so matches never overlap and come out
    // left to right.
    for (std::size_t at = 0; auto m = TERM().find(lowered, at);) {
        std::string token = lowered.substr(m->first, m->second - m->first);
        at = m->second;
        // Length is counted in Unicode scalars, not bytes: a lone "a" is dropped, while a
        // two-syllable Hangul word of six bytes counts as two and stays.
        if (text::scalar_count(token) >= 2) out.push_back(std::move(token));
    }
    return out;
}

// What the plain algorithm computes anew in every call and that depends on the notes alone:
// lower-cased texts, term sets and document frequencies.
struct Plain {
    // plain_search matches only these texts, so property values, kind and path are never searched.
    std::vector<std::vector<std::string>> lowered;  // title, body, aliases
    // One set per note, in index order, holding the terms of title, aliases, property values and
    // body; a term found twice in a note is held once.
    std::vector<std::unordered_set<std::string>> sets;
    // Built from the deduplicated sets, so a term repeated inside one note still adds one.
    std::unordered_map<std::string, int> df;

    explicit Plain(const NoteIndex& index) {
        for (const Note& n : index.notes) {
            lowered.push_back({text::to_lower(n.title), text::to_lower(n.body)});
            for (const auto& a : n.aliases) lowered.back().push_back(text::to_lower(a));
            std::vector<std::string> values;
            for (const auto& p : n.properties) values.push_back(p.value);
            // Single blanks between the fields keep the last word of one field from running into
            // the first word of the next and forming a term that neither field holds.
            auto terms = plain_terms(n.title + " " + join_texts(n.aliases, " ") + " " + join_texts(values, " ") + " " + n.body);
            sets.emplace_back(terms.begin(), terms.end());
            for (const auto& t : sets.back()) ++df[t];
        }
    }
};

// A note matches when the trimmed, lower-cased query is a substring of its lower-cased title, body
// or any alias. Rows come in index order and stop at limit. An empty query matches every note,
// since find of an empty string returns 0.
std::vector<NoteHit> plain_search(const NoteIndex& index, const Plain& plain, std::string_view typed,
                                  std::size_t limit = kNoteRowLimit) {
    const std::string q = text::to_lower(text::trim(typed));
    std::vector<NoteHit> rows;
    for (std::size_t i = 0; i < index.notes.size() && rows.size() < limit; ++i) {
        const auto& texts = plain.lowered[i];
        const bool match = std::any_of(texts.begin(), texts.end(), [&](const auto& t) { return t.find(q) != std::string::npos; });
        if (match) rows.push_back({index.notes[i].title, index.notes[i].kind, note_snippet(index.notes[i].body)});
    }
    return rows;
}

// Runs four passes: mention points per text, shared-term points from the last three texts, link
// points spread from seeds, then the choice of up to four notes scoring at least 1.0.
std::vector<ScoredNote> plain_score(const std::vector<std::string>& texts, const NoteIndex& index, const Plain& plain) {
    std::unordered_map<std::string, double> scores;
    std::vector<std::string> order;
    // add records the order in which each path first got points, and that order breaks ties in the
    // final stable sort.
    auto add = [&](const std::string& path, double p) {
        if (scores.try_emplace(path, 0.0).second) order.push_back(path);
        scores[path] += p;
    };
    const std::size_t m = texts.size();
    for (std::size_t i = 0; i < m; ++i) {
        // Text i of m gives 10 / (m - i): the newest gives 10, the one before it 5, and the oldest
        // of seven 10/7 ≈ 1.43.
        const double w = (1.0 / static_cast<double>(m - i)) * 10.0;
        const std::string lowered = text::to_lower(texts[i]);
        for (const Note& n : index.notes) {
            bool named = term_matches(lowered, n.title);
            // The loop stops at the first match, so a note named by both its title and an alias in
            // one text still gets w only once.
            for (std::size_t a = 0; !named && a < n.aliases.size(); ++a) named = term_matches(lowered, n.aliases[a]);
            if (named) add(n.path, w);
        }
    }
    const auto& sets = plain.sets;
    const auto& df = plain.df;
    std::string query;
    // With m = 7 the query is texts 4, 5 and 6, joined by blanks.
    for (std::size_t i = m > 3 ? m - 3 : 0; i < m; ++i) query += (query.empty() ? "" : " ") + texts[i];
    std::vector<std::string> qterms;
    // A term typed twice in the query counts only once per note.
    for (auto& t : plain_terms(query))
        if (std::find(qterms.begin(), qterms.end(), t) == qterms.end()) qterms.push_back(t);
    for (std::size_t j = 0; j < index.notes.size(); ++j) {
        double sum = 0.0;
        for (const auto& t : qterms)
            if (sets[j].count(t)) sum += std::log(1.0 + static_cast<double>(index.notes.size()) / df.at(t));
        // The sum is halved and capped at 4.0, so shared terms alone never reach the seed
        // threshold of 5.0.
        if (sum > 0.0) add(index.notes[j].path, std::min(sum * 0.5, 4.0));
    }
    std::vector<std::pair<std::string, double>> seeds;
    for (const auto& p : order)
        if (scores[p] >= 5.0) seeds.emplace_back(p, scores[p]);
    std::unordered_map<std::string, double> spread;
    std::vector<std::string> neighbours;
    for (const auto& [seed, score] : seeds)
        for (const NoteLink& l : index.links) {
            if (!l.resolved) continue;
            // Links with relation "관련" get the smaller shares; the scoring tests expect those
            // shares for links written in a note's body.
            const bool body = l.relation == "관련";
            std::string nb;
            double c;
            // A seed's outgoing links pass 0.5 of its score (0.25 for "관련"), and its incoming
            // links pass 0.3 (0.15).
            if (l.source == seed) {
                c = (body ? 0.25 : 0.5) * score;
                nb = l.target;
            } else if (l.target == seed) {
                c = (body ? 0.15 : 0.3) * score;
                nb = l.source;
            } else {
                continue;
            }
            if (nb == seed) continue;
            if (spread.try_emplace(nb, 0.0).second) neighbours.push_back(nb);
            // A neighbour keeps its largest candidate over all seeds and links, not their sum:
            // candidates 5.27 and 2.84 give 5.27.
            spread[nb] = std::max(spread[nb], c);
        }
    // Spread is added only after every seed's share is read, so seeds can pass points to each
    // other without those points feeding back into the shares.
    for (const auto& nb : neighbours) add(nb, spread[nb]);
    std::vector<ScoredNote> chosen;
    for (const auto& p : order)
        if (scores[p] >= 1.0) chosen.push_back({p, scores[p]});
    // stable_sort keeps the first-points order among equal scores before the list is cut to four.
    std::stable_sort(chosen.begin(), chosen.end(), [](const auto& a, const auto& b) { return a.score > b.score; });
    if (chosen.size() > 4) chosen.resize(4);
    return chosen;
}

// The fixture builds folder()'s index and its Plain once per suite; each test reads them through
// the const references index and plain.
class PlainAlgorithm : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        index_ = new NoteIndex(build_note_index(folder()));
        // Plain reads the index, so it is built after the index and deleted before it.
        plain_ = new Plain(*index_);
    }
    static void TearDownTestSuite() {
        delete plain_;
        delete index_;
    }
    static NoteIndex* index_;
    static Plain* plain_;
    const NoteIndex& index = *index_;
    const Plain& plain = *plain_;
};
NoteIndex* PlainAlgorithm::index_ = nullptr;
Plain* PlainAlgorithm::plain_ = nullptr;

// The index built with five helper threads.
NoteIndex build_with_helpers(const std::vector<NoteFile>& files) {
    std::vector<std::thread> threads;
    std::mutex m;
    // Each job the build hands out starts on a new thread; the lock keeps pushes into threads one
    // at a time.
    Helpers helpers{[&](std::function<void()> job) {
                        std::lock_guard lock(m);
                        threads.emplace_back(std::move(job));
                    },
                    5};
    NoteIndex index = build_note_index(files, helpers);
    // Every thread is joined before the vector goes away, since destroying a joinable std::thread
    // calls std::terminate.
    for (auto& t : threads) t.join();
    return index;
}

// The term table lists every term of the notes' document texts, each with exactly the notes
// that hold it.
void expect_term_table(const NoteIndex& index, const Plain& plain, const std::string& name) {
    std::unordered_map<std::string, std::vector<std::uint32_t>> notes_of;
    // j ascends, so each expected list is in ascending note order, and the table must list its
    // notes in that same order.
    for (std::uint32_t j = 0; j < plain.sets.size(); ++j)
        for (const auto& t : plain.sets[j]) notes_of[t].push_back(j);
    const TermTable& table = index.derived.terms;
    // Equal sizes rule out extra terms that no note holds.
    EXPECT_EQ(table.size(), notes_of.size()) << name;
    for (const auto& [term, notes] : notes_of) {
        const TermTable::Notes found = table.find(term);
        std::vector<std::uint32_t> listed;
        TermTable::for_each_note(found.packed, [&](std::uint32_t n) { listed.push_back(n); });
        EXPECT_EQ(found.count, notes.size()) << name << ": " << term;
        EXPECT_EQ(listed, notes) << name << ": " << term;
    }
    EXPECT_EQ(table.find("zzzz-no-such-term").count, 0u) << name;
}

TEST_F(PlainAlgorithm, TheTermTableHoldsEveryTermWithItsNotes) {
    expect_term_table(index, plain, "plain words, one thread");
    // The helper-built index is checked against plain, the Plain of the single-thread index; that
    // is valid only because both indexes come from the same folder.
    expect_term_table(build_with_helpers(folder()), plain, "plain words, helpers");
    // Many more terms: the tables grow many times while the threads fill them.
    const std::vector<NoteFile> wide = testing::make_notes_folder(400, 9, true).files;
    const NoteIndex one = build_note_index(wide), helped = build_with_helpers(wide);
    const Plain words(one);
    // More than 20000 distinct terms make the table grow repeatedly while it fills.
    EXPECT_GT(words.df.size(), 20000u);
    expect_term_table(one, words, "wide words, one thread");
    expect_term_table(helped, words, "wide words, helpers");
}

TEST_F(PlainAlgorithm, HelpersBuildTheSameIndex) {
    NoteIndex shared = build_with_helpers(folder());
    ASSERT_EQ(shared.notes.size(), index.notes.size());
    for (std::size_t i = 0; i < index.notes.size(); ++i) {
        const Note &a = shared.notes[i], &b = index.notes[i];
        EXPECT_EQ(std::tie(a.path, a.title, a.kind, a.aliases, a.properties, a.body),
                  std::tie(b.path, b.title, b.kind, b.aliases, b.properties, b.body));
    }
    EXPECT_EQ(shared.links, index.links);
    // Searches on the helper-built index must equal plain search on the single-thread one.
    for (const char* q : {"pricing", "가격", "ärger"}) EXPECT_EQ(search_notes(shared, q), plain_search(index, plain, q));
}

TEST_F(PlainAlgorithm, TermsOfTheScannerAreThoseOfTheRegularExpression) {
    // The inputs cover combining marks, full-width, superscript and Arabic-Indic digits,
    // ligatures, emoji and CJK text. "x\xC3" ends inside a two-byte sequence, so it must yield no
    // terms, as plain_terms does.
    for (std::string_view s : {"HB-200 가격은 얼마? -abc snake_case don't", "Σ final ΣΑΣ İi ǅ Ⅻ ＡＢＣ ³⁴ ٣٤ x² ĳ",
                               "emoji 😀ab 中文字 日本語テキスト ﬁne ß a.b- .x -y", "x\xC3", "\u0301a\u0301b 각\u0300"})
        EXPECT_EQ(extract_terms(s), plain_terms(s)) << s;
    // This checks every seventh note body, starting with the first.
    for (std::size_t i = 0; i < index.notes.size(); i += 7)
        ASSERT_EQ(extract_terms(index.notes[i].body), plain_terms(index.notes[i].body)) << index.notes[i].path;
}

// Phrases of the notes and words of no note, typed one character at a time, then erased, each
// prefix searched as the search field does; the limit cuts the common ones short. Blanks and
// punctuation inside a phrase, next to capitals and letters of other scripts, try the pieces
// that the gram sets take around them.
TEST_F(PlainAlgorithm, SearchRowsOrderAndSnippets) {
    // A fixed seed makes the random phrases the same in every run.
    std::mt19937 rng(3);
    std::vector<std::string> phrases = {"ÄRGER", "ärger über", "привет", "σοφια", "İSTANBUL", "ｂｃ", "plain, 가", "hb-2",
                                        "  Pricing  ", "zzzz", "ΣΑΣ", "\r\nzweite", "n 12", "der ärger war groß. привет мир!",
                                        "İi and ǅ, Ⅻ", "words: pricing, 가격, hb-200.", "titled plain, [[plain]] [[p"};
    for (int k = 0; k < 30; ++k) {
        const std::string& body = index.notes[rng() % index.notes.size()].body;
        // Skipping short bodies also keeps body.size() - 60 at 40 or more.
        if (body.size() < 100) continue;
        // Each phrase starts at the first blank at or after a random offset and runs for 4 to 23
        // scalars.
        phrases.emplace_back(text::take_scalars(std::string_view(body).substr(body.find(' ', rng() % (body.size() - 60))), 4 + rng() % 20));
    }
    for (const auto& p : phrases) {
        const std::size_t n = text::scalar_count(p);
        // len runs from 0 to 2n. Up to n it types one scalar more, and after that it erases: for n
        // = 3 the prefixes have 0, 1, 2, 3, 2, 1, 0 scalars, so each search follows the one before
        // it as in the search field.
        for (std::size_t len = 0; len <= 2 * n; ++len) {
            const std::string q(text::take_scalars(p, len <= n ? len : 2 * n - len));
            ASSERT_EQ(search_notes(index, q), plain_search(index, plain, q)) << q;
        }
        const std::string q = text::to_lower(text::trim(p));
        // The row collector takes the query already trimmed and lower-cased, with a limit of 7
        // that cuts common phrases short.
        ASSERT_EQ(collect_note_rows(index, q, 7), plain_search(index, plain, q, 7)) << q;
    }
}

TEST_F(PlainAlgorithm, ScoresAndContexts) {
    std::mt19937 rng(9);
    const NoteLookup lookup = collect_sorted_map(index.notes);
    for (int run = 0; run < 40; ++run) {
        std::vector<std::string> texts;
        // Text counts cycle through 1 to 7, so some runs have fewer than three texts for the
        // query.
        const int m = 1 + run % 7;
        for (int i = 0; i < m; ++i) {
            std::string line = testing::make_sentence(rng, i % 2 == 0);
            const Note& named = index.notes[rng() % index.notes.size()];
            // About half the lines name a random note, by its title or its first alias.
            if (rng() % 2) line += " about " + (named.aliases.empty() || rng() % 2 ? named.title : named.aliases[0]);
            // Every fifth run also names hand-made notes: the one with non-ASCII capitals and the
            // two titled Plain.
            if (run % 5 == 0) line += " ärger über plain";
            texts.push_back(line);
        }
        const auto fast = score_notes(texts, index);
        ASSERT_EQ(fast, plain_score(texts, index, plain)) << texts.back();
        // From here on, plain names this local vector, which hides the fixture member.
        std::vector<NoteContext> plain;
        note_context_step(fast, kChosenNotes, lookup, index, plain);
        // choose_note_contexts must equal scoring followed by one context step with kChosenNotes.
        ASSERT_EQ(choose_note_contexts(texts, index), plain);
    }
}

}  // namespace
}  // namespace mirevox
