#include "src/knowledge/search.h"

#include <cstring>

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

// The first occurrence of `needle` (at least two bytes) in `hay` at or after `from`. Sixteen start
// positions are tested at once on two anchor bytes of the needle; only where both agree are the
// bytes compared. For UTF-8 text the second anchor is a continuation byte when there is one, as
// lead bytes of one script are all alike.
std::size_t find_wide(std::string_view hay, std::string_view needle, std::size_t from) {
    const std::size_t n = needle.size();
    if (hay.size() < n || from > hay.size() - n) return std::string_view::npos;
    std::size_t a = n - 1;
    for (std::size_t k = n - 1; k > 0; --k)
        if ((static_cast<unsigned char>(needle[k]) & 0xC0) == 0x80) {
            a = k;
            break;
        }
    const char* h = hay.data();
    const std::size_t last_start = hay.size() - n;
    std::size_t i = from;
#ifdef __SSE2__
    const __m128i first = _mm_set1_epi8(needle[0]), anchor = _mm_set1_epi8(needle[a]);
    for (; i + 16 <= last_start + 1; i += 16) {
        __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(h + i));
        __m128i y = _mm_loadu_si128(reinterpret_cast<const __m128i*>(h + i + a));
        unsigned mask = static_cast<unsigned>(
            _mm_movemask_epi8(_mm_and_si128(_mm_cmpeq_epi8(x, first), _mm_cmpeq_epi8(y, anchor))));
        while (mask) {
            unsigned bit = static_cast<unsigned>(__builtin_ctz(mask));
            if (std::memcmp(h + i + bit, needle.data(), n) == 0) return i + bit;
            mask &= mask - 1;
        }
    }
#endif
    for (; i <= last_start; ++i)
        if (h[i] == needle[0] && std::memcmp(h + i, needle.data(), n) == 0) return i;
    return std::string_view::npos;
}

std::size_t body_find(std::string_view body, std::string_view query) {
    if (query.size() < 2) return body.find(query);  // memchr
    return find_wide(body, query, 0);
}

}  // namespace

bool note_matches_query(const NoteIndex& index, std::size_t i, std::string_view query) {
    return query.empty() || title_or_alias(index.folded[i], query) || body_find(index.folded_body(i), query) != std::string_view::npos;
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
    : index_(index), query_(query), left_(limit), grams_(query_grams(query)) {}

bool NoteRows::matches(std::size_t i) {
    if (query_.empty() || title_or_alias(index_.folded[i], query_)) return true;
    for (std::uint32_t bit : grams_)
        if (!index_.may_contain(i, bit)) return false;
    return body_find(index_.folded_body(i), query_) != std::string_view::npos;
}

std::optional<NoteHit> NoteRows::next_note_row() {
    while (left_ > 0 && i_ < index_.notes.size()) {
        std::size_t i = i_++;
        if (!matches(i)) continue;
        --left_;
        const Note& n = index_.notes[i];
        return NoteHit{n.title, n.kind, note_snippet(n.body)};
    }
    left_ = 0;
    return std::nullopt;
}

std::vector<NoteHit> collect_note_rows(const NoteIndex& given, std::string_view query, std::size_t limit) {
    std::optional<NoteIndex> holder;
    const NoteIndex& index = completed(given, holder);
    std::vector<NoteHit> rows;
    NoteRows steps(index, query, limit);
    while (auto row = steps.next_note_row()) rows.push_back(std::move(*row));
    return rows;
}

std::vector<NoteHit> search_notes(const NoteIndex& index, std::string_view query) {
    return collect_note_rows(index, text::to_lower(text::trim(query)), kNoteRowLimit);
}

}  // namespace mirevox
