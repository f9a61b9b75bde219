/*
 * Lays out and binds one transcript row: a coloured bar inside an opacity item on the left, and to
 * its right a column that stacks the speaker label, the line text and, when the line has them, the
 * other-language text and the pending hint. `size_at` measures a line from its words alone into a
 * `TranscriptRowSize`. The owning list reads that result through `size_of` or `estimate_of`, and
 * the row binds the same result into `entry.size`. The row then solves `column_layout` from it at
 * its own height, and every `item_rect`, including the two conditional parts' `text_rect`, reads
 * its span from that layout. A row's y, height and width come from its owning `TranscriptList`,
 * looked up by the row's index.
 */
#include "ui/pages/live_meeting/transcript_row.h"

#include <algorithm>

#include "ui/pages/live_meeting/row_lists.h"
#include "ui/structure/layout_rules.h"
#include "ui/style/style.h"
#include "ui/structure/widget.h"
#include "ui/toolkit/box_layout.h"

namespace mirevox::ui {

namespace {

// Node indices of the speaker and the line text. `item_rect` and `accessible_text` both use them,
// so their two switches name the same nodes.
constexpr std::uint32_t kSpeakerNode = node_of<&MeetingTranscriptRow::entry, &TranscriptEntry::speaker>();
constexpr std::uint32_t kTextNode = node_of<&MeetingTranscriptRow::entry, &TranscriptEntry::text>();
// Across a row come the 4-wide bar, a 12 gap and then the column, so a row 300 wide gives a column
// 284 wide.
constexpr float kBarWidth = 4;
constexpr float kBarGap = 12;
constexpr float kColumnGap = 4;
constexpr float kRowPad = 8;  // above and below the column
// The texts' fonts: the speaker label and the pending hint stay on one line, the line text and
// its other-language text wrap at the column's width.
constexpr style::TypePair kSpeaker = style::live::speaker, kText = style::live::line, kSecond = style::type::caption,
                          kPending = style::type::small;
using ColumnBox = Box<TranscriptColumn, &TranscriptColumn::speaker, &TranscriptColumn::text, &TranscriptColumn::second,
                      &TranscriptColumn::pending>;
// The column's cells are stacked 4 apart, with Stretch alignment.
constexpr ColumnBox kColumnBox{{kColumnGap, 0, 0, Alignment::Stretch}};

// Lines with `mine` set take the success colour and all others the accent colour. The bar and the
// speaker label both use this colour.
Color bar_color(const TranscriptLine& l) { return l.mine ? style::palette::success : style::palette::accent; }

// The entry of the row a part hangs under, while that row lives.
const TranscriptEntry* entry_of(const TreeInstance& part) { return part.owner_as<TranscriptEntry>(); }

// Measures an empty string, so the result is the height of one line in that font, whatever the
// text.
float one_line_height(TreeInstance& tree, style::TypePair type) {
    return measure_words(tree, {}, type.size, type.weight, TextShape::OneLine, Orientation::Vertical).preferred;
}

// Returns the text's preferred horizontal size. `min_width_of` passes OneLine, and the horizontal
// constraints pass Wrapping for the texts that can wrap.
float one_line_width(TreeInstance& tree, const std::string& text, style::TypePair type, TextShape shape) {
    return measure_words(tree, text, type.size, type.weight, shape, Orientation::Horizontal).preferred;
}

// A text's cell in the column: exactly its height.
LayoutConstraints cell_of(float height) {
    // Only min and preferred are set; max and stretch keep their defaults.
    LayoutConstraints c;
    c.min = c.preferred = height;
    return c;
}

// The column's cells in order: speaker, text, then the parts the line shows.
ColumnBox::Cells column_cells(const TranscriptRowSize& s) {
    // A hidden part's cell is still listed, marked as not shown, so the four cells keep their
    // positions against TranscriptColumn's four spans.
    return {cell_of(s.speaker), cell_of(s.text), BoxCell::shown_if(s.has_second, cell_of(s.second)),
            BoxCell::shown_if(s.has_pending, cell_of(s.pending))};
}

// The line at a row width; `exact` shapes the wrapping texts, otherwise each stands in at one line.
TranscriptRowSize size_at(TreeInstance& tree, const TranscriptLine& line, float row_width, bool exact) {
    TranscriptRowSize s;
    // `non_negative` stops a row narrower than 16 from giving a negative column width.
    s.column_width = non_negative(row_width - kBarWidth - kBarGap);
    const auto wrapping = [&](const std::string& text, style::TypePair type) {
        // In an estimate, each wrapping text takes one line's height and nothing is shaped.
        if (!exact) return one_line_height(tree, type);
        return measure_words(tree, text, type.size, type.weight, TextShape::Wrapping, Orientation::Vertical,
                             s.column_width)
            .preferred;
    };
    // The speaker label never wraps, so it is one line high even in an exact measure.
    s.speaker = one_line_height(tree, kSpeaker);
    s.text = wrapping(first_text(line), kText);
    // The second text and the pending hint are measured only when they are shown. Otherwise their
    // heights stay at 0.
    s.has_second = not_empty(second_text(line));
    if (s.has_second) s.second = wrapping(second_text(line), kSecond);
    s.has_pending = waits_for_translation(line);
    if (s.has_pending) s.pending = one_line_height(tree, kPending);
    // The column's vertical constraints are the shown cells combined by kColumnBox, with its 4
    // gap.
    s.column = kColumnBox.along(column_cells(s));
    return s;
}

}  // namespace

// Pads the column by 8 above and 8 below. Max is the column's max, capped at kMaxFloat and raised
// to its min, plus 16. Preferred is the column's preferred clamped into that range, plus 16. Min
// is the column's preferred plus 16. For example, a column with min 20, preferred 62 and an
// unbounded max gives min 78, preferred 78 and max kMaxFloat.
LayoutConstraints TranscriptRowSize::row() const {
    const float m = std::max(column.min, 0.0f);
    const float big = std::max(std::min(column.max, kMaxFloat), m);
    LayoutConstraints c;
    c.max = std::min(big + 2 * kRowPad, kMaxFloat);
    c.min = column.preferred + 2 * kRowPad;
    c.preferred = std::max(std::clamp(column.preferred, m, big) + 2 * kRowPad, 0.0f);
    // Stretch is capped at 1.
    c.stretch = std::min(column.stretch, 1.0f);
    return c;
}

// Shapes the wrapping texts at the column width. The row binds its own `entry.size` to this same
// call in `init`.
TranscriptRowSize MeetingTranscriptRow::size_of(TreeInstance& tree, const TranscriptLine& line, float row_width) {
    return size_at(tree, line, row_width, true);
}

// No text is shaped here, so the heights depend only on the fonts and on which parts the line
// shows.
TranscriptRowSize MeetingTranscriptRow::estimate_of(TreeInstance& tree, const TranscriptLine& line, float row_width) {
    return size_at(tree, line, row_width, false);
}

float MeetingTranscriptRow::min_width_of(TreeInstance& tree, const TranscriptLine& line) {
    return min_width_of(tree, line.mine, waits_for_translation(line));
}

// Only `mine` is copied into a blank line before the label is taken, so the result depends on
// nothing else in a line. For example, a label 60 wide and a pending hint 50 wide give 60 + 4 + 12
// = 76.
float MeetingTranscriptRow::min_width_of(TreeInstance& tree, bool mine, bool pending) {
    TranscriptLine speaker;
    speaker.mine = mine;
    float widest = one_line_width(tree, speaker_label(speaker), kSpeaker, TextShape::OneLine);
    if (pending) widest = std::max(widest, one_line_width(tree, kPendingHintText, kPending, TextShape::OneLine));
    return widest + kBarWidth + kBarGap;
}

float TranscriptEntry::column_width() const { return size.get().column_width; }

void MeetingTranscriptRow::init() {
    using R = MeetingTranscriptRow;
    // The row's place comes from the owning TranscriptList by this row's index. With no list
    // owner, y, height and width all fall to 0.
    bind_owned(y, *this, *this, [](R& r) {
        const TranscriptList* list = r.owner_as<TranscriptList>();
        return list != nullptr ? list->row_y(r.index.get()) : 0.0f;
    });
    bind_owned(height, *this, *this, [](R& r) {
        const TranscriptList* list = r.owner_as<TranscriptList>();
        return list != nullptr ? list->row_height(r.index.get()) : 0.0f;
    });
    bind_owned(width, *this, *this, [](R& r) {
        const TranscriptList* list = r.owner_as<TranscriptList>();
        return list != nullptr ? list->row_width.get() : 0.0f;
    });

    TranscriptEntry& e = entry;
    // Every entry binding below reads `entry.line`, which mirrors the row's data.
    bind_owned(e.line, *this, *this, [](R& r) { return r.data.get(); });
    // These two conditions decide the parts in slots 0 and 1: the second line while its text is
    // not empty, and the hint while the line waits for its translation.
    bind_required(e.second.condition, *this, *this, [](R& r) { return not_empty(second_text(r.entry.line.get())); });
    bind_required(e.pending.condition, *this, *this, [](R& r) { return waits_for_translation(r.entry.line.get()); });

    // A line that is not final draws its bar at 0.4 opacity, and its text uses the secondary
    // colour until the line is final.
    bind_owned(e.dim.opacity, *this, *this, [](R& r) { return r.entry.line.get().final ? 1.0f : 0.4f; });
    e.bar.border_radius.set(style::live::line_bar_radius);
    bind_owned(e.bar.background, *this, *this, [](R& r) -> Brush { return bar_color(r.entry.line.get()); });

    style::apply(e.speaker, kSpeaker);
    bind_owned(e.speaker.text, *this, *this, [](R& r) { return speaker_label(r.entry.line.get()); });
    bind_owned(e.speaker.color, *this, *this, [](R& r) -> Brush { return bar_color(r.entry.line.get()); });
    // The speaker and the text take the column width from `entry.size`, so they wrap at the width
    // they were measured at.
    bind_owned(e.speaker.width, *this, *this, [](R& r) { return r.entry.column_width(); });

    style::apply(e.text, kText);
    bind_owned(e.text.text, *this, *this, [](R& r) { return first_text(r.entry.line.get()); });
    bind_owned(e.text.color, *this, *this,
            [](R& r) -> Brush { return r.entry.line.get().final ? style::palette::text : style::palette::text_secondary; });
    bind_owned(e.text.width, *this, *this, [](R& r) { return r.entry.column_width(); });

    // Layouts.
    bind_owned(e.size, *this, *this, [](R& r) { return size_of(r, r.entry.line.get(), r.width.get()); });
    // Solves the four spans inside the row's height less the two 8 pads. The list supplies that
    // height from the same measurement.
    bind_owned(e.column_layout, *this, *this, [](R& r) {
        return kColumnBox.solve(column_cells(r.entry.size.get()), r.height.get() - kRowPad - kRowPad);
    });
    // As wide as its widest text on one line; never narrower than its one-line texts.
    bind_owned(e.h_constraints, *this, *this, [](R& r) {
        const TranscriptLine& l = r.entry.line.get();
        float widest = one_line_width(r, speaker_label(l), kSpeaker, TextShape::OneLine);
        widest = std::max(widest, one_line_width(r, first_text(l), kText, TextShape::Wrapping));
        if (not_empty(second_text(l)))
            widest = std::max(widest, one_line_width(r, second_text(l), kSecond, TextShape::Wrapping));
        if (waits_for_translation(l))
            widest = std::max(widest, one_line_width(r, kPendingHintText, kPending, TextShape::OneLine));
        // Preferred is the widest text plus the bar and gap. Min is the narrowest width at which
        // the speaker label and the hint stay on one line. Stretch is set to 2.
        LayoutConstraints h;
        h.min = min_width_of(r, l);
        h.preferred = widest + kBarWidth + kBarGap;
        h.stretch = 2;
        return h;
    });
}

// Each rectangle is relative to the node's parent in `nodes()`: dim and column sit in the root,
// the bar sits in dim, and the speaker and text sit in the column.
ItemRect MeetingTranscriptRow::item_rect(std::uint32_t i) const {
    const float h = height.get();
    const float inner = h - kRowPad - kRowPad;
    switch (i) {
        // Only the root carries the row's y within the list.
        case node_of<&MeetingTranscriptRow::root>(): return {0, y.get(), width.get(), h};
        // Dim spans the inner height, starting 8 below the row's top. For example, a row 78 high
        // gives a bar 62 high.
        case node_of<&MeetingTranscriptRow::entry, &TranscriptEntry::dim>(): return {0, kRowPad, kBarWidth, inner};
        case node_of<&MeetingTranscriptRow::entry, &TranscriptEntry::column>():
            return {kBarWidth + kBarGap, kRowPad, entry.column_width(), inner};
        // The bar fills dim, so its y inside dim is 0.
        case node_of<&MeetingTranscriptRow::entry, &TranscriptEntry::bar>(): return {0, 0, kBarWidth, inner};
        case kSpeakerNode: {
            const Span c = entry.column_layout.get().speaker;
            return {0, c.pos, entry.column_width(), c.size};
        }
        case kTextNode: {
            const Span c = entry.column_layout.get().text;
            return {0, c.pos, entry.column_width(), c.size};
        }
        default: return {};
    }
}

LayoutConstraints MeetingTranscriptRow::layout_constraints(std::uint8_t orientation) const {
    // Across, the row reports its h constraints through clamp_reported. Down, it reports the
    // padded column from `entry.size`.
    if (orientation_from(orientation) == Orientation::Horizontal) return clamp_reported(entry.h_constraints.get());
    return entry.size.get().row();
}

bool MeetingTranscriptRow::accessible_text(std::uint32_t i, std::uint32_t kind, std::string& out) const {
    // Only labels are given, and only for the speaker and the line text; the two parts have a
    // `label` of their own.
    if (kind != LABEL) return false;
    if (i == kSpeakerNode) out = speaker_label(entry.line.get());
    else if (i == kTextNode) out = first_text(entry.line.get());
    else return false;
    return true;
}

// ---- the two parts

void TranscriptSecondaryLine::init() {
    style::apply(text, kSecond, style::palette::text_tertiary);
    bind_owned(text.text, *this, *this, [](TranscriptSecondaryLine& p) {
        // The part finds its row's entry through its owner. Once the row is gone, it shows an
        // empty text at width 0.
        const TranscriptEntry* e = entry_of(p);
        return e != nullptr ? second_text(e->line.get()) : std::string();
    });
    bind_owned(text.width, *this, *this, [](TranscriptSecondaryLine& p) {
        const TranscriptEntry* e = entry_of(p);
        return e != nullptr ? e->column_width() : 0.0f;
    });
}

ItemRect TranscriptSecondaryLine::text_rect() const {
    const TranscriptEntry* e = entry_of(*this);
    // The rect is relative to the column and comes from the row's `column_layout`. Without an
    // entry, the rect is empty.
    if (e == nullptr) return {};
    const Span c = e->column_layout.get().second;
    return {0, c.pos, e->column_width(), c.size};
}

std::string TranscriptSecondaryLine::label() const {
    const TranscriptEntry* e = entry_of(*this);
    return e != nullptr ? second_text(e->line.get()) : std::string();
}

void TranscriptPendingHint::init() {
    style::apply(text, kPending, style::palette::text_tertiary);
    // The hint's text is fixed; only its width follows the row.
    text.text.set(kPendingHintText);
    bind_owned(text.width, *this, *this, [](TranscriptPendingHint& p) {
        const TranscriptEntry* e = entry_of(p);
        return e != nullptr ? e->column_width() : 0.0f;
    });
}

ItemRect TranscriptPendingHint::text_rect() const {
    const TranscriptEntry* e = entry_of(*this);
    if (e == nullptr) return {};
    // Reads the `pending` span from the same solved layout that places the speaker and the text.
    const Span c = e->column_layout.get().pending;
    return {0, c.pos, e->column_width(), c.size};
}

}  // namespace mirevox::ui
