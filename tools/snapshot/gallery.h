// The widget gallery: every shared widget in each of its states (enabled, hovered, pressed,
// disabled, focused, with pre-edit text, list open), each alone in a small offscreen window,
// written as DIR/<state>.png (at twice the size) and DIR/<state>.json (the accessible items).
#pragma once

#include <string>
#include <vector>

#include "src/records/result.h"

namespace mirevox::ui {

// The names of the gallery's states, in a stable order.
std::vector<std::string> gallery_state_names();
// Renders every state into `dir` (which must exist).
Status write_gallery(const std::string& dir);

}  // namespace mirevox::ui
