// snapshot --png OUT.png [--json OUT.json] [--state NAME] [--size WIDTHxHEIGHT] [--scale F]
// snapshot --gallery DIR
// Renders the main window offscreen (no display needed) in a named AppState set, or every state
// of the shared widgets into DIR.
#include <QtCore/QByteArray>
#include <QtCore/QtGlobal>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "tools/snapshot/gallery.h"
#include "tools/snapshot/snapshot.h"

namespace {

int usage() {
    std::string names;
    for (const auto& n : mirevox::ui::snapshot_state_names()) names += " " + n;
    std::fprintf(stderr,
                 "usage: snapshot --png OUT.png [--json OUT.json] [--state NAME] [--size WxH] [--scale F]\n"
                 "       snapshot --gallery DIR\n"
                 "states:%s\n",
                 names.c_str());
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    mirevox::ui::SnapshotOptions o;
    std::string gallery;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (i + 1 >= argc) return usage();
        const std::string value = argv[++i];
        if (arg == "--png") o.png_path = value;
        else if (arg == "--gallery") gallery = value;
        else if (arg == "--json") o.json_path = value;
        else if (arg == "--state") o.state = value;
        else if (arg == "--scale") o.scale = std::strtod(value.c_str(), nullptr);
        else if (arg == "--size") {
            if (std::sscanf(value.c_str(), "%dx%d", &o.width, &o.height) != 2) return usage();
        } else return usage();
    }
    if (o.png_path.empty() && gallery.empty()) return usage();
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", QByteArray("offscreen"));
    if (!gallery.empty()) {
        if (auto s = mirevox::ui::write_gallery(gallery); !s) {
            std::fprintf(stderr, "Error: %s\n", s.error().c_str());
            return 1;
        }
        return 0;
    }
    if (auto s = mirevox::ui::take_snapshot(o); !s) {
        std::fprintf(stderr, "Error: %s\n", s.error().c_str());
        return 1;
    }
    return 0;
}
