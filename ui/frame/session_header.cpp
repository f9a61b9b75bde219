#include "ui/frame/session_header.h"

#include "ui/frame/frame_look.h"

namespace mirevox::ui {

void SessionHeader::init() {
    root.background.set(frame_look::white);
    bottom_line.background.set(frame_look::line);
}

ItemRect SessionHeader::item_rect(std::uint32_t node) const {
    switch (node) {
        case 0: {
            ItemRect r = page_rect(*this);
            r.height = kHeight;
            return r;
        }
        case 1: return {0, kHeight - 1, page_rect(*this).width, 1};
        default: return {};
    }
}

LayoutConstraints SessionHeader::layout_constraints(std::uint8_t orientation) const {
    LayoutConstraints c;
    if (orientation_from(orientation) == Orientation::Vertical) c = with_fixed(c, kHeight);
    return c;
}

}  // namespace mirevox::ui
