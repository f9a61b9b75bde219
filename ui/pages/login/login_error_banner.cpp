/*
 * Styles the error banner and binds its message to AppState.error_text. The message's height is
 * bound to that text wrapped at 376. The banner is placed in the cell that the owning
 * LoginScreen's layout gives it, and the message is centred on that cell.
 */
#include "ui/pages/login/login_error_banner.h"

#include <algorithm>

#include "ui/app_state/app_state.h"
#include "ui/pages/login/login_screen.h"
#include "ui/structure/widget.h"
#include "ui/style/style.h"

namespace mirevox::ui {

namespace {
using E = LoginErrorBanner;
constexpr float kMinHeight = 36;
}  // namespace

void LoginErrorBanner::init() {
    style::apply(banner, style::login::banner);
    style::apply(message, style::type::caption, style::palette::danger);
    message.v_align.set(VAlign::Center);
    message.width.set(kTextWidth);
    // Drawn as plain text: a server's sentence is never read as markup.
    bind_owned(message.text, *this, *this, [](E& e) { return e.app_state().error_text.get(); });
    bind_owned(message.height, *this, *this, [](E& e) {
        // The message's height is its natural height at 376 wide, whatever the banner's height.
        return natural_size(measure_text(e, e.message, Orientation::Vertical, kTextWidth));
    });
}

ItemRect LoginErrorBanner::item_rect(std::uint32_t i) const {
    const LoginScreen* form = owner_as<LoginScreen>();
    const Span cell = form != nullptr ? form->layout.get().banner : Span{};
    // Without a LoginScreen owner the banner gets an empty cell.
    const float height = cell.size;
    switch (i) {
        case node_of<&LoginErrorBanner::banner>(): return {0, cell.pos, 400, height};
        case node_of<&LoginErrorBanner::message>(): {
            // Centred on the banner whatever its height: a taller message reaches past both edges.
            const float h = message.height.get();
            // The margins are 12 + 376 + 12, which makes 400. For example, a banner 36 high and a
            // message 54 high give the message a y of -9.
            return {12, static_cast<float>((static_cast<double>(height) - h) * 0.5), kTextWidth, h};
        }
        default: return {};
    }
}

LayoutConstraints LoginErrorBanner::layout_constraints(std::uint8_t orientation) const {
    LayoutConstraints c;
    c.stretch = 1;
    // Only the vertical min is set, at 36; stretch is 1 in both orientations.
    if (orientation_from(orientation) == Orientation::Vertical) c.min = kMinHeight;
    return c;
}

bool LoginErrorBanner::accessible_text(std::uint32_t i, std::uint32_t kind, std::string& out) const {
    if (i != node_of<&LoginErrorBanner::message>() || kind != LABEL) return false;
    out = app_state().error_text.get();
    return true;
}

}  // namespace mirevox::ui
