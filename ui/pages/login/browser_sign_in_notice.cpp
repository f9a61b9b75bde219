/*
 * Builds the notice's two texts and the click area over "취소", and places them in the cell that the
 * owning LoginScreen's form layout gives the notice. `cells` centres the measured pair within the
 * 400-wide row. `item_rect` takes the notice's y and height from the form, and each text's x and
 * width from `cells`.
 */
#include "ui/pages/login/browser_sign_in_notice.h"

#include "ui/app_state/app_state.h"
#include "ui/pages/login/login_screen.h"
#include "ui/pages/login/text_pair.h"
#include "ui/structure/widget.h"
#include "ui/style/style.h"

namespace mirevox::ui {

namespace {

using N = BrowserSignInNotice;

constexpr float kWidth = 400;
constexpr float kSpacing = 8;

}  // namespace

void BrowserSignInNotice::init() {
    message.text.set(std::string(BROWSER_NOTICE_TEXT));
    style::apply(message, style::type::caption, style::palette::text_tertiary);
    cancel.text.set(std::string(BROWSER_NOTICE_CANCEL));
    style::apply(cancel, style::type::caption, style::palette::accent);
    message.v_align.set(VAlign::Center);
    cancel.v_align.set(VAlign::Center);
    cancel_touch.cursor.set(CursorShape::Pointer);
    // `keep` holds this notice for the whole call, because cancelling ends the browser wait that
    // keeps the notice shown.
    cancel_touch.clicked.set_handler([this] {
        TreeHandle keep = upgrade_self();
        app_state().cancel_login.call();
    });
    bind_owned(cells, *this, *this, [](N& n) {
        // Orientation 0 measures the pair across. The pair is then centred as a group in 400, with
        // 8 between the two texts.
        return centre_text_pair(measure_text_pair(n, n.message, n.cancel, 0), kSpacing, kWidth);
    });
}

ItemRect BrowserSignInNotice::item_rect(std::uint32_t i) const {
    const LoginScreen* form = owner_as<LoginScreen>();
    // Without a LoginScreen owner the cell is empty, so every part is 0 high.
    const Span cell = form != nullptr ? form->layout.get().notice : Span{};
    const TextPairRow& own = cells.get();
    switch (i) {
        case node_of<&BrowserSignInNotice::row>(): return {0, cell.pos, kWidth, cell.size};
        case node_of<&BrowserSignInNotice::message>(): return {own.first.pos, 0, own.first.size, cell.size};
        case node_of<&BrowserSignInNotice::cancel>(): return {own.second.pos, 0, own.second.size, cell.size};
        // The click area is a child of `cancel`, so it starts at 0 and covers only the cancel
        // text's width.
        case node_of<&BrowserSignInNotice::cancel_touch>():
            return {0, 0, own.second.size, cell.size};  // only "취소" takes clicks
        default: return {};
    }
}

LayoutConstraints BrowserSignInNotice::layout_constraints(std::uint8_t orientation) {
    // Reports the measured pair, with its 8 spacing, in the requested orientation. The form's
    // column reads the vertical result as the notice's cell.
    return text_pair_constraints(measure_text_pair(*this, message, cancel, orientation), orientation, kSpacing);
}

bool BrowserSignInNotice::accessible_text(std::uint32_t i, std::uint32_t kind, std::string& out) const {
    if (kind != LABEL || (i != node_of<&BrowserSignInNotice::message>() && i != node_of<&BrowserSignInNotice::cancel>()))
        return false;
    out = std::string(i == node_of<&BrowserSignInNotice::message>() ? BROWSER_NOTICE_TEXT : BROWSER_NOTICE_CANCEL);
    return true;
}

}  // namespace mirevox::ui
