/*
 * Maps each path of the source tree to a layer by the longest matching prefix in a fixed table of
 * rooms, then checks two kinds of arrows against those layers. read_target_graph turns CMake's
 * tab-separated lines into Targets. link_violations walks every target reachable from each placed
 * target and reports each one in a higher layer. include_violations compares the quoted #include
 * names of each source with the source's own layer. Both also report paths that lie in ui/ but in
 * none of its listed rooms.
 */
#include "tests/layers/layer_rules.h"

#include <array>
#include <map>
#include <set>
#include <sstream>
#include <utility>

namespace mirevox::layers {

namespace {

// One row of the room table; a layer of -1 marks a room that exists but has no place, which
// layer_of hides and unplaced reports.
struct Room {
    std::string_view prefix;
    int layer;
};

// The longest matching prefix decides.
constexpr std::array<Room, 10> kRooms = {{
    {"src", 0},
    {"ui/toolkit", 1},
    {"ui/structure", 2},
    {"ui/style", 2},
    {"ui/app_state", 3},
    {"ui/widgets", 3},
    {"ui/pages", 4},
    {"ui/frame", 5},
    {"app", 6},
    {"ui", -1},  // a room of ui/ not listed above
}};

// A prefix counts only at a folder boundary: "application/x.h" starts with "app", but the next
// character is 'i', not '/', so it is not inside; "app" itself is.
bool inside(std::string_view path, std::string_view folder) {
    return path.starts_with(folder) && (path.size() == folder.size() || path[folder.size()] == '/');
}

// Scans all rooms and keeps the longest match, so "ui/toolkit/qt/x.h" matches both "ui" (2
// characters) and "ui/toolkit" (10) and gets layer 1; null when no prefix matches, as for tests/
// or tools/.
const Room* room_of(std::string_view path) {
    const Room* best = nullptr;
    for (const Room& room : kRooms)
        if (inside(path, room.prefix) && (best == nullptr || room.prefix.size() > best->prefix.size())) best = &room;
    return best;
}

// Empty text gives no parts, not one empty part, so an empty link field becomes an empty list;
// otherwise n separators give n+1 parts, empty ones included.
std::vector<std::string> split(std::string_view text, char separator) {
    std::vector<std::string> parts;
    if (text.empty()) return parts;
    std::size_t start = 0;
    for (;;) {
        const std::size_t end = text.find(separator, start);
        // Without a further separator the last part runs to the end of the text.
        parts.emplace_back(text.substr(start, end == std::string_view::npos ? text.npos : end - start));
        if (end == std::string_view::npos) return parts;
        start = end + 1;
    }
}

// The quoted names of a text's #include lines.
std::vector<std::string> quoted_includes(std::string_view text) {
    std::vector<std::string> names;
    // Spaces and tabs are skipped before and after '#', so "  #  include" counts; a line starting
    // with "//" is never an include.
    for (const std::string& line : split(text, '\n')) {
        std::string_view l = line;
        while (!l.empty() && (l.front() == ' ' || l.front() == '\t')) l.remove_prefix(1);
        if (!l.starts_with('#')) continue;
        l.remove_prefix(1);
        while (!l.empty() && (l.front() == ' ' || l.front() == '\t')) l.remove_prefix(1);
        if (!l.starts_with("include")) continue;
        // Only the first pair of double quotes is taken, so angle-bracket includes are skipped,
        // and anything after the closing quote, such as a trailing comment, is ignored.
        const std::size_t open = l.find('"');
        if (open == std::string_view::npos) continue;
        const std::size_t close = l.find('"', open + 1);
        if (close == std::string_view::npos) continue;
        names.emplace_back(l.substr(open + 1, close - open - 1));
    }
    return names;
}

}  // namespace

// Paths outside every room and paths in the unplaced ui/ room both give none, so neither is ever
// checked as the lower end of an arrow.
std::optional<int> layer_of(std::string_view path) {
    const Room* room = room_of(path);
    if (room == nullptr || room->layer < 0) return std::nullopt;
    return room->layer;
}

std::optional<int> outside_layer_of(std::string_view name) {
    // Borrows the toolkit room's number, so Qt stays level with it (1) if the table is renumbered.
    if (name.starts_with("Qt6::") || name.starts_with("Qt::")) return layer_of("ui/toolkit");
    return std::nullopt;
}

// True only for the ui/ catch-all room; "tests/ui/x.h" does not begin with "ui", so it is false.
bool unplaced(std::string_view path) {
    const Room* room = room_of(path);
    return room != nullptr && room->layer < 0;
}

std::vector<Target> read_target_graph(std::istream& in) {
    std::vector<Target> graph;
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty()) continue;
        std::vector<std::string> fields = split(line, '\t');
        // Pads a line with fewer than three fields with empty strings, so "c\tapp" gets no links;
        // fields past the third are dropped.
        fields.resize(3);
        graph.push_back({std::move(fields[0]), std::move(fields[1]), split(fields[2], ';')});
    }
    return graph;
}

std::vector<std::string> link_violations(const std::vector<Target>& graph) {
    std::map<std::string, const Target*> by_name;
    // If two targets share a name, the later one wins the index.
    for (const Target& t : graph) by_name[t.name] = &t;

    std::vector<std::string> found;
    for (const Target& from : graph) {
        // Reported here because the next check skips a target without a layer and never walks it.
        if (unplaced(from.folder)) found.push_back(from.name + " (" + from.folder + ") lies in a room without a layer");
        const std::optional<int> own = layer_of(from.folder);
        // Targets without a layer, such as those in tests/, are not walked from, but they can
        // still be reached and are then checked.
        if (!own) continue;
        // Every target it reaches, each once, with the way it was first reached.
        std::map<std::string, std::string> way{{from.name, from.name}};
        std::vector<std::string> next{from.name};
        while (!next.empty()) {
            // The list is used as a stack, so the walk is depth-first; a dependency's way is fixed
            // when it is first seen.
            const std::string name = std::move(next.back());
            next.pop_back();
            const auto it = by_name.find(name);
            // A name with no target in the graph is an outside library; it has no links to follow.
            if (it == by_name.end()) continue;  // a library from outside the project
            for (const std::string& dep : it->second->links) {
                if (way.contains(dep)) continue;
                // Extends the parent's way: if a reaches b and b reaches c, c gets "a > b > c".
                way[dep] = way[name] + " > " + dep;
                next.push_back(dep);
                const auto d = by_name.find(dep);
                const std::string folder = d != by_name.end() ? d->second->folder : "outside";
                const std::optional<int> theirs =
                    d != by_name.end() ? layer_of(d->second->folder) : outside_layer_of(dep);
                // Equal layers pass. A reached target is still followed after it is reported, and
                // each start that reaches the same upward link reports it again.
                if (theirs && *theirs > *own)
                    found.push_back(from.name + " (" + from.folder + ") links " + dep + " (" + folder + ") through " +
                                    way[dep]);
            }
        }
    }
    return found;
}

std::vector<std::string> include_violations(const std::vector<Source>& sources) {
    std::vector<std::string> found;
    for (const Source& source : sources) {
        if (unplaced(source.path)) found.push_back(source.path + " lies in a room without a layer");
        const std::optional<int> own = layer_of(source.path);
        if (!own) continue;
        for (const std::string& name : quoted_includes(source.text)) {
            // The include name is matched against the room table as it stands, so only names
            // written from the source root, such as "ui/frame/x.h", get a layer.
            const std::optional<int> theirs = layer_of(name);
            if (theirs && *theirs > *own) found.push_back(source.path + " includes " + name);
        }
    }
    return found;
}

}  // namespace mirevox::layers
