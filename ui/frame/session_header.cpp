/*
 * Builds the session header. init styles the bar, captions the two selectors, and binds the start
 * button's enabled flag and click to AppState. Two bound properties carry the layout: row_layout
 * solves the three-control row over the page cell's width through header_row, and
 * horizontal_constraints adds up the controls for the shell. The bind_x calls place each control
 * at its span of row_layout, so a change in a selector's cell or in the page width lays the row
 * out again.
 */
#include "ui/frame/session_header.h"

#include <algorithm>

#include "ui/app_state/app_state.h"
#include "ui/structure/layout_rules.h"
#include "ui/style/style.h"
#include "ui/toolkit/box_layout.h"

namespace mirevox::ui {

namespace {

constexpr float kLeft = 24;
constexpr float kRight = 20;
constexpr float kGap = 10;
constexpr float kTop = 10;

using Row = Box<HeaderRow, &HeaderRow::their, &HeaderRow::mine, &HeaderRow::start>;
// Both rows use the same gap and margins; the shared row distributes width by stretch, and the
// packed row sets the cells against the end.
constexpr Row kSharedRow{{kGap, kLeft, kRight, Alignment::Stretch}};
constexpr Row kPackedRow{{kGap, kLeft, kRight, Alignment::End}};

std::array<LayoutConstraints, 3> row_cells(const SessionHeader& h) {
    LayoutConstraints button = h.start.horizontal_constraints.get();
    // The button never takes spare width; only the selectors share it, by their stretch.
    button.stretch = 0;
    return {h.language_pair.their.cell(), h.language_pair.mine.cell(), button};
}

}  // namespace

HeaderRow header_row(const std::array<LayoutConstraints, 3>& cells, float width) {
    Row::Cells row{cells[0], cells[1], cells[2]};
    // Too little room for every preferred width: the controls share the row by their stretch.
    if (!(width > kPackedRow.along(row).preferred)) return kSharedRow.solve(row, width);
    // Room to spare: preferred widths, packed against the right margin.
    for (BoxCell& c : row) c.constraints().stretch = 0;
    return kPackedRow.solve(row, width);
}

void SessionHeader::init() {
    root.background.set(style::palette::surface);
    bottom_line.background.set(style::palette::line);

    init_widget<&SessionHeader::language_pair>();
    LanguageSelector& their = language_pair.their;
    LanguageSelector& mine = language_pair.mine;
    their.caption.set("상대");
    mine.caption.set("읽기");

    init_widget<&SessionHeader::start>();
    start.text.set(kStartText);
    // Not while a session is live, busy or still connecting: a second start would race the first.
    bind_owned(start.enabled, *this, *this, [](SessionHeader& h) {
        const AppState& s = h.app_state();
        return !s.live.get() && !s.busy.get() && !s.connecting.get();
    });
    start.clicked.set_handler([this] { app_state().start_meeting.call(); });

    bind_owned(row_layout, *this, *this, [](SessionHeader& h) { return header_row(row_cells(h), page_rect(h).width); });
    bind_owned(horizontal_constraints, *this, *this, [](SessionHeader& h) {
        const LayoutConstraints t = h.language_pair.their.cell();
        const LayoutConstraints m = h.language_pair.mine.cell();
        const LayoutConstraints b = h.start.horizontal_constraints.get();
        // The left and right margins plus the two gaps between three controls: 24 + 20 + 2 × 10 =
        // 64.
        const float margins = kLeft + kRight + 2 * kGap;
        LayoutConstraints c;
        c.min = t.min + m.min + b.min + margins;
        // The button counts for at least its min even when its preferred width is smaller.
        c.preferred = t.preferred + m.preferred + std::max(b.preferred, b.min) + margins;
        // The header stretches once either selector does, with the stretch capped at 1.
        c.stretch = std::min(1.0f, t.stretch + m.stretch);
        return c;
    });
    // Each control: its cell of the row, at y 10, 40 high.
    bind_x<&SessionHeader::row_layout, &HeaderRow::their>(their, *this);
    bind_x<&SessionHeader::row_layout, &HeaderRow::mine>(mine, *this);
    bind_x<&SessionHeader::row_layout, &HeaderRow::start>(start, *this);
    // Every control gets the same fixed y and height; only x and width come from the row.
    for (Placement* p : std::initializer_list<Placement*>{&their, &mine, &start}) {
        p->y.set(kTop);
        p->height.set(style::size::control_height);
    }
}

ItemRect SessionHeader::own_item_rect(std::uint32_t node) const {
    switch (node) {
        case node_of<&SessionHeader::root>(): {
            ItemRect r = page_rect(*this);
            // Takes the cell's full width and position, but is always kHeight high, whatever the
            // cell's height.
            r.height = kHeight;
            return r;
        }
        case node_of<&SessionHeader::bottom_line>(): return {0, kHeight - 1, page_rect(*this).width, 1};
        default: return {};
    }
}

LayoutConstraints SessionHeader::layout_constraints(std::uint8_t orientation) const {
    if (orientation_from(orientation) == Orientation::Horizontal) return clamp_reported(horizontal_constraints.get());
    // Vertically the header is fixed at 60, with its preferred height also set to 60.
    LayoutConstraints c = with_fixed(LayoutConstraints{}, kHeight);
    c.preferred = kHeight;
    return c;
}

}  // namespace mirevox::ui
