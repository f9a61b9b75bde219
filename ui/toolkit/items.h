// Item kinds: plain records of properties that a window backend draws. A tree holds its items as
// fields; its node array names them through `ItemPointer` (kind table + address). Geometry is not
// part of an item: the tree answers `item_rect` for it (texts also keep the width they wrap at).
// Components bind the properties; the backend writes only the "out" properties (pressed, hover,
// focus, caret, scroll position) and raises the callbacks.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "ui/toolkit/callback.h"
#include "ui/toolkit/property.h"

namespace mirevox::ui {

enum class ItemKind : std::uint8_t {
    Empty,
    Rectangle,
    Text,          // one line
    WrappingText,  // wraps at its width; its height follows
    Opacity,
    Image,
    TextInput,
    PointerArea,
    ScrollArea,
    DropShadow,
    PopupWindow,
    Window,
    KeyScope,
};
inline constexpr int kItemKindCount = 13;

// Accessibility roles and the one accessible text kind every tree answers.
inline constexpr std::uint8_t ROLE_NONE = 0;
inline constexpr std::uint8_t ROLE_IMAGE = 5;
inline constexpr std::uint8_t ROLE_TEXT = 12;
inline constexpr std::uint8_t ROLE_TEXT_INPUT = 16;
inline constexpr std::uint32_t LABEL = 12;
// Further accessible text kinds of a text input: its value, whether it is read-only and whether it
// is enabled ("true" or "false").
inline constexpr std::uint32_t ACCESSIBLE_VALUE = 17;
inline constexpr std::uint32_t ACCESSIBLE_READ_ONLY = 16;
inline constexpr std::uint32_t ACCESSIBLE_ENABLED = 4;
// Accessible actions of a text input.
inline constexpr std::uint32_t ACTION_SET_VALUE = 5;
inline constexpr std::uint32_t ACTION_SELECT_RANGE = 6;
// Action mask of a text input: set value (5) and select range (6).
inline constexpr std::uint32_t TEXT_INPUT_ACTIONS = (1u << 5) | (1u << 6);

// The static table of an item kind; its address identifies the kind.
struct ItemKindInfo {
    ItemKind kind;
    const char* name;
    std::uint8_t role;  // role an item of this kind answers by default
};
inline constexpr ItemKindInfo kItemKinds[kItemKindCount] = {
    {ItemKind::Empty, "empty", ROLE_NONE},
    {ItemKind::Rectangle, "rectangle", ROLE_NONE},
    {ItemKind::Text, "text", ROLE_TEXT},
    {ItemKind::WrappingText, "wrapping text", ROLE_TEXT},
    {ItemKind::Opacity, "opacity", ROLE_NONE},
    {ItemKind::Image, "image", ROLE_IMAGE},
    {ItemKind::TextInput, "text input", ROLE_TEXT_INPUT},
    {ItemKind::PointerArea, "pointer area", ROLE_NONE},
    {ItemKind::ScrollArea, "scroll area", ROLE_NONE},
    {ItemKind::DropShadow, "drop shadow", ROLE_NONE},
    {ItemKind::PopupWindow, "popup window", ROLE_NONE},
    {ItemKind::Window, "window", ROLE_NONE},
    {ItemKind::KeyScope, "key scope", ROLE_NONE},
};
constexpr const ItemKindInfo& kind_info(ItemKind k) { return kItemKinds[static_cast<int>(k)]; }

// #AARRGGBB; a brush is a solid colour or nothing.
struct Color {
    std::uint32_t argb = 0;
    static constexpr Color rgb(std::uint32_t rrggbb) { return Color{0xFF000000u | rrggbb}; }
    static constexpr Color rgba(std::uint32_t rrggbb, std::uint8_t alpha) {
        return Color{(std::uint32_t{alpha} << 24) | rrggbb};
    }
    bool operator==(const Color&) const = default;
};
using Brush = std::optional<Color>;

// An embedded image (PNG or SVG) named by its resource path; empty is no image.
struct Image {
    std::string source;
    bool operator==(const Image&) const = default;
};

enum class HAlign : std::uint8_t { Left, Center, Right };
enum class VAlign : std::uint8_t { Top, Center, Bottom };
enum class Overflow : std::uint8_t { Clip, Elide };
enum class ImageFit : std::uint8_t { Contain, Fill, Cover };
enum class CursorShape : std::uint8_t { Default, Pointer, Text };
enum class EventResult : std::uint8_t { Reject, Accept };

struct KeyModifiers {
    bool shift = false;
    bool control = false;
    bool alt = false;
    bool meta = false;
};
struct KeyEvent {
    std::string text;  // what the key types; Ctrl+N gives "n"
    KeyModifiers modifiers;
};

struct EmptyItem {
    static constexpr ItemKind kind = ItemKind::Empty;
};

struct RectangleItem {
    static constexpr ItemKind kind = ItemKind::Rectangle;
    Property<Brush> background;
    Property<float> border_width;
    Property<Brush> border_color;
    Property<float> border_radius;
};

// What a shown text and a text field both draw: the words, their font and their colour.
struct TextFace {
    Property<std::string> text;
    Property<float> font_size{14};
    Property<int> font_weight{400};
    Property<Brush> color{Color::rgb(0x191F28)};
};

struct TextItem : TextFace {
    static constexpr ItemKind kind = ItemKind::Text;
    Property<HAlign> h_align;
    Property<VAlign> v_align;
    Property<Overflow> overflow;
    Property<float> width;  // the width a wrapping text wraps at (and a measure at "no width" uses)
    Property<float> height;
    // One line whose digits each stand centred in a cell as wide as the widest of the ten, so a
    // running clock keeps its width and every figure its place (see `figure_cells`).
    Property<bool> even_figures;
};
struct WrappingTextItem : TextItem {
    static constexpr ItemKind kind = ItemKind::WrappingText;
};

struct OpacityItem {
    static constexpr ItemKind kind = ItemKind::Opacity;
    Property<float> opacity{1.0f};
};

struct ImageItem {
    static constexpr ItemKind kind = ItemKind::Image;
    Property<Image> source;
    Property<Brush> colorize;  // an SVG drawn in one colour
    Property<ImageFit> fit;
};

struct TextInputItem : TextFace {
    static constexpr ItemKind kind = ItemKind::TextInput;
    Property<Brush> selection_background;
    Property<Brush> selection_foreground;
    Property<bool> enabled{true};
    Property<bool> password;
    Property<bool> has_focus;          // out
    Property<int> cursor_position;     // byte offset, out and in
    Property<int> anchor_position;     // byte offset, out and in
    Property<std::string> preedit;    // input-method composition, out
    Callback<void(const std::string&)> edited;
    Callback<void(const std::string&)> accepted;
    Callback<EventResult(const KeyEvent&)> key_pressed;
};

struct PointerAreaItem {
    static constexpr ItemKind kind = ItemKind::PointerArea;
    Property<bool> enabled{true};
    Property<bool> pressed;    // out
    Property<bool> has_hover;  // out
    Property<CursorShape> cursor;
    Callback<void()> clicked;
};

struct ScrollAreaItem {
    static constexpr ItemKind kind = ItemKind::ScrollArea;
    Property<float> viewport_x;
    Property<float> viewport_y;
    Property<float> viewport_width;
    Property<float> viewport_height;
    Property<bool> interactive{true};
};

struct DropShadowItem {
    static constexpr ItemKind kind = ItemKind::DropShadow;
    Property<Brush> color;
    Property<float> blur;
    Property<float> offset_x;
    Property<float> offset_y;
    Property<float> border_radius;
};

struct PopupWindowItem {
    static constexpr ItemKind kind = ItemKind::PopupWindow;
    Property<float> width;
    Property<float> height;
};

struct WindowItem {
    static constexpr ItemKind kind = ItemKind::Window;
    Property<float> width;   // set by the backend
    Property<float> height;  // set by the backend
    Property<Brush> background;
    Property<std::string> title;
    Property<Image> icon;
    Property<std::string> default_font_family;
};

struct KeyScopeItem {
    static constexpr ItemKind kind = ItemKind::KeyScope;
    Property<bool> enabled{true};
    Property<bool> has_focus;  // out
    Callback<EventResult(const KeyEvent&)> key_pressed;
};

// An item of a tree: its kind table and its address.
struct ItemPointer {
    const ItemKindInfo* kind = nullptr;
    void* item = nullptr;
    template <class T>
    T* as() const {
        return static_cast<T*>(item);
    }
    bool is(ItemKind k) const { return kind != nullptr && kind->kind == k; }
    bool is_text() const { return is(ItemKind::Text) || is(ItemKind::WrappingText); }
};

}  // namespace mirevox::ui
