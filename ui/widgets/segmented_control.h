// SegmentedControl, the one-of-several switch: a light grey pill-shaped track 36 high holding one
// `Segment` per option; the chosen one is a dark pill with a white label. A click on a segment
// moves the highlight to it at once and then raises `selected` with the index. The click leaves
// `current_index` (usually bound by the host to a value of its own) as it is: the clicked segment
// stays chosen only until `current_index` next changes, so the control keeps following the
// host's value whoever writes it later.
//
// Embedded in a host tree (ui/structure/widget.h): `SegmentedControl::nodes<&Host::field>(depth,
// dynamic_index)`, with `SegmentedControl::segments_node<&Host::field>()` at that dynamic index of
// the host. Local items: 0 the track, 1 the dynamic node of the segments.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "ui/structure/box.h"
#include "ui/structure/widget.h"
#include "ui/toolkit/callback.h"
#include "ui/toolkit/items.h"
#include "ui/toolkit/model.h"

namespace mirevox::ui {

class SegmentedControl;

// One option.
class Segment : public RowTree<Segment, std::string> {
public:
    RectangleItem background;
    TextItem label;
    PointerAreaItem touch;

    Property<LayoutConstraints> info_h;  // the label's measured size
    Property<LayoutConstraints> info_v;
    Property<float> width;               // from the control's row layout

    static constexpr auto nodes() {
        return std::array{item<&Segment::background>(0), item<&Segment::label>(1), item<&Segment::touch>(1)};
    }
    void init();
    ItemRect item_rect(std::uint32_t i) const;
    LayoutConstraints layout_constraints(std::uint8_t orientation) const;
    bool accessible_text(std::uint32_t i, std::uint32_t kind, std::string& out) const;
    // The click: this segment becomes the chosen one, then `selected` is raised with its index.
    void choose();
    SegmentedControl* control() const;
    bool chosen() const;
};

// The track across: one span per segment.
struct SegmentsRow {
    std::vector<Span> segments;
    bool operator==(const SegmentsRow&) const = default;
};

class SegmentedControl : public EmbeddedWidget {
public:
    static constexpr std::uint32_t kChildCount = 1;

    // Set by the host (x, y and width; the height is always 36).
    Property<ModelHandle<std::string>> options;
    Property<std::int32_t> current_index{0};
    Callback<void(std::int32_t index)> selected;

    // The index of the segment drawn as chosen: the one clicked last, until `current_index`
    // changes after the click; `current_index` otherwise. Tracked.
    std::int32_t chosen_index() const;
    // What a click does to the highlight (no callback raised).
    void choose(std::int32_t index);

    // Kept by the control.
    Property<SegmentsRow> layout;
    Property<LayoutConstraints> horizontal_constraints;
    Property<LayoutConstraints> vertical_constraints;

    RectangleItem track;
    RowRepeater<Segment> segments;
    static constexpr auto root_item = &SegmentedControl::track;

    template <auto Field>
    static constexpr std::array<NodeDecl, 2> nodes(std::uint8_t depth, std::uint32_t dynamic_index) {
        return {item<Field, &SegmentedControl::track>(depth), dynamic(depth + 1, dynamic_index)};
    }
    template <auto Field>
    static constexpr DynamicNodeDesc segments_node() {
        return repeater_node<Field, &SegmentedControl::segments>(owner_at<Field>());
    }

    void init(TreeInstance& host, std::uint32_t root_node, std::uint32_t first_child);
    ItemRect item_rect(std::uint32_t local) const;
    bool accessible_text(std::uint32_t, std::uint32_t, std::string&) const { return false; }
    void run_accessible_action(std::uint32_t, const AccessibleAction&) {}
    // Segment i while it exists, else null.
    Segment* segment(std::size_t i) const;
    // Where segment i stands across the track (tracked).
    Span segment_span(std::int32_t i) const { return span_at(layout.get().segments, std::max(i, 0)); }

private:
    // Watches `current_index` from a click on: its first change after the click ends the click's
    // choice. Declared after `current_index`, so that it goes first.
    class ClickWatch : public Observer {
    public:
        ClickWatch() : Observer(&on_change) {}
        std::optional<std::int32_t> clicked;
        ChangeMarker clicked_changed;

    private:
        static void on_change(Observer* o) { static_cast<ClickWatch*>(o)->clicked.reset(); }
    };
    ClickWatch click_;
};

// The local number told above.
static_assert(local_of<&SegmentedControl::track>() == 0);

}  // namespace mirevox::ui
