#include "ui/frame/session_header.h"

#include <algorithm>

#include "ui/app_state/app_state.h"
#include "ui/style/style.h"
#include "ui/toolkit/box_layout.h"

namespace mirevox::ui {

namespace {

constexpr float kLeft = 24;
constexpr float kRight = 20;
constexpr float kGap = 10;
constexpr float kTop = 10;

std::array<LayoutConstraints, 3> row_cells(const SessionHeader& h) {
    LayoutConstraints button = h.start.horizontal_constraints.get();
    button.stretch = 0;
    return {h.language_pair.their.cell(), h.language_pair.mine.cell(), button};
}

float held(const LayoutConstraints& c) { return std::clamp(c.preferred, c.min, std::max(c.max, c.min)); }

}  // namespace

std::vector<float> header_row(const std::array<LayoutConstraints, 3>& cells, float width) {
    std::vector<float> out(6);
    const float available = width - kLeft - kRight;
    float needed = 2 * kGap;
    for (const auto& c : cells) needed += held(c);
    if (available > needed) {
        // Room to spare: preferred widths, packed against the right margin.
        float x = width - kRight;
        for (int i = 2; i >= 0; --i) {
            const float w = held(cells[static_cast<std::size_t>(i)]);
            x -= w;
            out[2 * static_cast<std::size_t>(i)] = x;
            out[2 * static_cast<std::size_t>(i) + 1] = w;
            x -= kGap;
        }
        return out;
    }
    solve_along(cells, BoxParams{kGap, kLeft, kRight, Alignment::Stretch}, width, out);
    return out;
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
        const float margins = kLeft + kRight + 2 * kGap;
        LayoutConstraints c;
        c.min = t.min + m.min + b.min + margins;
        c.preferred = t.preferred + m.preferred + std::max(b.preferred, b.min) + margins;
        c.stretch = std::min(1.0f, t.stretch + m.stretch);
        return c;
    });
    // Each control: its cell of the row, at y 10, 40 high.
    bind_owned(their.x, *this, *this, [](SessionHeader& h) { return result_at(h.row_layout.get(), 0); });
    bind_owned(their.width, *this, *this, [](SessionHeader& h) { return result_at(h.row_layout.get(), 1); });
    bind_owned(mine.x, *this, *this, [](SessionHeader& h) { return result_at(h.row_layout.get(), 2); });
    bind_owned(mine.width, *this, *this, [](SessionHeader& h) { return result_at(h.row_layout.get(), 3); });
    bind_owned(start.x, *this, *this, [](SessionHeader& h) { return result_at(h.row_layout.get(), 4); });
    bind_owned(start.width, *this, *this, [](SessionHeader& h) { return result_at(h.row_layout.get(), 5); });
    for (Placement* p : std::initializer_list<Placement*>{&their, &mine, &start}) {
        p->y.set(kTop);
        p->height.set(style::size::control_height);
    }
}

ItemRect SessionHeader::own_item_rect(std::uint32_t node) const {
    switch (node) {
        case node_of<&SessionHeader::root>(): {
            ItemRect r = page_rect(*this);
            r.height = kHeight;
            return r;
        }
        case node_of<&SessionHeader::bottom_line>(): return {0, kHeight - 1, page_rect(*this).width, 1};
        default: return {};
    }
}

LayoutConstraints SessionHeader::layout_constraints(std::uint8_t orientation) const {
    if (orientation_from(orientation) == Orientation::Horizontal) return clamp_reported(horizontal_constraints.get());
    LayoutConstraints c = with_fixed(LayoutConstraints{}, kHeight);
    c.preferred = kHeight;
    return c;
}

}  // namespace mirevox::ui
