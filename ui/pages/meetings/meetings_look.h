// The looks of the meeting pages: the palette's colours under the names these pages use them by,
// the colours of the two kinds of event, and the pages' own type pairs.
#pragma once

#include "ui/style/style.h"

namespace mirevox::ui::look {

namespace palette = style::palette;

// A kind of event: a meeting in blue, a talk in green (row icons and the detail's badge).
struct KindLook {
    Color fill;
    Color tint;
};
inline constexpr KindLook MEETING_KIND{palette::selected_row, palette::accent};
inline constexpr KindLook TALK_KIND{palette::success_fill, palette::success};
constexpr const KindLook& kind(bool is_talk) { return is_talk ? TALK_KIND : MEETING_KIND; }

// Type pairs used only here.
inline constexpr style::TypePair LIST_TITLE{22, 800};
inline constexpr style::TypePair FORM_TITLE{24, 800};
inline constexpr style::TypePair DETAIL_TITLE{20, 800};
inline constexpr style::TypePair ROW_TITLE{15, 700};
inline constexpr style::TypePair FORM_LABEL{13, 600};

}  // namespace mirevox::ui::look
