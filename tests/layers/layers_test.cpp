// The layers run one way: on the build's own target graph and sources, and on small graphs and
// files that each hold one arrow running up (or none), so a check that lets one through shows.
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/layers/layer_rules.h"

namespace mirevox::layers {
namespace {

namespace fs = std::filesystem;

// Covers every room, nested folders, the bare folder "app", folders outside the layers, folders
// whose names only begin like a room's, and an unlisted room of ui/.
TEST(Layers, EachFolderHasItsPlace) {
    struct Case {
        const char* path;
        std::optional<int> layer;
    };
    const std::vector<Case> cases = {
        {"src/session/session.cpp", 0},
        {"src/ui_port/ui_views.h", 0},
        {"ui/toolkit/model.h", 1},
        {"ui/toolkit/qt/qt_window.h", 1},
        {"ui/structure/tree.h", 2},
        {"ui/style/style.h", 2},
        {"ui/app_state/app_state.h", 3},
        {"ui/widgets/button.h", 3},
        {"ui/pages/page_host.h", 4},
        {"ui/pages/talk/talk_page.h", 4},
        {"ui/frame/main_window.h", 5},
        {"app/startup.h", 6},
        {"app", 6},
        {"tests/app/fixture.h", std::nullopt},
        {"tools/snapshot/main.cpp", std::nullopt},
        {"application/x.h", std::nullopt},  // a folder whose name only begins like a layer's
        {"src_old/x.h", std::nullopt},
        {"ui/newroom/x.h", std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(layer_of(c.path), c.layer) << c.path;
    // Only the unlisted ui/ room is unplaced: a listed room and a tests/ path that mentions ui are
    // not.
    EXPECT_TRUE(unplaced("ui/newroom/x.h"));
    EXPECT_FALSE(unplaced("ui/frame/sidebar.h"));
    EXPECT_FALSE(unplaced("tests/ui/x.h"));
}

TEST(Layers, ReadsTheGraphCMakeWrites) {
    // Holds a line with two links, a line whose third field is empty after the tab, a blank line
    // that must be skipped, and a line with no third field at all.
    std::istringstream in("a\tsrc/x\tb;Qt6::Core\nb\tui/toolkit\t\n\nc\tapp\n");
    const std::vector<Target> graph = read_target_graph(in);
    ASSERT_EQ(graph.size(), 3u);
    EXPECT_EQ(graph[0].name, "a");
    EXPECT_EQ(graph[0].folder, "src/x");
    EXPECT_EQ(graph[0].links, (std::vector<std::string>{"b", "Qt6::Core"}));
    // An empty third field gives no links because split returns nothing for empty text.
    EXPECT_TRUE(graph[1].links.empty());
    EXPECT_EQ(graph[2].folder, "app");
    // The missing third field is padded, so the folder is still read and the links are empty.
    EXPECT_TRUE(graph[2].links.empty());
}

TEST(Layers, LinksThatRunUpAreFound) {
    struct Case {
        const char* name;
        std::vector<Target> graph;
        std::vector<std::string> found;
    };
    // Expected lists are in exact order: starts in graph order, then each start's findings in the
    // order the walk meets them. In "through a library between", one upward link is found twice,
    // once from session and once from port. In "down only", the tests/app target links app but has
    // no layer, and AppState's Qt6::Gui (1) lies below its 3. In "the domain links Qt", ICU::uc
    // has no layer, and the runtime in ui/toolkit/qt links Qt at its own level.
    const std::vector<Case> cases = {
        {"down only",
         {{"app", "app", {"frame", "port"}},
          {"frame", "ui/frame", {"page", "state"}},
          {"page", "ui/pages/talk", {"state", "other_page"}},
          {"other_page", "ui/pages/login", {}},
          {"state", "ui/app_state", {"port", "Qt6::Gui"}},
          {"port", "src/ui_port", {"records"}},
          {"records", "src/records", {}},
          {"test", "tests/app", {"app"}}},
         {}},
        {"the port links the UI",
         {{"port", "src/ui_port", {"state"}}, {"state", "ui/app_state", {}}},
         {"port (src/ui_port) links state (ui/app_state) through port > state"}},
        {"through a library between",
         {{"session", "src/session", {"port"}}, {"port", "src/ui_port", {"state"}}, {"state", "ui/app_state", {}}},
         {"session (src/session) links state (ui/app_state) through session > port > state",
          "port (src/ui_port) links state (ui/app_state) through port > state"}},
        {"a page links the frame",
         {{"page", "ui/pages/talk", {"frame"}}, {"frame", "ui/frame", {}}},
         {"page (ui/pages/talk) links frame (ui/frame) through page > frame"}},
        {"the UI links the application",
         {{"widgets", "ui/widgets", {"startup"}}, {"startup", "app", {}}},
         {"widgets (ui/widgets) links startup (app) through widgets > startup"}},
        {"AppState links a page",
         {{"state", "ui/app_state", {"page"}}, {"page", "ui/pages/notes_settings", {}}},
         {"state (ui/app_state) links page (ui/pages/notes_settings) through state > page"}},
        {"a cycle is followed once",
         {{"a", "src/a", {"b"}}, {"b", "src/b", {"a", "c"}}, {"c", "app", {}}},
         {"a (src/a) links c (app) through a > b > c", "b (src/b) links c (app) through b > c"}},
        {"the domain links Qt",
         {{"desktop", "src/platform", {"Qt6::Widgets", "ICU::uc"}}, {"runtime", "ui/toolkit/qt", {"Qt6::Gui"}}},
         {"desktop (src/platform) links Qt6::Widgets (outside) through desktop > Qt6::Widgets"}},
        {"a room without a layer", {{"x", "ui/newroom", {}}}, {"x (ui/newroom) lies in a room without a layer"}},
    };
    // Whole vectors are compared, so an extra, missing or reordered finding fails.
    for (const Case& c : cases) EXPECT_EQ(link_violations(c.graph), c.found) << c.name;
}

TEST(Layers, IncludesThatRunUpAreFound) {
    struct Case {
        const char* name;
        Source source;
        std::vector<std::string> found;
    };
    // The cases test real include lines from the root; a spaced directive with a trailing comment;
    // angle brackets and a commented-out line, which are not read as includes; and a tests/ file,
    // which has no layer, may include anything.
    const std::vector<Case> cases = {
        {"down only",
         {"ui/pages/talk/talk_page.cpp",
          "#include \"ui/pages/talk/talk_page.h\"\n#include <vector>\n#include \"ui/app_state/app_state.h\"\n"
          "#include \"src/records/ui_rows.h\"\n#include \"assets/assets.h\"\n"},
         {}},
        {"the port includes AppState",
         {"src/ui_port/ui_updates.cpp", "#include \"src/ui_port/ui_updates.h\"\n#include \"ui/app_state/app_state.h\"\n"},
         {"src/ui_port/ui_updates.cpp includes ui/app_state/app_state.h"}},
        {"a page includes the frame",
         {"ui/pages/notes_settings/notes_page.cpp", "  #  include \"ui/frame/page_slots.h\" // spaced\n"},
         {"ui/pages/notes_settings/notes_page.cpp includes ui/frame/page_slots.h"}},
        {"a widget includes the frame",
         {"ui/widgets/button.h", "#include \"ui/frame/sidebar.h\"\n"},
         {"ui/widgets/button.h includes ui/frame/sidebar.h"}},
        {"the UI includes the application",
         {"ui/frame/main_window.cpp", "#include \"app/demo.h\"\n"},
         {"ui/frame/main_window.cpp includes app/demo.h"}},
        {"the domain includes the application",
         {"src/session/session.cpp", "#include \"app/launchers.h\"\n"},
         {"src/session/session.cpp includes app/launchers.h"}},
        {"the runtime includes a widget",
         {"ui/toolkit/item_tree.cpp", "#include \"ui/widgets/button.h\"\n"},
         {"ui/toolkit/item_tree.cpp includes ui/widgets/button.h"}},
        {"angle brackets and comments are not includes",
         {"src/a.cpp", "#include <ui/frame/x.h>\n// #include \"app/x.h\"\n"},
         {}},
        {"a test may include anything", {"tests/app/fixture.h", "#include \"app/handlers.h\"\n"}, {}},
    };
    // Each case runs as a one-source list, so its findings are its own.
    for (const Case& c : cases) EXPECT_EQ(include_violations({c.source}), c.found) << c.name;
}

TEST(Layers, TheBuildsTargetsLinkOnlyDown) {
    // Reads the graph file at the path given by MIREVOX_TARGET_GRAPH; the assertion stops the test
    // if it cannot be opened.
    std::ifstream in(MIREVOX_TARGET_GRAPH);
    ASSERT_TRUE(in) << MIREVOX_TARGET_GRAPH;
    const std::vector<Target> graph = read_target_graph(in);
    // The graph is the real one: it holds the port, AppState, the frame and the application.
    std::vector<std::string> names;
    for (const Target& t : graph) names.push_back(t.name);
    // Without these names an empty or stale graph would pass, because it holds no violations.
    for (const char* name : {"mirevox_ui_port", "mirevox_ui_app_state", "mirevox_ui_frame", "mirevox_app"})
        EXPECT_NE(std::find(names.begin(), names.end(), name), names.end()) << name;
    // Each upward link becomes its own failure message.
    for (const std::string& v : link_violations(graph)) ADD_FAILURE() << v;
}

TEST(Layers, TheSourcesIncludeOnlyDown) {
    const fs::path root = MIREVOX_SOURCE_DIR;
    std::vector<Source> sources;
    // Only the three layered top folders are walked; tests/ and tools/ have no layer anyway.
    for (const char* top : {"src", "ui", "app"}) {
        for (const auto& entry : fs::recursive_directory_iterator(root / top)) {
            const fs::path& p = entry.path();
            if (!entry.is_regular_file() || (p.extension() != ".h" && p.extension() != ".cpp")) continue;
            // Binary mode reads the text byte for byte.
            std::ifstream in(p, std::ios::binary);
            // The path is made relative to the root with forward slashes, so it matches room
            // prefixes such as "ui/frame" on every platform.
            sources.push_back({fs::relative(p, root).generic_string(),
                               std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>())});
        }
    }
    // Guards against a wrong root or an empty walk passing with no findings.
    EXPECT_GT(sources.size(), 100u);
    for (const std::string& v : include_violations(sources)) ADD_FAILURE() << v;
}

}  // namespace
}  // namespace mirevox::layers
