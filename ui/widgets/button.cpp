/*
 * Implements Button and Badge, widgets embedded in a host tree. Button::init attaches the widget,
 * then ties each item property and its own layout properties to the host-set properties through
 * `bind_owned`, so the frame, label and touch area follow changes to text, style, enabled state
 * and pointer state. `item_rect` and `vertical_cell` read the layout properties those bindings
 * fill. Badge::init sets its fixed looks once from `style::badge` and binds the label and its
 * measured sizes. Its rects and constraints all derive from the measured label width plus the
 * badge padding on both sides.
 */
#include "ui/widgets/button.h"

#include <algorithm>
#include <cmath>

#include "ui/structure/box.h"
#include "ui/style/style.h"

namespace mirevox::ui {

void Button::init(TreeInstance& host, std::uint32_t root_node, std::uint32_t first_child) {
    // The layout bindings below call `b.host()`, so the widget is attached before anything is
    // bound.
    attach(host, root_node, first_child);
    label.v_align.set(VAlign::Center);

    // `look()` and the three gets are tracked reads, so the face is recomputed whenever the style,
    // the enabled state, the press or the hover changes.
    bind_owned(frame.background, host, *this,
               [](Button& b) { return b.look().face(b.enabled.get(), b.touch.pressed.get(), b.touch.has_hover.get()); });
    bind_owned(frame.border_radius, host, *this, [](Button& b) { return b.look().radius; });
    bind_owned(label.text, host, *this, [](Button& b) { return b.text.get(); });
    bind_owned(label.font_size, host, *this, [](Button& b) { return b.font_size.get(); });
    bind_owned(label.font_weight, host, *this, [](Button& b) { return b.look().weight; });
    bind_owned(label.color, host, *this, [](Button& b) -> Brush { return b.look().label; });
    bind_owned(touch.enabled, host, *this, [](Button& b) { return b.enabled.get(); });
    bind_owned(touch.cursor, host, *this,
               [](Button& b) { return b.enabled.get() ? CursorShape::Pointer : CursorShape::Default; });

    // The row has no gap, the style's padding at both ends and a centred label; solving it against
    // the current width gives the label's span inside the frame.
    bind_owned(label_layout, host, *this, [](Button& b) {
        const float padding = b.look().padding;
        const Box<ButtonRow, &ButtonRow::label> row{{0, padding, padding, Alignment::Center}};
        return row.solve({measure_text(b.host(), b.label, Orientation::Horizontal)}, b.width.get());
    });
    bind_owned(horizontal_constraints, host, *this, [](Button& b) {
        // The label's measured width widened by the padding on both sides; only the maximum is
        // then lifted.
        LayoutConstraints c = padded(measure_text(b.host(), b.label, Orientation::Horizontal), 2 * b.look().padding);
        c.max = kMaxFloat;  // a button may grow without bound
        return c;
    });
    // Only the one text line sets these; `min_height` is applied later in `vertical_cell`.
    bind_owned(vertical_constraints, host, *this,
               [](Button& b) { return one_line_vertical(measure_text(b.host(), b.label, Orientation::Vertical)); });

    // The enabled state is read untracked because a click handler needs no dependency. Clicks that
    // reach the touch area while the button is disabled are dropped here as well.
    touch.clicked.set_handler([this] {
        if (enabled.get_untracked()) clicked.call();
    });
}

// The frame takes the host's placement. The label and the touch area are in the frame's own
// coordinates.
ItemRect Button::item_rect(std::uint32_t local) const {
    switch (local) {
        case local_of<&Button::frame>(): return rect();
        case local_of<&Button::label>(): {
            const Span l = label_layout.get().label;
            // The label spans the full button height; the centring comes from the `v_align` set at
            // the start of init.
            return {l.pos, 0, l.size, height.get()};
        }
        case local_of<&Button::touch>(): return {0, 0, width.get(), height.get()};
        default: return {};
    }
}

bool Button::accessible_text(std::uint32_t local, std::uint32_t kind, std::string& out) const {
    if (local != local_of<&Button::label>() || kind != LABEL) return false;
    out = text.get();
    return true;
}

// Example: text constraints min 20, preferred 22, max 22 with `min_height` 36 give min 36, max 36,
// preferred 36.
LayoutConstraints Button::vertical_cell() const {
    LayoutConstraints c = vertical_constraints.get();
    c.min = min_height.get();
    c.max = std::max(c.max, c.min);
    c.preferred = std::max(c.preferred, c.min);
    return c;
}

// These looks are set once with `set()` rather than bound, so only the colours and text follow
// later changes.
void Badge::init(TreeInstance& host, std::uint32_t root_node, std::uint32_t first_child) {
    attach(host, root_node, first_child);
    const style::BadgeLook& look = style::badge;
    pill.border_radius.set(look.radius);
    style::apply(label, look.type);
    label.h_align.set(HAlign::Center);
    label.v_align.set(VAlign::Center);
    bind_owned(pill.background, host, *this, [](Badge& b) { return b.background.get(); });
    bind_owned(label.text, host, *this, [](Badge& b) { return b.text.get(); });
    bind_owned(label.color, host, *this, [](Badge& b) { return b.text_colour.get(); });
    bind_owned(label_horizontal, host, *this,
               [](Badge& b) { return measure_text(b.host(), b.label, Orientation::Horizontal); });
    bind_owned(label_vertical, host, *this,
               [](Badge& b) { return measure_text(b.host(), b.label, Orientation::Vertical); });
}

// Example: a label preferring 40 gives 40 plus twice the badge padding.
float Badge::tag_width() const { return label_horizontal.get().preferred + 2 * style::badge.padding; }

// Uses the same sum as `tag_width`, with the text measured in the badge's type and one-line shape,
// so no badge item has to exist.
float Badge::tag_width_for(TreeInstance& host, std::string_view text) {
    const style::BadgeLook& look = style::badge;
    return measure_words(host, text, look.type.size, look.type.weight, TextShape::OneLine, Orientation::Horizontal)
               .preferred +
           2 * look.padding;
}

// The pill sits at the badge's x and y. The label is centred inside it: with a tag 60 wide and a
// label 40 wide, the label starts at 10.
ItemRect Badge::item_rect(std::uint32_t local) const {
    const float tag = tag_width();
    const float h = style::badge.height;
    switch (local) {
        case local_of<&Badge::pill>(): return {x.get(), y.get(), tag, h};
        case local_of<&Badge::label>(): {
            const float w = natural_size(label_horizontal.get());
            const float lh = natural_size(label_vertical.get());
            return {(tag - w) / 2, (h - lh) / 2, w, lh};
        }
        default: return {};
    }
}

bool Badge::accessible_text(std::uint32_t local, std::uint32_t kind, std::string& out) const {
    if (local != local_of<&Badge::label>() || kind != LABEL) return false;
    out = text.get();
    return true;
}

LayoutConstraints Badge::horizontal_constraints() const { return fixed_size(tag_width()); }
LayoutConstraints Badge::vertical_constraints() const { return fixed_size(style::badge.height); }

}  // namespace mirevox::ui
