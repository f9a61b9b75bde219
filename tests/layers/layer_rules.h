// The layers of the source tree and the check that every arrow between them runs down: a target
// links, and a file includes, only what lies in its own layer or below. From the bottom: the domain
// and the window port (src/), the UI runtime (ui/toolkit), the rooms built on it (ui/structure,
// ui/style), AppState and the widgets (ui/app_state, ui/widgets), the pages (ui/pages), the frame
// that holds the pages (ui/frame), and the application that starts it all (app/).
#pragma once

#include <istream>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace mirevox::layers {

// The layer of a path relative to the source tree (a file or a target's folder): a higher number
// lies higher. None for a path outside the layered folders (tests/, tools/, assets/...), and none
// for a room of ui/ that has no layer yet, which `unplaced` reports.
std::optional<int> layer_of(std::string_view path);
// Whether the path lies in ui/ without a layer of its own.
bool unplaced(std::string_view path);

// One target of the build: its name, its folder and the targets it links directly.
struct Target {
    std::string name;
    std::string folder;
    std::vector<std::string> links;
};

// Reads the graph CMake writes at configure time: one "name<TAB>folder<TAB>dep;dep;..." per line.
std::vector<Target> read_target_graph(std::istream& in);

// The layer of a library from outside the project, by name: Qt, the window system's toolkit,
// lies with the UI runtime; none for the others (ICU, libcurl, Boost...).
std::optional<int> outside_layer_of(std::string_view name);

// Each arrow that runs up: a target that links, directly or through others, a target of a higher
// layer (or a library from outside of one), as "a (src/x) links b (ui/y) through a > c > b". Also
// each target in a room without a layer.
std::vector<std::string> link_violations(const std::vector<Target>& graph);

// One source file: its path relative to the source tree and its text.
struct Source {
    std::string path;
    std::string text;
};

// Each #include "..." of a file that names a file of a higher layer, as "src/x.cpp includes ui/y.h",
// and each file in a room without a layer.
std::vector<std::string> include_violations(const std::vector<Source>& sources);

}  // namespace mirevox::layers
