#include "src/knowledge/note_index.h"

#include <unordered_map>
#include <algorithm>
#include <array>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <exception>
#include <memory>
#include <mutex>
#include <memory_resource>
#include <unordered_set>
#include <utility>
#include <variant>

#include "src/knowledge/terms.h"
#include "src/text/text.h"

namespace mirevox {
namespace {

using text::trim;

const std::string_view kBodyRelation = "관련";

std::string prepare(std::string_view raw) {
    std::string out;
    out.reserve(raw.size());
    for (std::size_t i = 0; i < raw.size(); ++i)
        if (!(raw[i] == '\r' && i + 1 < raw.size() && raw[i + 1] == '\n')) out.push_back(raw[i]);
    return out;
}

// The text without a leading byte-order mark and with "\r\n" read as "\n": a view of the file's
// own text when that changes nothing, else the prepared copy held in `held`.
std::string_view prepare(std::string_view raw, std::string& held) {
    if (raw.starts_with("\xEF\xBB\xBF")) raw.remove_prefix(3);
    if (raw.find("\r\n") == std::string_view::npos) return raw;
    held = prepare(raw);
    return held;
}

// A block between a first line "---" and the first later line that begins with "---"; the first
// line after the opening one always belongs to the block, so two "---" lines in a row do not close it.
struct FrontMatter {
    std::string_view block;
    std::string_view body_source;
};

FrontMatter split_front_matter(std::string_view t) {
    if (!t.starts_with("---\n")) return {{}, t};
    std::size_t close = t.find("\n---", 4);
    if (close == std::string_view::npos) return {{}, t};
    std::size_t body = close + 4;
    if (body < t.size() && t[body] == '\n') ++body;
    return {t.substr(4, close - 4), t.substr(body)};
}

// The rest of a line after a run of white space that must be at least one character long.
std::optional<std::string_view> after_required_space(std::string_view s) {
    std::string_view rest = text::trim_start(s);
    if (rest.size() == s.size()) return std::nullopt;
    return rest;
}

// "- item" or, indented, "  - item": the item text.
std::optional<std::string_view> list_item(std::string_view line) {
    std::string_view s = line;
    if (auto indented = after_required_space(line)) s = *indented;
    if (!s.starts_with('-')) return std::nullopt;
    return after_required_space(s.substr(1));
}

// "key: value": the key is everything before the first colon and may not begin with "#" or ":".
std::optional<std::pair<std::string_view, std::string_view>> key_value(std::string_view line) {
    if (line.empty() || line[0] == '#' || line[0] == ':') return std::nullopt;
    std::size_t colon = line.find(':');
    if (colon == std::string_view::npos) return std::nullopt;
    return std::pair{line.substr(0, colon), line.substr(colon + 1)};
}

using EntryValue = std::variant<std::string, std::vector<std::string>>;

// The entries in the order of their first appearance, found through a hash index so that a block
// with many keys costs time in proportion to its size.
struct Entries {
    std::vector<std::pair<std::string, EntryValue>> list;
    std::unordered_map<std::string, std::size_t> index;  // key to its place in `list`

    EntryValue* find(std::string_view key) {
        auto it = index.find(std::string(key));
        return it == index.end() ? nullptr : &list[it->second].second;
    }
    void set(std::string_view key, EntryValue value) {
        if (EntryValue* v = find(key)) {
            *v = std::move(value);
            return;
        }
        index.emplace(std::string(key), list.size());
        list.emplace_back(std::string(key), std::move(value));
    }
};

Entries read_entries(std::string_view block) {
    Entries entries;
    std::optional<std::string> list_key;
    std::size_t start = 0;
    while (start <= block.size()) {
        std::size_t nl = block.find('\n', start);
        std::string_view line = block.substr(start, nl == std::string_view::npos ? std::string_view::npos : nl - start);
        start = nl == std::string_view::npos ? block.size() + 1 : nl + 1;

        if (list_key) {
            if (auto item = list_item(line)) {
                std::vector<std::string> values;
                if (EntryValue* held = entries.find(*list_key)) {
                    if (auto* l = std::get_if<std::vector<std::string>>(held))
                        values = std::move(*l);
                    else if (auto& single = std::get<std::string>(*held); !single.empty())
                        values.push_back(std::move(single));
                }
                values.push_back(unquote_value(*item));
                entries.set(*list_key, std::move(values));
                continue;
            }
        }
        auto kv = key_value(line);
        if (!kv) continue;
        std::string_view key = trim(kv->first), value = trim(kv->second);
        if (value.empty()) {
            list_key = std::string(key);
        } else {
            list_key.reset();
            if (value.starts_with('[') && !value.starts_with("[[")) {
                value.remove_prefix(1);
                if (value.ends_with(']')) value.remove_suffix(1);
                entries.set(key, split_list_values(value));
            } else {
                entries.set(key, unquote_value(value));
            }
        }
    }
    return entries;
}

struct PendingLink {
    std::string relation;
    std::string text;
};

struct ReadNote {
    Note note;
    std::vector<PendingLink> links;
};

// Pending links kept until every note is read, in blocks of their own that go back whole when
// the build ends.
struct KeptLink {
    std::pmr::string relation;
    std::pmr::string text;
};
using KeptLinks = std::pmr::vector<KeptLink>;

// Reads one note. With `owned`, the file is the caller's to give away: its path and text become
// the note's, the body cut out of the text where it lies, so that no second copy of the text is
// ever held.
ReadNote read_note(const NoteFile& file, NoteFile* owned = nullptr) {
    ReadNote r;
    Note& n = r.note;
    n.path = owned ? std::move(owned->path) : file.path;
    std::string held;
    std::string_view prepared = prepare(file.text, held);
    FrontMatter fm = split_front_matter(prepared);

    std::string kind;
    for (auto& [key, value] : read_entries(fm.block).list) {
        std::vector<std::string> values;
        if (auto* l = std::get_if<std::vector<std::string>>(&value))
            values = std::move(*l);
        else
            values.push_back(std::move(std::get<std::string>(value)));
        std::string lowered = text::to_lower(key);
        if (lowered == "type" || key == "종류") {
            kind = values.empty() ? std::string() : values.front();
        } else if (lowered == "alias" || lowered == "aliases") {
            n.aliases.clear();
            for (auto& v : values)
                if (!v.empty()) n.aliases.push_back(std::move(v));
        } else if (lowered == "tags" || lowered == "tag") {
            n.properties.push_back({key, join_texts(values, ", ")});
        } else {
            std::vector<PendingLink> found;
            for (const auto& v : values)
                for (auto& t : wiki_link_targets(v)) found.push_back({key, std::move(t)});
            if (found.empty())
                n.properties.push_back({key, join_texts(values, ", ")});
            else
                for (auto& l : found) r.links.push_back(std::move(l));
        }
    }

    std::string_view path = n.path;
    std::size_t slash = path.rfind('/');
    std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
    if (ends_with_md(name)) name.remove_suffix(3);
    n.title = std::string(name);

    if (kind.empty() && slash != std::string_view::npos) {
        std::string_view dir = path.substr(0, slash);
        std::size_t prev = dir.rfind('/');
        kind = std::string(prev == std::string_view::npos ? dir : dir.substr(prev + 1));
    }
    n.kind = kind.empty() ? std::string("노트") : std::move(kind);
    for (auto& t : wiki_link_targets(fm.body_source)) r.links.push_back({std::string(kBodyRelation), std::move(t)});
    const std::string_view body = trim(fm.body_source);
    if (owned && held.empty()) {
        // The body is a piece of the text itself: the text is cut down to it.
        const auto begin = static_cast<std::size_t>(body.data() - file.text.data());
        std::string text = std::move(owned->text);
        text.resize(begin + body.size());
        text.erase(0, begin);
        // Kept where it lies: a fitted copy would leave the whole text freed beside it until the
        // load ends. Only a cut that is large beside the body is worth one.
        if (text.capacity() - text.size() > text.size() / 8) text.shrink_to_fit();
        n.body = std::move(text);
    } else {
        n.body = std::string(body);
        if (owned) std::string().swap(owned->text);
    }
    return r;
}

// Pieces of about `per` items each, at least one; more pieces than workers keep them all busy.
std::size_t piece_count(std::size_t items, const Helpers& helpers, std::size_t per) {
    std::size_t wanted = helpers.post ? (helpers.count + 1) * 4 : 1;
    return std::max<std::size_t>(1, std::min(wanted, (items + per - 1) / per));
}
std::pair<std::size_t, std::size_t> piece_range(std::size_t k, std::size_t pieces, std::size_t items) {
    return {items * k / pieces, items * (k + 1) / pieces};
}

// The links found, resolved and checked for repeats; their texts are views of the notes' paths
// and of the pending links, until `own_link_texts` gives them texts of the index's own.
void resolve_links(NoteIndex& index, const std::vector<KeptLinks>& pending, const Helpers& helpers) {
    const auto& folded = index.derived.folded;
    std::unordered_map<std::string_view, std::size_t, TextHash, std::equal_to<>> names;
    names.reserve(index.notes.size() * 2);
    for (std::size_t i = 0; i < index.notes.size(); ++i) names[folded[i].title] = i;
    for (std::size_t i = 0; i < index.notes.size(); ++i)
        for (const auto& alias : folded[i].aliases) names.try_emplace(alias, i);

    const std::size_t pieces = piece_count(index.notes.size(), helpers, 64);
    std::vector<std::vector<NoteLink>> kept(pieces);
    for_each_piece(pieces, helpers, [&](std::size_t k) {
        auto [from, to] = piece_range(k, pieces, index.notes.size());
        std::unordered_set<std::string_view, TextHash> kept_targets;
        for (std::size_t i = from; i < to; ++i) {
            const std::string_view source = index.notes[i].path;
            kept_targets.clear();  // every link kept from this source so far
            for (const auto& p : pending[i]) {
                NoteLink link{source, p.relation, p.text, false};
                if (auto it = names.find(text::to_lower(link.target)); it != names.end()) {
                    link.target = index.notes[it->second].path;
                    link.resolved = true;
                }
                if (link.target == link.source) continue;
                if (!kept_targets.insert(link.target).second && link.relation == kBodyRelation) continue;
                kept[k].push_back(link);
            }
        }
    });
    std::size_t total = 0;
    for (const auto& part : kept) total += part.size();
    index.links.reserve(total);
    for (auto& part : kept) {
        index.links.insert(index.links.end(), part.begin(), part.end());
        std::vector<NoteLink>().swap(part);
    }
}

char lower_ascii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; }

void put_varint(std::string& out, std::uint32_t v) {
    while (v >= 0x80) {
        out.push_back(static_cast<char>(v | 0x80));
        v >>= 7;
    }
    out.push_back(static_cast<char>(v));
}

// The term table while the index is built. Its terms are entered straight into the index's own
// table, each shard under a lock of its own, so that every term is held once however many
// threads meet it. Which notes hold which terms is kept apart, by piece and shard, as the term
// numbers of each note; once every note is read, the note lists are made from those.
class TermCollector {
public:
    TermCollector(TermTable& table, std::size_t pieces)
        : table_(table), locks_(TermTable::kShards), held_(pieces, std::vector<std::vector<std::uint32_t>>(TermTable::kShards)) {
        table_.shards.assign(TermTable::kShards, {});
        for (auto& shard : table_.shards) shard.slots.assign(16, 0);
    }

    // The terms of one note, gathered text by text by one piece, then entered at once.
    class Note {
    public:
        // Adds the terms of a lower-cased text, or of a text that lowers by A-Z alone
        // (`fold_ascii`). The text must stay as it is until `enter`.
        void add(std::string_view lowered, bool fold_ascii = false) {
            WordTokens tokens(lowered);
            while (auto t = tokens.next_view()) {
                if (fold_ascii && std::any_of(t->begin(), t->end(), [](char c) { return c >= 'A' && c <= 'Z'; })) {
                    std::string& folded = folded_.emplace_back(*t);
                    for (char& c : folded) c = lower_ascii(c);
                    t = folded;
                }
                terms_.push_back({TextHash{}(*t), *t});
            }
        }
        void enter(TermCollector& to, std::size_t piece, std::uint32_t note) {
            // Each distinct term once, moved to the front, through a table of its place by hash...
            std::size_t slots = 16;
            while (slots < terms_.size() * 2) slots *= 2;
            seen_.assign(slots, kFree);
            std::array<std::uint32_t, TermTable::kShards + 1> at{};
            std::size_t distinct = 0;
            for (std::size_t k = 0; k < terms_.size(); ++k) {
                std::size_t slot = terms_[k].first & (slots - 1);
                while (seen_[slot] != kFree && terms_[seen_[slot]] != terms_[k]) slot = (slot + 1) & (slots - 1);
                if (seen_[slot] != kFree) continue;
                seen_[slot] = static_cast<std::uint32_t>(distinct);  // kept in front, where nothing moves it again
                terms_[distinct++] = terms_[k];
                ++at[TermTable::shard_of(terms_[k].first) + 1];
            }
            terms_.resize(distinct);
            // ...then shard by shard, each shard's lock taken once.
            for (std::size_t s = 0; s < TermTable::kShards; ++s) at[s + 1] += at[s];
            by_shard_.resize(distinct);
            auto next = at;
            for (std::uint32_t k = 0; k < distinct; ++k) by_shard_[next[TermTable::shard_of(terms_[k].first)]++] = k;
            for (std::size_t s = 0; s < TermTable::kShards; ++s) {
                if (at[s] == at[s + 1]) continue;
                std::vector<std::uint32_t>& held = to.held_[piece][s];
                held.push_back(kNoteMark | note);
                std::lock_guard lock(to.locks_[s]);
                for (std::uint32_t k = at[s]; k < at[s + 1]; ++k) {
                    const auto& [hash, term] = terms_[by_shard_[k]];
                    held.push_back(to.id_of(to.table_.shards[s], hash, term));
                }
            }
            terms_.clear();
            folded_.clear();
        }

    private:
        static constexpr std::uint32_t kFree = 0xFFFFFFFFu;
        std::vector<std::pair<std::size_t, std::string_view>> terms_;  // hash and term, in text order
        std::deque<std::string> folded_;  // A-Z folded copies of terms, where the views point
        std::vector<std::uint32_t> seen_, by_shard_;
    };

    // The note lists of one shard, once every piece has entered its notes.
    void finish_shard(std::size_t s) {
        TermTable::Shard& shard = table_.shards[s];
        const std::size_t terms = shard.entries.size();
        std::vector<std::uint32_t> at(terms + 1, 0);
        for (const auto& piece : held_)
            for (std::uint32_t v : piece[s])
                if (!(v & kNoteMark)) ++at[v + 1];
        for (std::size_t e = 0; e < terms; ++e) at[e + 1] += at[e];
        std::vector<std::uint32_t> notes(at[terms]);
        std::vector<std::uint32_t> next(at.begin(), at.end() - 1);
        for (auto& piece : held_) {  // pieces in note order, and notes in order within a piece
            std::uint32_t note = 0;
            for (std::uint32_t v : piece[s]) {
                if (v & kNoteMark)
                    note = v & ~kNoteMark;
                else
                    notes[next[v]++] = note;
            }
            std::vector<std::uint32_t>().swap(piece[s]);
        }
        for (std::size_t e = 0; e < terms; ++e) {
            TermTable::Entry& entry = shard.entries[e];
            entry.packed_at = static_cast<std::uint32_t>(shard.packed.size());
            entry.count = at[e + 1] - at[e];
            std::uint32_t prev = 0;
            for (std::uint32_t k = at[e]; k < at[e + 1]; ++k) {
                put_varint(shard.packed, notes[k] - prev);
                prev = notes[k];
            }
            entry.packed_size = static_cast<std::uint32_t>(shard.packed.size()) - entry.packed_at;
        }
        shard.packed.shrink_to_fit();
        shard.chars.shrink_to_fit();
        shard.entries.shrink_to_fit();
    }

private:
    static constexpr std::uint32_t kNoteMark = 0x80000000u;

    // The number of a term in its shard, entered when new. Called under the shard's lock.
    static std::uint32_t id_of(TermTable::Shard& shard, std::size_t hash, std::string_view term) {
        std::size_t mask = shard.slots.size() - 1;
        std::size_t slot = hash & mask;
        for (; shard.slots[slot] != 0; slot = (slot + 1) & mask) {
            const TermTable::Entry& e = shard.entries[shard.slots[slot] - 1];
            if (std::string_view(shard.chars).substr(e.term_at, e.term_size) == term) return shard.slots[slot] - 1;
        }
        const auto id = static_cast<std::uint32_t>(shard.entries.size());
        shard.entries.push_back({static_cast<std::uint32_t>(shard.chars.size()), static_cast<std::uint32_t>(term.size()), 0, 0, 0});
        shard.chars.append(term);
        if (shard.slots.size() < shard.entries.size() * 2) {
            // At most half full, as the search expects: twice the slots, every term placed anew.
            shard.slots.assign(shard.slots.size() * 2, 0);
            mask = shard.slots.size() - 1;
            for (std::uint32_t e = 0; e < shard.entries.size(); ++e) {
                const TermTable::Entry& entry = shard.entries[e];
                std::size_t at = TextHash{}(std::string_view(shard.chars).substr(entry.term_at, entry.term_size)) & mask;
                while (shard.slots[at] != 0) at = (at + 1) & mask;
                shard.slots[at] = e + 1;
            }
        } else {
            shard.slots[slot] = id + 1;
        }
        return id;
    }

    TermTable& table_;
    std::vector<std::mutex> locks_;
    std::vector<std::vector<std::vector<std::uint32_t>>> held_;  // piece -> shard -> note marks and term numbers
};

std::uint8_t byte_at(std::string_view s, std::size_t k) { return static_cast<std::uint8_t>(s[k]); }
template <bool Fold>
std::uint8_t folded_at(std::string_view s, std::size_t k) {
    return Fold ? static_cast<std::uint8_t>(lower_ascii(s[k])) : byte_at(s, k);
}
std::uint64_t mix(std::uint64_t x) {  // spreads keys of a small alphabet over all bits
    x ^= x >> 33;
    x *= 0xFF51AFD7ED558CCDull;
    x ^= x >> 33;
    x *= 0xC4CEB9FE1A85EC53ull;
    return x ^ (x >> 33);
}
template <bool Fold = false>
std::uint64_t bytes_at(std::string_view s, std::size_t k, std::size_t n) {
    std::uint64_t x = 0;
    for (std::size_t j = 0; j < n; ++j) x |= std::uint64_t{folded_at<Fold>(s, k + j)} << (8 * j);
    return x;
}
constexpr std::uint32_t kPairAt = NoteIndex::kByteBits, kTripleAt = kPairAt + NoteIndex::kPairBits,
                        kSixAt = kTripleAt + NoteIndex::kTripleBits, kBlankAt = kSixAt + NoteIndex::kSixBits,
                        kBlankPairAt = kBlankAt + NoteIndex::kBlankBits, kMarkAt = kBlankPairAt + NoteIndex::kBlankPairBits;
// The gram of a piece within a space of `size` grams: the lower half for pieces that begin with
// an ASCII byte (the first byte is the lowest of x), the upper half for the others.
std::uint32_t hashed_gram(std::uint64_t x, std::size_t size) {
    const std::uint64_t half = size / 2;
    return static_cast<std::uint32_t>((x & 0x80 ? half : 0) + (mix(x) & (half - 1)));
}

template <bool Fold = false>
std::uint32_t pair_bit(std::string_view s, std::size_t k) {
    return kPairAt + hashed_gram(bytes_at<Fold>(s, k, 2), NoteIndex::kPairBits);
}
template <bool Fold = false>
std::uint32_t triple_bit(std::string_view s, std::size_t k) {
    return kTripleAt + hashed_gram(bytes_at<Fold>(s, k, 3), NoteIndex::kTripleBits);
}
template <bool Fold = false>
std::uint32_t six_bit(std::string_view s, std::size_t k) {
    return kSixAt + hashed_gram(bytes_at<Fold>(s, k, 6), NoteIndex::kSixBits);
}

// ASCII punctuation and other marks: neither a letter, a digit, a blank nor a line end.
bool mark(char c) {
    const unsigned b = static_cast<unsigned char>(c);
    return b < 0x80 && c != ' ' && c != '\n' && (b | 0x20) - 'a' >= 26 && b - '0' >= 10;
}

// The grams around the byte at k when it is a blank (three bytes, the blank and one byte; two
// bytes, the blank and two bytes) or a mark (the three bytes before it and the mark), wherever
// they fit, whatever the characters. Writes at most two.
template <bool Fold = false>
std::size_t grams_around(std::string_view s, std::size_t k, std::uint32_t* out) {
    std::size_t n = 0;
    if (s[k] == ' ') {
        if (k >= 3 && k + 2 <= s.size()) out[n++] = kBlankAt + static_cast<std::uint32_t>(mix(bytes_at<Fold>(s, k - 3, 5)) & (NoteIndex::kBlankBits - 1));
        if (k >= 2 && k + 3 <= s.size())
            out[n++] = kBlankPairAt + static_cast<std::uint32_t>(mix(bytes_at<Fold>(s, k - 2, 5)) & (NoteIndex::kBlankPairBits - 1));
    } else if (k >= 3 && mark(s[k])) {
        out[n++] = kMarkAt + static_cast<std::uint32_t>(mix(bytes_at<Fold>(s, k - 3, 4)) & (NoteIndex::kMarkBits - 1));
    }
    return n;
}

// Pieces are taken only where a character begins (not at a UTF-8 continuation byte): the byte
// value alone decides, so a query and a body that holds it agree on the places.
bool starts_char(std::string_view s, std::size_t k) { return (byte_at(s, k) & 0xC0) != 0x80; }

// The gram set of a lower-cased body, or of a body that lowers by A-Z alone (`Fold`).
// Sets `note_bit` in the word of every gram of the body; `words` holds one word per gram.
template <bool Fold>
void add_body_grams(std::string_view body, std::uint64_t* words, std::uint64_t note_bit) {
    auto set = [words, note_bit](std::uint32_t gram) { words[gram] |= note_bit; };
    for (std::size_t k = 0; k < body.size(); ++k) {
        set(folded_at<Fold>(body, k));
        if (static_cast<unsigned char>(body[k]) < 0x80) {
            std::uint32_t around[2];
            const std::size_t n = grams_around<Fold>(body, k, around);
            for (std::size_t j = 0; j < n; ++j) set(around[j]);
        }
        if (!starts_char(body, k)) continue;
        if (k + 2 <= body.size()) set(pair_bit<Fold>(body, k));
        if (k + 3 <= body.size()) set(triple_bit<Fold>(body, k));
        if (k + 6 <= body.size()) set(six_bit<Fold>(body, k));
    }
}

// The derived data of the notes themselves (not of the links).
void complete_notes(NoteIndex& index, const Helpers& helpers) {
    NoteIndexDerived& d = index.derived;
    const std::size_t count = index.notes.size();
    d.folded.assign(count, FoldedNote{});
    d.folded_bodies.clear();
    // The gram sets are filled a block of 64 notes at a time, one word per gram in a block's
    // scratch, so that a piece writes only whole words of its own.
    const std::size_t blocks = (count + 63) / 64;
    d.note_words = blocks;
    d.gram_notes.assign(NoteIndex::kGrams * blocks, 0);

    const std::size_t pieces = piece_count(blocks, helpers, 1);
    TermCollector terms(d.terms, pieces);
    std::vector<std::vector<std::pair<std::uint32_t, std::string>>> copies(pieces);  // bodies kept lower-cased
    for_each_piece(pieces, helpers, [&](std::size_t k) {
        auto [first_block, end_block] = piece_range(k, pieces, blocks);
        std::vector<std::uint64_t> words(NoteIndex::kGrams);
        TermCollector::Note note_terms;
        for (std::size_t block = first_block; block < end_block; ++block) {
        std::fill(words.begin(), words.end(), 0);
        for (auto i = static_cast<std::uint32_t>(block * 64); i < std::min<std::size_t>(count, block * 64 + 64); ++i) {
            const Note& n = index.notes[i];
            FoldedNote& f = d.folded[i];
            const std::uint64_t note_bit = std::uint64_t{1} << (i % 64);
            f.title = text::to_lower(n.title);
            f.title_ascii_term = is_ascii_term(f.title);
            for (const auto& a : n.aliases) {
                f.aliases.push_back(text::to_lower(a));
                f.alias_ascii_term.push_back(is_ascii_term(f.aliases.back()));
            }
            // The document text is title, aliases, property values and body joined by blanks; no
            // term spans a blank, so its terms are those of its parts.
            note_terms.add(f.title);
            for (const auto& a : f.aliases) note_terms.add(a);
            std::vector<std::string> values;
            values.reserve(n.properties.size());  // the terms point into them
            for (const auto& p : n.properties) note_terms.add(values.emplace_back(text::to_lower(p.value)));
            std::string body;
            if (text::lowers_as_ascii(n.body)) {
                // A-Z and a-z are letters alike, so the terms fall where they fall in the lower-cased body.
                add_body_grams<true>(n.body, words.data(), note_bit);
                note_terms.add(n.body, true);
                f.body_size = n.body.size();
            } else {
                body = text::to_lower(n.body);
                add_body_grams<false>(body, words.data(), note_bit);
                note_terms.add(body);
                f.body_copy = true;
                f.body_size = body.size();
            }
            note_terms.enter(terms, k, i);
            if (f.body_copy) copies[k].emplace_back(i, std::move(body));
        }
        for (std::size_t g = 0; g < NoteIndex::kGrams; ++g) d.gram_notes[g * blocks + block] = words[g];
        }
    });
    std::size_t copied = 0;
    for (const auto& piece : copies)
        for (const auto& c : piece) copied += c.second.size();
    d.folded_bodies.reserve(copied);
    for (auto& piece : copies)
        for (auto& [i, body] : piece) {
            d.folded[i].body_begin = d.folded_bodies.size();
            d.folded_bodies += body;
            std::string().swap(body);
        }

    for_each_piece(TermTable::kShards, helpers, [&](std::size_t s) { terms.finish_shard(s); });

    d.names.clear();
    d.name_spans.clear();
    d.name_notes.clear();
    d.name_bits.assign(NoteIndexDerived::kNameBits / 64, 0);
    std::vector<bool> sizes;
    for (std::uint32_t i = 0; i < count; ++i) {
        const FoldedNote& f = d.folded[i];
        auto add_name = [&](const std::string& name) {
            const auto begin = static_cast<std::uint32_t>(d.names.size());
            d.names += name;
            d.names += '\n';
            d.name_spans.push_back({begin, begin + static_cast<std::uint32_t>(name.size()), i});
            // A name shorter than two characters never counts as mentioned.
            if (text::scalar_count(text::take_scalars(name, 2)) < 2) return;
            const std::uint64_t h = NoteIndexDerived::name_hash_prefixes(name).back();
            auto& notes = d.name_notes[h];
            if (notes.empty() || notes.back() != i) notes.push_back(i);
            const std::uint64_t bit = h % NoteIndexDerived::kNameBits;
            d.name_bits[bit / 64] |= std::uint64_t{1} << (bit % 64);
            if (sizes.size() <= name.size()) sizes.resize(name.size() + 1);
            sizes[name.size()] = true;
        };
        add_name(f.title);
        for (const auto& a : f.aliases) add_name(a);
    }
    d.name_sizes.clear();
    for (std::uint32_t n = 0; n < sizes.size(); ++n)
        if (sizes[n]) d.name_sizes.push_back(n);
}

// Offsets of per-path lists: counts turned into starts, with one more entry for the end.
void fill_lists(std::size_t ids, const std::vector<std::pair<std::uint32_t, std::uint32_t>>& pairs,
                std::vector<std::uint32_t>& at, std::vector<std::uint32_t>& items) {
    at.assign(ids + 1, 0);
    for (const auto& [id, item] : pairs) ++at[id + 1];
    for (std::size_t i = 0; i < ids; ++i) at[i + 1] += at[i];
    items.assign(pairs.size(), 0);
    std::vector<std::uint32_t> next(at.begin(), at.end() - 1);
    for (const auto& [id, item] : pairs) items[next[id]++] = item;  // pairs come in link order
}

// The derived data of the links: path ids, and the links at every path.
void complete_links(NoteIndex& index) {
    NoteIndexDerived& d = index.derived;
    d.paths.clear();
    d.path_ids.clear();
    d.last_note_of.clear();
    d.note_path.clear();
    auto id_of = [&](std::string_view path) {
        auto [it, fresh] = d.path_ids.try_emplace(path, static_cast<std::uint32_t>(d.paths.size()));
        if (fresh) d.paths.push_back(path);
        return it->second;
    };
    for (std::uint32_t i = 0; i < index.notes.size(); ++i) {
        d.note_path.push_back(id_of(index.notes[i].path));
        d.last_note_of.insert_or_assign(index.notes[i].path, i);
    }
    d.link_source.assign(index.links.size(), 0);
    d.link_target.assign(index.links.size(), 0);
    std::vector<std::pair<std::uint32_t, std::uint32_t>> touching, leaving;
    for (std::uint32_t l = 0; l < index.links.size(); ++l) {
        const NoteLink& link = index.links[l];
        const std::uint32_t source = id_of(link.source);
        leaving.emplace_back(source, l);
        if (!link.resolved) continue;
        const std::uint32_t target = id_of(link.target);
        d.link_source[l] = source;
        d.link_target[l] = target;
        touching.emplace_back(source, l);
        if (target != source) touching.emplace_back(target, l);
    }
    fill_lists(d.paths.size(), touching, d.touching_at, d.touching);
    fill_lists(d.paths.size(), leaving, d.leaving_at, d.leaving);
}

}  // namespace

std::vector<std::uint32_t> query_grams(std::string_view q) {
    std::vector<std::uint32_t> bits;
    if (q.size() == 1) bits.push_back(byte_at(q, 0));
    for (std::size_t k = 0; k + 2 <= q.size(); ++k) {
        if (!starts_char(q, k)) continue;
        bits.push_back(pair_bit(q, k));
        if (k + 3 > q.size()) continue;
        bits.push_back(triple_bit(q, k));
        if (k + 6 <= q.size()) bits.push_back(six_bit(q, k));
    }
    for (std::size_t k = 0; k < q.size(); ++k) {
        std::uint32_t around[2];
        const std::size_t n = grams_around(q, k, around);
        bits.insert(bits.end(), around, around + n);
    }
    return bits;
}

void for_each_piece(std::size_t n, const Helpers& helpers, const std::function<void(std::size_t)>& fn) {
    struct Shared {
        std::function<void(std::size_t)> fn;
        std::size_t n;
        std::atomic<std::size_t> next{0};
        std::mutex mutex;
        std::condition_variable all_done;
        std::size_t done = 0;
        std::exception_ptr error;

        void work() {
            for (std::size_t k; (k = next.fetch_add(1)) < n;) {
                std::exception_ptr failed;
                try {
                    fn(k);
                } catch (...) {
                    failed = std::current_exception();
                }
                std::lock_guard lock(mutex);
                if (failed && !error) error = failed;
                if (++done == n) all_done.notify_all();
            }
        }
    };
    if (n == 0) return;
    auto shared = std::make_shared<Shared>();
    shared->fn = fn;
    shared->n = n;
    const std::size_t jobs = helpers.post ? std::min(helpers.count, n - 1) : 0;
    for (std::size_t j = 0; j < jobs; ++j) {
        try {
            helpers.post([shared] { shared->work(); });
        } catch (...) {
            break;  // the caller does the rest
        }
    }
    shared->work();
    std::unique_lock lock(shared->mutex);
    shared->all_done.wait(lock, [&] { return shared->done == n; });
    if (shared->error) std::rethrow_exception(shared->error);
}

namespace {
constexpr std::uint64_t kNameBase = 0x100000001B3ull;
}

std::vector<std::uint64_t> NoteIndexDerived::name_hash_prefixes(std::string_view text) {
    std::vector<std::uint64_t> prefix(text.size() + 1, 0);
    for (std::size_t i = 0; i < text.size(); ++i) prefix[i + 1] = prefix[i] * kNameBase + byte_at(text, i) + 1;
    return prefix;
}

std::uint64_t NoteIndexDerived::name_hash_power(std::size_t n) {
    std::uint64_t p = 1;
    for (std::size_t i = 0; i < n; ++i) p *= kNameBase;
    return p;
}

TermTable::Notes TermTable::find(std::string_view term) const {
    if (shards.empty()) return {};
    const std::size_t h = TextHash{}(term);
    const Shard& shard = shards[shard_of(h)];
    const std::size_t mask = shard.slots.size() - 1;
    for (std::size_t slot = h & mask; shard.slots[slot] != 0; slot = (slot + 1) & mask) {
        const Entry& e = shard.entries[shard.slots[slot] - 1];
        if (std::string_view(shard.chars).substr(e.term_at, e.term_size) == term)
            return {e.count, std::string_view(shard.packed).substr(e.packed_at, e.packed_size)};
    }
    return {};
}

std::size_t TermTable::size() const {
    std::size_t n = 0;
    for (const auto& s : shards) n += s.entries.size();
    return n;
}

FoldedBody NoteIndex::folded_body(std::size_t i) const {
    const FoldedNote& f = derived.folded[i];
    if (f.body_copy) return {std::string_view(derived.folded_bodies).substr(f.body_begin, f.body_size), false};
    return {notes[i].body, true};
}

void own_link_texts(NoteIndex& index) {
    // Each distinct text once: a path, a relation or an unresolved link text is shared by all
    // the links that name it.
    std::unordered_map<std::string_view, std::size_t, TextHash, std::equal_to<>> at;
    std::size_t size = 0;
    for (const NoteLink& l : index.links)
        for (std::string_view text : {l.source, l.relation, l.target})
            if (at.try_emplace(text, size).second) size += text.size();
    auto texts = std::make_unique_for_overwrite<char[]>(size);
    for (const auto& [text, offset] : at) std::copy(text.begin(), text.end(), texts.get() + offset);
    auto own = [&](std::string_view& text) { text = {texts.get() + at.find(text)->second, text.size()}; };
    for (NoteLink& l : index.links) {
        own(l.source);
        own(l.relation);
        own(l.target);
    }
    index.link_texts = std::move(texts);
}

NoteIndex::NoteIndex(const NoteIndex& other) : notes(other.notes), links(other.links) {
    own_link_texts(*this);
    if (other.derived.ready) complete_note_index(*this);
}

NoteIndex& NoteIndex::operator=(const NoteIndex& other) {
    if (this != &other) *this = NoteIndex(other);
    return *this;
}

void complete_note_index(NoteIndex& index, const Helpers& helpers) {
    index.derived = NoteIndexDerived();
    complete_notes(index, helpers);
    complete_links(index);
    index.derived.ready = true;
}

const NoteIndex& completed(const NoteIndex& index, std::optional<NoteIndex>& holder) {
    if (index.derived.ready) return index;
    holder.emplace();
    holder->notes = index.notes;
    holder->links = index.links;
    own_link_texts(*holder);
    complete_note_index(*holder);
    return *holder;
}

bool ends_with_md(std::string_view s) {
    // Only "M"/"m" and "D"/"d" lower-case to "m" and "d", so this is the lower-cased test.
    if (s.size() < 3) return false;
    auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; };
    return s[s.size() - 3] == '.' && lower(s[s.size() - 2]) == 'm' && lower(s[s.size() - 1]) == 'd';
}

std::string join_texts(const std::vector<std::string>& parts, std::string_view sep) {
    std::string out;
    for (std::size_t i = 0; i < parts.size(); ++i) {
        if (i) out.append(sep);
        out.append(parts[i]);
    }
    return out;
}

std::string unquote_value(std::string_view s) {
    s = trim(s);
    if (s.size() >= 2 && (s.front() == '\'' || s.front() == '"') && s.back() == s.front()) s = s.substr(1, s.size() - 2);
    return std::string(s);
}

std::optional<std::string> ListValues::next() {
    while (rest_) {
        std::string_view piece = *rest_;
        std::size_t comma = piece.find(',');
        if (comma == std::string_view::npos)
            rest_.reset();
        else
            rest_ = piece.substr(comma + 1), piece = piece.substr(0, comma);
        std::string value = unquote_value(piece);
        if (!value.empty()) return value;
    }
    return std::nullopt;
}

std::vector<std::string> split_list_values(std::string_view inner) {
    std::vector<std::string> out;
    ListValues values(inner);
    while (auto v = values.next()) out.push_back(std::move(*v));
    return out;
}

std::optional<WikiLinks::Match> WikiLinks::next_match() {
    // "[[" link text (no "]", "|", "#"; at least one byte) ["#" heading (no "]", "|")] ["|" label (no "]")] "]]"
    const std::string_view t = text_;
    for (std::size_t open = t.find("[[", pos_); open != std::string_view::npos; open = t.find("[[", open + 1)) {
        std::size_t text_begin = open + 2;
        std::size_t i = t.find_first_of("]|#", text_begin);
        if (i == std::string_view::npos) break;  // no closing bracket anywhere after this point
        if (i == text_begin) continue;
        std::size_t text_end = i;
        if (t[i] == '#') i = t.find_first_of("]|", i + 1);
        if (i != std::string_view::npos && t[i] == '|') i = t.find(']', i + 1);
        if (i == std::string_view::npos) break;
        if (i + 1 < t.size() && t[i + 1] == ']') {
            pos_ = i + 2;
            return Match{open, i + 2, text_begin, text_end};
        }
    }
    pos_ = t.size();
    return std::nullopt;
}

std::optional<std::string> WikiLinks::wiki_link_target() {
    auto m = next_match();
    if (!m) return std::nullopt;
    return std::string(trim(text_.substr(m->text_begin, m->text_end - m->text_begin)));
}

std::vector<std::string> wiki_link_targets(std::string_view s) {
    std::vector<std::string> out;
    WikiLinks links(s);
    while (auto t = links.wiki_link_target()) out.push_back(std::move(*t));
    return out;
}

namespace {

// The index of `files`; with `owned` (the same files, the caller's to give away) each file's
// text is taken into its note as the note is read.
NoteIndex build_index(const std::vector<NoteFile>& files, std::vector<NoteFile>* owned, const Helpers& helpers) {
    std::vector<std::size_t> md;
    for (std::size_t i = 0; i < files.size(); ++i)
        if (ends_with_md(files[i].path)) md.push_back(i);
    NoteIndex index;
    index.notes.resize(md.size());
    std::vector<KeptLinks> pending(md.size());
    const std::size_t pieces = piece_count(md.size(), helpers, 32);
    std::vector<std::unique_ptr<std::pmr::monotonic_buffer_resource>> memory(pieces);
    for_each_piece(pieces, helpers, [&](std::size_t k) {
        auto [from, to] = piece_range(k, pieces, md.size());
        memory[k] = std::make_unique<std::pmr::monotonic_buffer_resource>(1 << 16);
        for (std::size_t i = from; i < to; ++i) {
            ReadNote r = read_note(files[md[i]], owned ? &(*owned)[md[i]] : nullptr);
            index.notes[i] = std::move(r.note);
            pending[i] = KeptLinks(memory[k].get());
            pending[i].reserve(r.links.size());
            for (const auto& l : r.links)
                pending[i].push_back({std::pmr::string(l.relation, memory[k].get()), std::pmr::string(l.text, memory[k].get())});
        }
    });
    complete_notes(index, helpers);
    resolve_links(index, pending, helpers);
    own_link_texts(index);
    pending.clear();
    memory.clear();
    complete_links(index);
    index.derived.ready = true;
    return index;
}

}  // namespace

NoteIndex build_note_index(const std::vector<NoteFile>& files) { return build_note_index(files, Helpers{}); }

NoteIndex build_note_index(const std::vector<NoteFile>& files, const Helpers& helpers) {
    return build_index(files, nullptr, helpers);
}

NoteIndex build_note_index(std::vector<NoteFile>&& files, const Helpers& helpers) {
    NoteIndex index = build_index(files, &files, helpers);
    std::vector<NoteFile>().swap(files);
    return index;
}


}  // namespace mirevox
