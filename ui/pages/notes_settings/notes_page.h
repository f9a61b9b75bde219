// The page "notes": a title, what the notes folder is for, the button that picks the folder and,
// while a folder is linked, the disconnect button beside it, the folder and its note count, the
// search field and the notes found, one card each, in a scrolling list.
//
// The page only reads AppState (`vault_path`, `notes`, `note_query` through the search field's
// two-way link) and raises `pick_vault`, `disconnect_vault` and `note_search`.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "src/records/ui_rows.h"
#include "ui/structure/box.h"
#include "ui/structure/measured_list.h"
#include "ui/structure/text_part.h"
#include "ui/structure/tree.h"
#include "ui/structure/widget.h"
#include "ui/style/style.h"
#include "ui/toolkit/box_layout.h"
#include "ui/toolkit/items.h"
#include "ui/widgets/button.h"
#include "ui/widgets/text_field.h"

namespace mirevox::ui {

class NotesPage;

// One note of the list: its kind in a badge, its title over a one-line snippet, on a white card.
// A note row across: the badge, then the text column.
struct NoteRowColumns {
    Span badge, text;
    bool operator==(const NoteRowColumns&) const = default;
};

// A note row's text column down: the title, then the snippet.
struct NoteRowLines {
    Span title, snippet;
    bool operator==(const NoteRowLines&) const = default;
};

class NoteRow : public WidgetHost<NoteRow, RowTree<NoteRow, NoteHit>> {
public:
    static constexpr float kInset = 14;
    static constexpr float kBadgeGap = 12;
    static constexpr float kLineGap = 3;

    RectangleItem card;
    Badge badge;
    EmptyItem column;
    TextItem title;
    TextItem snippet;
    using HostedWidgets = Widgets<&NoteRow::badge>;

    static constexpr style::TypePair kTitleType = style::type::body_strong;
    static constexpr style::TypePair kSnippetType = style::type::small;

    Property<NoteRowColumns> outer_cells;
    Property<NoteRowLines> inner_cells;
    Property<LayoutConstraints> column_horizontal;
    Property<LayoutConstraints> row_horizontal;
    Property<LayoutConstraints> row_vertical;

    static constexpr auto nodes() {
        return concat_nodes(std::array{item<&NoteRow::card>(0)}, Badge::nodes<&NoteRow::badge>(1),
                            std::array{item<&NoteRow::column>(1), item<&NoteRow::title>(2),
                                       item<&NoteRow::snippet>(2)});
    }
    void init();
    ItemRect own_item_rect(std::uint32_t node) const;
    bool own_accessible_text(std::uint32_t node, std::uint32_t kind, std::string& out) const;
    LayoutConstraints layout_constraints(std::uint8_t orientation) const;

    // A card's constraints from its note alone, measured by `tree`'s window: what the row answers
    // and what the list counts for a note that has no row. Across: the badge's tag, 12, the wider
    // of the title and the snippet (which may elide), 14 on either side. Down: every card alike.
    static LayoutConstraints horizontal_of(TreeInstance& tree, const NoteHit& note);
    static LayoutConstraints vertical_of(TreeInstance& tree);

private:
    static LayoutConstraints column_of(TreeInstance& tree, const std::string& title, const std::string& snippet);
    float row_width() const;
    float row_height() const;
};

// "연결 끊기", beside the folder button while a folder is linked.
class VaultBar : public WidgetHost<VaultBar> {
public:
    Button button;
    using HostedWidgets = Widgets<&VaultBar::button>;
    static constexpr auto nodes() { return Button::nodes<&VaultBar::button>(0); }
    void init();
    LayoutConstraints layout_constraints(std::uint8_t orientation) const;
};

// The folder and how many notes are listed: "<path> · 노트 <n>개".
class NoteCount : public OneTextPart<NoteCount, TextItem> {
public:
    void init();
    ItemRect text_rect() const;
};

// The search field: its text is `note_query`; every edit asks for a search.
class NoteSearch : public WidgetHost<NoteSearch> {
public:
    static constexpr float kMinHeight = style::size::field_height;
    TextField field;
    using HostedWidgets = Widgets<&NoteSearch::field>;
    static constexpr auto nodes() { return TextField::nodes<&NoteSearch::field>(0, 0); }
    static constexpr auto dynamic_nodes() { return std::array{TextField::placeholder_node<&NoteSearch::field>()}; }
    void init();
    LayoutConstraints layout_constraints(std::uint8_t orientation) const;
};

// The page column down: the title, the explanation, the folder row, the folder's count and the
// search field (both absent while no folder is linked), the list.
struct NotesColumn {
    Span title, explanation, folder_row, count, search, list;
    bool operator==(const NotesColumn&) const = default;
};

// The folder row across: the folder button, then "연결 끊기" (absent while no folder is linked).
struct FolderRow {
    Span button, bar;
    bool operator==(const FolderRow&) const = default;
};

class NotesPage : public WidgetHost<NotesPage> {
public:
    static constexpr float kInset = 28;
    static constexpr float kSpacing = 14;
    static constexpr float kFolderRowSpacing = 10;
    static constexpr float kButtonFloor = style::size::button_height;
    static constexpr float kRowSpacing = 6;
    static constexpr const char* kTitle = "내 노트";
    static constexpr const char* kExplanation =
        "옵시디언 볼트(노트 폴더)를 연결하면, 회의 중에 대화와 관련된 노트를 골라 답변 제안에 써요. 노트는 읽기만 "
        "하고, 제안을 받을 때 관련 노트 몇 개만 보내며 저장하지 않아요.";

    EmptyItem root;
    TextItem title;
    WrappingTextItem explanation;
    EmptyItem folder_row;
    Button folder_button;
    ScrollAreaItem list;
    EmptyItem content;
    ConditionalState vault_bar;     // dynamic 0
    ConditionalState note_count;    // dynamic 1
    ConditionalState note_search;   // dynamic 2
    RowRepeater<NoteRow> rows;      // dynamic 3
    using HostedWidgets = Widgets<&NotesPage::folder_button>;

    Property<float> page_width;
    Property<float> page_height;
    Property<NotesColumn> column_cells;
    Property<FolderRow> folder_cells;
    Property<RowSpans> row_cells;
    Property<LayoutConstraints> folder_row_horizontal;
    Property<LayoutConstraints> folder_row_vertical;
    Property<LayoutConstraints> list_horizontal;
    Property<LayoutConstraints> list_vertical;
    Property<float> list_width;
    Property<float> content_width;
    Property<float> content_height;
    // The list keeps rows only around what the viewport shows and lays them out from the notes
    // themselves: every card is as high as the others, and the list is as wide as its widest card.
    // A search over a large folder brings hundreds of notes never seen before, so their widths are
    // measured over several turns of the event loop: first the notes the viewport needs, then the
    // others from the top, those not measured yet counting for nothing until their turn.
    static LayoutConstraints note_width(const NoteHit& note, const MeasureContext& c) {
        return NoteRow::horizontal_of(*c.window, note);
    }
    MeasuredList<RowWidthMeasure<NoteHit, &note_width>> measuring;  // the notes' widths

    static constexpr auto nodes() {
        using P = NotesPage;
        return concat_nodes(std::array{item<&P::root>(0), item<&P::title>(1), item<&P::explanation>(1),
                                       item<&P::folder_row>(1)},
                            Button::nodes<&P::folder_button>(2),
                            std::array{dynamic(2, 0), dynamic(1, 1), dynamic(1, 2), item<&P::list>(1),
                                       item<&P::content>(2), dynamic(3, 3)});
    }
    static constexpr auto dynamic_nodes() {
        using P = NotesPage;
        return std::array{conditional_node<VaultBar, &P::vault_bar>(), conditional_node<NoteCount, &P::note_count>(),
                          conditional_node<NoteSearch, &P::note_search>(), repeater_node<&P::rows>()};
    }

    void init();
    // The rows: only those inside the list's viewport are walked.
    std::uint64_t visit_dynamic_node(std::uint32_t dynamic_index, VisitOrder order, VisitorRef v);
    ItemRect own_item_rect(std::uint32_t node) const;
    bool own_accessible_text(std::uint32_t node, std::uint32_t kind, std::string& out) const;
    LayoutConstraints layout_constraints(std::uint8_t orientation) const;
    // The page's vertical constraints for a page `width` wide.
    LayoutConstraints measured_layout(float width);
    // Notes whose widths are not measured yet: they count for nothing until their round.
    std::size_t notes_standing_in() const {
        list_horizontal.get();
        return measuring.standing_in();
    }

    // What the parts read.
    float column_width() const;
    float count_y() const;
    float count_height() const;
    float search_y() const;
    float search_height() const;
    float folder_row_height() const;
    float bar_x() const;
    float bar_width() const;
    float row_y(std::int32_t index) const;
    float row_height(std::int32_t index) const;

private:
    LayoutConstraints measure_notes();
    // The cells of the page column: what is present, measured for a page `width` wide.
    std::array<BoxCell, 6> column_vertical_cells(float width);
    // The cells of the folder row across: the folder button, then "연결 끊기" while it exists.
    std::array<BoxCell, 2> folder_row_cells();
    std::vector<LayoutConstraints> row_vertical_cells();
    NoteCount* count_part() const;
    NoteSearch* search_part() const;
    VaultBar* bar_part() const;
};

}  // namespace mirevox::ui
