#include "ui/pages/login/login_error_banner.h"

#include <algorithm>

#include "ui/frame/app_state.h"
#include "ui/pages/login/login_screen.h"
#include "ui/structure/bindings.h"
#include "ui/structure/text_part.h"

namespace mirevox::ui {

void LoginErrorBanner::init() {
    banner.background.set(Color::rgb(0xFDECEE));
    banner.border_radius.set(8);
    message.font_size.set(13);
    message.color.set(Color::rgb(0xF04452));
    message.v_align.set(VAlign::Center);
    message.width.set(kTextWidth);
    // Drawn as plain text: a server's sentence is never read as markup.
    bind_expression<std::string>(message.text, *this, this,
                                 [](void* p) { return static_cast<LoginErrorBanner*>(p)->app_state().error_text.get(); });
    bind_expression<float>(message.height, *this, this, [](void* p) {
        const LayoutConstraints v = measure_text_part(*static_cast<LoginErrorBanner*>(p), 1, 1, kTextWidth);
        return std::max(v.preferred, v.min);
    });
}

ItemRect LoginErrorBanner::item_rect(std::uint32_t i) const {
    const LoginScreen* form = owner_as<LoginScreen>();
    const float height = form != nullptr ? form->cell_height(FormCell::Banner) : 0;
    switch (i) {
        case 0: return {0, form != nullptr ? form->cell_y(FormCell::Banner) : 0, 400, height};
        case 1: {
            const float h = message.height.get();
            return {12, static_cast<float>((static_cast<double>(height) - h) * 0.5), kTextWidth, h};
        }
        default: return {};
    }
}

LayoutConstraints LoginErrorBanner::layout_constraints(std::uint8_t orientation) const {
    LayoutConstraints c;
    c.stretch = 1;
    if (orientation_from(orientation) == Orientation::Vertical) c.min = 36;
    return c;
}

bool LoginErrorBanner::accessible_text(std::uint32_t i, std::uint32_t kind, std::string& out) const {
    if (i != 1 || kind != LABEL) return false;
    out = app_state().error_text.get();
    return true;
}

}  // namespace mirevox::ui
