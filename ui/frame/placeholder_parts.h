// Stand-in for the login screen until its own tree exists: it fills the window and shows one
// text, so the main window's switching can be seen and tested.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "ui/structure/tree.h"
#include "ui/toolkit/items.h"

namespace mirevox::ui {

// The window item of the root tree these parts hang under, or null.
const WindowItem* root_window_item(const TreeInstance& tree);

template <class D>
class PlaceholderPart : public TreeKind<D> {
public:
    RectangleItem box;
    TextItem label;

    ItemRect item_rect(std::uint32_t i) const {
        const WindowItem* w = root_window_item(*this);
        const float width = w != nullptr ? w->width.get() : 0.0f;
        const float height = w != nullptr ? w->height.get() : 0.0f;
        if (i == 0) return static_cast<const D&>(*this).box_rect(width, height);
        if (i == 1) return {24, 24, width - 48, 24};
        return {};
    }
    bool accessible_text(std::uint32_t i, std::uint32_t kind, std::string& out) const {
        if (i != 1 || kind != LABEL) return false;
        out = label.text.get();
        return true;
    }
    ItemRect box_rect(float width, float height) const { return {0, 0, width, height}; }

protected:
    void init_look(std::uint32_t background) {
        box.background.set(Color::rgb(background));
        label.font_size.set(16);
        label.font_weight.set(700);
    }
};

// Registry number 27.
class LoginScreen : public PlaceholderPart<LoginScreen> {
public:
    static constexpr auto nodes() { return std::array{item<&LoginScreen::box>(0), item<&LoginScreen::label>(1)}; }
    void init();
};

}  // namespace mirevox::ui
