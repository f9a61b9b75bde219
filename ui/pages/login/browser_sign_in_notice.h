// The line under the provider buttons while a browser sign-in waits: what to do in the browser,
// and "취소", which ends the wait. It draws no background and covers nothing.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "ui/pages/login/text_pair.h"
#include "ui/structure/tree.h"
#include "ui/toolkit/items.h"

namespace mirevox::ui {

inline constexpr std::string_view BROWSER_NOTICE_TEXT = "브라우저 창이 열렸어요. 로그인하면 앱으로 돌아와요.";
inline constexpr std::string_view BROWSER_NOTICE_CANCEL = "취소";

// Registry number 17; shown while AppState.browser_login_pending.
class BrowserSignInNotice : public TreeKind<BrowserSignInNotice> {
public:
    EmptyItem row;
    TextItem message;
    TextItem cancel;
    PointerAreaItem cancel_touch;
    // x and width of the message, then of "취소": centred as a group, 8 apart.
    Property<TextPairRow> cells;

    static constexpr auto nodes() {
        return std::array{item<&BrowserSignInNotice::row>(0), item<&BrowserSignInNotice::message>(1),
                          item<&BrowserSignInNotice::cancel>(1), item<&BrowserSignInNotice::cancel_touch>(2)};
    }
    void init();
    ItemRect item_rect(std::uint32_t i) const;
    LayoutConstraints layout_constraints(std::uint8_t orientation);
    bool accessible_text(std::uint32_t i, std::uint32_t kind, std::string& out) const;
};

}  // namespace mirevox::ui
