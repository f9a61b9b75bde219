/*
 * Draws and drives one provider row of the login form. provider_look maps the row's id to an
 * initial, a colour and a label from a three-row table, and init binds the face, the two texts and
 * the click area to that look and to AppState's busy and browser_login_pending flags. The cells
 * property centres the initial and the label as a group. item_rect places the face at the row's
 * span in the owning LoginScreen, and layout_constraints reports the pair's size with a fixed
 * height.
 */
#include "ui/pages/login/social_sign_in_button.h"

#include "ui/app_state/app_state.h"
#include "ui/pages/login/login_screen.h"
#include "ui/pages/login/text_pair.h"
#include "ui/structure/widget.h"
#include "ui/style/style.h"

namespace mirevox::ui {

namespace {

using B = SocialSignInButton;

constexpr std::array<ProviderLook, 3> kProviders{{
    {"google", "G", style::login::google, "구글로 계속하기"},
    {"naver", "N", style::login::naver, "네이버로 계속하기"},
    {"", "K", style::login::kakao, "카카오로 계속하기"},
}};

constexpr float kSpacing = 10;

}  // namespace

// Walks the table in order. The empty-id row never matches by comparison because of the non-empty
// test, so it is reached only through the fallback, an empty id included.
const ProviderLook& provider_look(std::string_view id) {
    for (const ProviderLook& p : kProviders)
        if (p.id == id && !p.id.empty()) return p;
    return kProviders.back();
}

void SocialSignInButton::init() {
    style::apply_frame(face, style::login::provider);
    // Hover shows only while the button takes clicks.
    bind_owned(face.background, *this, *this,
               [](B& b) { return style::login::provider.face(false, b.touch.enabled.get() && b.touch.has_hover.get()); });
    style::apply(initial, style::login::provider_initial, style::palette::text);
    initial.v_align.set(VAlign::Center);
    bind_owned(initial.text, *this, *this, [](B& b) { return std::string(provider_look(b.data.get()).initial); });
    bind_owned(initial.color, *this, *this,
               [](B& b) -> Brush { return provider_look(b.data.get()).initial_colour; });
    style::apply(label, style::login::provider_label, style::palette::text);
    label.v_align.set(VAlign::Center);
    bind_owned(label.text, *this, *this, [](B& b) {
        // The waiting text comes first: while a browser sign-in waits, the provider does not matter.
        if (b.app_state().browser_login_pending.get()) return std::string(BROWSER_WAIT_LABEL);
        return std::string(provider_look(b.data.get()).label);
    });
    touch.cursor.set(CursorShape::Pointer);
    bind_owned(touch.enabled, *this, *this, [](B& b) { return !b.app_state().busy.get(); });
    touch.clicked.set_handler([this] {
        // The id is read untracked so the handler adds no dependency, and keep holds a handle to
        // this button's tree while the callback runs.
        const std::string provider = data.get_untracked();
        TreeHandle keep = upgrade_self();
        app_state().browser_login.call(provider);
    });
    // Only horizontal constraints are measured here (orientation 0), then solved into kWidth so
    // the pair is centred on the pill.
    bind_owned(cells, *this, *this, [](B& b) {
        return centre_text_pair(measure_text_pair(b, b.initial, b.label, 0), kSpacing, kWidth);
    });
}

ItemRect SocialSignInButton::item_rect(std::uint32_t i) const {
    const TextPairRow& own = cells.get();
    switch (i) {
        case node_of<&SocialSignInButton::face>(): {
            const LoginScreen* form = owner_as<LoginScreen>();
            // The face is the only item placed in the form's coordinates: its y is this row's
            // provider span, while the initial, the label and the touch area sit at y 0 inside it.
            // Outside a LoginScreen the face sits at 0.
            return {0, form != nullptr ? form->provider_span(index.get()).pos : 0, kWidth, kHeight};
        }
        case node_of<&SocialSignInButton::initial>(): return {own.first.pos, 0, own.first.size, kHeight};
        case node_of<&SocialSignInButton::label>(): return {own.second.pos, 0, own.second.size, kHeight};
        case node_of<&SocialSignInButton::touch>(): return {0, 0, kWidth, kHeight};
        default: return {};
    }
}

LayoutConstraints SocialSignInButton::layout_constraints(std::uint8_t orientation) {
    const LayoutConstraints c =
        clamp_reported(text_pair_constraints(measure_text_pair(*this, initial, label, orientation), orientation, kSpacing));
    // Every row is exactly 48 high, whatever its texts measure.
    return orientation_from(orientation) == Orientation::Vertical ? with_fixed(c, kHeight) : c;
}

bool SocialSignInButton::accessible_text(std::uint32_t i, std::uint32_t kind, std::string& out) const {
    // Only label text is offered, and only for the two text items; the face and the touch area
    // report nothing.
    if (kind != LABEL || (i != node_of<&SocialSignInButton::initial>() && i != node_of<&SocialSignInButton::label>()))
        return false;
    out = i == node_of<&SocialSignInButton::initial>() ? initial.text.get() : label.text.get();
    return true;
}

}  // namespace mirevox::ui
