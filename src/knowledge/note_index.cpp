#include "src/knowledge/note_index.h"

#include <unordered_map>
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
    if (raw.starts_with("\xEF\xBB\xBF")) raw.remove_prefix(3);
    std::string out;
    out.reserve(raw.size());
    for (std::size_t i = 0; i < raw.size(); ++i)
        if (!(raw[i] == '\r' && i + 1 < raw.size() && raw[i + 1] == '\n')) out.push_back(raw[i]);
    return out;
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

ReadNote read_note(const NoteFile& file) {
    ReadNote r;
    Note& n = r.note;
    n.path = file.path;
    std::string prepared = prepare(file.text);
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
    n.body = std::string(trim(fm.body_source));
    for (auto& t : wiki_link_targets(fm.body_source)) r.links.push_back({std::string(kBodyRelation), std::move(t)});
    return r;
}

void resolve_links(NoteIndex& index, std::vector<std::vector<PendingLink>>& pending) {
    std::unordered_map<std::string, std::size_t, TextHash, std::equal_to<>> names;
    for (std::size_t i = 0; i < index.notes.size(); ++i) names[index.folded[i].title] = i;
    for (std::size_t i = 0; i < index.notes.size(); ++i)
        for (const auto& alias : index.folded[i].aliases) names.try_emplace(alias, i);

    for (std::size_t i = 0; i < index.notes.size(); ++i) {
        const std::string& source = index.notes[i].path;
        std::unordered_set<std::string> kept_targets;  // every link kept from this source so far
        for (auto& p : pending[i]) {
            NoteLink link{source, std::move(p.relation), std::move(p.text), false};
            if (auto it = names.find(text::to_lower(link.target)); it != names.end()) {
                link.target = index.notes[it->second].path;
                link.resolved = true;
            }
            if (link.target == link.source) continue;
            if (!kept_targets.insert(link.target).second && link.relation == kBodyRelation) continue;
            index.links.push_back(std::move(link));
        }
    }
}

void add_terms(NoteIndex& index, std::uint32_t note, std::string_view lowered) {
    WordTokens tokens(lowered);
    while (auto t = tokens.next_view()) {
        auto it = index.term_notes.find(*t);
        if (it == index.term_notes.end()) it = index.term_notes.emplace(std::string(*t), std::vector<std::uint32_t>{}).first;
        if (it->second.empty() || it->second.back() != note) it->second.push_back(note);
    }
}

std::uint8_t byte_at(std::string_view s, std::size_t k) { return static_cast<std::uint8_t>(s[k]); }
std::uint32_t byte_bit(std::string_view s, std::size_t k) { return byte_at(s, k); }
std::uint32_t mix(std::uint32_t x) {  // spreads keys of a small alphabet over all bits
    x ^= x >> 16;
    x *= 0x85EBCA6Bu;
    x ^= x >> 13;
    x *= 0xC2B2AE35u;
    return x ^ (x >> 16);
}
std::uint32_t pair_bit(std::string_view s, std::size_t k) {
    return 256 + (mix(byte_at(s, k) | std::uint32_t{byte_at(s, k + 1)} << 8) & 4095);
}
std::uint32_t triple_bit(std::string_view s, std::size_t k) {
    std::uint32_t x = byte_at(s, k) | std::uint32_t{byte_at(s, k + 1)} << 8 | std::uint32_t{byte_at(s, k + 2)} << 16;
    return 256 + 4096 + (mix(x) & 16383);
}

// Pairs and triples are taken only where a character begins (not at a UTF-8 continuation byte):
// the byte value alone decides, so a query and a body that holds it agree on the places.
bool starts_char(std::string_view s, std::size_t k) { return (byte_at(s, k) & 0xC0) != 0x80; }

void add_body_grams(std::string_view body, std::uint64_t* bits) {
    auto set = [bits](std::uint32_t bit) { bits[bit / 64] |= std::uint64_t{1} << (bit % 64); };
    for (std::size_t k = 0; k < body.size(); ++k) {
        set(byte_bit(body, k));
        if (!starts_char(body, k)) continue;
        if (k + 2 <= body.size()) set(pair_bit(body, k));
        if (k + 3 <= body.size()) set(triple_bit(body, k));
    }
}

}  // namespace

std::vector<std::uint32_t> query_grams(std::string_view q) {
    std::vector<std::uint32_t> bits;
    if (q.size() == 1) bits.push_back(byte_bit(q, 0));
    if (q.size() == 2 && starts_char(q, 0)) bits.push_back(pair_bit(q, 0));
    for (std::size_t k = 0; k + 3 <= q.size(); ++k)
        if (starts_char(q, k)) bits.push_back(triple_bit(q, k));
    return bits;
}

void complete_note_index(NoteIndex& index) {
    index.folded.clear();
    index.folded_bodies.clear();
    index.term_notes.clear();
    index.body_grams.assign(index.notes.size() * NoteIndex::kGramWords, 0);
    std::size_t total = 0;
    for (const auto& n : index.notes) total += n.body.size();
    index.folded_bodies.reserve(total);
    index.folded.reserve(index.notes.size());
    for (std::uint32_t i = 0; i < index.notes.size(); ++i) {
        const Note& n = index.notes[i];
        FoldedNote f;
        f.title = text::to_lower(n.title);
        f.title_ascii_term = is_ascii_term(f.title);
        for (const auto& a : n.aliases) {
            f.aliases.push_back(text::to_lower(a));
            f.alias_ascii_term.push_back(is_ascii_term(f.aliases.back()));
        }
        f.body_begin = index.folded_bodies.size();
        index.folded_bodies += text::to_lower(n.body);
        f.body_size = index.folded_bodies.size() - f.body_begin;
        add_body_grams(std::string_view(index.folded_bodies).substr(f.body_begin, f.body_size),
                       &index.body_grams[i * NoteIndex::kGramWords]);
        index.folded.push_back(std::move(f));

        // The document text is title, aliases, property values and body joined by blanks; no term
        // spans a blank, so its terms are those of its parts.
        const FoldedNote& fn = index.folded.back();
        add_terms(index, i, fn.title);
        for (const auto& a : fn.aliases) add_terms(index, i, a);
        for (const auto& p : n.properties) add_terms(index, i, text::to_lower(p.value));
        add_terms(index, i, index.folded_body(i));
    }
}

const NoteIndex& completed(const NoteIndex& index, std::optional<NoteIndex>& holder) {
    if (index.folded.size() == index.notes.size()) return index;
    holder = index;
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

NoteIndex build_note_index(const std::vector<NoteFile>& files) {
    NoteIndex index;
    std::vector<std::vector<PendingLink>> pending;
    for (const auto& file : files) {
        if (!ends_with_md(file.path)) continue;
        ReadNote r = read_note(file);
        index.notes.push_back(std::move(r.note));
        pending.push_back(std::move(r.links));
    }
    complete_note_index(index);
    resolve_links(index, pending);
    return index;
}

}  // namespace mirevox
