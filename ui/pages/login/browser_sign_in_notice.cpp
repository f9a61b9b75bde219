#include "ui/pages/login/browser_sign_in_notice.h"

#include "ui/frame/app_state.h"
#include "ui/pages/login/login_screen.h"
#include "ui/pages/login/text_pair.h"
#include "ui/structure/bindings.h"

namespace mirevox::ui {

namespace {

using N = BrowserSignInNotice;

constexpr float kWidth = 400;
constexpr float kSpacing = 8;
constexpr std::uint32_t kMessage = 1;
constexpr std::uint32_t kCancel = 2;

N& of(void* p) { return *static_cast<N*>(p); }

}  // namespace

void BrowserSignInNotice::init() {
    message.text.set(std::string(BROWSER_NOTICE_TEXT));
    message.font_size.set(13);
    message.color.set(Color::rgb(0x8B95A1));
    message.v_align.set(VAlign::Center);
    cancel.text.set(std::string(BROWSER_NOTICE_CANCEL));
    cancel.font_size.set(13);
    cancel.color.set(Color::rgb(0x2F6BFF));
    cancel.v_align.set(VAlign::Center);
    cancel_touch.cursor.set(CursorShape::Pointer);
    cancel_touch.clicked.set_handler([this] {
        TreeHandle keep = upgrade_self();
        app_state().cancel_login.call();
    });
    bind_expression<std::vector<float>>(cells, *this, this, [](void* p) {
        return centre_text_pair(measure_text_pair(of(p), kMessage, kCancel, 0), kSpacing, kWidth);
    });
}

ItemRect BrowserSignInNotice::item_rect(std::uint32_t i) const {
    const LoginScreen* form = owner_as<LoginScreen>();
    const float height = form != nullptr ? form->cell_height(FormCell::Notice) : 0;
    const std::vector<float>& own = cells.get();
    switch (i) {
        case 0: return {0, form != nullptr ? form->cell_y(FormCell::Notice) : 0, kWidth, height};
        case kMessage: return {result_at(own, 0), 0, result_at(own, 1), height};
        case kCancel: return {result_at(own, 2), 0, result_at(own, 3), height};
        case 3: return {0, 0, result_at(own, 3), height};
        default: return {};
    }
}

LayoutConstraints BrowserSignInNotice::layout_constraints(std::uint8_t orientation) {
    return text_pair_constraints(measure_text_pair(*this, kMessage, kCancel, orientation), orientation, kSpacing);
}

bool BrowserSignInNotice::accessible_text(std::uint32_t i, std::uint32_t kind, std::string& out) const {
    if (kind != LABEL || (i != kMessage && i != kCancel)) return false;
    out = std::string(i == kMessage ? BROWSER_NOTICE_TEXT : BROWSER_NOTICE_CANCEL);
    return true;
}

}  // namespace mirevox::ui
