// Looking at the main window without a display: build it offscreen, apply a named set of AppState
// values, render one frame to PNG and write the accessible items (role, label, value, rectangle)
// as JSON.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "src/records/result.h"
#include "ui/toolkit/qt/qt_window.h"

namespace mirevox::ui {

class AppState;

struct SnapshotOptions {
    std::string state = "login";  // a name of `snapshot_state_names()`
    std::function<void(AppState&)> fill;  // when set, used instead of the named set
    int width = 1200;
    int height = 800;
    double scale = 1;  // device-pixel ratio
    std::string png_path;
    std::string json_path;  // empty: no JSON
};

// Names of the AppState sets, in a stable order.
std::vector<std::string> snapshot_state_names();
// Applies a named set; unknown names fail.
Status apply_state_set(AppState& state, std::string_view name);
// "text", "image", "text-input" or "none".
const char* role_name(std::uint8_t role);
// {"width":..,"height":..,"items":[{"role":"text","label":"..","value":"..","rect":[x,y,w,h]},..]}
std::string accessible_json(const std::vector<qt::AccessibleNode>& nodes, int width, int height);
// Builds the main window (QT_QPA_PLATFORM must already name a platform), applies the set and
// writes the files.
Status take_snapshot(const SnapshotOptions& options);

}  // namespace mirevox::ui
