// The detail column's two parts: the selected entry of the history (its kind, title, subtitle,
// age and a button that starts it again) and, while nothing is selected, a placeholder.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "src/records/ui_rows.h"
#include "ui/structure/tree.h"
#include "ui/structure/widget.h"
#include "ui/widgets/button.h"
#include "ui/toolkit/box_layout.h"
#include "ui/toolkit/items.h"

namespace mirevox::ui {

// The detail panel down: the badge, title, subtitle, last-use line, gap and button.
struct MeetingDetailLines {
    Span badge, title, subtitle, last_used, gap, restart;
    bool operator==(const MeetingDetailLines&) const = default;
};

// The empty detail panel down: the icon row, then the hint.
struct PlaceholderLines {
    Span icon_row, hint;
    bool operator==(const PlaceholderLines&) const = default;
};

class MeetingDetail : public WidgetHost<MeetingDetail> {
public:
    static constexpr float WIDTH = 340;
    static constexpr float INSET = 24;
    static constexpr float CONTENT_WIDTH = 292;
    static constexpr float SPACING = 12;
    static constexpr const char* LAST_USED_PREFIX = "마지막 사용 · ";

    EmptyItem panel;
    Badge badge;
    WrappingTextItem title;
    TextItem subtitle;
    TextItem last_used;
    EmptyItem gap;
    Button restart;
    using HostedWidgets = Widgets<&MeetingDetail::badge, &MeetingDetail::restart>;

    Property<float> panel_height;
    Property<MeetingDetailLines> cells;
    Property<LayoutConstraints> horizontal;

    static constexpr auto nodes() {
        using D = MeetingDetail;
        return concat_nodes(std::array{item<&D::panel>(0)}, Badge::nodes<&D::badge>(1),
                            std::array{item<&D::title>(1), item<&D::subtitle>(1), item<&D::last_used>(1),
                                       item<&D::gap>(1)},
                            Button::nodes<&D::restart>(1));
    }

    void init();
    ItemRect own_item_rect(std::uint32_t node) const;
    LayoutConstraints layout_constraints(std::uint8_t orientation);
    bool own_accessible_text(std::uint32_t node, std::uint32_t kind, std::string& out) const;
    // The panel's vertical constraints at panel width `w`.
    LayoutConstraints measure_constraints(float w);
    // Row `selected_index` of the history, or the empty row.
    HistoryRow selected_row() const;

private:
    LayoutConstraints button_cell() const;
};

class MeetingDetailPlaceholder : public TreeKind<MeetingDetailPlaceholder> {
public:
    static constexpr const char* HINT = "회의를 고르면 여기에 보여요.";
    static constexpr float ICON = 26;

    EmptyItem root;
    EmptyItem icon_row;
    TextItem hint;
    ImageItem icon;

    Property<float> panel_height;
    Property<PlaceholderLines> cells;

    static constexpr auto nodes() {
        using P = MeetingDetailPlaceholder;
        return std::array{item<&P::root>(0), item<&P::icon_row>(1), item<&P::icon>(2), item<&P::hint>(1)};
    }

    void init();
    ItemRect item_rect(std::uint32_t node) const;
    LayoutConstraints layout_constraints(std::uint8_t orientation);
    bool accessible_text(std::uint32_t node, std::uint32_t kind, std::string& out) const;
};

}  // namespace mirevox::ui
