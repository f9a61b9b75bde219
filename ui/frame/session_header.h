// The bar across the top of every signed-in page but the two live pages (registry number 29): the
// other party's language ("상대"), the user's language ("읽기") and the button that starts a meeting
// at once. A pure view of AppState: it reads the two language triples and `live`, `busy`,
// `connecting`, raises `their_lang_changed`, `my_lang_changed` and `start_meeting`, and writes
// nothing. It lies at the top of the page column, over its full width, exactly 60 high.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "ui/frame/page_host.h"
#include "ui/structure/tree.h"
#include "ui/toolkit/items.h"

namespace mirevox::ui {

class SessionHeader : public TreeKind<SessionHeader> {
public:
    static constexpr float kHeight = 60;
    RectangleItem root;
    RectangleItem bottom_line;

    static constexpr auto nodes() {
        return std::array{item<&SessionHeader::root>(0), item<&SessionHeader::bottom_line>(1)};
    }
    void init();
    ItemRect item_rect(std::uint32_t node) const;
    LayoutConstraints layout_constraints(std::uint8_t orientation) const;
};

}  // namespace mirevox::ui
