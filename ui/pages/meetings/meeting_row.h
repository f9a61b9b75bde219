// One entry of the history list: the kind icon in a tinted square, the title over the subtitle,
// and the age of its last use at the right end. The selected row and the row under the pointer
// are highlighted; a click asks the application to select the row.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "src/records/ui_rows.h"
#include "ui/structure/tree.h"
#include "ui/toolkit/box_layout.h"
#include "ui/toolkit/items.h"

namespace mirevox::ui {

// A row's widths, found from its data alone: the text column (the title may shrink to "…", the
// subtitle keeps its whole width) and the age.
struct MeetingRowWidths {
    LayoutConstraints column;
    LayoutConstraints age;
    bool operator==(const MeetingRowWidths&) const = default;
    // The row's own horizontal constraints: the column and the age with the insets around them.
    LayoutConstraints row() const;
};

// A history row across: the icon box, the text column, the age.
struct MeetingRowColumns {
    Span icon, text, age;
    bool operator==(const MeetingRowColumns&) const = default;
};

// The text column down: the title, then the subtitle.
struct MeetingRowLines {
    Span title, subtitle;
    bool operator==(const MeetingRowLines&) const = default;
};

class MeetingRow : public RowTree<MeetingRow, HistoryRow> {
public:
    static constexpr float HEIGHT = 64;
    static constexpr float INSETS = 86;  // 12 + 36 + 12 + 12 + 14

    RectangleItem background;
    RectangleItem icon_box;
    ImageItem icon;
    EmptyItem column;
    TextItem title;
    TextItem subtitle;
    TextItem age;
    PointerAreaItem touch;

    // From the page: the width of the list content and this row's y in it.
    Property<float> row_width;
    Property<float> row_y;
    // The text column's and the age's constraints, and the row's own.
    Property<MeetingRowWidths> widths;
    Property<LayoutConstraints> column_horizontal;
    Property<LayoutConstraints> column_vertical;
    Property<LayoutConstraints> age_horizontal;
    Property<LayoutConstraints> row_horizontal;
    Property<MeetingRowColumns> columns;  // across the row
    Property<MeetingRowLines> lines;      // down the text column

    static constexpr auto nodes() {
        return std::array{item<&MeetingRow::background>(0), item<&MeetingRow::icon_box>(1),
                          item<&MeetingRow::icon>(2),       item<&MeetingRow::column>(1),
                          item<&MeetingRow::title>(2),      item<&MeetingRow::subtitle>(2),
                          item<&MeetingRow::age>(1),        item<&MeetingRow::touch>(1)};
    }

    void init();
    ItemRect item_rect(std::uint32_t node) const;
    LayoutConstraints layout_constraints(std::uint8_t orientation) const;
    // Label kind only: the row's title (6), subtitle (7) and age (3).
    bool accessible_text(std::uint32_t node, std::uint32_t kind, std::string& out) const;

    // A history row's widths as a row would measure them, by `tree`'s window and without a row;
    // `ellipsis` is the width of "…" in the title's font. The list and the row both size so.
    static MeetingRowWidths widths_of(TreeInstance& tree, const HistoryRow& row, float ellipsis);
};

// The numbers told above.
static_assert(node_of<&MeetingRow::title>() == 6 && node_of<&MeetingRow::subtitle>() == 7 &&
              node_of<&MeetingRow::age>() == 3);

}  // namespace mirevox::ui
