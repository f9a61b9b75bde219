// What the meeting pages share: saturating layout arithmetic and the line icons they draw.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "ui/structure/layout_rules.h"
#include "ui/structure/widget.h"
#include "ui/style/style.h"
#include "ui/structure/tree.h"
#include "ui/toolkit/box_layout.h"
#include "ui/toolkit/geometry.h"
#include "ui/toolkit/items.h"

namespace mirevox::ui {

// Layout arithmetic that never overflows: a sum reaching past the largest float stays at it.
inline float sat(float v) { return std::isnan(v) ? 0.0f : std::min(v, kMaxFloat); }
inline float sat_add(float a, float b) { return sat(a + b); }

// The line icons: 24 x 24 drawings of black strokes, tinted where they are drawn.
namespace icons {
inline constexpr const char* MEETING =
    "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"24\" height=\"24\" viewBox=\"0 0 24 24\" fill=\"none\" "
    "stroke=\"#000\" stroke-width=\"2\" stroke-linecap=\"round\" stroke-linejoin=\"round\">"
    "<rect x=\"2\" y=\"4\" width=\"20\" height=\"13\" rx=\"2\"/>"
    "<line x1=\"8\" y1=\"21\" x2=\"16\" y2=\"21\"/><line x1=\"12\" y1=\"17\" x2=\"12\" y2=\"21\"/></svg>";
inline constexpr const char* TALK =
    "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"24\" height=\"24\" viewBox=\"0 0 24 24\" fill=\"none\" "
    "stroke=\"#000\" stroke-width=\"2\" stroke-linecap=\"round\" stroke-linejoin=\"round\">"
    "<path d=\"M16 21v-2a4 4 0 0 0-4-4H6a4 4 0 0 0-4 4v2\"/><circle cx=\"9\" cy=\"7\" r=\"4\"/>"
    "<path d=\"M22 21v-2a4 4 0 0 0-3-3.87\"/><path d=\"M16 3.13a4 4 0 0 1 0 7.75\"/></svg>";
inline constexpr const char* LIST =
    "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"24\" height=\"24\" viewBox=\"0 0 24 24\" fill=\"none\" "
    "stroke=\"#000\" stroke-width=\"2\" stroke-linecap=\"round\" stroke-linejoin=\"round\">"
    "<line x1=\"8\" y1=\"6\" x2=\"21\" y2=\"6\"/><line x1=\"8\" y1=\"12\" x2=\"21\" y2=\"12\"/>"
    "<line x1=\"8\" y1=\"18\" x2=\"21\" y2=\"18\"/><circle cx=\"3.5\" cy=\"6\" r=\"1\"/>"
    "<circle cx=\"3.5\" cy=\"12\" r=\"1\"/><circle cx=\"3.5\" cy=\"18\" r=\"1\"/></svg>";
}  // namespace icons

// The vertical constraints of a one-line text: one line high whatever its width (so measuring it
// reads nothing of the layout that places it).
LayoutConstraints one_line_height(TreeInstance& tree, std::uint32_t text_node);

// The one-line advance of `text` at a size and weight of the window's font.
float text_advance(TreeInstance& tree, style::TypePair type, const std::string& text);

}  // namespace mirevox::ui
