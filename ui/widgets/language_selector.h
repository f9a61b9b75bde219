// LanguageSelector, the drop-down with which the user picks one language out of a list of
// `LanguageOption` rows. Closed, it is a white rounded box 40 high with an optional grey caption
// (`LanguageSelectorLabel`, a conditional part), the name of the current language and a chevron.
// A click on the box opens `LanguageSelectorPopup` 44 below the box's top (kept inside the
// window): a scrollable list of `LanguageSelectorRow`s in which the current language is
// highlighted. A click on a row raises `changed` with its code; any click closes the list.
//
// The selector is controlled: it never writes `current` or `current_name`; the host binds both to
// its state and writes the chosen code there.
//
// Embedded in a host tree (ui/structure/widget.h): `LanguageSelector::nodes<&Host::field>(depth,
// dynamic_index)`, with `LanguageSelector::caption_node<&Host::field>()` at that dynamic index. The
// pages that set the session's languages embed two of them as a `LanguagePair` (language_pair.h).
// Local items: 0 the box, 1 the caption's dynamic node, 2 the name, 3 the chevron, 4 the touch area.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "src/records/ui_rows.h"
#include "ui/structure/box.h"
#include "ui/structure/popup.h"
#include "ui/structure/text_part.h"
#include "ui/structure/widget.h"
#include "ui/toolkit/callback.h"
#include "ui/toolkit/items.h"
#include "ui/toolkit/model.h"

namespace mirevox::ui {

class LanguageSelector;
class LanguageSelectorPopup;

// The caption: one text in the caption cell of the selector's row layout.
class LanguageSelectorLabel : public OneTextPart<LanguageSelectorLabel, TextItem> {
public:
    void init();
    ItemRect text_rect() const;
};

// A row of the open list across: the name, then the native name.
struct LanguageRowCells {
    Span name, native_name;
    bool operator==(const LanguageRowCells&) const = default;
};

// The open list down: one span per row.
struct LanguageRows {
    std::vector<Span> rows;
    bool operator==(const LanguageRows&) const = default;
};

// The closed box across: the caption (absent without one), the name, the chevron.
struct SelectorRow {
    Span caption, name, chevron;
    bool operator==(const SelectorRow&) const = default;
};

// One language of the open list.
class LanguageSelectorRow : public RowTree<LanguageSelectorRow, LanguageOption> {
public:
    RectangleItem background;
    TextItem name;
    TextItem native_name;
    PointerAreaItem touch;

    Property<LanguageRowCells> cells;
    Property<LayoutConstraints> info_h;
    Property<LayoutConstraints> info_v;

    static constexpr auto nodes() {
        return std::array{item<&LanguageSelectorRow::background>(0), item<&LanguageSelectorRow::name>(1),
                          item<&LanguageSelectorRow::native_name>(1), item<&LanguageSelectorRow::touch>(1)};
    }
    void init();
    ItemRect item_rect(std::uint32_t i) const;
    LayoutConstraints layout_constraints(std::uint8_t orientation) const;
    bool accessible_text(std::uint32_t i, std::uint32_t kind, std::string& out) const;
    // The click: raises the selector's `changed` with this row's code (nothing once it is gone).
    void choose();
    // The popup and the selector this row belongs to, while they exist.
    LanguageSelectorPopup* popup() const;
    LanguageSelector* selector() const;
    // The selector's current code, or empty once the popup or the selector is gone.
    std::string current_code() const;
    // The width rows are laid out over (the list's content width - 12), -12 once the popup is gone.
    float row_width() const;
};

// The open list.
class LanguageSelectorPopup : public TreeKind<LanguageSelectorPopup> {
public:
    PopupWindowItem window;
    DropShadowItem shadow;
    RectangleItem panel;
    ScrollAreaItem scroll;
    EmptyItem content;
    RowRepeater<LanguageSelectorRow> rows;

    Property<float> x{0};
    Property<float> y{44};
    Property<float> list_width;
    Property<float> list_height;
    Property<LayoutConstraints> content_info_h;
    Property<LayoutConstraints> content_info_v;
    Property<LanguageRows> rows_layout;

    static constexpr auto nodes() {
        return std::array{item<&LanguageSelectorPopup::window>(0), item<&LanguageSelectorPopup::shadow>(1),
                          item<&LanguageSelectorPopup::panel>(1), item<&LanguageSelectorPopup::scroll>(2),
                          item<&LanguageSelectorPopup::content>(3), dynamic(4, 0)};
    }
    static constexpr auto dynamic_nodes() { return std::array{repeater_node<&LanguageSelectorPopup::rows>()}; }

    void init();
    ItemRect item_rect(std::uint32_t i) const;
    LayoutConstraints layout_constraints(std::uint8_t orientation) const;
    LanguageSelector* selector() const;
    // Where the list stands relative to the selector's box.
    std::pair<float, float> popup_position() const { return {x.get_untracked(), y.get_untracked()}; }
    // The number of languages (0 once the selector is gone).
    std::int32_t row_count_of_selector() const;
    float content_width() const;
};

class LanguageSelector : public EmbeddedWidget {
public:
    static constexpr std::uint32_t kChildCount = 4;
    static constexpr float kMinWidth = 150;  // the least width a host's layout gives the box

    // Set by the host (the box is always 40 high).
    Property<ModelHandle<LanguageOption>> languages;
    Property<std::string> current;
    Property<std::string> current_name;
    Property<std::string> caption;
    Callback<void(const std::string& code)> changed;

    // Kept by the selector.
    Property<std::string> shown_name;          // current_name, else the code
    Property<SelectorRow> row_layout;
    Property<LayoutConstraints> horizontal_constraints;
    Property<LayoutConstraints> vertical_constraints;
    PopupKeeper popup;

    RectangleItem box;
    ConditionalState caption_part;
    TextItem name;
    ImageItem chevron;
    PointerAreaItem touch;
    static constexpr auto root_item = &LanguageSelector::box;

    // `Field` is the host's field, or the chain of fields that reaches the selector (the pair's).
    template <auto... Field>
    static constexpr std::array<NodeDecl, 5> nodes(std::uint8_t depth, std::uint32_t dynamic_index) {
        return {item<Field..., &LanguageSelector::box>(depth), dynamic(depth + 1, dynamic_index),
                item<Field..., &LanguageSelector::name>(depth + 1), item<Field..., &LanguageSelector::chevron>(depth + 1),
                item<Field..., &LanguageSelector::touch>(depth + 1)};
    }
    template <auto... Field>
    static constexpr DynamicNodeDesc caption_node() {
        return conditional_node<LanguageSelectorLabel, Field..., &LanguageSelector::caption_part>(owner_at<Field...>());
    }

    void init(TreeInstance& host, std::uint32_t root_node, std::uint32_t first_child);
    ItemRect item_rect(std::uint32_t local) const;
    bool accessible_text(std::uint32_t local, std::uint32_t kind, std::string& out) const;
    void run_accessible_action(std::uint32_t, const AccessibleAction&) {}

    // The selector's cell in a host's row: its own width, never narrower than `kMinWidth`.
    LayoutConstraints cell() const;

    // The click on the box: closes the list this selector still shows, then opens a new one.
    void open_popup();
    // The caption instance while it exists, else null.
    LanguageSelectorLabel* caption_instance() const;
};

// The local numbers told above.
static_assert(local_of<&LanguageSelector::box>() == 0 && local_of<&LanguageSelector::name>() == 2 &&
              local_of<&LanguageSelector::chevron>() == 3 && local_of<&LanguageSelector::touch>() == 4);

}  // namespace mirevox::ui
