// A tree that uses every drawn item kind, for the render test and the benchmarks:
// window > key scope > { card shadow, card (rounded border), five Korean texts (weights 400-800),
// tinted SVG icon, scroll area > rows (dynamic 0: a repeater of `rows` model strings) }.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include "assets/assets.h"
#include "ui/app_state/app_state.h"
#include "ui/structure/bindings.h"
#include "ui/structure/tree.h"
#include "ui/structure/widget.h"
#include "ui/toolkit/qt/qt_platform.h"
#include "ui/toolkit/qt/qt_window.h"

namespace mirevox::ui::testing {

// One row of the `rows` repeater, whose `data` is its model string. The number after each item is
// its depth, as in the tree at the top of the file, so the text lies inside the background
// rectangle.
struct SampleRow : RowTree<SampleRow, std::string> {
    RectangleItem background;
    TextItem text;
    static constexpr auto nodes() {
        return std::array{item<&SampleRow::background>(0), item<&SampleRow::text>(1)};
    }
    void init() {
        background.background.set(Color::rgb(0xFFFFFF));
        background.border_width.set(1);
        background.border_color.set(Color::rgb(0xE5E8EB));
        background.border_radius.set(6);
        // The row owns this binding, so the text follows the row's model string whenever that
        // string changes.
        bind_owned(text.text, *this, *this, [](SampleRow& r) { return r.data.get(); });
    }
    bool accessible_text(std::uint32_t i, std::uint32_t kind, std::string& out) const {
        // Only node 1, the text, gives an accessible label, and only for the LABEL kind; the
        // background and every other kind report nothing.
        if (i != 1 || kind != LABEL) return false;
        out = text.text.get();
        return true;
    }
    ItemRect item_rect(std::uint32_t i) const {
        // Rows are 26 high and stand 28 apart, leaving a 2 px gap: the row at index 3 starts at y
        // = 84.
        if (i == 0) return {0, 28.0f * static_cast<float>(index.get()), 400, 26};
        // This rect sits within the 400 x 26 background with 8 px at each side (8 + 384 + 8 = 400)
        // and 4 px above and below (4 + 18 + 4 = 26).
        if (i == 1) return {8, 4, 384, 18};
        return {};
    }
};

// The node index used by item_rect and accessible_text is the node's position in nodes(): window
// 0, keys 1, shadow 2, card 3, the five texts 4 to 8, icon 9, scroll 10, and the dynamic slot 11.
struct SampleTree : TreeKind<SampleTree> {
    static constexpr bool is_root = true;
    // All five texts show this same string, so they differ only by weight.
    static constexpr const char* kText = "한국어 가나다";
    WindowItem window;
    KeyScopeItem keys;
    DropShadowItem shadow;
    RectangleItem card;
    TextItem regular, medium, semibold, bold, extrabold;
    ImageItem icon;
    ScrollAreaItem scroll;
    RowRepeater<SampleRow> rows;
    ItemRect card_rect{300, 40, 200, 100};  // where the card and its shadow stand (set before the first frame)
    Property<float> card_grown;  // added to the card's width alone

    static constexpr auto nodes() {
        // dynamic(3, 0) puts the repeater at depth 3, inside the scroll area, and refers to entry
        // 0 of dynamic_nodes().
        return std::array{item<&SampleTree::window>(0),   item<&SampleTree::keys>(1),     item<&SampleTree::shadow>(2),
                          item<&SampleTree::card>(2),     item<&SampleTree::regular>(2),  item<&SampleTree::medium>(2),
                          item<&SampleTree::semibold>(2), item<&SampleTree::bold>(2),     item<&SampleTree::extrabold>(2),
                          item<&SampleTree::icon>(2),     item<&SampleTree::scroll>(2),   dynamic(3, 0)};
    }
    static constexpr auto dynamic_nodes() { return std::array{repeater_node<&SampleTree::rows>()}; }

    void init() {
        window.background.set(Color::rgb(0xF5F6F8));
        shadow.color.set(Color::rgba(0x000000, 0x80));
        shadow.blur.set(12);
        shadow.offset_y.set(8);
        shadow.border_radius.set(20);
        card.background.set(Color::rgb(0xFFFFFF));
        card.border_width.set(4);
        card.border_color.set(Color::rgb(0x2F6BFF));
        card.border_radius.set(20);
        // Weights follow the order of texts(): regular 400, medium 500, semibold 600, bold 700,
        // extrabold 800.
        int weight = 400;
        for (TextItem* t : texts()) {
            t->text.set(kText);
            t->font_size.set(24);
            t->font_weight.set(weight);
            weight += 100;
        }
        icon.source.set(Image{assets::ICON_PLUS});
        icon.colorize.set(Color::rgb(0xF04452));
        scroll.viewport_width.set(400);
        // The repeater is given the same handle as `model`, so strings put into `model` show up as
        // rows.
        rows.model.set(model);
    }
    // The order matches nodes 4 to 8, which accessible_text and item_rect rely on when they index
    // with i - 4.
    std::array<TextItem*, 5> texts() { return {&regular, &medium, &semibold, &bold, &extrabold}; }
    bool accessible_text(std::uint32_t i, std::uint32_t kind, std::string& out) {
        // Node indices 4 to 8 map to texts()[i - 4]; for example, i = 6 gives semibold.
        if (i < 4 || i > 8 || kind != LABEL) return false;
        out = texts()[i - 4]->text.get();
        return true;
    }
    ItemRect item_rect(std::uint32_t i) const {
        // The texts stack at x = 40, 48 apart from y = 200, so node 8, extrabold, starts at y =
        // 392.
        if (i >= 4 && i <= 8) return {40, 200 + 48.0f * static_cast<float>(i - 4), 400, 40};
        switch (i) {
            case 0:
            // The window and its key scope both fill the window's current size.
            case 1: return {0, 0, window.width.get(), window.height.get()};
            case 2: return card_rect;  // the shadow lies under the card
            // Only the card takes card_grown; the shadow keeps card_rect, so growing the card
            // pushes its right edge past the shadow.
            case 3: return {card_rect.x, card_rect.y, card_rect.width + card_grown.get(), card_rect.height};
            case 9: return {540, 40, 48, 48};
            case 10: return {600, 200, 400, 300};
            default: return {};
        }
    }
    LayoutConstraints layout_constraints(std::uint8_t o) const {
        LayoutConstraints c;
        // An `o` of 1 gives a preferred size of 600, and any other value gives 1100.
        c.preferred = o == 1 ? 600.0f : 1100.0f;
        return c;
    }
    // The model is made with the tree, before init() hands it to the repeater.
    ModelHandle<std::string> model = make_model<std::string>();
};

// One text of each kind, for the tests and benchmarks of long texts: window > { one-line text,
// eliding text, text input, scroll area > wrapping text (504 px wide, as high as `wrapping.height`
// says) }.
struct TextsTree : TreeKind<TextsTree> {
    static constexpr bool is_root = true;
    static constexpr float kWrapWidth = 504;
    WindowItem window;
    ScrollAreaItem scroll;
    WrappingTextItem wrapping;
    TextItem line, elided;
    TextInputItem input;

    static constexpr auto nodes() {
        return std::array{item<&TextsTree::window>(0), item<&TextsTree::line>(1),   item<&TextsTree::elided>(1),
                          item<&TextsTree::input>(1),  item<&TextsTree::scroll>(1), item<&TextsTree::wrapping>(2)};
    }
    void init() {
        window.background.set(Color::rgb(0xFFFFFF));
        wrapping.width.set(kWrapWidth);
        // Node 5's height is read from this property, so setting wrapping.height resizes what the
        // scroll area holds.
        wrapping.height.set(20);
        elided.overflow.set(Overflow::Elide);
        scroll.viewport_width.set(kWrapWidth);
        // The cast gives the braced list a single element type, TextItem*.
        for (TextItem* t : {static_cast<TextItem*>(&wrapping), &line, &elided}) t->font_size.set(16);
        input.font_size.set(16);
    }
    ItemRect item_rect(std::uint32_t i) const {
        switch (i) {
            case 0: return {0, 0, window.width.get(), window.height.get()};
            case 1: return {560, 20, 300, 24};
            case 2: return {560, 60, 300, 24};
            case 3: return {560, 100, 300, 28};
            // The 504 px viewport, as wide as the wrapping text, so the text needs no horizontal
            // scrolling.
            case 4: return {20, 20, kWrapWidth, 560};
            case 5: return {0, 0, kWrapWidth, wrapping.height.get()};
            default: return {};
        }
    }
    LayoutConstraints layout_constraints(std::uint8_t o) const {
        LayoutConstraints c;
        c.preferred = o == 1 ? 600.0f : 900.0f;
        return c;
    }
};

// A Qt window showing a tree (a SampleTree unless said otherwise).
template <class Tree>
struct BasicSampleWindow {
    std::shared_ptr<UiSharedGlobals> globals = std::make_shared<UiSharedGlobals>();
    TreeHandle root;
    std::shared_ptr<WindowBackend> backend;

    // If no Qt context can be made, both root and backend stay empty. If no window handle comes
    // back, the root exists but backend stays null.
    BasicSampleWindow() {
        auto context = qt::make_context();
        if (!context) return;
        globals->app_state = make_app_state();
        globals->style = std::make_shared<StyleGlobal>();
        globals->context = *context;
        root = create_root<Tree>(globals);
        auto b = shared_window_handle(*globals);
        if (!b) return;
        backend = *b;
        qt::register_embedded_fonts();
    }
    // Assumes the constructor reached create_root, with a Tree.
    Tree& tree() { return *static_cast<Tree*>(root.get()); }
    // Assumes the backend is a QtWindowBackend.
    qt::QtWindowBackend& qt_backend() { return *static_cast<qt::QtWindowBackend*>(backend.get()); }
};
using SampleWindow = BasicSampleWindow<SampleTree>;
using TextsWindow = BasicSampleWindow<TextsTree>;

}  // namespace mirevox::ui::testing
