#include "src/knowledge/search.h"

#include <algorithm>
#include <cstring>
#include <iterator>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

#include "src/text/text.h"

namespace mirevox {
namespace {

bool contains(std::string_view hay, std::string_view needle) { return hay.find(needle) != std::string_view::npos; }

bool title_or_alias(const FoldedNote& f, std::string_view query) {
    if (contains(f.title, query)) return true;
    for (const auto& a : f.aliases)
        if (contains(a, query)) return true;
    return false;
}

char lower_ascii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; }

template <bool Fold>
bool equal_at(const char* h, std::string_view needle) {
    if constexpr (!Fold) return std::memcmp(h, needle.data(), needle.size()) == 0;
    for (std::size_t j = 0; j < needle.size(); ++j)
        if (lower_ascii(h[j]) != needle[j]) return false;
    return true;
}

#ifdef __SSE2__
template <bool Fold>
__m128i load16(const char* p) {
    __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    if constexpr (Fold) {
        // A-Z are the only bytes between '@' and '['; signed compares leave bytes >= 0x80 alone.
        __m128i upper = _mm_and_si128(_mm_cmpgt_epi8(x, _mm_set1_epi8('@')), _mm_cmplt_epi8(x, _mm_set1_epi8('[')));
        x = _mm_add_epi8(x, _mm_and_si128(upper, _mm_set1_epi8(32)));
    }
    return x;
}
#endif

// The first occurrence of `needle` (lower-cased) in `hay`, read with A-Z as a-z when `Fold`. For
// two bytes and more, sixteen start positions are tested at once on two anchor bytes of the
// needle; only where both agree are the bytes compared. For UTF-8 text the second anchor is a
// continuation byte when there is one, as lead bytes of one script are all alike.
template <bool Fold>
std::size_t find_in(std::string_view hay, std::string_view needle) {
    const std::size_t n = needle.size();
    if (n == 0) return 0;
    if (hay.size() < n) return std::string_view::npos;
    std::size_t a = n - 1;
    for (std::size_t k = n - 1; k > 0; --k)
        if ((static_cast<unsigned char>(needle[k]) & 0xC0) == 0x80) {
            a = k;
            break;
        }
    const char* h = hay.data();
    const std::size_t last_start = hay.size() - n;
    std::size_t i = 0;
#ifdef __SSE2__
    const __m128i first = _mm_set1_epi8(needle[0]), anchor = _mm_set1_epi8(needle[a]);
    for (; i + 16 <= last_start + 1; i += 16) {
        __m128i hit = _mm_cmpeq_epi8(load16<Fold>(h + i), first);
        if (a) hit = _mm_and_si128(hit, _mm_cmpeq_epi8(load16<Fold>(h + i + a), anchor));
        unsigned mask = static_cast<unsigned>(_mm_movemask_epi8(hit));
        while (mask) {
            unsigned bit = static_cast<unsigned>(__builtin_ctz(mask));
            if (equal_at<Fold>(h + i + bit, needle)) return i + bit;
            mask &= mask - 1;
        }
    }
#endif
    for (; i <= last_start; ++i)
        if (equal_at<Fold>(h + i, needle)) return i;
    return std::string_view::npos;
}

// A query without a-z finds the same in a body with A-Z folded or not: the cheaper search serves.
bool body_holds(FoldedBody body, std::string_view query, bool query_has_letters) {
    const bool fold = body.fold_ascii && query_has_letters;
    return (fold ? find_in<true>(body.text, query) : find_in<false>(body.text, query)) != std::string_view::npos;
}

bool has_ascii_letters(std::string_view q) {
    return std::any_of(q.begin(), q.end(), [](char c) { return c >= 'a' && c <= 'z'; });
}

}  // namespace

bool note_matches_query(const NoteIndex& index, std::size_t i, std::string_view query) {
    return query.empty() || title_or_alias(index.derived.folded[i], query) || body_holds(index.folded_body(i), query, has_ascii_letters(query));
}

std::string note_snippet(std::string_view body) {
    while (!body.empty()) {
        std::size_t nl = body.find('\n');
        std::string_view line = body.substr(0, nl);
        if (line.ends_with('\r')) line.remove_suffix(1);
        if (!text::trim(line).empty()) return std::string(text::take_scalars(line, 80));
        if (nl == std::string_view::npos) break;
        body.remove_prefix(nl + 1);
    }
    return {};
}

NoteRows::NoteRows(const NoteIndex& index, std::string_view query, std::size_t limit)
    : NoteRows(index, query, limit, nullptr) {}

NoteRows::NoteRows(const NoteIndex& index, std::string_view query, std::size_t limit, const KnownMatches* known)
    : index_(index), query_(query), left_(limit), letters_(has_ascii_letters(query)), known_(known) {
    if (query.empty()) return;
    // Only bodies that hold every gram of the query can hold the query.
    candidates_.assign(index.derived.note_words, ~std::uint64_t{0});
    for (std::uint32_t gram : query_grams(query)) {
        const std::uint64_t* notes = index.notes_with_gram(gram);
        for (std::size_t w = 0; w < candidates_.size(); ++w) candidates_[w] &= notes[w];
    }
    // The titles and aliases are searched in one pass over all of them; a hit counts only when it
    // lies inside one name.
    const auto& d = index.derived;
    named_.assign(index.notes.size(), false);
    for (std::size_t at = 0;;) {
        std::size_t hit = find_in<false>(std::string_view(d.names).substr(at), query);
        if (hit == std::string_view::npos) break;
        hit += at;
        auto span = std::upper_bound(d.name_spans.begin(), d.name_spans.end(), hit,
                                     [](std::size_t pos, const auto& s) { return pos < s.begin; });
        if (span != d.name_spans.begin() && hit + query.size() <= std::prev(span)->end) named_[std::prev(span)->note] = true;
        at = hit + 1;
    }
}

bool NoteRows::matches(std::size_t i) {
    if (query_.empty() || named_[i]) return true;
    if (!(candidates_[i / 64] >> (i % 64) & 1)) return false;
    return body_holds(index_.folded_body(i), query_, letters_);
}

std::optional<NoteHit> NoteRows::next_note_row() {
    while (left_ > 0) {
        std::size_t i;
        if (known_ && k_ < known_->notes.size()) {
            i = known_->notes[k_++];
        } else {
            if (known_) i_ = std::max(i_, known_->end);
            if (i_ >= index_.notes.size()) break;
            i = i_++;
        }
        tested_end_ = i + 1;
        if (!matches(i)) continue;
        --left_;
        found_.push_back(static_cast<std::uint32_t>(i));
        const Note& n = index_.notes[i];
        return NoteHit{n.title, n.kind, note_snippet(n.body)};
    }
    if (left_ > 0) tested_end_ = index_.notes.size();  // every note was looked at
    left_ = 0;
    return std::nullopt;
}

KnownMatches NoteRows::learnt() const { return {std::string(query_), found_, tested_end_}; }

namespace {

std::vector<NoteHit> walk(const NoteIndex& index, std::string_view query, std::size_t limit, const KnownMatches* known,
                          KnownMatches* learnt) {
    std::vector<NoteHit> rows;
    NoteRows steps(index, query, limit, known);
    while (auto row = steps.next_note_row()) rows.push_back(std::move(*row));
    if (learnt) *learnt = steps.learnt();
    return rows;
}

constexpr std::size_t kRememberedSearches = 8;

}  // namespace

std::vector<NoteHit> collect_note_rows(const NoteIndex& given, std::string_view query, std::size_t limit) {
    std::optional<NoteIndex> holder;
    const NoteIndex& index = completed(given, holder);
    return walk(index, query, limit, nullptr, nullptr);
}

std::vector<NoteHit> search_notes(const NoteIndex& given, std::string_view typed) {
    const std::string query = text::to_lower(text::trim(typed));
    std::optional<NoteIndex> holder;
    const NoteIndex& index = completed(given, holder);
    SearchMemo& memo = *index.derived.search_memo;
    // The longest remembered query that this one holds tells which notes can match.
    std::optional<KnownMatches> known;
    if (!query.empty()) {
        std::lock_guard lock(memo.mutex);
        for (const auto& k : memo.recent)
            if (query.find(k.query) != std::string::npos && (!known || k.query.size() > known->query.size())) known = k;
    }
    KnownMatches learnt;
    std::vector<NoteHit> rows = walk(index, query, kNoteRowLimit, known ? &*known : nullptr, &learnt);
    if (!query.empty()) {
        std::lock_guard lock(memo.mutex);
        std::erase_if(memo.recent, [&](const KnownMatches& k) { return k.query == query; });
        memo.recent.insert(memo.recent.begin(), std::move(learnt));
        if (memo.recent.size() > kRememberedSearches) memo.recent.pop_back();
    }
    return rows;
}

}  // namespace mirevox
