// The bar across the top of every signed-in page but the two live pages: the
// other party's language ("상대"), the user's language ("읽기") and the button that starts a meeting
// at once. A pure view of AppState: it reads the two language triples and `live`, `busy`,
// `connecting`, raises `their_lang_changed`, `my_lang_changed` and `start_meeting`, and writes
// nothing. It lies at the top of the page column, over its full width, exactly 60 high.
//
// The three controls sit in one row at y 10, 40 high, 24 from the left and 20 from the right with
// gaps of 10, aligned to the right end: with room to spare each keeps its preferred width; with too
// little the width is shared by the controls' stretch, neither selector narrower than its least
// width (`LanguageSelector::cell`).
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "ui/pages/page_host.h"
#include "ui/structure/widget.h"
#include "ui/toolkit/items.h"
#include "ui/widgets/button.h"
#include "ui/widgets/language_pair.h"

namespace mirevox::ui {

// The row of the three controls across the header: "상대", "읽기" and the button.
struct HeaderRow {
    Span their, mine, start;
    bool operator==(const HeaderRow&) const = default;
};

class SessionHeader : public WidgetHost<SessionHeader> {
public:
    static constexpr float kHeight = 60;
    static constexpr const char* kStartText = "● 회의 통역 시작";

    RectangleItem root;
    RectangleItem bottom_line;
    LanguagePair language_pair;  // "상대", "읽기"
    Button start;
    using HostedWidgets = Widgets<&SessionHeader::language_pair, &SessionHeader::start>;

    Property<HeaderRow> row_layout;
    Property<LayoutConstraints> horizontal_constraints;

    static constexpr auto nodes() {
        return concat_nodes(std::array{item<&SessionHeader::root>(0), item<&SessionHeader::bottom_line>(1)},
                            LanguagePair::nodes<&SessionHeader::language_pair>(1, 0, 1),
                            Button::nodes<&SessionHeader::start>(1));
    }
    static constexpr auto dynamic_nodes() { return LanguagePair::caption_nodes<&SessionHeader::language_pair>(); }

    void init();
    ItemRect own_item_rect(std::uint32_t node) const;
    LayoutConstraints layout_constraints(std::uint8_t orientation) const;
};

// The row of the three controls over a header `width` wide, given each control's horizontal
// constraints (the selectors' cells with their least width).
HeaderRow header_row(const std::array<LayoutConstraints, 3>& cells, float width);

}  // namespace mirevox::ui
