// The tinted box between the password field and the login button that shows the last sign-in
// failure (AppState.error_text) in red, wrapped at 376 and centred vertically on the box. The box
// is as high as the form gives it (36); a longer message reaches past its edges equally.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "ui/structure/tree.h"
#include "ui/toolkit/items.h"

namespace mirevox::ui {

// Registry number 19; shown while AppState.error_text is not empty.
class LoginErrorBanner : public TreeKind<LoginErrorBanner> {
public:
    static constexpr float kTextWidth = 376;

    RectangleItem banner;
    WrappingTextItem message;

    static constexpr auto nodes() {
        return std::array{item<&LoginErrorBanner::banner>(0), item<&LoginErrorBanner::message>(1)};
    }
    void init();
    ItemRect item_rect(std::uint32_t i) const;
    LayoutConstraints layout_constraints(std::uint8_t orientation) const;
    bool accessible_text(std::uint32_t i, std::uint32_t kind, std::string& out) const;
};

}  // namespace mirevox::ui
