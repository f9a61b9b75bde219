#include "ui/pages/live_meeting/transcript_row.h"

#include <algorithm>

#include "ui/pages/live_meeting/row_lists.h"
#include "ui/style/style.h"
#include "ui/structure/widget.h"
#include "ui/toolkit/box_layout.h"

namespace mirevox::ui {

namespace {

constexpr std::uint32_t kSpeakerNode = 4;
constexpr std::uint32_t kTextNode = 5;
constexpr float kBarWidth = 4;
constexpr float kBarGap = 12;
constexpr float kColumnGap = 4;
constexpr float kRowPad = 8;  // above and below the column

// The entry's conditional parts, while present.
TranscriptSecondaryLine* second_part(const TranscriptEntry& e) {
    conditional_range(e.second);  // tracked: the layout follows the slot
    return static_cast<TranscriptSecondaryLine*>(e.second.instance.get());
}
TranscriptPendingHint* pending_part(const TranscriptEntry& e) {
    conditional_range(e.pending);
    return static_cast<TranscriptPendingHint*>(e.pending.instance.get());
}

// The column's cells measured at width w, in order; the number of present parts of each slot.
struct ColumnCells {
    std::array<LayoutConstraints, 4> cells;
    std::uint32_t count = 2;
    std::uint32_t second = 0;
    std::uint32_t pending = 0;
};

ColumnCells column_cells(MeetingTranscriptRow& row, float w) {
    ColumnCells c;
    c.cells[0] = measure_text_part(row, kSpeakerNode, 1, w);
    c.cells[1] = measure_text_part(row, kTextNode, 1, w);
    if (auto* s = second_part(row.entry)) {
        c.cells[c.count++] = s->height_for_width(w).constraints;
        c.second = 1;
    }
    if (auto* p = pending_part(row.entry)) {
        c.cells[c.count++] = p->height_for_width(w).constraints;
        c.pending = 1;
    }
    return c;
}

LayoutConstraints combine_column_v(const ColumnCells& c) {
    return combine_along(std::span(c.cells.data(), c.count), BoxParams{kColumnGap, 0, 0, Alignment::Stretch});
}

Color bar_color(const TranscriptLine& l) { return l.mine ? style::palette::success : style::palette::accent; }

// The entry of the row a part hangs under, while that row lives.
const TranscriptEntry* entry_of(const TreeInstance& part) { return part.owner_as<TranscriptEntry>(); }

}  // namespace

float TranscriptEntry::column_width() const { return result_at(row_layout.get(), 3); }

float TranscriptEntry::slot_y(int slot) const {
    const std::vector<float>& c = column_layout.get();
    return group_at(c, 4 + 2 * static_cast<std::uint64_t>(slot), 0);
}

float TranscriptEntry::slot_height(int slot) const {
    const std::vector<float>& c = column_layout.get();
    return group_at(c, 5 + 2 * static_cast<std::uint64_t>(slot), 0);
}

void MeetingTranscriptRow::init() {
    using R = MeetingTranscriptRow;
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
    bind_owned(e.line, *this, *this, [](R& r) { return r.data.get(); });
    bind_inline<bool>(e.second.condition, *this, this, [](void* s, TreeInstance&) {
        return not_empty(static_cast<R*>(s)->entry.line.get().second_text);
    });
    bind_inline<bool>(e.pending.condition, *this, this,
                      [](void* s, TreeInstance&) { return static_cast<R*>(s)->entry.line.get().pending; });

    bind_owned(e.dim.opacity, *this, *this, [](R& r) { return r.entry.line.get().final ? 1.0f : 0.4f; });
    e.bar.border_radius.set(2);
    bind_owned(e.bar.background, *this, *this, [](R& r) -> Brush { return bar_color(r.entry.line.get()); });

    e.speaker.font_size.set(11);
    e.speaker.font_weight.set(700);
    bind_owned(e.speaker.text, *this, *this, [](R& r) { return r.entry.line.get().speaker; });
    bind_owned(e.speaker.color, *this, *this, [](R& r) -> Brush { return bar_color(r.entry.line.get()); });
    bind_owned(e.speaker.width, *this, *this, [](R& r) { return r.entry.column_width(); });

    e.text.font_size.set(17);
    e.text.font_weight.set(500);
    bind_owned(e.text.text, *this, *this, [](R& r) { return r.entry.line.get().text; });
    bind_owned(e.text.color, *this, *this,
            [](R& r) -> Brush { return r.entry.line.get().final ? style::palette::text : style::palette::text_secondary; });
    bind_owned(e.text.width, *this, *this, [](R& r) { return r.entry.column_width(); });

    // Layouts.
    bind_owned(e.column_h_constraints, *this, *this, [](R& r) {
        std::array<LayoutConstraints, 4> cells;
        std::uint32_t n = 0;
        cells[n++] = measure_text_part(r, kSpeakerNode, 0, -1);
        cells[n++] = measure_text_part(r, kTextNode, 0, -1);
        if (auto* s = second_part(r.entry)) cells[n++] = s->layout_constraints(0);
        if (auto* p = pending_part(r.entry)) cells[n++] = p->layout_constraints(0);
        return combine_across(std::span(cells.data(), n), BoxParams{});
    });
    bind_owned(e.row_layout, *this, *this, [](R& r) {
        LayoutConstraints bar;
        bar.min = bar.max = kBarWidth;
        bar.stretch = 1;
        LayoutConstraints column = r.entry.column_h_constraints.get();
        column.stretch = 1;
        const std::array cells{bar, column};
        const std::array entries{BoxEntry{}, BoxEntry{}};
        std::vector<float> out;
        solve_box(entries, cells, BoxParams{kBarGap, 0, 0, Alignment::Stretch}, r.width.get(), out);
        return out;
    });
    bind_owned(e.column_v_constraints, *this, *this,
            [](R& r) { return combine_column_v(column_cells(r, r.entry.column_width())); });
    bind_owned(e.column_layout, *this, *this, [](R& r) {
        const ColumnCells c = column_cells(r, r.entry.column_width());
        const std::array entries{BoxEntry{}, BoxEntry{}, BoxEntry{true, c.second}, BoxEntry{true, c.pending}};
        std::vector<float> out;
        solve_box(entries, std::span(c.cells.data(), c.count), BoxParams{kColumnGap, 0, 0, Alignment::Stretch},
                  r.height.get() - kRowPad - kRowPad, out);
        return out;
    });
    bind_owned(e.h_constraints, *this, *this, [](R& r) {
        const LayoutConstraints c = r.entry.column_h_constraints.get();
        const float pad = kBarWidth + kBarGap;
        const float hi = std::max(c.max, c.min);
        LayoutConstraints h;
        h.min = c.min + pad;
        h.max = hi + pad;
        h.preferred = std::clamp(c.preferred, c.min, hi) + pad;
        h.stretch = 2;
        return h;
    });
    bind_owned(e.v_constraints, *this, *this, [](R& r) {
        const LayoutConstraints c = r.entry.column_v_constraints.get();
        const float m = std::max(c.min, 0.0f);
        const float big = std::max(std::min(c.max, kMaxFloat), m);
        LayoutConstraints v;
        v.min = m + 2 * kRowPad;
        v.max = big + 2 * kRowPad;
        v.preferred = std::clamp(c.preferred, m, big) + 2 * kRowPad;
        v.stretch = std::min(c.stretch, 1.0f);
        return v;
    });
}

ItemRect MeetingTranscriptRow::item_rect(std::uint32_t i) const {
    const float h = height.get();
    const float inner = h - kRowPad - kRowPad;
    switch (i) {
        case 0: return {0, y.get(), width.get(), h};
        case 1: {
            const std::vector<float>& r = entry.row_layout.get();
            return {result_at(r, 0), kRowPad, kBarWidth, inner};
        }
        case 2: {
            const std::vector<float>& r = entry.row_layout.get();
            return {result_at(r, 2), kRowPad, result_at(r, 3), inner};
        }
        case 3: return {0, 0, kBarWidth, inner};
        case 4: {
            const std::vector<float>& c = entry.column_layout.get();
            return {0, result_at(c, 0), entry.column_width(), result_at(c, 1)};
        }
        case 5: {
            const std::vector<float>& c = entry.column_layout.get();
            return {0, result_at(c, 2), entry.column_width(), result_at(c, 3)};
        }
        default: return {};
    }
}

LayoutConstraints MeetingTranscriptRow::layout_constraints(std::uint8_t orientation) const {
    if (orientation_from(orientation) == Orientation::Horizontal) return clamp_reported(entry.h_constraints.get());
    const LayoutConstraints v = entry.v_constraints.get();
    LayoutConstraints c;
    c.max = std::min(v.max, kMaxFloat);
    c.max_pct = std::min(v.max_pct, 100.0f);
    // Never less than the column's preferred height: a row always shows all of its text.
    c.min = entry.column_v_constraints.get().preferred + 2 * kRowPad;
    c.min_pct = std::max(v.min_pct, 0.0f);
    c.preferred = std::max(v.preferred, 0.0f);
    c.stretch = std::min(v.stretch, 1.0f);
    return c;
}

bool MeetingTranscriptRow::accessible_text(std::uint32_t i, std::uint32_t kind, std::string& out) const {
    if (kind != LABEL) return false;
    if (i == kSpeakerNode) out = entry.line.get().speaker;
    else if (i == kTextNode) out = entry.line.get().text;
    else return false;
    return true;
}

LayoutConstraints MeetingTranscriptRow::measured_layout(float column_width) {
    return combine_column_v(column_cells(*this, column_width));
}

// ---- the two parts

void TranscriptSecondaryLine::init() {
    text.font_size.set(13);
    text.color.set(style::palette::text_tertiary);
    bind_owned(text.text, *this, *this, [](TranscriptSecondaryLine& p) {
        const TranscriptEntry* e = entry_of(p);
        return e != nullptr ? e->line.get().second_text : std::string();
    });
    bind_owned(text.width, *this, *this, [](TranscriptSecondaryLine& p) {
        const TranscriptEntry* e = entry_of(p);
        return e != nullptr ? e->column_width() : 0.0f;
    });
}

ItemRect TranscriptSecondaryLine::text_rect() const {
    const TranscriptEntry* e = entry_of(*this);
    if (e == nullptr) return {};
    return {0, e->slot_y(0), e->column_width(), e->slot_height(0)};
}

std::string TranscriptSecondaryLine::label() const {
    const TranscriptEntry* e = entry_of(*this);
    return e != nullptr ? e->line.get().second_text : std::string();
}

void TranscriptPendingHint::init() {
    text.font_size.set(12);
    text.color.set(style::palette::text_tertiary);
    text.text.set(kPendingHintText);
    bind_owned(text.width, *this, *this, [](TranscriptPendingHint& p) {
        const TranscriptEntry* e = entry_of(p);
        return e != nullptr ? e->column_width() : 0.0f;
    });
}

ItemRect TranscriptPendingHint::text_rect() const {
    const TranscriptEntry* e = entry_of(*this);
    if (e == nullptr) return {};
    return {0, e->slot_y(1), e->column_width(), e->slot_height(1)};
}

}  // namespace mirevox::ui
