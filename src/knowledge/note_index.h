// The notes folder as the program knows it: one Note per Markdown file, the links between them,
// and what the search and the scoring derive from them, all computed once when the index is
// built. An index never changes afterwards; it is shared by pointer.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace mirevox {

// One file read from the notes folder: its path relative to the folder ("/" separators) and its
// whole content, valid UTF-8.
struct NoteFile {
    std::string path;
    std::string text;
};

struct NoteProperty {
    std::string key;
    std::string value;
    bool operator==(const NoteProperty&) const = default;
};

struct Note {
    std::string path;
    std::string title;
    std::string kind;
    std::vector<std::string> aliases;
    std::vector<NoteProperty> properties;
    std::string body;
};

// A link's texts are views: those of an index point into the index's own `link_texts`.
struct NoteLink {
    std::string_view source;
    std::string_view relation;
    std::string_view target;
    bool resolved = false;
    bool operator==(const NoteLink&) const = default;
};

// Lower-cased copies of the searched names of one note, and where its lower-cased body is read.
struct FoldedNote {
    std::string title;
    std::vector<std::string> aliases;
    bool title_ascii_term = false;                // the title is matched with word boundaries
    std::vector<bool> alias_ascii_term;
    // Most bodies lower-case by changing A-Z alone: those are searched in place, folding A-Z as
    // they are read. The others keep their lower-cased copy in the index's `folded_bodies`.
    bool body_copy = false;
    std::size_t body_begin = 0;
    std::size_t body_size = 0;
};

// A lower-cased body as the search reads it: `text` itself, or `text` with A-Z read as a-z.
struct FoldedBody {
    std::string_view text;
    bool fold_ascii = false;
};

// Hashes texts and views alike, so that a view finds its text without a copy.
struct TextHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
};

// The distinct terms of every note's document text, each with the notes that hold it. Built once,
// read-only afterwards: a flat open-addressed table per shard, the note numbers delta-coded.
class TermTable {
public:
    struct Notes {
        std::uint32_t count = 0;   // notes that hold the term; 0 when no note does
        std::string_view packed;   // their numbers, ascending, as varint gaps
    };
    Notes find(std::string_view term) const;
    std::size_t size() const;
    // Calls f(note) for each note number of `packed`, ascending.
    template <class F>
    static void for_each_note(std::string_view packed, F&& f) {
        std::uint32_t note = 0;
        for (std::size_t i = 0; i < packed.size();) {
            std::uint32_t gap = 0;
            for (int shift = 0;; shift += 7) {
                const auto b = static_cast<unsigned char>(packed[i++]);
                gap |= std::uint32_t{b & 0x7Fu} << shift;
                if (b < 0x80) break;
            }
            note += gap;
            f(note);
        }
    }

    static constexpr std::size_t kShards = 64;  // = 2^(64 - 58)
    static std::size_t shard_of(std::uint64_t hash) { return hash >> 58; }  // slots use the low bits

    struct Entry {
        std::uint32_t term_at, term_size, packed_at, packed_size, count;
    };
    struct Shard {
        std::string chars;               // every term of the shard, one after the other
        std::string packed;              // every note list of the shard
        std::vector<Entry> entries;
        std::vector<std::uint32_t> slots;  // entry + 1 by hash, 0 for a free slot
    };
    std::vector<Shard> shards;
};

// Runs jobs on other threads: the blocking pool's threads in the program. `count` jobs at most are
// handed over for one piece of work; the caller always takes part, so no job has to start at all.
struct Helpers {
    std::function<void(std::function<void()>)> post;
    std::size_t count = 0;
};

// Calls fn(k) for every k below n, spread over the caller and the helpers; returns when all have
// run. The caller waits only for calls that a helper has already begun.
void for_each_piece(std::size_t n, const Helpers& helpers, const std::function<void(std::size_t)>& fn);

// What one search learnt: every note before `end` (in index order) that matches `query` is in
// `notes`. A longer query that holds this one can match no other note before `end`.
struct KnownMatches {
    std::string query;
    std::vector<std::uint32_t> notes;
    std::size_t end = 0;
};

// The last searches of an index, so that typing on in the search field looks again only at the
// notes the previous query kept. Shared by the threads that search one index.
struct SearchMemo {
    std::mutex mutex;
    std::vector<KnownMatches> recent;  // newest first
};

// What the search and the scoring derive from the notes and links, computed once. It holds views
// of the index's own texts, so a copied index computes its own.
struct NoteIndexDerived {
    bool ready = false;
    std::vector<FoldedNote> folded;
    std::string folded_bodies;  // the lower-cased bodies that differ from their body beyond A-Z
    // Every lower-cased title and alias, one after the other, and whose each one is.
    std::string names;
    struct NameSpan {
        std::uint32_t begin, end, note;
    };
    std::vector<NameSpan> name_spans;
    // For each byte, each hashed 2-, 3- and 6-byte piece and each piece around a blank or before a
    // punctuation mark (a gram), the set of notes whose lower-cased body holds it: `note_words`
    // words per gram, one bit per note. A body that lacks one of a query's `query_grams` cannot contain the query; the sets of
    // all of them are intersected in one pass.
    std::vector<std::uint64_t> gram_notes;
    std::size_t note_words = 0;
    TermTable terms;
    // Every title and alias of two characters or more, by the rolling hash of its bytes
    // (`name_hash`): the notes that have it, ascending; its byte lengths; and a bit set of the
    // hashes that a text is tested against first.
    std::unordered_map<std::uint64_t, std::vector<std::uint32_t>> name_notes;
    std::vector<std::uint32_t> name_sizes;
    std::vector<std::uint64_t> name_bits;
    static constexpr std::uint64_t kNameBits = 1 << 16;
    // Rolling hashes of every prefix of a text: the hash of bytes [p, p + n) is
    // prefix[p + n] - prefix[p] * power(n).
    static std::vector<std::uint64_t> name_hash_prefixes(std::string_view text);
    static std::uint64_t name_hash_power(std::size_t n);
    // Paths: those of the notes, then link sources and resolved targets that are no note's.
    std::vector<std::string_view> paths;
    std::unordered_map<std::string_view, std::uint32_t, TextHash, std::equal_to<>> path_ids;
    std::vector<std::uint32_t> note_path;  // note -> path id
    std::unordered_map<std::string_view, std::uint32_t, TextHash, std::equal_to<>> last_note_of;
    // Per path id (offsets into the lists): resolved links that start or end there, and links of
    // any kind that start there, each in link order.
    std::vector<std::uint32_t> touching_at, touching, leaving_at, leaving;
    std::vector<std::uint32_t> link_source, link_target;  // path ids; resolved links only
    std::shared_ptr<SearchMemo> search_memo = std::make_shared<SearchMemo>();

    NoteIndexDerived() = default;
    NoteIndexDerived(const NoteIndexDerived&) {}
    NoteIndexDerived& operator=(const NoteIndexDerived&) { return *this = NoteIndexDerived(); }
    NoteIndexDerived(NoteIndexDerived&&) = default;
    NoteIndexDerived& operator=(NoteIndexDerived&&) = default;
};

struct NoteIndex {
    std::vector<Note> notes;
    std::vector<NoteLink> links;
    // The texts of the links, each distinct one once (see own_link_texts).
    std::unique_ptr<char[]> link_texts;
    NoteIndexDerived derived;

    // Pieces that begin with an ASCII byte and those that begin with another have gram spaces of
    // their own, so that a Korean query is not let through by the grams of English bodies. The
    // pieces around a blank (three bytes, the blank, one byte; two, the blank, two) and those that
    // end in a punctuation mark (three bytes and the mark) have spaces of their own too: a long
    // body fills the plain spaces almost whole, but it has far fewer of these, and they tell a
    // phrase from its words.
    static constexpr std::size_t kByteBits = 256, kPairBits = 2 * 256, kTripleBits = 2 * 512, kSixBits = 2 * 512;
    static constexpr std::size_t kBlankBits = 2048, kBlankPairBits = 2048, kMarkBits = 512;
    static constexpr std::size_t kGrams = kByteBits + kPairBits + kTripleBits + kSixBits + kBlankBits + kBlankPairBits + kMarkBits;
    const std::uint64_t* notes_with_gram(std::uint32_t gram) const {
        return derived.gram_notes.data() + gram * derived.note_words;
    }
    FoldedBody folded_body(std::size_t i) const;

    NoteIndex() = default;
    NoteIndex(NoteIndex&&) = default;
    NoteIndex& operator=(NoteIndex&&) = default;
    NoteIndex(const NoteIndex& other);
    NoteIndex& operator=(const NoteIndex& other);
};

NoteIndex build_note_index(const std::vector<NoteFile>& files);
// The same, with the notes read and the derived data computed by the helpers too.
NoteIndex build_note_index(const std::vector<NoteFile>& files, const Helpers& helpers);
// The same, taking the files: each file's text becomes its note's body as the note is read, so
// that the texts and the index are never held side by side. The files are gone afterwards.
NoteIndex build_note_index(std::vector<NoteFile>&& files, const Helpers& helpers = {});

// Whether a name ends in ".md" in any letter case.
bool ends_with_md(std::string_view name);
// The texts joined with a separator.
std::string join_texts(const std::vector<std::string>& parts, std::string_view sep);

// The bits of the gram set that a body holding `query` must have: its byte when it has one, its
// pairs when it has two bytes or more, its 3- and 6-byte pieces, and the pieces around its blanks
// and before its punctuation marks.
std::vector<std::uint32_t> query_grams(std::string_view query);

// Copies the texts that the index's links view into `link_texts`, each distinct text once, and
// points the links there: the index then holds its links' texts itself.
void own_link_texts(NoteIndex& index);
// Computes the derived data of an index whose notes and links were filled in directly.
void complete_note_index(NoteIndex& index, const Helpers& helpers = {});
// The index itself when its derived data is there, else a completed copy kept in `holder`.
const NoteIndex& completed(const NoteIndex& index, std::optional<NoteIndex>& holder);

// A front-matter value trimmed and, when it is at least two bytes long and wrapped in one pair of
// equal quotation marks (' or "), without that pair.
std::string unquote_value(std::string_view text);

// Steps through the items of a bracketed front-matter list (the text between the brackets):
// pieces between commas, unquoted, empty ones skipped.
class ListValues {
public:
    explicit ListValues(std::string_view inner) : rest_(inner) {}
    std::optional<std::string> next();

private:
    std::optional<std::string_view> rest_;
};
std::vector<std::string> split_list_values(std::string_view inner);

// Steps through the wiki links "[[text#heading|label]]" of a text, yielding each link text trimmed.
class WikiLinks {
public:
    explicit WikiLinks(std::string_view text) : text_(text) {}
    // The next link as byte offsets of the whole match and of its link text.
    struct Match {
        std::size_t begin, end, text_begin, text_end;
    };
    std::optional<Match> next_match();
    std::optional<std::string> wiki_link_target();

private:
    std::string_view text_;
    std::size_t pos_ = 0;
};
std::vector<std::string> wiki_link_targets(std::string_view text);

}  // namespace mirevox
