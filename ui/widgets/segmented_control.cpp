/*
 * Lays out one clickable segment per string of `options` across a fixed-height track and keeps the
 * highlight on one of them. The control solves a row layout from the cells of the live segments
 * and its own width, and each segment reads its span back from `layout` for its width and
 * position. A click goes through `Segment::choose` to `SegmentedControl::choose`, which holds the
 * clicked index in `click_` until `current_index` next changes. `chosen_index` merges the two, and
 * every segment's colours bind to it.
 */
#include "ui/widgets/segmented_control.h"

#include <algorithm>
#include <utility>

#include "ui/style/style.h"

namespace mirevox::ui {

namespace {

constexpr const style::SegmentedLook& kLook = style::segmented;
constexpr float kTrackHeight = kLook.height;
constexpr float kSegmentHeight = 30;
constexpr float kInset = 3;          // track to segments, on every side
constexpr float kSegmentGap = 2;
constexpr float kLabelMargin = 28;   // a segment is its label's width + 28 at least
using SegmentBox = Box<SegmentsRow, &SegmentsRow::segments>;
// Segments sit 2 apart with 3 at each end of the track and are stretched across its height.
constexpr SegmentBox kSegmentRow{{kSegmentGap, kInset, kInset, Alignment::Stretch}};

// Collects the horizontal constraints of every segment instance that exists in the repeater's
// range, in index order.
SegmentBox::Cells segment_cells(const SegmentedControl& c) {
    std::vector<LayoutConstraints> cells;
    const IndexRange r = c.segments.range();
    for (std::uint64_t i = r.start; i < r.end; ++i)
        if (const TreeHandle* s = c.segments.instance_at(i)) cells.push_back(s->table()->layout_constraints(s->get(), 0));
    return {BoxCell::rows(std::move(cells))};
}

}  // namespace

SegmentedControl* Segment::control() const { return owner_as<SegmentedControl>(); }

bool Segment::chosen() const {
    const SegmentedControl* c = control();
    return c != nullptr && num_equal(index.get(), c->chosen_index());
}

void Segment::init() {
    background.border_radius.set(kLook.segment_radius);
    style::apply(label, kLook.label, kLook.label_colour);
    label.h_align.set(HAlign::Center);
    label.v_align.set(VAlign::Center);
    touch.cursor.set(CursorShape::Pointer);

    bind_owned(label.text, *this, *this, [](Segment& s) { return s.data.get(); });
    // `std::nullopt` leaves an unchosen segment without a fill, so the grey track shows through.
    bind_owned(background.background, *this, *this,
               [](Segment& s) -> Brush { return s.chosen() ? kLook.chosen : std::nullopt; });
    bind_owned(label.color, *this, *this,
               [](Segment& s) -> Brush { return s.chosen() ? kLook.chosen_label_colour : kLook.label_colour; });
    bind_owned(info_h, *this, *this, [](Segment& s) { return measure_text(s, s.label, Orientation::Horizontal); });
    bind_owned(info_v, *this, *this, [](Segment& s) { return measure_text(s, s.label, Orientation::Vertical); });
    bind_owned(label.width, *this, *this, [](Segment& s) { return natural_size(s.info_h.get()); });
    bind_owned(label.height, *this, *this, [](Segment& s) { return natural_size(s.info_v.get()); });
    bind_owned(width, *this, *this, [](Segment& s) {
        const SegmentedControl* c = s.control();
        return c != nullptr ? c->segment_span(s.index.get()).size : 0.0f;
    });
    touch.clicked.set_handler([this] { choose(); });
}

// The highlight moves before `selected` is raised, so a write to `current_index` made by the
// handler already counts as the change that ends the click's choice.
void Segment::choose() {
    SegmentedControl* c = control();
    if (c == nullptr) return;
    const std::int32_t i = index.get_untracked();
    c->choose(i);
    c->selected.call(i);
}

std::int32_t SegmentedControl::chosen_index() const {
    click_.clicked_changed.track();
    // The read must not depend on `clicked`: dependents then keep tracking `current_index` during
    // a click, and they recompute when the watch clears `clicked` on that change. Example: bound
    // 0, click on 2 gives 2; the host then writes 1, which gives 1.
    const std::int32_t bound = current_index.get();  // read always: its change ends a click's choice
    return click_.clicked.value_or(bound);
}

void SegmentedControl::choose(std::int32_t index) {
    click_.clicked = index;
    // Watch from the value `current_index` has now; the watch fires once, at its next change.
    click_.record([this] { (void)current_index.get(); });
    // Marked after `clicked` is written, so dependents that re-run see the new index.
    click_.clicked_changed.mark();
}

ItemRect Segment::item_rect(std::uint32_t i) const {
    const float w = width.get();
    switch (i) {
        case node_of<&Segment::background>(): {
            const SegmentedControl* c = control();
            const float x = c != nullptr ? c->segment_span(index.get()).pos : 0.0f;
            // The 3 inset above plus the 30-high segment plus 3 below fill the track height.
            return {x, kInset, w, kSegmentHeight};
        }
        case node_of<&Segment::label>(): {
            const float lw = label.width.get(), lh = label.height.get();
            // The label and touch area are children of the background, so they are placed within
            // the segment. Example: segment 80 wide, label 40 wide, so x = 20.
            return {static_cast<float>((static_cast<double>(w) - lw) * 0.5),
                    static_cast<float>((static_cast<double>(kSegmentHeight) - lh) * 0.5), lw, lh};
        }
        case node_of<&Segment::touch>(): return {0, 0, w, kSegmentHeight};
        default: return {};
    }
}

LayoutConstraints Segment::layout_constraints(std::uint8_t orientation) const {
    if (orientation_from(orientation) == Orientation::Vertical) return clamp_reported(info_v.get());
    const LayoutConstraints h = info_h.get();
    LayoutConstraints c = clamp_reported(h);
    // Example: a label measured 50 wide gives a minimum of 78, so the label never touches the
    // pill's ends.
    c.min = h.preferred + kLabelMargin;
    return c;
}

bool Segment::accessible_text(std::uint32_t i, std::uint32_t kind, std::string& out) const {
    if (i != node_of<&Segment::label>() || kind != LABEL) return false;
    out = data.get();
    return true;
}

void SegmentedControl::init(TreeInstance& host, std::uint32_t root_node, std::uint32_t first_child) {
    // Attached first, because the bindings below are made against the host tree.
    attach(host, root_node, first_child);
    height.set(kTrackHeight);
    style::apply(track, kLook.track);
    bind_required(segments.model, host, *this, [](SegmentedControl& c) { return c.options.get(); });
    bind_owned(layout, host, *this, [](SegmentedControl& c) { return kSegmentRow.solve(segment_cells(c), c.width.get()); });
    bind_owned(horizontal_constraints, host, *this,
               [](SegmentedControl& c) { return kSegmentRow.along(segment_cells(c)); });
    vertical_constraints.set(fixed_size(kTrackHeight));
}

ItemRect SegmentedControl::item_rect(std::uint32_t local) const {
    // Only the track has a rectangle of its own; the segments place themselves through their own
    // `item_rect`.
    if (local == local_of<&SegmentedControl::track>()) return {x.get(), y.get(), width.get(), kTrackHeight};
    return {};
}

Segment* SegmentedControl::segment(std::size_t i) const {
    const TreeHandle* h = segments.instance_at(i);
    return h != nullptr ? static_cast<Segment*>(h->get()) : nullptr;
}

}  // namespace mirevox::ui
