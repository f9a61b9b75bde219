/*
 * Builds the parts the talk page shows on conditions: the bubble list, the two facing cards, the
 * summary panel, the view toggle, the level meter, the status line and the error line. Each part
 * finds the page as its owner and reads the page's solved column spans and widths, and lays out at
 * zero when it has no page; rows in the list and the cards find their view the same way. The list
 * and the cards follow the talk's transcript model, keep row instances only around what is in
 * view, and hold per-line measurements in memos. The free functions near the top gate AppState's
 * flags by session_is_talk, so a meeting's state and lines never reach these parts.
 */
#include "ui/pages/talk/talk_parts.h"

#include <algorithm>
#include <cmath>
#include <span>

#include "ui/app_state/app_state.h"
#include "ui/pages/talk/talk_page.h"
#include "ui/structure/layout_rules.h"
#include "ui/style/style.h"
#include "ui/toolkit/box_layout.h"

namespace mirevox::ui {

namespace {

const TalkPage* page_of(const TreeInstance& part) { return part.owner_as<TalkPage>(); }
// A part without a page reads a width of 0, so everything derived from it lays out empty.
float page_width_of(const TreeInstance& part) {
    const TalkPage* p = page_of(part);
    return p != nullptr ? p->page_width.get() : 0.0f;
}

// Hint above the list viewport, with no space between them and kInset above and below.
constexpr Box<TalkListFrame, &TalkListFrame::hint, &TalkListFrame::viewport> kFrame{
    {0, TalkListView::kInset, TalkListView::kInset, Alignment::Stretch}};
// Rows are stacked with kRowSpacing between them and no margins.
constexpr BoxParams kRows{TalkListView::kRowSpacing, 0, 0, Alignment::Start};
// 10 above, 10 below and 3 between: the same numbers that size_of adds into a row's height.
constexpr Box<BubbleTexts, &BubbleTexts::main, &BubbleTexts::second> kBubble{{3, 10, 10, Alignment::Stretch}};
using FacingBox = Box<FacingCards, &FacingCards::partner, &FacingCards::own>;
// The two cards side by side, kGap apart, both stretched to the row's height.
constexpr FacingBox kFacingRow{{FaceToFaceView::kGap, 0, 0, Alignment::Stretch}};
constexpr BoxParams kCard{FaceToFaceView::kSpacing, FaceToFaceView::kPadding, FaceToFaceView::kPadding,
                          Alignment::Stretch};
// The lines of both facing cards are measured in one font.
constexpr style::TypePair kFacing = FaceToFaceRowA::kText;
using SummaryBox = Box<SummarySpans, &SummarySpans::heading, &SummarySpans::mine, &SummarySpans::theirs>;
constexpr SummaryBox kSummary{{SummaryPanel::kSpacing, SummaryPanel::kPadding, SummaryPanel::kPadding, Alignment::Stretch}};

// A text's height when wrapped at `width`, from the window's measurement.
LayoutConstraints wrapped(TreeInstance& tree, const WrappingTextItem& t, float width) {
    LayoutConstraints c = measure_text(tree, t, Orientation::Vertical, non_negative(width));
    // Rounding up keeps a fractional height from cutting off the last line; setting min to
    // preferred stops a box from squeezing the text below its wrapped height.
    c.min = c.preferred = std::ceil(c.preferred);
    return c;
}

}  // namespace

// Each flag counts only for a talk session: a live or connecting meeting makes talk_live and
// talk_connecting false and meeting_runs true.
bool talk_live(const AppState& s) { return s.live.get() && s.session_is_talk.get(); }
bool talk_connecting(const AppState& s) { return s.connecting.get() && s.session_is_talk.get(); }
bool meeting_runs(const AppState& s) { return (s.live.get() || s.connecting.get()) && !s.session_is_talk.get(); }
ModelHandle<TranscriptLine> talk_lines(const AppState& s) {
    // For a meeting an empty model is given, so the list and cards show no lines.
    return s.session_is_talk.get() ? s.transcript.get() : ModelHandle<TranscriptLine>{};
}

// ---- the list of bubbles

void TalkEmptyState::init() {
    style::apply(text, style::type::body, style::palette::text_tertiary);
    bind_owned(text.text, *this, *this,
               [](TalkEmptyState& e) -> std::string { return talk_live(e.app_state()) ? kLive : kIdle; });
    bind_owned(text.width, *this, *this, [](TalkEmptyState& e) {
        const auto* v = e.owner_as<TalkListView>();
        // Without a list view as owner the hint is 0 wide.
        return v != nullptr ? v->inner_width() : 0.0f;
    });
    bind_owned(text.height, *this, *this, [](TalkEmptyState& e) {
        const auto* v = e.owner_as<TalkListView>();
        return v != nullptr ? v->hint_height() : 0.0f;
    });
}

ItemRect TalkEmptyState::text_rect() const {
    const auto* v = owner_as<TalkListView>();
    // The hint sits kInset in from the frame's left, at the y the frame solve gives it.
    return {TalkListView::kInset, v != nullptr ? v->hint_y() : 0.0f, text.width.get(), text.height.get()};
}

void TalkRowSecondaryLine::init() {
    style::apply(text, TalkRow::kSecond);
    bind_owned(text.text, *this, *this, [](TalkRowSecondaryLine& l) {
        const auto* row = l.owner_as<TalkRow>();
        // The second line reads the owning row's line; with no row it is empty.
        return row != nullptr ? second_text(row->data.get()) : std::string();
    });
    bind_owned(text.color, *this, *this, [](TalkRowSecondaryLine& l) -> Brush {
        const auto* row = l.owner_as<TalkRow>();
        const bool mine = row != nullptr && row->data.get().mine;
        // Mine sits on the accent fill, so it takes the muted on-accent colour; the other side's
        // takes the tertiary text colour.
        return mine ? style::palette::on_accent_muted : style::palette::text_tertiary;
    });
    bind_owned(text.width, *this, *this, [](TalkRowSecondaryLine& l) {
        const auto* row = l.owner_as<TalkRow>();
        // 28 leaves 14 on each side of the bubble, matching the x of 14 in text_rect and the main
        // text's rect.
        return row != nullptr ? non_negative(row->bubble_width.get() - 28) : 0.0f;
    });
    bind_owned(text.height, *this, *this, [](TalkRowSecondaryLine& l) {
        const auto* row = l.owner_as<TalkRow>();
        // Its height is the second span of the row's bubble solve.
        return row != nullptr ? row->column.get().second.size : 0.0f;
    });
}

ItemRect TalkRowSecondaryLine::text_rect() const {
    const auto* row = owner_as<TalkRow>();
    return {14, row != nullptr ? row->column.get().second.pos : 0.0f, text.width.get(), text.height.get()};
}

namespace {
const style::BoxLook& bubble_look(const TranscriptLine& line) {
    return line.mine ? style::talk::bubble_mine : style::talk::bubble_theirs;
}
}  // namespace

void TalkRow::init() {
    bubble.border_radius.set(style::radius::bubble);
    // The border colour is always the other side's; only its width varies, 0 for a look without a
    // border.
    bubble.border_color.set(style::talk::bubble_theirs.border);
    style::apply(main_text, kMain);
    // The second line exists only when second_text is not empty.
    bind_required(secondary.condition, *this, *this, [](TalkRow& r) { return !second_text(r.data.get()).empty(); });
    bind_owned(bubble.background, *this, *this, [](TalkRow& r) -> Brush { return bubble_look(r.data.get()).fill; });
    bind_owned(bubble.border_width, *this, *this, [](TalkRow& r) {
        return bubble_look(r.data.get()).border ? style::size::border : 0.0f;
    });
    bind_owned(main_text.color, *this, *this, [](TalkRow& r) -> Brush {
        return r.data.get().mine ? style::palette::on_accent : style::palette::text;
    });
    bind_owned(main_text.text, *this, *this, [](TalkRow& r) { return first_text(r.data.get()); });

    // Every length below comes from this one measurement of both texts.
    bind_owned(size, *this, *this, [](TalkRow& r) {
        const TranscriptLine& line = r.data.get();
        return size_of(r, first_text(line), second_text(line));
    });
    bind_owned(bubble_width, *this, *this, [](TalkRow& r) { return r.size.get().bubble_width; });
    bind_owned(main_text.width, *this, *this, [](TalkRow& r) { return non_negative(r.bubble_width.get() - 28); });
    bind_owned(main_height, *this, *this, [](TalkRow& r) { return r.size.get().main_height; });
    bind_owned(row_height, *this, *this, [](TalkRow& r) { return r.size.get().row_height; });
    // The bubble's texts share its whole height: 20 more than they need, in equal parts.
    bind_owned(column, *this, *this, [](TalkRow& r) {
        // Min and preferred are the measured heights, max is unbounded, so the solve can give
        // spare height but never less than each text needs.
        LayoutConstraints main = fixed_size(r.main_height.get());
        main.max = kMaxFloat;
        LayoutConstraints second = fixed_size(r.size.get().second_height);
        second.max = kMaxFloat;
        // Without the secondary part its cell is hidden, and the main text takes all the spare
        // height.
        return kBubble.solve({main, BoxCell::shown_if(r.secondary_line() != nullptr, second)}, r.row_height.get());
    });
    bind_owned(main_text.height, *this, *this, [](TalkRow& r) { return r.column.get().main.size; });
}

// The bubble is its widest text on one line + 56, held within 120 and 560; its texts wrap at
// its width - 28; the row is 10 + the texts (3 between them) + 10, and 20 below the bubble.
TalkRowSize TalkRow::size_of(TreeInstance& tree, const std::string& text, const std::string& second) {
    // The preferred horizontal length of a wrapping text is its width as one line.
    const auto advance = [&](const std::string& t, style::TypePair type) {
        return measure_words(tree, t, type.size, type.weight, TextShape::Wrapping, Orientation::Horizontal).preferred;
    };
    // Heights are rounded up so the row never cuts a line by a fraction.
    const auto height = [&](const std::string& t, style::TypePair type, float width) {
        return std::ceil(measure_words(tree, t, type.size, type.weight, TextShape::Wrapping, Orientation::Vertical,
                                       non_negative(width))
                             .preferred);
    };
    TalkRowSize s;
    // For example, the widest text 200 wide gives a bubble of 256 (200 + 56), between kMinBubble
    // and kMaxBubble, with texts wrapped at 228.
    float widest = advance(text, kMain);
    if (!second.empty()) widest = std::max(widest, advance(second, kSecond));
    s.bubble_width = std::clamp(std::ceil(widest) + 28 + 28, kMinBubble, kMaxBubble);
    s.main_height = height(text, kMain, s.bubble_width - 28);
    if (!second.empty()) s.second_height = height(second, kSecond, s.bubble_width - 28);
    // With a main height of 22 and a second of 18 this gives 10 + 22 + 10 + 3 + 18 + 20 = 83.
    s.row_height = 10 + s.main_height + 10 + (second.empty() ? 0.0f : 3 + s.second_height) + 20;
    return s;
}

// A size found without measuring the texts: the least bubble width and one line for each text,
// summed the same way as in size_of.
TalkRowSize TalkRow::estimate_of(TreeInstance& tree, const std::string& second) {
    const auto line = [&](style::TypePair type) {
        // An empty text measured as one line gives the height of a single line in that font.
        return std::ceil(
            measure_words(tree, {}, type.size, type.weight, TextShape::OneLine, Orientation::Vertical).preferred);
    };
    TalkRowSize s;
    s.bubble_width = kMinBubble;
    s.main_height = line(kMain);
    if (!second.empty()) s.second_height = line(kSecond);
    s.row_height = 10 + s.main_height + 10 + (second.empty() ? 0.0f : 3 + s.second_height) + 20;
    return s;
}

TalkRowSecondaryLine* TalkRow::secondary_line() const {
    // The range call keeps the reader following the secondary part as it comes and goes.
    conditional_range(secondary);
    return static_cast<TalkRowSecondaryLine*>(secondary.instance.get());
}

ItemRect TalkRow::item_rect(std::uint32_t node) const {
    const auto* view = owner_as<TalkListView>();
    const float width = view != nullptr ? view->content_width.get() : 0.0f;
    const float w = bubble_width.get();
    switch (node) {
        case node_of<&TalkRow::row>():
            // The row takes its y from the list's row spans and spans the whole content width.
            return {0, view != nullptr ? view->row_y(index.get()) : 0.0f, width, row_height.get()};
        // The user's bubbles sit against the right edge of the content, the other side's against
        // the left.
        case node_of<&TalkRow::bubble>(): return {data.get().mine ? width - w : 0.0f, 0, w, row_height.get()};
        case node_of<&TalkRow::main_text>():
            return {14, column.get().main.pos, main_text.width.get(), main_text.height.get()};
        default: return {};
    }
}

bool TalkRow::accessible_text(std::uint32_t node, std::uint32_t kind, std::string& out) const {
    if (node != node_of<&TalkRow::main_text>() || kind != LABEL) return false;
    out = first_text(data.get());
    return true;
}

// Rows report a fixed length in both directions: the bubble's width across, the row's height down.
LayoutConstraints TalkRow::layout_constraints(std::uint8_t orientation) const {
    if (orientation_from(orientation) == Orientation::Horizontal) {
        LayoutConstraints c;
        c.min = c.preferred = bubble_width.get();
        return c;
    }
    LayoutConstraints c;
    c.min = c.preferred = row_height.get();
    return c;
}

void TalkListView::init() {
    style::apply(frame, style::card);
    // The hint shows only while the talk has no lines.
    bind_required(hint.condition, *this, *this, [](TalkListView& v) { return has_no_rows(talk_lines(v.app_state())); });
    // The talk's model is kept and edited in place: a growing line rewrites only its own row, so a
    // long talk is not rebuilt and measured anew.
    measuring.keep_instances(rows, *this, [](TalkListView& v) {
        // Instances are kept for the rows around the part of the stack the viewport shows.
        return rows_around_view(v.row_cells.get(), v.stacked.get().rows.count(), v.viewport.viewport_y.get(),
                                v.frame_cells.get().viewport.size);
    });
    bind_required(rows.model, *this, *this, [](TalkListView& v) { return talk_lines(v.app_state()); });
    // A new word restacks the rows from its line on: the newest, or one before it.
    bind_owned(stacked, *this, *this, [](TalkListView& v) {
        Stacked s;
        // Each row counts for exactly its row_height in the stack.
        s.rows = v.measuring.follow_stacked(v.rows.model.get(), {&v}, kRows, [](const TalkRowSize& size) {
            LayoutConstraints c;
            c.min = c.preferred = size.row_height;
            return c;
        });
        const std::span<const TalkRowSize> sizes = v.measuring.memos();
        // The widest bubble is worked out again only from the index where restacking began.
        s.widest = v.bubble_widths.rewiden(sizes.size(), v.measuring.restacked_from(),
                                           [&](std::size_t i) { return sizes[i].bubble_width; });
        return s;
    });
    // Every row is as high as it prefers and no higher or lower: the column's least length is also
    // its preferred one.
    bind_owned(column_v, *this, *this, [](TalkListView& v) {
        const StackedRows::Ref& rows = v.stacked.get().rows;
        // An empty list reports default constraints, not a zero-length column.
        if (rows.count() == 0) return LayoutConstraints{};
        LayoutConstraints c;
        c.min = c.preferred = rows.min_length();
        return c;
    });
    // Every bubble takes its own width: the column is as wide as the widest.
    bind_owned(column_h, *this, *this, [](TalkListView& v) {
        if (v.stacked.get().rows.count() == 0) return LayoutConstraints{};
        LayoutConstraints c;
        // min and preferred are the widest bubble, so the column never narrows below any bubble.
        c.min = c.preferred = v.stacked.get().widest;
        return c;
    });
    bind_owned(frame_cells, *this, *this, [](TalkListView& v) {
        const TalkPage* page = page_of(v);
        // The frame takes the height the page's column gives the list cell; 0 without a page.
        const float height = page != nullptr ? page->column().list.size : 0.0f;
        LayoutConstraints viewport_cell;
        viewport_cell.preferred = v.column_v.get().preferred;
        // The viewport takes whatever the hint leaves in the frame.
        viewport_cell.stretch = 1;
        TalkEmptyState* h = v.hint_part();
        return kFrame.solve({h != nullptr ? BoxCell(one_line_vertical_of(*h, h->text)) : BoxCell(), viewport_cell}, height);
    });
    bind_owned(visible_width, *this, *this, [](TalkListView& v) { return v.inner_width(); });
    // The content is at least as wide as the view; a bubble wider than the view makes it wider.
    bind_owned(content_width, *this, *this,
               [](TalkListView& v) { return std::max(v.visible_width.get(), v.column_h.get().min); });
    bind_owned(content_height, *this, *this, [](TalkListView& v) {
        // The content is at least as high as the viewport, so a short talk fills it and stacks
        // against the row spans solved below.
        return std::max(v.frame_cells.get().viewport.size, v.column_v.get().min);
    });
    bind_owned(row_cells, *this, *this,
               [](TalkListView& v) { return v.stacked.get().rows.spans(v.content_height.get()); });
    bind_owned(viewport.viewport_width, *this, *this, [](TalkListView& v) { return v.content_width.get(); });
    bind_owned(viewport.viewport_height, *this, *this, [](TalkListView& v) { return v.content_height.get(); });
    follow_newest(viewport.viewport_y, *this,
                  [](TalkListView& v) { return v.frame_cells.get().viewport.size - v.content_height.get(); });
}

std::uint64_t TalkListView::visit_dynamic_node(std::uint32_t dynamic_index, VisitOrder order, VisitorRef v) {
    // Only dynamic node 1, the rows, is visited by view; the others go to the base visit.
    if (dynamic_index != 1) return TreeKind::visit_dynamic_node(dynamic_index, order, v);
    // viewport_y is 0 or less, so its negative is the content's top edge in view.
    const float top = -viewport.viewport_y.get();
    return visit_rows_in_view(rows, row_cells.get(), top, top + frame_cells.get().viewport.size, order, v);
}

TalkEmptyState* TalkListView::hint_part() const {
    conditional_range(hint);
    return static_cast<TalkEmptyState*>(hint.instance.get());
}

// The page's width less 84; 0 without a page.
float TalkListView::inner_width() const { return non_negative(page_width_of(*this) - 84); }
float TalkListView::hint_y() const { return frame_cells.get().hint.pos; }
float TalkListView::hint_height() const { return frame_cells.get().hint.size; }
float TalkListView::row_y(std::int32_t index) const {
    return row_cells.get().y(index);
}

ItemRect TalkListView::item_rect(std::uint32_t node) const {
    const TalkPage* page = page_of(*this);
    switch (node) {
        case node_of<&TalkListView::frame>():
            // Without a page the frame has no place in the column and gets an empty rect.
            if (page == nullptr) return {};
            return {TalkPage::kMargin, page->column().list.pos, page->column_width(), page->column().list.size};
        case node_of<&TalkListView::viewport>():
            // The viewport sits kInset in from the frame and takes the frame solve's viewport
            // span.
            return {kInset, frame_cells.get().viewport.pos, visible_width.get(), frame_cells.get().viewport.size};
        // The backend shifts the content by the viewport's scroll position.
        case node_of<&TalkListView::content>(): return {0, 0, content_width.get(), content_height.get()};
        default: return {};
    }
}

LayoutConstraints TalkListView::layout_constraints(std::uint8_t orientation) const {
    TalkEmptyState* h = hint_part();
    if (orientation_from(orientation) == Orientation::Vertical) {
        LayoutConstraints c;
        const LayoutConstraints hv = h != nullptr ? one_line_vertical_of(*h, h->text) : LayoutConstraints{};
        // Down, the least the list needs is the insets and the hint; the rows themselves scroll.
        c.min = 2 * kInset + (h != nullptr ? hv.min : 0.0f);
        // The preferred length adds the full column of rows.
        c.preferred = 2 * kInset + (h != nullptr ? hv.preferred : 0.0f) + column_v.get().preferred;
        c.stretch = 1;
        return c;
    }
    std::vector<LayoutConstraints> cells;
    // Across, the hint counts as one line of text next to the viewport's wish.
    if (h != nullptr) cells.push_back(one_line_horizontal(*h, h->text, false));
    LayoutConstraints viewport_cell;
    viewport_cell.preferred = column_h.get().preferred;
    viewport_cell.max = column_h.get().max;
    viewport_cell.stretch = 1;
    cells.push_back(viewport_cell);
    // The viewport's stretch is 1, and the combined stretch is held to 1.
    LayoutConstraints c = combine_across(cells, BoxParams{0, kInset, kInset, Alignment::Stretch});
    c.stretch = std::min(c.stretch, 1.0f);
    return c;
}

// ---- the two facing cards

// The other person reads their own words as spoken and the user's in translation (as spoken
// until it comes).
std::string FaceToFaceRowA::shown(const TranscriptLine& line) {
    // The translation is shown only for the user's own lines once it is there; every other line
    // shows its text as spoken.
    return line.mine && !line.translation.empty() ? line.translation : line.text;
}

// The user reads their own words as spoken and the other person's in translation (as spoken
// until it comes): the way a bubble reads first.
std::string FaceToFaceRowB::shown(const TranscriptLine& line) { return first_text(line); }

template <class D>
void FaceToFaceRow<D>::init() {
    style::apply(text, kText);
    bind_owned(text.text, *this, static_cast<D&>(*this), [](D& r) { return D::shown(r.data.get()); });
    // A line still being spoken is shown at 0.6 opacity until it is final.
    bind_owned(layer.opacity, *this, static_cast<D&>(*this), [](D& r) { return r.data.get().final ? 1.0f : 0.6f; });
    bind_owned(text.width, *this, static_cast<D&>(*this), [](D& r) {
        const auto* view = r.template owner_as<FaceToFaceView>();
        // A row's text spans its card less the padding on both sides.
        return view != nullptr ? non_negative(view->card_width(D::kCard) - 2 * FaceToFaceView::kPadding) : 0.0f;
    });
    bind_owned(text.height, *this, static_cast<D&>(*this), [](D& r) {
        const auto* view = r.template owner_as<FaceToFaceView>();
        // The height comes from the card's column solve for this row's index.
        return view != nullptr ? view->row_height(D::kCard, r.index.get()) : 0.0f;
    });
}

template <class D>
ItemRect FaceToFaceRow<D>::item_rect(std::uint32_t node) const {
    const auto* view = this->template owner_as<FaceToFaceView>();
    // The layer carries the row's place in the card; the text fills the layer from 0, 0.
    if (node == node_of<&FaceToFaceRow::layer>())
        return {FaceToFaceView::kPadding, view != nullptr ? view->row_y(D::kCard, this->index.get()) : 0.0f,
                text.width.get(), text.height.get()};
    if (node == node_of<&FaceToFaceRow::text>()) return {0, 0, text.width.get(), text.height.get()};
    return {};
}

template <class D>
bool FaceToFaceRow<D>::accessible_text(std::uint32_t node, std::uint32_t kind, std::string& out) const {
    if (node != node_of<&FaceToFaceRow::text>() || kind != LABEL) return false;
    out = text.text.get();
    return true;
}

// Both cards' rows are instantiated here, where the member definitions are.
template class FaceToFaceRow<FaceToFaceRowA>;
template class FaceToFaceRow<FaceToFaceRowB>;

template <class CardRow>
void FacingLineMeasure<CardRow>::measure(const Row& row, Memo& line, const Context& c) {
    // Only the one-line width is taken here; heights are measured later in card_cells_of, at the
    // card's width.
    line.advance = measure_words(*c.window, CardRow::shown(row), kFacing.size, kFacing.weight, TextShape::Wrapping,
                                 Orientation::Horizontal)
                       .preferred;
}

// A card is its widest line on one line (or its label) + the padding on both sides; lines not
// measured yet count for nothing until their round.
template <class CardRow>
LayoutConstraints FaceToFaceView::card_width_of(FacingLines<CardRow>& lines, const TextItem& label) {
    // The lines follow the talk model before the memos are read.
    lines.follow(talk_lines(app_state()), {this});
    // The label's one-line width is the least the card can be.
    LayoutConstraints out = one_line_horizontal(*this, label, false);
    lines.for_each_measured(
        [&](const FacingLine& l) { out.preferred = std::max(out.preferred, std::ceil(l.advance)); });
    out.min += 2 * kPadding;
    out.preferred += 2 * kPadding;
    out.max = kMaxFloat;
    // No stretch: the cards start at their preferred widths before the row solve shares what
    // remains.
    out.stretch = 0;
    return out;
}

// A card's column: the label, then one row per line at its height for the card's width. A column
// shorter than the card spreads the spare height over its items; a taller one is cut at the top,
// so that the newest line always ends at the card's bottom padding and the oldest ones leave the
// card first: during a long talk both people keep seeing what was just said.
template <class CardRow>
HeadedRows FaceToFaceView::card_cells_of(FacingLines<CardRow>& lines, const TextItem& label) {
    const TalkPage* page = page_of(*this);
    const float available = page != nullptr ? page->column().face.size : 0.0f;
    // The card's width follows the lines first.
    const float width = non_negative(card_width(CardRow::kCard) - 2 * kPadding);
    const ModelHandle<TranscriptLine> model = talk_lines(app_state());
    const std::size_t n = lines.memos().size();
    std::vector<LayoutConstraints> cells(1 + n);
    cells[0] = one_line_vertical_of(*this, label);
    // One line in the facing font: the height given to lines not yet measured.
    const float one_line = std::ceil(
        measure_words(*this, {}, kFacing.size, kFacing.weight, TextShape::OneLine, Orientation::Vertical).preferred);
    // From the newest line up: the lines that reach into the card are measured, those above it
    // stand in at one line (a column that reaches past the card's top is cut there whatever
    // their heights).
    float below = kPadding;  // from the card's bottom to the top of the line
    // Counts i down from n - 1 to 0; with no lines the loop does not run.
    for (std::size_t i = n; i-- > 0;) {
        const FacingLine& l = lines.memos()[i];
        // A line is measured only when its memo has no height for this width and the column so far
        // still ends inside the card; a change of width measures again.
        if (!(l.height >= 0 && l.height_width == width) && below < available) {
            lines.with_memo(model, i, [&](const TranscriptLine& row, FacingLine& m) {
                m.height = std::ceil(measure_words(*this, CardRow::shown(row), kFacing.size, kFacing.weight,
                                                   TextShape::Wrapping, Orientation::Vertical, width)
                                         .preferred);
                m.height_width = width;
            });
        }
        LayoutConstraints& cell = cells[1 + i];
        // Lines without a height at this width count as one line.
        cell.min = cell.preferred = l.height >= 0 && l.height_width == width ? l.height : one_line;
        cell.max = kMaxFloat;
        // below grows by each row and its spacing, from the bottom padding upward.
        below += cell.preferred + kSpacing;
    }
    // The column's full length: bottom padding, every row with its spacing, the label and the top
    // padding.
    const float column = below + cells[0].preferred + kPadding;
    std::vector<float> out = solve_cells(cells, kCard, available);
    // With available 400 and a column of 550, cut is 150: every second entry from the first is
    // moved up by 150, so the label and oldest rows lie above the card and the newest row ends at
    // the bottom padding.
    if (const float cut = column - available; cut > 0)
        for (std::size_t k = 0; k < out.size(); k += 2) out[k] -= cut;
    return headed_rows(std::move(out));
}

namespace {

// The rows that reach into a card, laid out by `cells` (the newest ones once the talk is longer
// than the card); lines whose width is still unknown are measured in later rounds.
template <class Lines>
std::pair<std::size_t, std::size_t> facing_rows_in_card(const FaceToFaceView& v, const RowSpans& rows,
                                                         const Lines& lines) {
    const TalkPage* page = page_of(v);
    // viewport_y is 0 or less, so top is where the visible part of the card begins.
    const float top = -v.view.viewport_y.get();
    const float bottom = top + (page != nullptr ? page->column().face.size : 0.0f);
    // The range is taken over every memo line, whether measured yet or not.
    return pair_rows_in_view(rows.cells, lines.memos().size(), top, bottom);
}

}  // namespace

void FaceToFaceView::init() {
    // The cards' viewport is set not interactive; its content is placed by card_cells_of.
    view.interactive.set(false);
    bind_owned(view.viewport_width, *this, *this, [](FaceToFaceView& v) {
        const TalkPage* page = page_of(v);
        return page != nullptr ? page->column_width() : 0.0f;
    });
    bind_owned(view.viewport_height, *this, *this, [](FaceToFaceView& v) {
        const TalkPage* page = page_of(v);
        return page != nullptr ? page->column().face.size : 0.0f;
    });
    for (RectangleItem* card : {&partner_side, &own_side})
        style::apply(*card, style::card);
    partner_label.text.set("상대에게 보이는 쪽");
    own_label.text.set("내가 보는 쪽");
    for (TextItem* label : {&partner_label, &own_label})
        style::apply(*label, style::type::card_heading, style::palette::text_tertiary);
    // Each card keeps its own row instances around the rows that are in view on it.
    partner_lines.keep_instances(partner_rows, *this, [](FaceToFaceView& v) {
        return facing_rows_in_card(v, v.partner_cells.get().rows, v.partner_lines);
    });
    own_lines.keep_instances(own_rows, *this,
                             [](FaceToFaceView& v) { return facing_rows_in_card(v, v.own_cells.get().rows, v.own_lines); });
    // Both cards show the same talk lines, each through its own shown().
    bind_required(partner_rows.model, *this, *this, [](FaceToFaceView& v) { return talk_lines(v.app_state()); });
    bind_required(own_rows.model, *this, *this, [](FaceToFaceView& v) { return talk_lines(v.app_state()); });
    bind_owned(partner_h, *this, *this,
               [](FaceToFaceView& v) { return v.card_width_of(v.partner_lines, v.partner_label); });
    bind_owned(own_h, *this, *this, [](FaceToFaceView& v) { return v.card_width_of(v.own_lines, v.own_label); });
    // Both cards start at their preferred widths; room left over or missing is shared equally.
    bind_owned(cards, *this, *this, [](FaceToFaceView& v) {
        const TalkPage* page = page_of(v);
        const float width = page != nullptr ? page->column_width() : 0.0f;
        return kFacingRow.solve({v.partner_h.get(), v.own_h.get()}, width);
    });
    bind_owned(partner_cells, *this, *this,
               [](FaceToFaceView& v) { return v.card_cells_of(v.partner_lines, v.partner_label); });
    bind_owned(own_cells, *this, *this, [](FaceToFaceView& v) { return v.card_cells_of(v.own_lines, v.own_label); });
}

std::uint64_t FaceToFaceView::visit_dynamic_node(std::uint32_t dynamic_index, VisitOrder order, VisitorRef v) {
    const TalkPage* page = page_of(*this);
    // Both cards share the view's top and the face cell's height.
    const float top = -view.viewport_y.get();
    const float bottom = top + (page != nullptr ? page->column().face.size : 0.0f);
    switch (dynamic_index) {
        case 0: return visit_rows_in_view(partner_rows, partner_cells.get().rows, top, bottom, order, v);
        case 1: return visit_rows_in_view(own_rows, own_cells.get().rows, top, bottom, order, v);
        default: return TreeKind::visit_dynamic_node(dynamic_index, order, v);
    }
}

float FaceToFaceView::card_width(int card) const { return card_span(card).size; }
// Card 0 is the partner's; any other number gives the user's own card.
Span FaceToFaceView::card_span(int card) const { return card == 0 ? cards.get().partner : cards.get().own; }
float FaceToFaceView::row_y(int card, std::int32_t index) const {
    return (card == 0 ? partner_cells : own_cells).get().rows.y(index);
}
float FaceToFaceView::row_height(int card, std::int32_t index) const {
    return (card == 0 ? partner_cells : own_cells).get().rows.height(index);
}

ItemRect FaceToFaceView::item_rect(std::uint32_t node) const {
    const TalkPage* page = page_of(*this);
    const float h = page != nullptr ? page->column().face.size : 0.0f;
    switch (node) {
        case node_of<&FaceToFaceView::view>():
            // The view sits in the page's face cell, inside the margins.
            return page != nullptr ? ItemRect{TalkPage::kMargin, page->column().face.pos, page->column_width(), h} : ItemRect{};
        // Each card sits at its span across, full height.
        case node_of<&FaceToFaceView::partner_side>(): return {card_span(0).pos, 0, card_width(0), h};
        case node_of<&FaceToFaceView::own_side>(): return {card_span(1).pos, 0, card_width(1), h};
        case node_of<&FaceToFaceView::partner_label>():
            // Labels sit inside the padding, at the heading span of their card's column.
            return {kPadding, partner_cells.get().heading.pos, non_negative(card_width(0) - 2 * kPadding),
                    partner_cells.get().heading.size};
        case node_of<&FaceToFaceView::own_label>():
            return {kPadding, own_cells.get().heading.pos, non_negative(card_width(1) - 2 * kPadding),
                    own_cells.get().heading.size};
        default: return {};
    }
}

bool FaceToFaceView::accessible_text(std::uint32_t node, std::uint32_t kind, std::string& out) const {
    // Only the two card labels give accessible text, and only as labels.
    if (kind != LABEL) return false;
    if (node == node_of<&FaceToFaceView::partner_label>()) out = partner_label.text.get();
    else if (node == node_of<&FaceToFaceView::own_label>()) out = own_label.text.get();
    else return false;
    return true;
}

LayoutConstraints FaceToFaceView::layout_constraints(std::uint8_t orientation) const {
    if (orientation_from(orientation) == Orientation::Horizontal) {
        // Across, the view wants the two cards' wishes as the row box combines them.
        return kFacingRow.along({partner_h.get(), own_h.get()});
    }
    // However long the talk, the view takes the room the page gives it and asks for none, so the
    // action row with "대화 끝내기" stays in the window; the cards cut their columns off.
    LayoutConstraints c;
    c.stretch = 1;
    return c;
}

// ---- the summary

void SummaryPanel::init() {
    style::apply(panel, style::card);
    heading.text.set("정해진 것");
    style::apply(heading, style::type::summary_heading, style::palette::text);
    style::apply(mine, style::type::caption, style::palette::text_secondary);
    style::apply(theirs, style::type::small, style::palette::text_tertiary);
    bind_owned(mine.text, *this, *this, [](SummaryPanel& s) { return s.app_state().summary_mine.get(); });
    bind_owned(theirs.text, *this, *this, [](SummaryPanel& s) { return s.app_state().summary_theirs.get(); });
    bind_owned(cells, *this, *this, [](SummaryPanel& s) {
        const TalkPage* page = page_of(s);
        const float inner = page != nullptr ? page->column_width() - 2 * kPadding : 0.0f;
        // Heading as one line; the two sides wrapped at the panel's inner width.
        SummaryBox::Cells c{one_line_vertical_of(s, s.heading), wrapped(s, s.mine, inner), wrapped(s, s.theirs, inner)};
        // Unbounded max lets spare height spread over the cells when the panel is taller than its
        // texts.
        for (BoxCell& x : c) x.constraints().max = kMaxFloat;
        const float own = kSummary.along(c).preferred;
        // The texts are solved at least at their own length, so when the column gives less the
        // sides scroll rather than squeeze.
        const float height = page != nullptr ? std::max(page->column().summary.size, own) : 0.0f;
        return kSummary.solve(c, height);
    });
    // The inner width is the column width less padding on both sides, never negative.
    const auto inner_width = [](SummaryPanel& s) {
        const TalkPage* page = page_of(s);
        return page != nullptr ? non_negative(page->column_width() - 2 * kPadding) : 0.0f;
    };
    for (WrappingTextItem* t : {&mine, &theirs}) bind_owned(t->width, *this, *this, inner_width);
    bind_owned(sides.viewport_width, *this, *this, inner_width);
    // The scrolling sides are as high as both texts together.
    bind_owned(sides.viewport_height, *this, *this, [](SummaryPanel& s) { return s.sides_height(); });
}

// From the top of the user's side to the bottom of the other side's.
float SummaryPanel::sides_height() const {
    const SummarySpans& c = cells.get();
    return non_negative(c.theirs.pos + c.theirs.size - c.mine.pos);
}

ItemRect SummaryPanel::item_rect(std::uint32_t node) const {
    const TalkPage* page = page_of(*this);
    if (page == nullptr) return {};
    const float inner = non_negative(page->column_width() - 2 * kPadding);
    const SummarySpans& c = cells.get();
    switch (node) {
        case node_of<&SummaryPanel::panel>():
            return {TalkPage::kMargin, page->column().summary.pos, page->column_width(), page->column().summary.size};
        case node_of<&SummaryPanel::heading>(): return {kPadding, c.heading.pos, inner, c.heading.size};
        case node_of<&SummaryPanel::sides>():
            // The visible part of the sides: from the top of the user's side down to the bottom
            // padding of the panel's cell.
            return {kPadding, c.mine.pos, inner, non_negative(page->column().summary.size - kPadding - c.mine.pos)};
        // The backend shifts the content by the scroll position.
        case node_of<&SummaryPanel::content>(): return {0, 0, inner, sides_height()};
        // Inside the scrolled content, the user's side starts at 0.
        case node_of<&SummaryPanel::mine>(): return {0, 0, inner, c.mine.size};
        // The other side's offset is kept relative to the user's side.
        case node_of<&SummaryPanel::theirs>(): return {0, c.theirs.pos - c.mine.pos, inner, c.theirs.size};
        default: return {};
    }
}

bool SummaryPanel::accessible_text(std::uint32_t node, std::uint32_t kind, std::string& out) const {
    if (kind != LABEL) return false;
    if (node == node_of<&SummaryPanel::heading>()) out = heading.text.get();
    else if (node == node_of<&SummaryPanel::mine>()) out = app_state().summary_mine.get();
    else if (node == node_of<&SummaryPanel::theirs>()) out = app_state().summary_theirs.get();
    else return false;
    return true;
}

LayoutConstraints SummaryPanel::height_at(float page_width) {
    // The page width less both page margins and both panel paddings.
    const float inner = non_negative(page_width - 2 * TalkPage::kMargin - 2 * kPadding);
    const LayoutConstraints head = one_line_vertical_of(*this, heading);
    LayoutConstraints v = kSummary.along({head, wrapped(*this, mine, inner), wrapped(*this, theirs, inner)});
    // One caption line, the font the user's side is set in.
    const float first_line = std::ceil(one_line_vertical(*this, style::type::caption.size, style::type::caption.weight).preferred);
    // The least height is the heading, one line of the user's side and the paddings, or the whole
    // panel when that is shorter.
    v.min = std::min(v.preferred, head.preferred + kSpacing + first_line + 2 * kPadding);
    // No stretch, so the column never gives the summary more than it wants.
    v.stretch = 0;
    return v;
}

LayoutConstraints SummaryPanel::layout_constraints(std::uint8_t orientation) const {
    auto& s = const_cast<SummaryPanel&>(*this);
    // Down, the height at the page's current width; 0 width without a page.
    if (orientation_from(orientation) == Orientation::Vertical) return s.height_at(page_width_of(*this));
    return kSummary.across({one_line_horizontal(s, heading, false), measure_text(s, mine, Orientation::Horizontal),
                            measure_text(s, theirs, Orientation::Horizontal)});
}

// ---- the indicators

void ViewModeToggle::init() {
    init_widget<&ViewModeToggle::control>();
    // One options model, built on first use, is shared by every toggle.
    static const ModelHandle<std::string> options = make_model<std::string>({"목록형", "마주 보기"});
    control.options.set(options);
    // The options in the order of the layouts' numbers: an option's index is its layout's number.
    bind_owned(control.current_index, *this, *this,
               [](ViewModeToggle& t) { return static_cast<std::int32_t>(t.app_state().talk_layout.get()); });
    control.selected.set_handler(
        [this](std::int32_t index) { app_state().talk_layout_changed.call(TalkLayout{index}); });
    bind_owned(control.x, *this, *this, [](ViewModeToggle& t) {
        const TalkPage* page = page_of(t);
        // The control takes its place and width from the page's header row solve.
        return page != nullptr ? page->toggle_x() : 0.0f;
    });
    bind_owned(control.width, *this, *this, [](ViewModeToggle& t) {
        const TalkPage* page = page_of(t);
        return page != nullptr ? page->toggle_width() : 0.0f;
    });
    control.y.set(0);
    // A fixed height inside the header row, from y 0.
    control.height.set(kHeight);
}

LayoutConstraints ViewModeToggle::layout_constraints(std::uint8_t orientation) const {
    if (orientation_from(orientation) == Orientation::Vertical) return fixed_size(kHeight);
    LayoutConstraints c = control.horizontal_constraints.get();
    // A negative preferred width is raised to 0; the stretch is held to 1.
    c.preferred = std::max(c.preferred, 0.0f);
    c.stretch = std::min(c.stretch, 1.0f);
    return c;
}

float TalkLevelMeter::fill_width(float level) {
    // NaN reads as silence, and levels are held within 0 to 1.
    const float l = std::isnan(level) ? 0.0f : std::clamp(level, 0.0f, 1.0f);
    // Levels are scaled by 4 and capped: 0.1 fills 0.4 of kWidth, and 0.25 or more fills the whole
    // track.
    return std::min(4 * l, 1.0f) * kWidth;
}

void TalkLevelMeter::init() {
    track.background.set(style::palette::line);
    track.border_radius.set(style::radius::pill(kHeight));
    fill.background.set(style::palette::success);
    fill.border_radius.set(style::radius::pill(kHeight));
}

ItemRect TalkLevelMeter::item_rect(std::uint32_t node) const {
    if (node == node_of<&TalkLevelMeter::track>()) {
        const TalkPage* page = page_of(*this);
        // The track sits at the x the action row gives the meter, 15 down inside the row.
        return {page != nullptr ? page->meter_x() : 0.0f, 15, kWidth, kHeight};
    }
    // The fill lies inside the track from its left edge and reads the input level each time its
    // rect is asked for.
    if (node == node_of<&TalkLevelMeter::fill>()) return {0, 0, fill_width(app_state().input_level.get()), kHeight};
    return {};
}

LayoutConstraints TalkLevelMeter::layout_constraints(std::uint8_t orientation) const {
    if (orientation_from(orientation) == Orientation::Vertical) return fixed_size(kHeight);
    // kWidth, with stretch 1 so it can take spare width.
    LayoutConstraints c = fixed_size(kWidth);
    c.stretch = 1;
    return c;
}

void TalkStatusLine::init() {
    style::apply(text, style::type::caption, style::palette::text_secondary);
    text.v_align.set(VAlign::Center);
    text.even_figures.set(true);  // the slot, and the button after it, keep still as the seconds go by
    // Shows AppState's elapsed text as it is given.
    bind_owned(text.text, *this, *this, [](TalkStatusLine& l) { return l.app_state().elapsed.get(); });
    bind_owned(text.width, *this, *this, [](TalkStatusLine& l) {
        const TalkPage* page = page_of(l);
        // Width and height come from the action row's status span and the row's height.
        return page != nullptr ? page->status_width() : 0.0f;
    });
    bind_owned(text.height, *this, *this, [](TalkStatusLine& l) {
        const TalkPage* page = page_of(l);
        return page != nullptr ? page->action_height() : 0.0f;
    });
}

ItemRect TalkStatusLine::text_rect() const {
    const TalkPage* page = page_of(*this);
    return {page != nullptr ? page->status_x() : 0.0f, 0, text.width.get(), text.height.get()};
}

void TalkErrorLine::init() {
    style::apply(text, style::type::caption, style::palette::danger);
    // Shows AppState's error text as it is; the page shows this line only when that text is not
    // empty.
    bind_owned(text.text, *this, *this, [](TalkErrorLine& l) { return l.app_state().error_text.get(); });
    bind_owned(text.width, *this, *this, [](TalkErrorLine& l) {
        const TalkPage* page = page_of(l);
        // Spans the column inside the margins, at the height of the page's error cell.
        return page != nullptr ? page->column_width() : 0.0f;
    });
    bind_owned(text.height, *this, *this, [](TalkErrorLine& l) {
        const TalkPage* page = page_of(l);
        return page != nullptr ? page->column().error.size : 0.0f;
    });
}

ItemRect TalkErrorLine::text_rect() const {
    const TalkPage* page = page_of(*this);
    // Placed at kMargin, at the error cell's y.
    return {TalkPage::kMargin, page != nullptr ? page->column().error.pos : 0.0f, text.width.get(), text.height.get()};
}

}  // namespace mirevox::ui
