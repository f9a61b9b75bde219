// The live meeting page: what the user watches during a video call.
//
// Left: the session title with its status badge, a hint line while the transcript is empty, and
// the transcript (one `MeetingTranscriptRow` per `AppState.transcript` row) that follows its
// newest line. Right: the fixed 320 px answer panel with "제안 받기", the suggestion status, the
// suggestion cards and the compose field. Floating over the left column: the dark control bar with
// the live dot, the elapsed time, the level meter and "끝내기". The page keeps no state of its own
// beyond its scroll positions; it reads AppState and raises its callbacks.
//
// Speed: the transcript's and the cards' models are the ones AppState keeps and edits in place, so
// a changed line rewrites only its own row; the list's width reaches the rows only when it really
// changes, and a walk of the transcript visits only the rows inside its viewport. The transcript is
// laid out from its lines' words, each line measured once until its words or the width change, its
// rows restacked from the line that changed on, and only the rows around the viewport have an
// instance; a long meeting that arrives whole (coming back to the page) is measured over several
// turns of the event loop, the rows the viewport needs first. So a frame and an update cost what is
// visible and what changed, not the length of the meeting.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "src/records/ui_rows.h"
#include "ui/pages/live_meeting/row_lists.h"
#include "ui/pages/live_meeting/suggestion_card.h"
#include "ui/pages/live_meeting/transcript_row.h"
#include "ui/structure/measured_list.h"
#include "ui/structure/widget.h"
#include "ui/widgets/button.h"
#include "ui/widgets/text_field.h"

namespace mirevox::ui {

inline constexpr const char* kHintConnecting = "통역 서버에 연결하는 중…";
inline constexpr const char* kHintWaiting = "화상 회의에서 상대가 말하면 여기에 바로 적혀요.";

// The page across: the left column and the answer panel.
struct LiveColumns {
    Span left, panel;
    bool operator==(const LiveColumns&) const = default;
};

// The left column down: the header row, the hint line and the transcript area.
struct LeftColumnLayout {
    Span header, hint, transcript;
    bool operator==(const LeftColumnLayout&) const = default;
};

// The header row across: the title and the status badge.
struct HeaderLayout {
    Span title, badge;
    bool operator==(const HeaderLayout&) const = default;
};

// The answer panel down: its header row, the status line, the card area and the compose field.
struct PanelLayout {
    Span header, status, cards, compose;
    bool operator==(const PanelLayout&) const = default;
};

// Where the control bar stands across the page and its parts across the bar: the live dot, the
// elapsed time, the level meter (always 90 wide), the room between, the end button.
struct ControlBarLayout {
    Span bar, dot, elapsed, meter, space, end;
    bool operator==(const ControlBarLayout&) const = default;
};

class LiveMeetingPage : public WidgetHost<LiveMeetingPage> {
public:
    using P = LiveMeetingPage;
    // Items, in tree order.
    RectangleItem root;
    EmptyItem left;
    EmptyItem header;
    TextItem title;
    Badge badge;
    TextItem hint;
    ScrollAreaItem transcript_area;
    EmptyItem transcript_content;
    RectangleItem panel;
    RectangleItem divider;
    EmptyItem panel_header;
    TextItem panel_title;
    Button suggest;
    WrappingTextItem suggestion_status;
    ScrollAreaItem cards_area;
    EmptyItem cards_content;
    TextField compose;
    DropShadowItem bar_shadow;
    RectangleItem bar;
    RectangleItem live_dot;
    TextItem elapsed;
    RectangleItem meter;
    RectangleItem meter_fill;
    TextItem bar_space;  // the empty width between the meter and the end button; no role
    Button end;

    using HostedWidgets = Widgets<&P::badge, &P::suggest, &P::compose, &P::end>;

    // Lists.
    TranscriptList transcript;
    RowRepeater<MeetingTranscriptRow> rows;
    CardList cards_list;
    RowRepeater<SuggestionCard> cards;

    // Layout values, each a binding.
    Property<std::string> transcript_hint;
    Property<LiveColumns> columns;
    Property<LeftColumnLayout> left_layout;
    Property<HeaderLayout> header_layout;
    Property<PanelLayout> panel_layout;
    Property<float> panel_header_height;
    Property<ControlBarLayout> bar_layout;
    Property<float> level_fill;
    Property<float> transcript_min_width;  // the widest row minimum, from the lines
    Property<StackedRows::Ref> transcript_rows;  // the rows stacked down the transcript, from the lines
    Property<float> transcript_content_height;
    Property<std::vector<LayoutConstraints>> card_cells;  // every card's vertical constraints, from the rows
    Property<float> cards_content_height;

    // A line measured without its row, at the rows' width: the transcript is laid out from its
    // lines, and a long meeting that arrives whole is measured over turns, the newest lines first.
    struct LineMeasure {
        using Row = TranscriptLine;
        using Memo = TranscriptRowSize;
        using Context = MeasureContext;
        static void estimate(const Row& line, Memo& size, const Context& c) {
            size = MeetingTranscriptRow::estimate_of(*c.window, line, c.width);
        }
        static void measure(const Row& line, Memo& size, const Context& c) {
            size = MeetingTranscriptRow::size_of(*c.window, line, c.width);
        }
        static constexpr MeasureOrder order = MeasureOrder::NewestFirst;
    };
    // A card measured without its instance, at the cards' width: only the cards around the card
    // area have an instance, and a long list is measured over turns from the top.
    struct CardMeasure {
        using Row = SuggestionRow;
        using Memo = LayoutConstraints;
        using Context = MeasureContext;
        static void estimate(const Row& row, Memo& size, const Context& c) {
            size = SuggestionCard::estimate_of(*c.window, row);
        }
        static void measure(const Row& row, Memo& size, const Context& c) {
            size = SuggestionCard::size_of(*c.window, row, c.width);
        }
        static constexpr MeasureOrder order = MeasureOrder::TopFirst;
    };
    MeasuredList<LineMeasure> measuring;      // the lines' sizes; the others stand in until their round
    MeasuredList<CardMeasure> card_measures;  // the cards' sizes; the others stand in until their round
    RowTally<TranscriptLine, 4> line_kinds;   // the lines by speaker and pending translation (`transcript_min_width`)

    static constexpr auto nodes() {
        return concat_nodes(
            std::array{item<&P::root>(0), item<&P::left>(1), item<&P::header>(2), item<&P::title>(3)},
            Badge::nodes<&P::badge>(3),
            std::array{item<&P::hint>(2), item<&P::transcript_area>(2), item<&P::transcript_content>(3), dynamic(4, 0),
                       item<&P::panel>(1), item<&P::divider>(2), item<&P::panel_header>(2), item<&P::panel_title>(3)},
            Button::nodes<&P::suggest>(3),
            std::array{item<&P::suggestion_status>(2), item<&P::cards_area>(2), item<&P::cards_content>(3),
                       dynamic(4, 1)},
            TextField::nodes<&P::compose>(2, 2),
            std::array{item<&P::bar_shadow>(1), item<&P::bar>(1), item<&P::live_dot>(2), item<&P::elapsed>(2),
                       item<&P::meter>(2), item<&P::meter_fill>(3), item<&P::bar_space>(2, ROLE_NONE)},
            Button::nodes<&P::end>(2));
    }
    static void* transcript_owner(TreeObject* t) { return &static_cast<P*>(t)->transcript; }
    static void* cards_owner(TreeObject* t) { return &static_cast<P*>(t)->cards_list; }
    static constexpr auto dynamic_nodes() {
        return std::array{repeater_node<&P::rows>(&transcript_owner), repeater_node<&P::cards>(&cards_owner),
                          TextField::placeholder_node<&P::compose>()};
    }

    void init();
    // Gives the rows their width, then updates the rows, cards and the placeholder.
    bool update_dynamic_nodes();
    // The transcript's rows: only those inside the viewport are walked.
    std::uint64_t visit_dynamic_node(std::uint32_t dynamic_index, VisitOrder order, VisitorRef v);

    ItemRect own_item_rect(std::uint32_t node) const;
    bool own_accessible_text(std::uint32_t node, std::uint32_t kind, std::string& out) const;
    LayoutConstraints layout_constraints(std::uint8_t orientation) const;
    // The page's vertical constraints at `width`.
    LayoutConstraints measured_layout(float width) const;

    // The page's own width and height, as its parent gives them (tracked).
    float page_width() const;
    float page_height() const;

private:
    void init_left_column();
    void init_panel();
    void init_control_bar();
};

}  // namespace mirevox::ui
