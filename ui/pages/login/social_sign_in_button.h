// One button per sign-in provider of the login form: the provider's initial in its colour beside
// "…로 계속하기", both centred as a group on a 400 x 48 pill; a click starts the sign-in in the
// browser with the row's provider id, exactly as the model holds it. While a browser sign-in waits
// every button says so; while a request is under way the buttons take no clicks (and look the same).
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "ui/pages/login/text_pair.h"
#include "ui/structure/tree.h"
#include "ui/toolkit/items.h"

namespace mirevox::ui {

struct ProviderLook {
    std::string_view id;  // empty: every id that no other row names
    std::string_view initial;
    Color initial_colour;
    std::string_view label;
};

// The look of a provider id: "google" and "naver" by whole, case-sensitive comparison, any other
// id (Kakao's among them) the last row.
const ProviderLook& provider_look(std::string_view id);

inline constexpr std::string_view BROWSER_WAIT_LABEL = "브라우저에서 로그인을 마쳐 주세요…";

// Registry number 18; a row over AppState.login_providers.
class SocialSignInButton : public RowTree<SocialSignInButton, std::string> {
public:
    static constexpr float kWidth = 400;
    static constexpr float kHeight = 48;

    RectangleItem face;
    TextItem initial;
    TextItem label;
    PointerAreaItem touch;
    // x and width of the initial, then of the label: centred as a group, 10 apart.
    Property<TextPairRow> cells;

    static constexpr auto nodes() {
        return std::array{item<&SocialSignInButton::face>(0), item<&SocialSignInButton::initial>(1),
                          item<&SocialSignInButton::label>(1), item<&SocialSignInButton::touch>(1)};
    }
    void init();
    ItemRect item_rect(std::uint32_t i) const;
    LayoutConstraints layout_constraints(std::uint8_t orientation);
    bool accessible_text(std::uint32_t i, std::uint32_t kind, std::string& out) const;
};

}  // namespace mirevox::ui
