/*
 * Styles and lays out the notice pill. init binds the text to AppState.notice and styles the pill
 * and the text. Every rectangle comes from measuring the text through measure() and from the root
 * window's size, so the pill follows both window resizes and notice changes.
 */
#include "ui/frame/root_overlay.h"

#include <algorithm>
#include <cmath>

#include "ui/app_state/app_state.h"
#include "ui/style/style.h"
#include "ui/structure/widget.h"
#include "ui/structure/text_part.h"

namespace mirevox::ui {

namespace {
constexpr float kSidePadding = 20;
constexpr float kAboveBottom = 70;
}  // namespace

void RootOverlay::init() {
    pill.background.set(style::palette::text);
    pill.border_radius.set(style::radius::pill(kPillHeight));
    style::apply(text, style::type::caption, style::palette::on_accent);
    bind_owned(text.text, *this, *this, [](RootOverlay& o) { return o.app_state().notice.get(); });
}

LayoutConstraints RootOverlay::measure(Orientation o) const {
    return measure_text_part(const_cast<RootOverlay&>(*this), node_of<&RootOverlay::text>(), static_cast<std::uint8_t>(o),
                             -1.0f);
}

float RootOverlay::pill_width() const {
    const float p = std::ceil(measure(Orientation::Horizontal).preferred);
    // Example: a text 300 wide gives min(300 + 40, 560) = 340; a text 600 wide is capped at 560.
    return std::min(p + 2 * kSidePadding, kMaxPillWidth);
}

ItemRect RootOverlay::item_rect(std::uint32_t node) const {
    if (node == node_of<&RootOverlay::pill>()) {
        const WindowItem* w = root_window_item(*this);
        const float width = w != nullptr ? w->width.get() : 0.0f;
        const float height = w != nullptr ? w->height.get() : 0.0f;
        const float pw = pill_width();
        // With no window item, width and height read 0, and the pill sits at y -70 with its centre
        // over x 0.
        return {(width - pw) / 2, height - kAboveBottom, pw, kPillHeight};
    }
    if (node == node_of<&RootOverlay::text>()) {
        const LayoutConstraints h = measure(Orientation::Horizontal);
        const LayoutConstraints v = measure(Orientation::Vertical);
        const float w = std::max(h.preferred, h.min);
        const float ht = std::max(v.preferred, v.min);
        // Relative to the pill: a text wider than the pill gets a negative x and overhangs both
        // ends equally.
        return {(pill_width() - w) / 2, (kPillHeight - ht) / 2, w, ht};
    }
    return {};
}

bool RootOverlay::accessible_text(std::uint32_t node, std::uint32_t kind, std::string& out) const {
    if (node != node_of<&RootOverlay::text>() || kind != LABEL) return false;
    // Reads the notice itself, not the text item, so assistive text matches AppState even before
    // the binding updates.
    out = app_state().notice.get();
    return true;
}

LayoutConstraints RootOverlay::layout_constraints(std::uint8_t orientation) const {
    return clamp_reported(measure(orientation_from(orientation)));
}

}  // namespace mirevox::ui
