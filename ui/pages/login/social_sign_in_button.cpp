#include "ui/pages/login/social_sign_in_button.h"

#include <algorithm>

#include "ui/frame/app_state.h"
#include "ui/pages/login/login_screen.h"
#include "ui/pages/login/text_pair.h"
#include "ui/structure/bindings.h"

namespace mirevox::ui {

namespace {

using B = SocialSignInButton;

constexpr std::array<ProviderLook, 3> kProviders{{
    {"google", "G", 0x4285F4, "구글로 계속하기"},
    {"naver", "N", 0x03C75A, "네이버로 계속하기"},
    {"", "K", 0x3C1E1E, "카카오로 계속하기"},
}};

constexpr float kSpacing = 10;
constexpr std::uint32_t kInitial = 1;
constexpr std::uint32_t kLabel = 2;

B& of(void* p) { return *static_cast<B*>(p); }

}  // namespace

const ProviderLook& provider_look(std::string_view id) {
    for (const ProviderLook& p : kProviders)
        if (p.id == id && !p.id.empty()) return p;
    return kProviders.back();
}

void SocialSignInButton::init() {
    face.border_width.set(1);
    face.border_color.set(Color::rgb(0xD1D6DB));
    face.border_radius.set(24);
    bind_expression<Brush>(face.background, *this, this, [](void* p) -> Brush {
        const B& b = of(p);
        return Color::rgb(b.touch.enabled.get() && b.touch.has_hover.get() ? 0xF7F8FA : 0xFFFFFF);
    });
    initial.font_size.set(18);
    initial.font_weight.set(800);
    initial.v_align.set(VAlign::Center);
    bind_expression<std::string>(initial.text, *this, this,
                                 [](void* p) { return std::string(provider_look(of(p).data.get()).initial); });
    bind_expression<Brush>(initial.color, *this, this,
                           [](void* p) -> Brush { return Color::rgb(provider_look(of(p).data.get()).initial_colour); });
    label.font_size.set(15);
    label.font_weight.set(600);
    label.color.set(Color::rgb(0x191F28));
    label.v_align.set(VAlign::Center);
    bind_expression<std::string>(label.text, *this, this, [](void* p) {
        B& b = of(p);
        // The waiting text comes first: while a browser sign-in waits, the provider does not matter.
        if (b.app_state().browser_login_pending.get()) return std::string(BROWSER_WAIT_LABEL);
        return std::string(provider_look(b.data.get()).label);
    });
    touch.cursor.set(CursorShape::Pointer);
    bind_expression<bool>(touch.enabled, *this, this, [](void* p) { return !of(p).app_state().busy.get(); });
    touch.clicked.set_handler([this] {
        const std::string provider = data.get_untracked();
        TreeHandle keep = upgrade_self();
        app_state().browser_login.call(provider);
    });
    bind_expression<std::vector<float>>(cells, *this, this, [](void* p) {
        return centre_text_pair(measure_text_pair(of(p), kInitial, kLabel, 0), kSpacing, kWidth);
    });
}

ItemRect SocialSignInButton::item_rect(std::uint32_t i) const {
    const std::vector<float>& own = cells.get();
    switch (i) {
        case 0: {
            const LoginScreen* form = owner_as<LoginScreen>();
            const float y = form != nullptr ? form->cell_y(FormCell::Providers, static_cast<std::uint64_t>(index.get())) : 0;
            return {0, y, kWidth, kHeight};
        }
        case kInitial: return {result_at(own, 0), 0, result_at(own, 1), kHeight};
        case kLabel: return {result_at(own, 2), 0, result_at(own, 3), kHeight};
        case 3: return {0, 0, kWidth, kHeight};
        default: return {};
    }
}

LayoutConstraints SocialSignInButton::layout_constraints(std::uint8_t orientation) {
    const LayoutConstraints c = clamp_reported(
        text_pair_constraints(measure_text_pair(*this, kInitial, kLabel, orientation), orientation, kSpacing));
    // Every row is exactly 48 high, whatever its texts measure.
    return orientation_from(orientation) == Orientation::Vertical ? with_fixed(c, kHeight) : c;
}

bool SocialSignInButton::accessible_text(std::uint32_t i, std::uint32_t kind, std::string& out) const {
    if (kind != LABEL || (i != kInitial && i != kLabel)) return false;
    out = i == kInitial ? initial.text.get() : label.text.get();
    return true;
}

}  // namespace mirevox::ui
