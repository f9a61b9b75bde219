// Stand-ins for the login screen, the signed-in shell and the notice overlay until their own
// trees exist: each fills the window (the overlay a band at its top) and shows one text, so the
// main window's switching can be seen and tested. The shell also holds a one-line text input.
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

// Registry number 26: shows the page name and a text input.
class AppShell : public PlaceholderPart<AppShell> {
public:
    TextInputItem field;
    static constexpr auto nodes() {
        return std::array{item<&AppShell::box>(0), item<&AppShell::label>(1), item<&AppShell::field>(1)};
    }
    void init();
    ItemRect item_rect(std::uint32_t i) const {
        if (i == 2) return {24, 64, 320, 40};
        return PlaceholderPart::item_rect(i);
    }
};

// Registry number 28: the notice in a band at the top of the window.
class RootOverlay : public PlaceholderPart<RootOverlay> {
public:
    static constexpr auto nodes() { return std::array{item<&RootOverlay::box>(0), item<&RootOverlay::label>(1)}; }
    void init();
    ItemRect box_rect(float width, float) const { return {0, 0, width, 72}; }
};

}  // namespace mirevox::ui
