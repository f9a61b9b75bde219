/*
 * Ranks the notes of an index against the latest conversation texts and builds context records for
 * the chosen ones. score_notes fills one ScoreTable in three passes, and their order matters:
 * mention points for notes whose title or an alias occurs in a text, points for terms shared with
 * the last three texts, then link points spread from paths that already reach kSeedThreshold. The
 * table is then filtered at kChoiceThreshold, stably sorted by score and cut to kChosenNotes.
 * context_of writes one note's kind, properties, non-body links and body into a single text;
 * build_note_context and choose_note_contexts supply its title and link lookups, from a sorted
 * path map or from the index's own tables.
 */
#include "src/knowledge/scoring.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "src/knowledge/terms.h"
#include "src/text/text.h"

namespace mirevox {
namespace {

const std::string_view kBodyRelation = "관련";

// The score table: every path's points (by path id), and the order in which paths first received
// points.
struct ScoreTable {
    // Points per path id; starts at zero for every path of the index.
    std::vector<double> scores;
    // Whether a path has been added yet; it keeps order free of duplicates.
    std::vector<bool> held;
    // Path ids in the order of their first add call; ties in the final stable sort fall back on
    // this order.
    std::vector<std::uint32_t> order;

    explicit ScoreTable(std::size_t paths) : scores(paths, 0.0), held(paths, false) {}
    // The path id must be below the size given to the constructor. The first call for a path
    // records it in order, whatever its points.
    void add(std::uint32_t path, double points) {
        if (!held[path]) {
            held[path] = true;
            order.push_back(path);
        }
        scores[path] += points;
    }
};

// An ASCII term is never reported for text that is not valid UTF-8; any other name is looked up as
// usual.
bool mentions(std::string_view lowered_text, bool text_valid, std::string_view name, bool ascii_term) {
    if (ascii_term && !text_valid) return false;
    return folded_name_in(lowered_text, name, ascii_term);
}

// Notes whose title or an alias may occur in the text: those with a name whose hash equals that
// of some piece of the text of the same length. Ascending.
std::vector<std::uint32_t> named_candidates(std::string_view text, const NoteIndexDerived& d) {
    std::vector<std::uint32_t> out;
    // Rolling hashes: for each window, prefix[p + n] - prefix[p] * power gives the hash of text[p,
    // p + n). All arithmetic wraps modulo 2^64.
    const std::vector<std::uint64_t> prefix = NoteIndexDerived::name_hash_prefixes(text);
    for (std::uint32_t n : d.name_sizes) {
        // Once one name size exceeds the text, no window exists; the break also skips every later
        // size.
        if (n > text.size()) break;
        const std::uint64_t power = NoteIndexDerived::name_hash_power(n);
        for (std::size_t p = 0; p + n <= text.size(); ++p) {
            const std::uint64_t h = prefix[p + n] - prefix[p] * power;
            const std::uint64_t bit = h % NoteIndexDerived::kNameBits;
            // The bit set is a cheap filter. A clear bit rules the hash out without a map lookup,
            // while a set bit may still be a collision.
            if (!(d.name_bits[bit / 64] >> (bit % 64) & 1)) continue;
            if (auto it = d.name_notes.find(h); it != d.name_notes.end()) out.insert(out.end(), it->second.begin(), it->second.end());
        }
    }
    // A note can turn up at several positions and sizes. Sorting and then removing duplicates
    // leaves each note once, in ascending note order.
    std::sort(out.begin(), out.end());
    out.erase(std::unique(out.begin(), out.end()), out.end());
    return out;
}

void mention_points(const std::vector<std::string>& texts, const NoteIndex& index, ScoreTable& table) {
    const std::size_t m = texts.size();
    const auto& d = index.derived;
    for (std::size_t i = 0; i < m; ++i) {
        // The weight is 10 / (distance from the end). With seven texts, the newest (i = 6) gives
        // 10, i = 5 gives 5, and the oldest gives 10/7 ≈ 1.43.
        const double w = (1.0 / static_cast<double>(m - i)) * 10.0;  // the newest text weighs 10
        const std::string lowered = text::to_lower(texts[i]);
        const bool valid = text::is_valid_utf8(lowered);
        for (std::uint32_t j : named_candidates(lowered, d)) {  // note order, like a walk of all notes
            const FoldedNote& f = d.folded[j];
            // Hash candidates are checked against the real text. A note earns the text's weight at
            // most once, however many of its names match, because the alias loop stops at the
            // first match.
            bool named = mentions(lowered, valid, f.title, f.title_ascii_term);
            for (std::size_t a = 0; !named && a < f.aliases.size(); ++a)
                named = mentions(lowered, valid, f.aliases[a], f.alias_ascii_term[a]);
            if (named) table.add(d.note_path[j], w);
        }
    }
}

void shared_term_points(const std::vector<std::string>& texts, const NoteIndex& index, ScoreTable& table) {
    std::string query;
    // With two texts, first is 0 and both are joined; with ten texts, first is 7.
    const std::size_t first = texts.size() > 3 ? texts.size() - 3 : 0;  // the last three texts
    for (std::size_t i = first; i < texts.size(); ++i) {
        if (i > first) query += ' ';
        query += texts[i];
    }
    std::vector<std::string> terms;
    // Duplicate terms are dropped and the first occurrence's order is kept, so a term repeated in
    // the query still counts once per note.
    for (auto& t : extract_terms(query))
        if (std::find(terms.begin(), terms.end(), t) == terms.end()) terms.push_back(std::move(t));

    const double n = static_cast<double>(index.notes.size());
    std::vector<double> sums(index.notes.size(), 0.0);
    for (const auto& t : terms) {  // query order, so that every note adds its terms in that order
        const TermTable::Notes notes = index.derived.terms.find(t);
        if (notes.count == 0) continue;
        // Rarer terms weigh more. With 100 notes, a term found in 4 notes gives log(26) ≈ 3.26,
        // and one found in every note gives log(2) ≈ 0.69.
        const double w = std::log(1.0 + n / static_cast<double>(notes.count));
        TermTable::for_each_note(notes.packed, [&](std::uint32_t note) { sums[note] += w; });
    }
    // Half the summed weight, capped at 4 points. A sum of 3.95 gives 1.98. Because of the cap,
    // shared terms alone stay below kSeedThreshold (5).
    for (std::size_t j = 0; j < sums.size(); ++j)
        if (sums[j] > 0.0) table.add(index.derived.note_path[j], std::min(sums[j] * 0.5, 4.0));
}

void link_points(const NoteIndex& index, ScoreTable& table) {
    const auto& d = index.derived;
    // Seeds and their scores are copied before any link point is added. Points given here
    // therefore never create new seeds or feed back into a seed's spread.
    std::vector<std::pair<std::uint32_t, double>> seeds;  // fixed before any link point is given
    for (std::uint32_t path : table.order)
        if (table.scores[path] >= kSeedThreshold) seeds.emplace_back(path, table.scores[path]);

    std::vector<double> spread(d.paths.size(), 0.0);
    std::vector<bool> held(d.paths.size(), false);
    std::vector<std::uint32_t> neighbours;
    for (const auto& [seed, score] : seeds) {
        // The resolved links that start or end at the seed, in link order.
        for (std::uint32_t k = d.touching_at[seed]; k < d.touching_at[seed + 1]; ++k) {
            const std::uint32_t l = d.touching[k];
            const bool body = index.links[l].relation == kBodyRelation;
            double candidate;
            std::uint32_t neighbour;
            // An outgoing link passes half the seed's score, and an incoming link 0.3; links of
            // the body relation pass half of that. A seed at 10 gives its target 5 (2.5 for a body
            // link) and its source 3 (1.5).
            if (d.link_source[l] == seed) {
                candidate = (body ? 0.25 : 0.5) * score;
                neighbour = d.link_target[l];
            } else {
                candidate = (body ? 0.15 : 0.3) * score;
                neighbour = d.link_source[l];
            }
            // A link from a path to itself gives nothing.
            if (neighbour == seed) continue;
            if (!held[neighbour]) {
                held[neighbour] = true;
                neighbours.push_back(neighbour);
            }
            // A neighbour keeps its single best offer, not a sum. Offers of 2.5 and 3 from two
            // seeds leave 3.
            spread[neighbour] = std::max(spread[neighbour], candidate);
        }
    }
    // Neighbours are added in the order they were first reached. A neighbour that is also a seed
    // gets these points on top of its own.
    for (std::uint32_t nb : neighbours) table.add(nb, spread[nb]);
}

}  // namespace

namespace {

// Resumes at walk.next and advances it past every path tested, including the one returned, so the
// next call continues after it.
std::optional<std::pair<std::string, double>> matches_next(ScoreMatches& walk, double threshold) {
    while (walk.next < walk.paths.size()) {
        std::string path(walk.paths[walk.next++]);
        auto it = walk.scores.find(path);
        // Every listed path is required to have a score entry.
        if (it == walk.scores.end()) {
            std::fprintf(stderr, "score table has no entry for a listed note path\n");
            std::abort();
        }
        if (it->second >= threshold) return std::pair{std::move(path), it->second};
    }
    return std::nullopt;
}

}  // namespace

std::optional<std::pair<std::string, double>> strong_matches_next(ScoreMatches& walk) {
    return matches_next(walk, kSeedThreshold);
}

std::optional<std::pair<std::string, double>> weak_matches_next(ScoreMatches& walk) {
    return matches_next(walk, kChoiceThreshold);
}

std::vector<ScoredNote> score_notes(const std::vector<std::string>& texts, const NoteIndex& given) {
    std::optional<NoteIndex> holder;
    // index may refer into holder, so holder is declared first and outlives every use of index.
    const NoteIndex& index = completed(given, holder);
    ScoreTable table(index.derived.paths.size());
    mention_points(texts, index, table);
    shared_term_points(texts, index, table);
    link_points(index, table);

    std::vector<ScoredNote> chosen;
    for (std::uint32_t path : table.order)
        if (table.scores[path] >= kChoiceThreshold) chosen.push_back({std::string(index.derived.paths[path]), table.scores[path]});
    // The sort is descending and stable, so equal scores keep the order in which paths first got
    // points.
    std::stable_sort(chosen.begin(), chosen.end(), [](const auto& a, const auto& b) { return a.score > b.score; });
    if (chosen.size() > kChosenNotes) chosen.resize(kChosenNotes);
    return chosen;
}

// pairs point into notes, so the returned map is valid only while that vector lives unchanged.
NoteLookup collect_sorted_map(const std::vector<Note>& notes) {
    std::vector<std::pair<std::string_view, const Note*>> pairs;
    pairs.reserve(notes.size());
    for (const auto& n : notes) pairs.emplace_back(n.path, &n);
    // The stable sort keeps vector order among equal paths. insert_or_assign then lets the later
    // note of a path overwrite the earlier one; for notes at positions 0 and 3 with the same path,
    // note 3 remains.
    std::stable_sort(pairs.begin(), pairs.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    NoteLookup lookup;
    for (const auto& [path, note] : pairs) lookup.insert_or_assign(lookup.end(), path, note);
    return lookup;
}

namespace {

// The context of one note; `title_of` gives the title of the note at a path, when there is one,
// and `links_from` calls its argument for each link that starts at the note, in link order.
template <class TitleOf, class LinksFrom>
NoteContext context_of(const ScoredNote& chosen, const Note& note, TitleOf&& title_of, LinksFrom&& links_from) {
    // The text opens with the kind line, followed by one "key: value" line per property, in
    // property order.
    std::string full = "종류: " + note.kind;
    for (const auto& p : note.properties) full += "\n" + p.key + ": " + p.value;
    links_from([&](const NoteLink& link) {
        // Body-relation links add no line.
        if (link.relation == kBodyRelation) return;
        const std::string* title = title_of(link.target);
        full += '\n';
        full += link.relation;
        full += ": ";
        // A link whose target has no note is shown by its target path.
        full += title ? std::string_view(*title) : link.target;
    });
    full += "\n\n";
    // Wiki links become their link text as written; heading and label go with the brackets.
    WikiLinks links(note.body);
    // Text between wiki links is copied unchanged. Each link is replaced by its text range, and
    // the rest after the last link is appended.
    std::size_t copied = 0;
    while (auto m = links.next_match()) {
        full.append(note.body, copied, m->begin - copied);
        full.append(note.body, m->text_begin, m->text_end - m->text_begin);
        copied = m->end;
    }
    full.append(note.body, copied);
    // Only the whole text is cut, to kContextUnits UTF-16 units, so a long body can push the end
    // of the text out.
    return {note.title, note.kind, std::string(text::take_utf16(full, kContextUnits)), chosen.score};
}

}  // namespace

NoteContext build_note_context(const ScoredNote& chosen, const Note& note, const NoteLookup& lookup,
                               const NoteIndex& index) {
    // For a duplicated path, the lookup holds the later note, so that note's title is used.
    auto title_of = [&](std::string_view path) -> const std::string* {
        auto it = lookup.find(path);
        return it != lookup.end() ? &it->second->title : nullptr;
    };
    // Scans every link of the index for each context built, so the cost grows with the total link
    // count.
    auto links_from = [&](auto&& each) {
        for (const auto& link : index.links)
            if (link.source == note.path) each(link);
    };
    return context_of(chosen, note, title_of, links_from);
}

void note_context_step(std::vector<ScoredNote> ranked, std::size_t limit, const NoteLookup& lookup,
                       const NoteIndex& index, std::vector<NoteContext>& out) {
    // A ranked path missing from lookup is skipped but still uses up a place within limit.
    for (std::size_t i = 0; i < ranked.size() && i < limit; ++i) {
        auto it = lookup.find(ranked[i].path);
        if (it != lookup.end()) out.push_back(build_note_context(ranked[i], *it->second, lookup, index));
    }
}

std::vector<NoteContext> choose_note_contexts(const std::vector<std::string>& texts, const NoteIndex& given) {
    std::vector<NoteContext> contexts;
    // No texts or no notes: nothing is scored.
    if (texts.empty() || given.notes.empty()) return contexts;
    std::optional<NoteIndex> holder;
    const NoteIndex& index = completed(given, holder);
    const auto& d = index.derived;
    // The index's own path table stands in for the sorted lookup: it too gives, for every path,
    // the last note with that path.
    auto title_of = [&](std::string_view path) -> const std::string* {
        auto it = d.last_note_of.find(path);
        return it != d.last_note_of.end() ? &index.notes[it->second].title : nullptr;
    };
    // score_notes returns at most kChosenNotes notes, best first. Paths without a note are skipped
    // here.
    for (const ScoredNote& chosen : score_notes(texts, index)) {
        auto it = d.last_note_of.find(chosen.path);
        if (it == d.last_note_of.end()) continue;
        const Note& note = index.notes[it->second];
        // The note's path id selects its range of leaving links.
        const std::uint32_t path = d.note_path[it->second];
        auto links_from = [&](auto&& each) {
            for (std::uint32_t k = d.leaving_at[path]; k < d.leaving_at[path + 1]; ++k) each(index.links[d.leaving[k]]);
        };
        contexts.push_back(context_of(chosen, note, title_of, links_from));
        if (contexts.size() == kChosenNotes) break;
    }
    return contexts;
}

// Only title, kind and text are written; the score is not sent.
void notes_to_json(const std::vector<NoteContext>& contexts, std::vector<json::Value>& out) {
    for (const auto& c : contexts) out.push_back(json::Value{{"title", c.title}, {"type", c.kind}, {"text", c.text}});
}

}  // namespace mirevox
