// The parts of the talk page: the conversation as a list of bubbles or as two facing cards, the
// summary card, the view toggle, the level meter, the elapsed time and the error line. Each is a
// conditional part (or a repeated row) of the talk page and takes its place from the page.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "src/records/ui_rows.h"
#include "ui/structure/text_part.h"
#include "ui/structure/tree.h"
#include "ui/structure/widget.h"
#include "ui/toolkit/items.h"
#include "ui/widgets/segmented_control.h"

namespace mirevox::ui {

class TalkPage;

// ---- the list of bubbles

class TalkListView;

// The hint while the talk has no line yet.
class TalkEmptyState : public OneTextPart<TalkEmptyState, TextItem> {
public:
    static constexpr const char* kLive = "말해 보세요. 두 사람 말이 여기에 차례로 쌓여요.";
    static constexpr const char* kIdle = "아래 '대화 시작'을 누르면 마이크로 듣기 시작해요.";
    void init();
    ItemRect text_rect() const;
};

class TalkRow;

// The translation (or the words as spoken) under a bubble's main text.
class TalkRowSecondaryLine : public OneTextPart<TalkRowSecondaryLine, WrappingTextItem> {
public:
    void init();
    ItemRect text_rect() const;
};

// One line of the talk: the user's lines in a blue bubble at the right, the other person's in a
// white one at the left.
class TalkRow : public RowTree<TalkRow, TranscriptLine> {
public:
    static constexpr float kMinBubble = 120;
    static constexpr float kMaxBubble = 560;
    EmptyItem row;
    RectangleItem bubble;
    WrappingTextItem main_text;
    ConditionalState secondary;  // dynamic 0

    Property<float> bubble_width;        // W
    Property<float> main_height;         // the main text's height at W - 28
    Property<std::vector<float>> column; // main y, height, secondary y, height (over the bubble height)
    Property<float> row_height;          // C + 20

    static constexpr auto nodes() {
        return std::array{item<&TalkRow::row>(0), item<&TalkRow::bubble>(1), item<&TalkRow::main_text>(2),
                          dynamic(2, 0)};
    }
    static constexpr auto dynamic_nodes() {
        return std::array{conditional_node<TalkRowSecondaryLine, &TalkRow::secondary>()};
    }
    void init();
    ItemRect item_rect(std::uint32_t node) const;
    bool accessible_text(std::uint32_t node, std::uint32_t kind, std::string& out) const;
    LayoutConstraints layout_constraints(std::uint8_t orientation) const;
    TalkRowSecondaryLine* secondary_line() const;
};

class TalkListView : public TreeKind<TalkListView> {
public:
    static constexpr float kInset = 18;
    static constexpr float kRowSpacing = 6;
    RectangleItem frame;
    ScrollAreaItem viewport;
    EmptyItem content;
    ConditionalState hint;      // dynamic 0
    RowRepeater<TalkRow> rows;  // dynamic 1

    Property<std::vector<float>> frame_cells;  // the hint's group, then the viewport (y, height)
    Property<LayoutConstraints> column_v;      // the rows' column
    Property<LayoutConstraints> column_h;
    Property<std::vector<float>> row_cells;    // the rows' group: (y, height) per row
    Property<float> visible_width;
    Property<float> content_width;
    Property<float> content_height;

    static constexpr auto nodes() {
        return std::array{item<&TalkListView::frame>(0), dynamic(1, 0), item<&TalkListView::viewport>(1),
                          item<&TalkListView::content>(2), dynamic(3, 1)};
    }
    static constexpr auto dynamic_nodes() {
        return std::array{conditional_node<TalkEmptyState, &TalkListView::hint>(),
                          repeater_node<&TalkListView::rows>()};
    }
    void init();
    // The rows: only those inside the viewport are walked.
    std::uint64_t visit_dynamic_node(std::uint32_t dynamic_index, VisitOrder order, VisitorRef v);
    ItemRect item_rect(std::uint32_t node) const;
    LayoutConstraints layout_constraints(std::uint8_t orientation) const;
    LayoutConstraints measured_layout(float) const { return layout_constraints(1); }

    float inner_width() const;  // page width - 84
    float hint_y() const;
    float hint_height() const;
    float row_y(std::int32_t index) const;

private:
    TalkEmptyState* hint_part() const;
    std::vector<LayoutConstraints> row_vertical_cells() const;
};

// ---- the two facing cards

// One line in a card: the text dimmed while the line is still being recognised.
template <class D>
class FaceToFaceRow : public RowTree<D, TranscriptLine> {
public:
    OpacityItem layer;
    WrappingTextItem text;
    // The text's measurements, kept by the row so that a layout of the cards re-measures only the
    // lines that changed: its one-line width (and narrowest wrap), and its height at the card's
    // text width.
    Property<LayoutConstraints> width_constraints;
    Property<LayoutConstraints> wrapped_height;
    static constexpr auto nodes() { return std::array{item<&D::layer>(0), item<&D::text>(1)}; }
    void init();
    ItemRect item_rect(std::uint32_t node) const;
    bool accessible_text(std::uint32_t node, std::uint32_t kind, std::string& out) const;
};

// The other person's card: every line in translation (a line not yet translated as spoken).
class FaceToFaceRowA : public FaceToFaceRow<FaceToFaceRowA> {
public:
    static std::string shown(const TranscriptLine& line);
    static constexpr int kCard = 0;
};

// The user's card: every line as spoken.
class FaceToFaceRowB : public FaceToFaceRow<FaceToFaceRowB> {
public:
    static std::string shown(const TranscriptLine& line);
    static constexpr int kCard = 1;
};

class FaceToFaceView : public TreeKind<FaceToFaceView> {
public:
    static constexpr float kGap = 12;
    static constexpr float kPadding = 22;
    static constexpr float kSpacing = 10;
    // Draws nothing and does not scroll: it only cuts the columns off at the cards' bottoms.
    ScrollAreaItem view;
    RectangleItem partner_side, own_side;
    TextItem partner_label, own_label;
    RowRepeater<FaceToFaceRowA> partner_rows;  // dynamic 0
    RowRepeater<FaceToFaceRowB> own_rows;      // dynamic 1

    Property<std::vector<float>> cards;                 // partner x, width, own x, width
    Property<LayoutConstraints> partner_h, own_h;       // the cards' widths
    Property<std::vector<float>> partner_cells, own_cells;  // label then rows: (y, height)

    static constexpr auto nodes() {
        using F = FaceToFaceView;
        return std::array{item<&F::view>(0), item<&F::partner_side>(1), item<&F::partner_label>(2), dynamic(2, 0),
                          item<&F::own_side>(1), item<&F::own_label>(2), dynamic(2, 1)};
    }
    static constexpr auto dynamic_nodes() {
        using F = FaceToFaceView;
        return std::array{repeater_node<&F::partner_rows>(), repeater_node<&F::own_rows>()};
    }
    void init();
    // A card's rows: only those above the card's bottom are walked.
    std::uint64_t visit_dynamic_node(std::uint32_t dynamic_index, VisitOrder order, VisitorRef v);
    ItemRect item_rect(std::uint32_t node) const;
    bool accessible_text(std::uint32_t node, std::uint32_t kind, std::string& out) const;
    LayoutConstraints layout_constraints(std::uint8_t orientation) const;

    float card_width(int card) const;
    float row_y(int card, std::int32_t index) const;
    float row_height(int card, std::int32_t index) const;
};

// ---- the summary, the indicators

// "정해진 것" over the two sides' summaries.
class SummaryPanel : public TreeKind<SummaryPanel> {
public:
    static constexpr float kPadding = 16;
    static constexpr float kSpacing = 6;
    RectangleItem panel;
    TextItem heading;
    WrappingTextItem mine, theirs;
    Property<std::vector<float>> cells;  // heading, mine, theirs: (y, height)
    static constexpr auto nodes() {
        return std::array{item<&SummaryPanel::panel>(0), item<&SummaryPanel::heading>(1),
                          item<&SummaryPanel::mine>(1), item<&SummaryPanel::theirs>(1)};
    }
    void init();
    ItemRect item_rect(std::uint32_t node) const;
    bool accessible_text(std::uint32_t node, std::uint32_t kind, std::string& out) const;
    LayoutConstraints layout_constraints(std::uint8_t orientation) const;
    // The panel's height at a page width.
    LayoutConstraints height_at(float page_width);
};

// "목록형" or "마주 보기".
class ViewModeToggle : public WidgetHost<ViewModeToggle> {
public:
    static constexpr float kHeight = 36;
    SegmentedControl control;
    using HostedWidgets = Widgets<&ViewModeToggle::control>;
    static constexpr auto nodes() { return SegmentedControl::nodes<&ViewModeToggle::control>(0, 0); }
    static constexpr auto dynamic_nodes() {
        return std::array{SegmentedControl::segments_node<&ViewModeToggle::control>()};
    }
    void init();
    LayoutConstraints layout_constraints(std::uint8_t orientation) const;
};

// A green bar on a grey track that follows the microphone's level.
class TalkLevelMeter : public TreeKind<TalkLevelMeter> {
public:
    static constexpr float kWidth = 120;
    static constexpr float kHeight = 10;
    RectangleItem track;
    RectangleItem fill;
    static constexpr auto nodes() { return std::array{item<&TalkLevelMeter::track>(0), item<&TalkLevelMeter::fill>(1)}; }
    void init();
    ItemRect item_rect(std::uint32_t node) const;
    LayoutConstraints layout_constraints(std::uint8_t orientation) const;
    // The fill's width for a level: four times the level of the track, the level held in [0, 1]
    // and a level that is not a number counting as silence.
    static float fill_width(float level);
};

// The elapsed time of the running talk.
class TalkStatusLine : public OneTextPart<TalkStatusLine, TextItem> {
public:
    void init();
    ItemRect text_rect() const;
};

// `error_text` in red, wrapped at the page's width.
class TalkErrorLine : public OneTextPart<TalkErrorLine, WrappingTextItem> {
public:
    void init();
    ItemRect text_rect() const;
};

}  // namespace mirevox::ui
