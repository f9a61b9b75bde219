// The notes folder as the program knows it: one Note per Markdown file, the links between them,
// and what the search and the scoring derive from them, all computed once when the index is
// built. An index never changes afterwards; it is shared by pointer.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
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

struct NoteLink {
    std::string source;
    std::string relation;
    std::string target;
    bool resolved = false;
    bool operator==(const NoteLink&) const = default;
};

// Lower-cased copies of the searched fields of one note. The body lives in the index's shared
// buffer, so that one pass can search every body at once.
struct FoldedNote {
    std::string title;
    std::vector<std::string> aliases;
    std::size_t body_begin = 0;
    std::size_t body_size = 0;
    bool title_ascii_term = false;                // the title is matched with word boundaries
    std::vector<bool> alias_ascii_term;
};

// Hashes texts and views alike, so that a view finds its text without a copy.
struct TextHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
};

struct NoteIndex {
    std::vector<Note> notes;
    std::vector<NoteLink> links;

    // Derived once from the notes, in note order.
    std::vector<FoldedNote> folded;
    std::string folded_bodies;  // every lower-cased body, one after the other
    // Per note, a bit set of the bytes, hashed byte pairs and hashed byte triples of its
    // lower-cased body (`kGramWords` words each): a body whose set lacks one of a query's
    // `query_grams` cannot contain the query.
    std::vector<std::uint64_t> body_grams;
    // Distinct terms of every note's document text: term -> notes that hold it (ascending).
    std::unordered_map<std::string, std::vector<std::uint32_t>, TextHash, std::equal_to<>> term_notes;

    static constexpr std::size_t kGramWords = (256 + 4096 + 16384) / 64;
    bool may_contain(std::size_t i, std::uint32_t bit) const {
        return body_grams[i * kGramWords + bit / 64] >> (bit % 64) & 1;
    }

    std::string_view folded_body(std::size_t i) const {
        return std::string_view(folded_bodies).substr(folded[i].body_begin, folded[i].body_size);
    }
};

NoteIndex build_note_index(const std::vector<NoteFile>& files);

// Whether a name ends in ".md" in any letter case.
bool ends_with_md(std::string_view name);
// The texts joined with a separator.
std::string join_texts(const std::vector<std::string>& parts, std::string_view sep);

// The bits of the gram set that a body holding `query` must have: its bytes when it has one, its
// pairs when it has two, its triples when it is longer.
std::vector<std::uint32_t> query_grams(std::string_view query);

// Computes the derived data of an index whose notes and links were filled in directly.
void complete_note_index(NoteIndex& index);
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
