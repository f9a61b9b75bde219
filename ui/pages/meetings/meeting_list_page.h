// The page "home": past meetings and talks in a scrollable list on the left (with the title, a
// refresh button and, while there is nothing to list, a hint), and on the right a 340 px detail
// column that shows the selected entry or a placeholder.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "ui/pages/meetings/meeting_detail.h"
#include "ui/pages/meetings/meeting_row.h"
#include "ui/structure/box.h"
#include "ui/structure/measured_list.h"
#include "ui/structure/text_part.h"
#include "ui/structure/tree.h"
#include "ui/structure/widget.h"
#include "ui/widgets/button.h"
#include "ui/toolkit/items.h"

namespace mirevox::ui {

// The hint under the header while the history is empty: "loading" while busy, else how to start.
class MeetingListEmptyState : public OneTextPart<MeetingListEmptyState, WrappingTextItem> {
public:
    static constexpr const char* LOADING = "불러오는 중…";
    static constexpr const char* NO_MEETINGS =
        "아직 회의가 없어요. 위의 '회의 통역 시작'이나 왼쪽 '새 회의'로 시작해 보세요.";
    void init();
    ItemRect text_rect() const;
};

// The page across: the list column, then the detail column.
struct MeetingListColumns {
    Span list, detail;
    bool operator==(const MeetingListColumns&) const = default;
};

// The list column down: the header, the hint (empty without one), the list.
struct MeetingListLines {
    Span header, hint, list;
    bool operator==(const MeetingListLines&) const = default;
};

// The header row across: the title, then the refresh button.
struct MeetingListHeader {
    Span title, refresh;
    bool operator==(const MeetingListHeader&) const = default;
};

class MeetingListPage : public WidgetHost<MeetingListPage> {
public:
    static constexpr float DETAIL_WIDTH = 340;
    static constexpr float PADDING = 28;
    static constexpr float SPACING = 14;
    static constexpr float ROW_HEIGHT = 64;
    static constexpr float ROW_SPACING = 4;

    EmptyItem root;
    EmptyItem list_column;
    RectangleItem detail_column;
    EmptyItem header;
    ScrollAreaItem list;
    TextItem title;
    Button refresh;
    EmptyItem content;
    RectangleItem divider;
    ConditionalState empty_state;     // dynamic 0
    RowRepeater<MeetingRow> rows;     // dynamic 1
    ConditionalState placeholder;     // dynamic 2
    ConditionalState detail;          // dynamic 3
    using HostedWidgets = Widgets<&MeetingListPage::refresh>;

    // From the shell.
    Property<float> page_width;
    Property<float> page_height;
    Property<float> page_y;

    // Constraints of the parts of the list column.
    Property<LayoutConstraints> header_horizontal;
    Property<LayoutConstraints> header_vertical;
    Property<LayoutConstraints> rows_horizontal;
    Property<LayoutConstraints> rows_vertical;
    Property<LayoutConstraints> list_column_horizontal;
    Property<MeetingListColumns> columns;
    Property<MeetingListLines> list_column_cells;
    Property<MeetingListHeader> header_cells;
    Property<RowSpans> rows_cells;
    Property<float> list_width;
    Property<float> list_content_width;
    Property<float> list_content_height;
    // The width of "…" in the rows' title font: how narrow an eliding title may become.
    Property<float> title_ellipsis_width;
    // The list keeps rows only around what the viewport shows and lays them out from the history
    // itself: every row is 64 high, and the list is as wide as its widest row. A history of
    // thousands of entries has its widths measured over several turns of the event loop: first
    // the rows the viewport needs, then the others from the top, those not measured yet counting
    // for nothing. The context's width is the width of "…" in the rows' title font.
    static LayoutConstraints row_width(const HistoryRow& row, const MeasureContext& c) {
        return MeetingRow::widths_of(*c.window, row, c.width).row();
    }
    MeasuredList<RowWidthMeasure<HistoryRow, &row_width>> measuring;  // the rows' widths

    static constexpr auto nodes() {
        using P = MeetingListPage;
        return concat_nodes(std::array{item<&P::root>(0), item<&P::list_column>(1), item<&P::header>(2),
                                       item<&P::title>(3)},
                            Button::nodes<&P::refresh>(3),
                            std::array{dynamic(2, 0), item<&P::list>(2), item<&P::content>(3), dynamic(4, 1),
                                       item<&P::detail_column>(1), item<&P::divider>(2), dynamic(2, 2),
                                       dynamic(2, 3)});
    }
    static constexpr auto dynamic_nodes() {
        using P = MeetingListPage;
        return std::array{conditional_node<MeetingListEmptyState, &P::empty_state>(), repeater_node<&P::rows>(),
                          conditional_node<MeetingDetailPlaceholder, &P::placeholder>(),
                          conditional_node<MeetingDetail, &P::detail>()};
    }

    void init();
    // The rows: only those inside the list's viewport are walked.
    std::uint64_t visit_dynamic_node(std::uint32_t dynamic_index, VisitOrder order, VisitorRef v);
    ItemRect own_item_rect(std::uint32_t node) const;
    LayoutConstraints layout_constraints(std::uint8_t orientation) const;
    bool own_accessible_text(std::uint32_t node, std::uint32_t kind, std::string& out) const;
    // The page's vertical constraints for a page area `width` wide.
    LayoutConstraints measured_layout(float width);

    // What the parts read.
    float row_y(std::int32_t index) const;
    float list_column_width() const;
    float hint_y() const { return list_column_cells.get().hint.pos; }
    float hint_height() const { return list_column_cells.get().hint.size; }
    // Rows whose widths are not measured yet: they count for nothing until their round.
    std::size_t rows_standing_in() const {
        rows_horizontal.get();
        return measuring.standing_in();
    }

private:
    LayoutConstraints measure_rows();

    MeetingListEmptyState* hint() const;
    std::vector<LayoutConstraints> row_cells_vertical() const;
    LayoutConstraints refresh_horizontal() const;
    // The header's cells across: the title takes what the refresh button leaves.
    std::array<BoxCell, 2> header_row_cells();
    // The list column's vertical constraints with the hint measured at `hint_width`.
    LayoutConstraints list_column_vertical(float hint_width);
    // The list column's cells down: the header, the hint while it exists, the list.
    std::array<BoxCell, 3> list_column_cell_constraints(float hint_width);
};

}  // namespace mirevox::ui
