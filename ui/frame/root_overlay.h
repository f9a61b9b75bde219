// The notice: a dark pill near the bottom of the window showing
// `AppState.notice`, above the login screen or the shell, while the notice is not empty. It has
// no touch area: whatever lies under the pill still receives the clicks.
//
// Geometry, with W x H the window, P the text's one-line width rounded up to a whole pixel and w x h
// the text's own size: the pill is min(P + 40, 560) wide and 44 high, centred horizontally with its
// top 70 above the window's bottom; the text is centred in the pill both ways (a text wider than
// 520 runs past both ends of the pill by the same amount).
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "ui/structure/tree.h"
#include "ui/toolkit/items.h"

namespace mirevox::ui {

class RootOverlay : public TreeKind<RootOverlay> {
public:
    static constexpr float kMaxPillWidth = 560;
    static constexpr float kPillHeight = 44;
    RectangleItem pill;
    TextItem text;

    static constexpr auto nodes() { return std::array{item<&RootOverlay::pill>(0), item<&RootOverlay::text>(1)}; }
    void init();
    ItemRect item_rect(std::uint32_t node) const;
    bool accessible_text(std::uint32_t node, std::uint32_t kind, std::string& out) const;
    // The text's measured constraints, clamped.
    LayoutConstraints layout_constraints(std::uint8_t orientation) const;

private:
    LayoutConstraints measure(Orientation o) const;
    float pill_width() const;
};

}  // namespace mirevox::ui
