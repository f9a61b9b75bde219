// snapshot --png OUT.png [--json OUT.json] [--state NAME | --demo PAGE] [--size WIDTHxHEIGHT] [--scale F]
// snapshot --demo-all DIR [--size WIDTHxHEIGHT] [--scale F]
// snapshot --gallery DIR
// Renders the main window offscreen (no display needed) in a named AppState set or with demo
// mode's sample data on one page (or on every page, as DIR/demo-PAGE.png and .json), or every
// state of the shared widgets into DIR.
#include <QtCore/QByteArray>
#include <QtCore/QtGlobal>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "app/demo.h"
#include "tools/snapshot/gallery.h"
#include "tools/snapshot/snapshot.h"

namespace {

int usage() {
    std::string names;
    for (const auto& n : mirevox::ui::snapshot_state_names()) names += " " + n;
    std::string pages;
    for (const auto& p : mirevox::kDemoPages) pages += " " + std::string(p);
    std::fprintf(stderr,
                 "usage: snapshot --png OUT.png [--json OUT.json] [--state NAME | --demo PAGE] [--size WxH] [--scale F]\n"
                 "       snapshot --demo-all DIR [--size WxH] [--scale F]\n"
                 "       snapshot --gallery DIR\n"
                 "states:%s\n"
                 "demo pages:%s\n",
                 names.c_str(), pages.c_str());
    return 2;
}

int report(const mirevox::Status& s) {
    if (s) return 0;
    std::fprintf(stderr, "Error: %s\n", s.error().c_str());
    return 1;
}

void use_demo(mirevox::ui::SnapshotOptions& o, std::string page) {
    o.fill = [page = std::move(page)](mirevox::ui::AppState& app) { mirevox::fill_demo(app, page); };
}

}  // namespace

int main(int argc, char** argv) {
    mirevox::ui::SnapshotOptions o;
    std::string gallery;
    std::string demo_all;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (i + 1 >= argc) return usage();
        const std::string value = argv[++i];
        if (arg == "--png") o.png_path = value;
        else if (arg == "--gallery") gallery = value;
        else if (arg == "--demo-all") demo_all = value;
        else if (arg == "--demo") use_demo(o, value);
        else if (arg == "--json") o.json_path = value;
        else if (arg == "--state") o.state = value;
        else if (arg == "--scale") o.scale = std::strtod(value.c_str(), nullptr);
        else if (arg == "--size") {
            if (std::sscanf(value.c_str(), "%dx%d", &o.width, &o.height) != 2) return usage();
        } else return usage();
    }
    if (o.png_path.empty() && gallery.empty() && demo_all.empty()) return usage();
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", QByteArray("offscreen"));
    if (!gallery.empty()) return report(mirevox::ui::write_gallery(gallery));
    if (!demo_all.empty()) {
        for (const auto page : mirevox::kDemoPages) {
            use_demo(o, std::string(page));
            o.png_path = demo_all + "/demo-" + std::string(page) + ".png";
            o.json_path = demo_all + "/demo-" + std::string(page) + ".json";
            if (int status = report(mirevox::ui::take_snapshot(o)); status != 0) return status;
        }
        return 0;
    }
    return report(mirevox::ui::take_snapshot(o));
}
