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

// The score table: every path's points, and the order in which paths first received points.
struct ScoreTable {
    ScoreMap scores;
    std::vector<std::string_view> order;

    void add(std::string_view path, double points) {
        auto [it, fresh] = scores.try_emplace(path, 0.0);
        if (fresh) order.push_back(path);
        it->second += points;
    }
};

bool mentions(std::string_view lowered_text, bool text_valid, std::string_view name, bool ascii_term) {
    if (ascii_term && !text_valid) return false;
    return folded_name_in(lowered_text, name, ascii_term);
}

void mention_points(const std::vector<std::string>& texts, const NoteIndex& index, ScoreTable& table) {
    const std::size_t m = texts.size();
    for (std::size_t i = 0; i < m; ++i) {
        const double w = (1.0 / static_cast<double>(m - i)) * 10.0;  // the newest text weighs 10
        const std::string lowered = text::to_lower(texts[i]);
        const bool valid = text::is_valid_utf8(lowered);
        for (std::size_t j = 0; j < index.notes.size(); ++j) {
            const FoldedNote& f = index.folded[j];
            bool named = mentions(lowered, valid, f.title, f.title_ascii_term);
            for (std::size_t a = 0; !named && a < f.aliases.size(); ++a)
                named = mentions(lowered, valid, f.aliases[a], f.alias_ascii_term[a]);
            if (named) table.add(index.notes[j].path, w);
        }
    }
}

void shared_term_points(const std::vector<std::string>& texts, const NoteIndex& index, ScoreTable& table) {
    std::string query;
    const std::size_t first = texts.size() > 3 ? texts.size() - 3 : 0;  // the last three texts
    for (std::size_t i = first; i < texts.size(); ++i) {
        if (i > first) query += ' ';
        query += texts[i];
    }
    std::vector<std::string> terms;
    for (auto& t : extract_terms(query))
        if (std::find(terms.begin(), terms.end(), t) == terms.end()) terms.push_back(std::move(t));

    const double n = static_cast<double>(index.notes.size());
    std::vector<double> sums(index.notes.size(), 0.0);
    for (const auto& t : terms) {  // query order, so that every note adds its terms in that order
        auto it = index.term_notes.find(t);
        if (it == index.term_notes.end()) continue;
        const double w = std::log(1.0 + n / static_cast<double>(it->second.size()));
        for (std::uint32_t note : it->second) sums[note] += w;
    }
    for (std::size_t j = 0; j < sums.size(); ++j)
        if (sums[j] > 0.0) table.add(index.notes[j].path, std::min(sums[j] * 0.5, 4.0));
}

void link_points(const NoteIndex& index, ScoreTable& table) {
    std::vector<std::pair<std::string, double>> seeds;
    ScoreMatches strong{table.order, table.scores};
    while (auto s = strong_matches_next(strong)) seeds.push_back(std::move(*s));

    ScoreMap spread;
    std::vector<std::string_view> neighbours;
    for (const auto& [seed, score] : seeds) {
        for (const NoteLink& link : index.links) {
            if (!link.resolved) continue;
            const bool body = link.relation == kBodyRelation;
            double candidate;
            std::string_view neighbour;
            if (link.source == seed) {
                candidate = (body ? 0.25 : 0.5) * score;
                neighbour = link.target;
            } else if (link.target == seed) {
                candidate = (body ? 0.15 : 0.3) * score;
                neighbour = link.source;
            } else {
                continue;
            }
            if (neighbour == seed) continue;
            auto [it, fresh] = spread.try_emplace(neighbour, 0.0);
            if (fresh) neighbours.push_back(neighbour);
            it->second = std::max(it->second, candidate);
        }
    }
    for (std::string_view nb : neighbours) table.add(nb, spread.find(nb)->second);
}

}  // namespace

namespace {

std::optional<std::pair<std::string, double>> matches_next(ScoreMatches& walk, double threshold) {
    while (walk.next < walk.paths.size()) {
        std::string path(walk.paths[walk.next++]);
        auto it = walk.scores.find(path);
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
    const NoteIndex& index = completed(given, holder);
    ScoreTable table;
    mention_points(texts, index, table);
    shared_term_points(texts, index, table);
    link_points(index, table);

    std::vector<ScoredNote> chosen;
    ScoreMatches weak{table.order, table.scores};
    while (auto c = weak_matches_next(weak)) chosen.push_back({std::move(c->first), c->second});
    std::stable_sort(chosen.begin(), chosen.end(), [](const auto& a, const auto& b) { return a.score > b.score; });
    if (chosen.size() > kChosenNotes) chosen.resize(kChosenNotes);
    return chosen;
}

NoteLookup collect_sorted_map(const std::vector<Note>& notes) {
    std::vector<std::pair<std::string_view, const Note*>> pairs;
    pairs.reserve(notes.size());
    for (const auto& n : notes) pairs.emplace_back(n.path, &n);
    std::stable_sort(pairs.begin(), pairs.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    NoteLookup lookup;
    for (const auto& [path, note] : pairs) lookup.insert_or_assign(lookup.end(), path, note);
    return lookup;
}

NoteContext build_note_context(const ScoredNote& chosen, const Note& note, const NoteLookup& lookup,
                               const NoteIndex& index) {
    std::string full = "종류: " + note.kind;
    for (const auto& p : note.properties) full += "\n" + p.key + ": " + p.value;
    for (const auto& link : index.links) {
        if (link.source != note.path || link.relation == kBodyRelation) continue;
        auto it = lookup.find(link.target);
        full += "\n" + link.relation + ": " + (it != lookup.end() ? it->second->title : link.target);
    }
    full += "\n\n";
    // Wiki links become their link text as written; heading and label go with the brackets.
    WikiLinks links(note.body);
    std::size_t copied = 0;
    while (auto m = links.next_match()) {
        full.append(note.body, copied, m->begin - copied);
        full.append(note.body, m->text_begin, m->text_end - m->text_begin);
        copied = m->end;
    }
    full.append(note.body, copied);
    return {note.title, note.kind, std::string(text::take_utf16(full, kContextUnits)), chosen.score};
}

void note_context_step(std::vector<ScoredNote> ranked, std::size_t limit, const NoteLookup& lookup,
                       const NoteIndex& index, std::vector<NoteContext>& out) {
    for (std::size_t i = 0; i < ranked.size() && i < limit; ++i) {
        auto it = lookup.find(ranked[i].path);
        if (it != lookup.end()) out.push_back(build_note_context(ranked[i], *it->second, lookup, index));
    }
}

std::vector<NoteContext> choose_note_contexts(const std::vector<std::string>& texts, const NoteIndex& index) {
    std::vector<NoteContext> contexts;
    if (texts.empty() || index.notes.empty()) return contexts;
    note_context_step(score_notes(texts, index), kChosenNotes, collect_sorted_map(index.notes), index, contexts);
    return contexts;
}

void notes_to_json(const std::vector<NoteContext>& contexts, std::vector<json::Value>& out) {
    for (const auto& c : contexts) out.push_back(json::Value{{"title", c.title}, {"type", c.kind}, {"text", c.text}});
}

}  // namespace mirevox
