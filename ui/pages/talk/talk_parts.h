// The parts of the talk page: the conversation as a list of bubbles or as two facing cards, the
// summary card, the view toggle, the level meter, the elapsed time and the error line. Each is a
// conditional part (or a repeated row) of the talk page and takes its place from the page.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "src/records/ui_rows.h"
#include "ui/structure/measured_list.h"
#include "ui/structure/text_part.h"
#include "ui/structure/tree.h"
#include "ui/structure/widget.h"
#include "ui/style/style.h"
#include "ui/toolkit/items.h"
#include "ui/widgets/segmented_control.h"

namespace mirevox::ui {

class AppState;
class TalkPage;

// What of the session the talk page shows: a talk's only. A meeting that connects or runs has its
// own page and its own end; its lines, also once it has ended, are none of this page's.
bool talk_live(const AppState& s);
bool talk_connecting(const AppState& s);
bool meeting_runs(const AppState& s);
// The lines of the talk (none while the lines the window holds are a meeting's).
ModelHandle<TranscriptLine> talk_lines(const AppState& s);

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

// What a line measures as a bubble, from its words alone: the bubble's width, its main text's
// height, its translation's height (0 without one) and the whole row's height.
struct TalkRowSize {
    float bubble_width = 0;
    float main_height = 0;
    float second_height = 0;
    float row_height = 0;
    bool operator==(const TalkRowSize&) const = default;
};

// One line of the talk: the user's lines in a blue bubble at the right, the other person's in a
// white one at the left.
// The bubble's texts down its height: the main line, then the second line (empty without one).
struct BubbleTexts {
    Span main, second;
    bool operator==(const BubbleTexts&) const = default;
};

class TalkRow : public RowTree<TalkRow, TranscriptLine> {
public:
    static constexpr float kMinBubble = 120;
    static constexpr float kMaxBubble = 560;
    EmptyItem row;
    RectangleItem bubble;
    WrappingTextItem main_text;
    ConditionalState secondary;  // dynamic 0

    static constexpr style::TypePair kMain = style::type::bubble_line;
    static constexpr style::TypePair kSecond = style::type::small;
    Property<TalkRowSize> size;          // from the line's words, as the list measures it
    Property<float> bubble_width;        // W
    Property<float> main_height;         // the main text's height at W - 28
    Property<BubbleTexts> column;        // over the bubble height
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
    // A line's size measured by `tree`'s window, without a row.
    static TalkRowSize size_of(TreeInstance& tree, const std::string& text, const std::string& second);
    // Its stand-in until then: the narrowest bubble with one line per text (nothing is shaped).
    static TalkRowSize estimate_of(TreeInstance& tree, const std::string& second);
};

// The list's frame down: the hint (empty without one), then the rows' viewport.
struct TalkListFrame {
    Span hint, viewport;
    bool operator==(const TalkListFrame&) const = default;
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

    // The rows stacked down the list, from the lines' sizes, and the widest bubble among them: a
    // reply restacks the rows from its line on and looks at no other row.
    struct Stacked {
        StackedRows::Ref rows;
        float widest = 0;
        bool operator==(const Stacked&) const = default;
    };

    Property<TalkListFrame> frame_cells;
    Property<LayoutConstraints> column_v;      // the rows' column
    Property<LayoutConstraints> column_h;
    Property<RowSpans> row_cells;
    Property<Stacked> stacked;  // from the model's words
    // A long talk keeps rows only around what the viewport shows; the rows are laid out from the
    // lines' sizes, each line measured once until its words change. A talk that arrives whole
    // (opening the page over a long talk) is measured over turns of the event loop: first the
    // lines the viewport needs, then the newest ones, the others standing in at one line each.
    struct LineMeasure {
        using Row = TranscriptLine;
        using Memo = TalkRowSize;
        using Context = MeasureContext;
        static void estimate(const Row& line, Memo& size, const Context& c) {
            size = TalkRow::estimate_of(*c.window, second_text(line));
        }
        static void measure(const Row& line, Memo& size, const Context& c) {
            size = TalkRow::size_of(*c.window, first_text(line), second_text(line));
        }
        static constexpr MeasureOrder order = MeasureOrder::NewestFirst;
    };
    MeasuredList<LineMeasure> measuring;  // the lines' sizes; the others stand in until their round
    WidestRows bubble_widths;             // the lines' bubble widths (`stacked`)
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
};

// ---- the two facing cards

// One line in a card: the text dimmed while the line is still being recognised.
template <class D>
class FaceToFaceRow : public RowTree<D, TranscriptLine> {
public:
    static constexpr style::TypePair kText = style::type::facing_line;
    OpacityItem layer;
    WrappingTextItem text;
    static constexpr auto nodes() { return std::array{item<&D::layer>(0), item<&D::text>(1)}; }
    void init();
    ItemRect item_rect(std::uint32_t node) const;
    bool accessible_text(std::uint32_t node, std::uint32_t kind, std::string& out) const;
};

// The other person's card: every line in the other person's language.
class FaceToFaceRowA : public FaceToFaceRow<FaceToFaceRowA> {
public:
    static std::string shown(const TranscriptLine& line);
    static constexpr int kCard = 0;
};

// The user's card: every line in the user's language.
class FaceToFaceRowB : public FaceToFaceRow<FaceToFaceRowB> {
public:
    static std::string shown(const TranscriptLine& line);
    static constexpr int kCard = 1;
};

// The two facing cards across the column: the other person's card, then the user's.
struct FacingCards {
    Span partner, own;
    bool operator==(const FacingCards&) const = default;
};

// A line's measures in a card, kept until the line changes: its one-line width (a card is as wide
// as its widest line, so a talk that arrives whole has every line shaped, over as many turns as it
// takes) and its height at the width it was measured at (-1: none yet). Only the lines the card
// shows, counted from the newest, are measured for height; those above stand in at one line.
struct FacingLine {
    float advance = 0;
    float height = -1;
    float height_width = -1;
};
// How a card (`CardRow`: what it shows of a line) measures its lines.
template <class CardRow>
struct FacingLineMeasure {
    using Row = TranscriptLine;
    using Memo = FacingLine;
    using Context = MeasureContext;
    static void estimate(const Row&, Memo& line, const Context&) { line = FacingLine{}; }
    static void measure(const Row& row, Memo& line, const Context& c);
    static constexpr MeasureOrder order = MeasureOrder::NewestFirst;
    static constexpr std::size_t per_round = 256;
};
template <class CardRow>
using FacingLines = MeasuredList<FacingLineMeasure<CardRow>>;

class FaceToFaceView : public TreeKind<FaceToFaceView> {
public:
    static constexpr float kGap = 12;
    static constexpr float kPadding = 22;
    static constexpr float kSpacing = 10;
    // Draws nothing and does not scroll: it only cuts off what of the columns stands outside the
    // cards (a column taller than its card reaches past the card's top).
    ScrollAreaItem view;
    RectangleItem partner_side, own_side;
    TextItem partner_label, own_label;
    RowRepeater<FaceToFaceRowA> partner_rows;  // dynamic 0
    RowRepeater<FaceToFaceRowB> own_rows;      // dynamic 1

    Property<FacingCards> cards;
    Property<LayoutConstraints> partner_h, own_h;       // the cards' widths
    Property<HeadedRows> partner_cells, own_cells;  // the label, then the rows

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
    // A card's rows: only those inside the card are walked.
    std::uint64_t visit_dynamic_node(std::uint32_t dynamic_index, VisitOrder order, VisitorRef v);
    ItemRect item_rect(std::uint32_t node) const;
    bool accessible_text(std::uint32_t node, std::uint32_t kind, std::string& out) const;
    LayoutConstraints layout_constraints(std::uint8_t orientation) const;

    float card_width(int card) const;
    Span card_span(int card) const;  // 0: the other person's card, 1: the user's
    float row_y(int card, std::int32_t index) const;
    float row_height(int card, std::int32_t index) const;

    FacingLines<FaceToFaceRowA> partner_lines;  // the other person's card
    FacingLines<FaceToFaceRowB> own_lines;      // the user's card

private:
    template <class CardRow>
    LayoutConstraints card_width_of(FacingLines<CardRow>& lines, const TextItem& label);
    template <class CardRow>
    HeadedRows card_cells_of(FacingLines<CardRow>& lines, const TextItem& label);
};

// ---- the summary, the indicators

// The summary's texts down the panel.
struct SummarySpans {
    Span heading, mine, theirs;
    bool operator==(const SummarySpans&) const = default;
};

// "정해진 것" over the two sides' summaries. A summary longer than the room the page gives it
// scrolls under its heading, inside the panel.
class SummaryPanel : public TreeKind<SummaryPanel> {
public:
    static constexpr float kPadding = 16;
    static constexpr float kSpacing = 6;
    RectangleItem panel;
    TextItem heading;
    ScrollAreaItem sides;  // the two sides, from the first side's top to the panel's bottom padding
    EmptyItem content;
    WrappingTextItem mine, theirs;
    // The column at the larger of the panel's height and its texts' own: a shorter panel shows
    // the top of the sides and scrolls to the rest.
    Property<SummarySpans> cells;
    static constexpr auto nodes() {
        using S = SummaryPanel;
        return std::array{item<&S::panel>(0), item<&S::heading>(1), item<&S::sides>(1),
                          item<&S::content>(2), item<&S::mine>(3),  item<&S::theirs>(3)};
    }
    void init();
    ItemRect item_rect(std::uint32_t node) const;
    bool accessible_text(std::uint32_t node, std::uint32_t kind, std::string& out) const;
    LayoutConstraints layout_constraints(std::uint8_t orientation) const;
    // The panel's height at a page width: preferably all of its texts; at least its heading and
    // a line, the rest being a scroll away.
    LayoutConstraints height_at(float page_width);
    // The height of the sides' texts together, which scroll under the heading.
    float sides_height() const;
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
