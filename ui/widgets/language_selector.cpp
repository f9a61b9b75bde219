/*
 * Implements the language selector box, its caption part, its drop-down popup and the popup's
 * rows. The selector binds its shown name, the caption part's presence and its row layout; a click
 * opens a LanguageSelectorPopup just below the box. The popup takes its width from the selector's
 * width, with a least width, and its height from the language count, capped. Its row model is the
 * selector's `languages`. Each row reaches the selector through popup then selector to highlight
 * the current code, and reports a click through the selector's `changed`. Caption, popup and rows
 * find their owner with `owner_as` and fall back to empty or zero values without one.
 */
#include "ui/widgets/language_selector.h"

#include <algorithm>
#include <cmath>

#include "assets/assets.h"
#include "ui/style/style.h"

namespace mirevox::ui {

namespace {

constexpr const style::SelectorLook& kLook = style::selector;
constexpr float kBoxHeight = kLook.height;
constexpr float kChevron = kLook.chevron_size;
constexpr float kChevronTop = (kBoxHeight - kChevron) / 2;  // 13
using SelectorBox = Box<SelectorRow, &SelectorRow::caption, &SelectorRow::name, &SelectorRow::chevron>;
constexpr SelectorBox kSelectorRow{{kLook.gap, 12, 10, Alignment::Stretch}};
constexpr SelectorBox kSelectorStack{};  // the cells over each other: the box's height
constexpr float kPopupGap = 4;                   // between the box and the list
constexpr float kListMinWidth = 220;
constexpr float kRowHeight = 36;
constexpr float kListInset = 6;                  // around the rows
constexpr float kListMaxHeight = 360;
constexpr float kRowPadding = 10;
using RowBox = Box<LanguageRowCells, &LanguageRowCells::name, &LanguageRowCells::native_name>;
constexpr RowBox kRowBox{{0, kRowPadding, kRowPadding, Alignment::Stretch}};
using RowsBox = Box<LanguageRows, &LanguageRows::rows>;
constexpr RowsBox kRowsColumn{{0, kListInset, kListInset, Alignment::Stretch}};
constexpr float kShadowBlur = 16;

// The cells of the selector's row: the caption while its part exists, the name (stretch 1), the
// chevron. Reads the caption part's presence, so a new or dropped caption redoes the layout.
SelectorBox::Cells selector_cells(LanguageSelector& s, Orientation o) {
    conditional_range(s.caption_part);
    LanguageSelectorLabel* label = s.caption_instance();
    LayoutConstraints name = measure_text(s.host(), s.name, o);
    if (o == Orientation::Horizontal) name.stretch = 1;
    // Without a caption the first cell is an empty `BoxCell`, so the name and the chevron share
    // the row.
    return {label != nullptr ? BoxCell(label->layout_constraints(static_cast<std::uint8_t>(o))) : BoxCell(), name,
            fixed_size(kChevron)};
}

// The cells of a row of the open list across: the name (stretch 1), the native name.
RowBox::Cells language_row_cells(LanguageSelectorRow& r) {
    LayoutConstraints name = measure_text(r, r.name, Orientation::Horizontal);
    name.stretch = 1;
    return {name, measure_text(r, r.native_name, Orientation::Horizontal)};
}

float list_width_for(const LanguageSelector* s) {
    const float w = s != nullptr ? s->width.get() : 0.0f;
    // Example: a selector 180 wide gets a 220 list and one 300 wide a 300 list; with no selector
    // the width is 0, so 220.
    return w > kListMinWidth ? w : kListMinWidth;  // not a number: the least width
}

// Computed in double. Example: 5 languages give 5·36 + 2·6 = 192; 12 give 444, which callers cap
// at 360.
double rows_height(std::int32_t n) { return static_cast<double>(n) * kRowHeight + 2 * kListInset; }

// The open list's rows, one per language, each 36 high.
RowsBox::Cells list_rows(const LanguageSelectorPopup& p) {
    // A popup without a selector counts 0, which gives no row cells.
    const auto n = static_cast<std::size_t>(p.row_count_of_selector());
    return {BoxCell::rows(std::vector<LayoutConstraints>(n, fixed_size(kRowHeight)))};
}

}  // namespace

// ---- caption

void LanguageSelectorLabel::init() {
    // The caption's height is fixed to the box height and centred vertically. Its text and width
    // follow the owner's caption and the solved caption span; without an owner they become empty
    // and 0.
    style::apply(text, kLook.caption, kLook.caption_colour);
    text.v_align.set(VAlign::Center);
    text.height.set(kBoxHeight);
    bind_owned(text.text, *this, *this, [](LanguageSelectorLabel& l) {
        const LanguageSelector* s = l.owner_as<LanguageSelector>();
        return s != nullptr ? s->caption.get() : std::string();
    });
    bind_owned(text.width, *this, *this, [](LanguageSelectorLabel& l) {
        const LanguageSelector* s = l.owner_as<LanguageSelector>();
        return s != nullptr ? s->row_layout.get().caption.size : 0.0f;
    });
}

ItemRect LanguageSelectorLabel::text_rect() const {
    const LanguageSelector* s = owner_as<LanguageSelector>();
    if (s == nullptr) return {0, 0, 0, kBoxHeight};
    const Span caption = s->row_layout.get().caption;
    return {caption.pos, 0, caption.size, kBoxHeight};
}

// ---- rows

LanguageSelectorPopup* LanguageSelectorRow::popup() const { return owner_as<LanguageSelectorPopup>(); }

LanguageSelector* LanguageSelectorRow::selector() const {
    LanguageSelectorPopup* p = popup();
    return p != nullptr ? p->selector() : nullptr;
}

std::string LanguageSelectorRow::current_code() const {
    const LanguageSelector* s = selector();
    return s != nullptr ? s->current.get() : std::string();
}

// The popup's content width less the inset on both sides: content 220 leaves 208 for a row.
float LanguageSelectorRow::row_width() const {
    const LanguageSelectorPopup* p = popup();
    return static_cast<float>(static_cast<double>(p != nullptr ? p->content_width() : 0.0f) - 2 * kListInset);
}

void LanguageSelectorRow::init() {
    style::apply_frame(background, kLook.row);
    style::apply(name, kLook.row_name, kLook.row_name_colour);
    name.v_align.set(VAlign::Center);
    name.height.set(kRowHeight);
    style::apply(native_name, kLook.row_native, kLook.row_native_colour);
    native_name.v_align.set(VAlign::Center);
    native_name.height.set(kRowHeight);
    touch.cursor.set(CursorShape::Pointer);

    // The row is highlighted when its code equals the selector's current code. `current_code`
    // reads through popup and selector, so a new selection restyles every row.
    bind_owned(background.background, *this, *this, [](LanguageSelectorRow& r) {
        return kLook.row.face(r.data.get().code == r.current_code(), r.touch.has_hover.get());
    });
    bind_owned(name.text, *this, *this, [](LanguageSelectorRow& r) { return r.data.get().name; });
    bind_owned(name.font_weight, *this, *this, [](LanguageSelectorRow& r) {
        return r.data.get().code == r.current_code() ? kLook.row_current.weight : kLook.row_name.weight;
    });
    bind_owned(name.color, *this, *this, [](LanguageSelectorRow& r) -> Brush {
        return r.data.get().code == r.current_code() ? kLook.row_current_colour : kLook.row_name_colour;
    });
    bind_owned(native_name.text, *this, *this, [](LanguageSelectorRow& r) { return r.data.get().native_name; });

    // `info_h` is the row's natural width; `info_v` combines the two texts' vertical needs across
    // each other.
    bind_owned(info_h, *this, *this, [](LanguageSelectorRow& r) { return kRowBox.along(language_row_cells(r)); });
    bind_owned(info_v, *this, *this, [](LanguageSelectorRow& r) {
        const std::array cells{measure_text(r, r.name, Orientation::Vertical),
                               measure_text(r, r.native_name, Orientation::Vertical)};
        return combine_across(cells, BoxParams{});
    });
    // The name and native name spans come from solving the same cells against the row's actual
    // width.
    bind_owned(cells, *this, *this, [](LanguageSelectorRow& r) { return kRowBox.solve(language_row_cells(r), r.row_width()); });
    touch.clicked.set_handler([this] { choose(); });
}

void LanguageSelectorRow::choose() {
    // The code is read untracked; a click handler needs no dependency.
    const std::string code = data.get_untracked().code;
    if (LanguageSelector* s = selector()) s->changed.call(code);
}

ItemRect LanguageSelectorRow::item_rect(std::uint32_t i) const {
    const float w = row_width();
    switch (i) {
        case node_of<&LanguageSelectorRow::background>(): {
            const LanguageSelectorPopup* p = popup();
            // The row's y is its span in the popup's solved row column, with a negative index
            // taken as 0.
            const float y = p != nullptr ? span_at(p->rows_layout.get().rows, std::max(index.get(), 0)).pos : 0.0f;
            return {kListInset, y, w, kRowHeight};
        }
        case node_of<&LanguageSelectorRow::name>(): {
            const Span c = cells.get().name;
            return {c.pos, 0, c.size, kRowHeight};
        }
        case node_of<&LanguageSelectorRow::native_name>(): {
            const Span c = cells.get().native_name;
            return {c.pos, 0, c.size, kRowHeight};
        }
        case node_of<&LanguageSelectorRow::touch>(): return {0, 0, w, kRowHeight};
        default: return {};
    }
}

LayoutConstraints LanguageSelectorRow::layout_constraints(std::uint8_t orientation) const {
    if (orientation_from(orientation) == Orientation::Horizontal) return clamp_reported(info_h.get());
    // The text's vertical needs are reported, but min and max are pinned to the 36-high row.
    LayoutConstraints c = clamp_reported(info_v.get());
    c.min = kRowHeight;
    c.max = kRowHeight;
    return c;
}

bool LanguageSelectorRow::accessible_text(std::uint32_t i, std::uint32_t kind, std::string& out) const {
    if (kind != LABEL) return false;
    // Each text item answers with its own field of the row's data; other items and other kinds
    // give false.
    if (i == node_of<&LanguageSelectorRow::name>()) out = data.get().name;
    else if (i == node_of<&LanguageSelectorRow::native_name>()) out = data.get().native_name;
    else return false;
    return true;
}

// ---- popup

LanguageSelector* LanguageSelectorPopup::selector() const { return owner_as<LanguageSelector>(); }

std::int32_t LanguageSelectorPopup::row_count_of_selector() const {
    const LanguageSelector* s = selector();
    // With no selector the list has no rows.
    return s != nullptr ? static_cast<std::int32_t>(row_count(s->languages.get())) : 0;
}

float LanguageSelectorPopup::content_width() const {
    // The list width, unless the widest instantiated row needs more as its minimum.
    return std::max(list_width.get(), content_info_h.get().min);
}

void LanguageSelectorPopup::init() {
    shadow.color.set(kLook.shadow);
    shadow.blur.set(kShadowBlur);
    shadow.border_radius.set(kLook.panel.radius);
    style::apply(panel, kLook.panel);

    bind_owned(list_width, *this, *this, [](LanguageSelectorPopup& p) { return list_width_for(p.selector()); });
    // Example: 12 languages need 444, so the window shows 360.
    bind_owned(list_height, *this, *this, [](LanguageSelectorPopup& p) {
        return static_cast<float>(std::min(rows_height(p.row_count_of_selector()), double{kListMaxHeight}));
    });
    bind_owned(window.width, *this, *this, [](LanguageSelectorPopup& p) { return p.list_width.get(); });
    bind_owned(window.height, *this, *this, [](LanguageSelectorPopup& p) { return p.list_height.get(); });
    bind_required(rows.model, *this, *this, [](LanguageSelectorPopup& p) {
        const LanguageSelector* s = p.selector();
        return s != nullptr ? s->languages.get() : ModelHandle<LanguageOption>{};
    });
    // The content is as wide as the list, or as the widest row needs.
    bind_owned(content_info_h, *this, *this, [](LanguageSelectorPopup& p) {
        std::vector<LayoutConstraints> cells;
        const IndexRange r = p.rows.range();
        // Only rows in the current range that have instances contribute; `instance_at` can return
        // null.
        for (std::uint64_t i = r.start; i < r.end; ++i)
            if (const TreeHandle* row = p.rows.instance_at(i)) cells.push_back(row->table()->layout_constraints(row->get(), 0));
        return kRowsColumn.across({BoxCell::rows(std::move(cells))});
    });
    bind_owned(content_info_v, *this, *this, [](LanguageSelectorPopup& p) { return kRowsColumn.along(list_rows(p)); });
    bind_owned(rows_layout, *this, *this, [](LanguageSelectorPopup& p) {
        // The rows are laid out over the full height, not the capped one, and the scroll viewport
        // uses the same height, so the capped window scrolls over the rest.
        return kRowsColumn.solve(list_rows(p), static_cast<float>(rows_height(p.row_count_of_selector())));
    });
    bind_owned(scroll.viewport_width, *this, *this, [](LanguageSelectorPopup& p) { return p.content_width(); });
    bind_owned(scroll.viewport_height, *this, *this,
               [](LanguageSelectorPopup& p) { return static_cast<float>(rows_height(p.row_count_of_selector())); });
}

ItemRect LanguageSelectorPopup::item_rect(std::uint32_t i) const {
    // The same width and capped-height formulas as the `list_width` and `list_height` bindings,
    // here computed directly.
    const float w = list_width_for(selector());
    const auto h = static_cast<float>(std::min(rows_height(row_count_of_selector()), double{kListMaxHeight}));
    switch (i) {
        case node_of<&LanguageSelectorPopup::window>():
        case node_of<&LanguageSelectorPopup::shadow>():
        case node_of<&LanguageSelectorPopup::panel>(): return {0, 0, w, h};
        case node_of<&LanguageSelectorPopup::scroll>(): return {0, 0, list_width.get(), list_height.get()};
        // The scroll area moves its content by the viewport offset itself, so the content stands
        // at its origin.
        case node_of<&LanguageSelectorPopup::content>():
            return {0, 0, scroll.viewport_width.get(), scroll.viewport_height.get()};
        default: return {};
    }
}

LayoutConstraints LanguageSelectorPopup::layout_constraints(std::uint8_t orientation) const {
    const bool vertical = orientation_from(orientation) == Orientation::Vertical;
    // Both directions are fixed at the list's size, while `preferred` reports the content's own
    // need, never below 0.
    const float size = vertical ? static_cast<float>(std::min(rows_height(row_count_of_selector()), double{kListMaxHeight}))
                                : list_width_for(selector());
    LayoutConstraints c = with_fixed({}, size);
    c.preferred = std::max((vertical ? content_info_v : content_info_h).get().preferred, 0.0f);
    return c;
}

// ---- the selector

void LanguageSelector::init(TreeInstance& host, std::uint32_t root_node, std::uint32_t first_child) {
    attach(host, root_node, first_child);
    // The box height is fixed; the host gives only x, y and width.
    height.set(kBoxHeight);
    style::apply(box, kLook.box);
    style::apply(name, kLook.name, kLook.name_colour);
    name.v_align.set(VAlign::Center);
    name.height.set(kBoxHeight);
    chevron.source.set(Image{assets::ICON_CHEVRON_DOWN});
    chevron.colorize.set(kLook.chevron);
    touch.cursor.set(CursorShape::Pointer);

    // Falls back to the code when no name is given: name "" and code "ko" show "ko".
    bind_owned(shown_name, host, *this, [](LanguageSelector& s) {
        const std::string& n = s.current_name.get();
        return n.empty() ? s.current.get() : n;
    });
    bind_owned(name.text, host, *this, [](LanguageSelector& s) { return s.shown_name.get(); });
    // The caption part exists only while the caption is non-empty; `selector_cells` reads its
    // presence.
    bind_required(caption_part.condition, host, *this, [](LanguageSelector& s) { return not_empty(s.caption.get()); });
    bind_owned(row_layout, host, *this, [](LanguageSelector& s) {
        return kSelectorRow.solve(selector_cells(s, Orientation::Horizontal), s.width.get());
    });
    // Horizontally the cells are laid along the row; vertically they are stacked across each
    // other, so the tallest cell sets the height.
    bind_owned(horizontal_constraints, host, *this,
               [](LanguageSelector& s) { return kSelectorRow.along(selector_cells(s, Orientation::Horizontal)); });
    bind_owned(vertical_constraints, host, *this,
               [](LanguageSelector& s) { return kSelectorStack.across(selector_cells(s, Orientation::Vertical)); });
    touch.clicked.set_handler([this] { open_popup(); });
}

ItemRect LanguageSelector::item_rect(std::uint32_t local) const {
    const SelectorRow& l = row_layout.get();
    switch (local) {
        case local_of<&LanguageSelector::box>(): return {x.get(), y.get(), width.get(), kBoxHeight};
        case local_of<&LanguageSelector::name>(): return {l.name.pos, 0, l.name.size, kBoxHeight};
        case local_of<&LanguageSelector::chevron>(): return {l.chevron.pos, kChevronTop, kChevron, kChevron};
        case local_of<&LanguageSelector::touch>(): return {0, 0, width.get(), kBoxHeight};
        default: return {};
    }
}

bool LanguageSelector::accessible_text(std::uint32_t local, std::uint32_t kind, std::string& out) const {
    if (local != local_of<&LanguageSelector::name>() || kind != LABEL) return false;
    out = shown_name.get();
    return true;
}

// `kMinWidth` replaces the row's minimum, and max and preferred are raised to at least that value.
LayoutConstraints LanguageSelector::cell() const {
    LayoutConstraints c = clamp_reported(horizontal_constraints.get());
    c.min = kMinWidth;
    c.max = std::max(c.max, c.min);
    c.preferred = std::max(c.preferred, c.min);
    return c;
}

// The popup is placed relative to the selector's root item, at its left edge and 4 below the box.
void LanguageSelector::open_popup() {
    TreeInstance& h = host();
    ui::open_popup<LanguageSelectorPopup>(popup, h, this, WeakItem{h.self.weak, root_node()},
                                          [] { return std::pair{0.0f, kBoxHeight + kPopupGap}; });
}

LanguageSelectorLabel* LanguageSelector::caption_instance() const {
    // Null when the caption part has no instance.
    return static_cast<LanguageSelectorLabel*>(caption_part.instance.get());
}

}  // namespace mirevox::ui
