// The one table of the product's looks, named by meaning: first the palette, the text size/weight
// pairs, the corner radii and the common sizes; then one style record per kind of widget (a
// button, a badge, a card, a field, a language selector, a segmented control, a row of a list, an
// entry of the sidebar), built on those names and read by const reference. Every component reads
// its colours, radii, borders and shared sizes here; a number stays inside a component only where
// it is that component's own one-off measure.
#pragma once

#include <cstdint>

#include "ui/toolkit/items.h"

namespace mirevox::ui::style {

// ---- palette

namespace palette {
inline constexpr Color text = Color::rgb(0x191F28);            // primary text, dark fills
inline constexpr Color text_secondary = Color::rgb(0x4E5968);  // secondary text, ghost labels
inline constexpr Color text_tertiary = Color::rgb(0x8B95A1);   // hints, captions, icons
inline constexpr Color disabled = Color::rgb(0xD1D6DB);        // disabled fills
inline constexpr Color line = Color::rgb(0xE5E8EB);            // borders and separators
inline constexpr Color fill = Color::rgb(0xF2F4F6);            // light fills, tracks, hovered rows
inline constexpr Color fill_alt = Color::rgb(0xEEF0F3);        // the second light fill
inline constexpr Color fill_hover = Color::rgb(0xE9ECEF);      // a hovered light fill
inline constexpr Color window_background = Color::rgb(0xF5F6F8);
inline constexpr Color sidebar = Color::rgb(0xF7F8FA);
inline constexpr Color surface = Color::rgb(0xFFFFFF);         // cards, fields, panels
inline constexpr Color on_accent = Color::rgb(0xFFFFFF);       // text on accent, danger and dark fills
inline constexpr Color on_accent_muted = Color::rgba(0xFFFFFF, 0xBB);
inline constexpr Color accent = Color::rgb(0x2F6BFF);
inline constexpr Color accent_hover = Color::rgb(0x2A60E8);
inline constexpr Color accent_pressed = Color::rgb(0x1F55D6);
inline constexpr Color danger = Color::rgb(0xF04452);
inline constexpr Color danger_hover = Color::rgb(0xD93A47);
inline constexpr Color danger_fill = Color::rgb(0xFDECEE);     // live status, the login error banner
inline constexpr Color success = Color::rgb(0x12B886);         // the user's own lines, level meters, talks
inline constexpr Color success_fill = Color::rgb(0xE6F8F1);    // light fill of a talk's icon and badge
inline constexpr Color selected_row = Color::rgb(0xE8EFFF);
inline constexpr Color answer_panel = Color::rgb(0xFAFBFC);    // the answer panel, the meeting detail column
inline constexpr Color shadow = Color::rgba(0x000000, 0x22);   // drop shadows of floating panels
inline constexpr Color shadow_soft = Color::rgba(0x000000, 0x0D);     // the soft shadow of a marked entry
inline constexpr Color on_accent_chip = Color::rgba(0xFFFFFF, 0x33);  // a chip on an accent fill
}  // namespace palette

// ---- type: a size in logical pixels and a weight

struct TypePair {
    float size;
    int weight;
};

namespace type {
inline constexpr TypePair button = {14, 600};        // button labels (the size is a property)
inline constexpr TypePair button_large = {15, 600};  // the one main button of a screen
inline constexpr TypePair field = {15, 400};         // text in fields and their hints
inline constexpr TypePair badge = {12, 600};
inline constexpr TypePair caption = {13, 400};       // small grey captions
inline constexpr TypePair segment = {13, 600};
inline constexpr TypePair label = {14, 600};         // emphasised one-line labels (a selector's language)
inline constexpr TypePair body = {14, 400};
inline constexpr TypePair body_strong = {14, 700};
inline constexpr TypePair small = {12, 400};
inline constexpr TypePair tiny = {11, 400};          // the e-mail and the shortcut hint of the sidebar
inline constexpr TypePair nav = {14, 500};           // a page's entry in the sidebar
inline constexpr TypePair nav_active = {14, 700};    // the entry of the page shown
inline constexpr TypePair page_title = {22, 800};    // the title of a page
inline constexpr TypePair card_heading = {12, 600};  // the small grey heading of a card
// The meeting pages.
inline constexpr TypePair form_title = {24, 800};    // the title of the new-meeting form
inline constexpr TypePair form_label = {13, 600};    // the grey label above a control of a form
inline constexpr TypePair detail_title = {20, 800};  // the title of the meeting shown in detail
inline constexpr TypePair entry_title = {15, 700};   // a meeting's or a talk's title in the list
// The settings page.
inline constexpr TypePair account_name = {15, 700};
inline constexpr TypePair column_title = {13, 700};  // the short title column beside a description
// The talk page.
inline constexpr TypePair summary_heading = {14, 800};
inline constexpr TypePair bubble_line = {16, 400};   // a line in its bubble
inline constexpr TypePair facing_line = {20, 400};   // a line in a facing card, read across the table
}  // namespace type

// Gives a text (or a text input) its type pair and colour; a text whose colour follows its data
// takes only the type pair.
void apply(TextItem& text, TypePair type, Color colour);
void apply(TextItem& text, TypePair type);
void apply(TextInputItem& input, TypePair type, Color colour);

// ---- corner radii

namespace radius {
inline constexpr float control = 10;  // buttons, fields, selector boxes, popup panels
inline constexpr float card = 12;
inline constexpr float pill_small = 12;  // 24 high badges
inline constexpr float row = 6;          // rows of a popup list
inline constexpr float segment = 15;
inline constexpr float track = 18;
inline constexpr float entry = 8;        // a page's entry in the sidebar
inline constexpr float chip = 6;         // the shortcut chip on the sidebar's accent entry
inline constexpr float bubble = 14;      // a talk's line in its bubble
// A pill: round ends, whatever its height.
constexpr float pill(float height) { return height / 2; }
}  // namespace radius

// ---- common sizes and spacings

namespace size {
inline constexpr float button_height = 40;  // the default least height of a button
inline constexpr float control_height = 40; // selector boxes and the controls of a row beside them
inline constexpr float field_height = 44;   // the least height of a text field
inline constexpr float segmented_height = 36;
inline constexpr float badge_height = 24;
inline constexpr float border = 1;
inline constexpr float icon_small = 14;
}  // namespace size

namespace space {
inline constexpr float button_padding = 16;  // label to the button's edge
inline constexpr float field_padding = 14;   // text to the field's edge
inline constexpr float badge_padding = 10;
inline constexpr float gap_small = 6;
}  // namespace space

// ---- style records

// A rectangle's face: its fill, its 1 px border (none: no border) and its corner radius.
struct BoxLook {
    Brush fill;
    Brush border;
    float radius = 0;
};

// Gives a rectangle that face.
void apply(RectangleItem& box, const BoxLook& look);

// A card of a page: a white panel with a grey border.
inline constexpr BoxLook card{palette::surface, palette::line, radius::card};

// Something the pointer picks: a row of a list, an entry of the sidebar, a sign-in button. Its
// fill at rest and under the pointer, the fill that marks the chosen one (it keeps it under the
// pointer; none: nothing is marked), its 1 px border and its corners.
struct EntryLook {
    Brush fill;
    Brush hover;
    Brush marked;
    Brush border;
    float radius = 0;

    constexpr Brush face(bool is_marked, bool hovered) const {
        if (is_marked && marked) return marked;
        return hovered ? hover : fill;
    }
};

// Gives a rectangle an entry's border and corners; its fill follows `face`.
void apply_frame(RectangleItem& box, const EntryLook& look);

namespace row {
// A meeting or a talk in the meetings list; the selected one is marked.
inline constexpr EntryLook meeting{std::nullopt, palette::fill, palette::selected_row, std::nullopt, radius::control};
// A language in a selector's open list; the current one is marked.
inline constexpr EntryLook language{std::nullopt, palette::fill, palette::selected_row, std::nullopt, radius::row};
}  // namespace row

namespace sidebar {
// "새 회의" in the accent colour, with its shortcut chip.
inline constexpr EntryLook new_meeting{palette::accent, palette::accent_hover, std::nullopt, std::nullopt, radius::control};
inline constexpr BoxLook shortcut_chip{palette::on_accent_chip, std::nullopt, radius::chip};
// "대화 통역", white with a border.
inline constexpr EntryLook talk{palette::surface, palette::fill, std::nullopt, palette::line, radius::control};
// A page's entry; the entry of the page shown is white, lifted by a soft shadow.
inline constexpr EntryLook page{std::nullopt, palette::fill_alt, palette::surface, std::nullopt, radius::entry};
inline constexpr Color page_shadow = palette::shadow_soft;
inline constexpr float page_shadow_blur = 3;
}  // namespace sidebar

// The look of a kind of push button in each of its states. A look without a pressed fill shows
// its hover fill while pressed with the pointer over it. No fill is transparent.
struct ButtonLook {
    Brush fill;
    Brush hover;
    Brush pressed;
    Color label;
    Brush disabled = palette::disabled;
    float radius = radius::control;
    float padding = space::button_padding;  // label to the button's edge, at either side
    int weight = type::button.weight;       // the label's size is the button's own property

    // The fill of a button of this look in that state.
    constexpr Brush face(bool enabled, bool is_pressed, bool hovered) const {
        if (!enabled) return disabled;
        if (is_pressed && pressed) return pressed;
        return hovered ? hover : fill;
    }
};

// The kinds of button.
enum class ButtonStyle : std::uint8_t { Primary, Secondary, Danger, Ghost };

namespace button {
inline constexpr ButtonLook primary{palette::accent, palette::accent_hover, palette::accent_pressed, palette::on_accent};
inline constexpr ButtonLook secondary{palette::fill, palette::fill_hover, std::nullopt, palette::text};
inline constexpr ButtonLook danger{palette::danger, palette::danger_hover, std::nullopt, palette::on_accent};
inline constexpr ButtonLook ghost{std::nullopt, palette::fill, std::nullopt, palette::text_secondary};
}  // namespace button

constexpr const ButtonLook& button_look(ButtonStyle s) {
    switch (s) {
        case ButtonStyle::Secondary: return button::secondary;
        case ButtonStyle::Danger: return button::danger;
        case ButtonStyle::Ghost: return button::ghost;
        case ButtonStyle::Primary: break;
    }
    return button::primary;
}

// A small pill-shaped tag: its fill and label colour unless the host gives others, its type,
// corners, padding at either side of the label and height.
struct BadgeLook {
    Brush fill;
    Brush label;
    TypePair type;
    float radius;
    float padding;
    float height;
};
inline constexpr BadgeLook badge{palette::fill, palette::text_secondary, type::badge, radius::pill_small,
                                 space::badge_padding, size::badge_height};

// A one-line text field: its box, the border it takes while it has the keyboard focus, its text
// and hint, and the room between them and its edges.
struct FieldLook {
    BoxLook box;
    Brush focus_border;
    TypePair type;
    Color text;
    Color hint;
    float padding;
};
inline constexpr FieldLook field{{palette::surface, palette::line, radius::control},
                                 palette::accent,
                                 type::field,
                                 palette::text,
                                 palette::text_tertiary,
                                 space::field_padding};

// A language selector: its closed box (caption, language, chevron) and its open list.
struct SelectorLook {
    BoxLook box;
    float height;
    TypePair name;
    Color name_colour;
    TypePair caption;
    Color caption_colour;
    Color chevron;
    float chevron_size;
    float gap;  // between the caption, the language and the chevron
    BoxLook panel;
    Color shadow;
    EntryLook row;
    TypePair row_name;
    Color row_name_colour;
    TypePair row_current;  // the current language's name
    Color row_current_colour;
    TypePair row_native;
    Color row_native_colour;
};
inline constexpr SelectorLook selector{
    .box = {palette::surface, palette::line, radius::control},
    .height = size::control_height,
    .name = type::label,
    .name_colour = palette::text,
    .caption = type::caption,
    .caption_colour = palette::text_tertiary,
    .chevron = palette::text_tertiary,
    .chevron_size = size::icon_small,
    .gap = space::gap_small,
    .panel = {palette::surface, palette::line, radius::control},
    .shadow = palette::shadow,
    .row = row::language,
    .row_name = type::body,
    .row_name_colour = palette::text,
    .row_current = type::body_strong,
    .row_current_colour = palette::accent,
    .row_native = type::small,
    .row_native_colour = palette::text_tertiary,
};

// A segmented control: its track, the chosen segment's fill and corners, the labels.
struct SegmentedLook {
    BoxLook track;
    float height;
    Brush chosen;
    float segment_radius;
    TypePair label;
    Color label_colour;
    Color chosen_label_colour;
};
inline constexpr SegmentedLook segmented{{palette::fill, std::nullopt, radius::track},
                                         size::segmented_height,
                                         palette::text,
                                         radius::segment,
                                         type::segment,
                                         palette::text_secondary,
                                         palette::on_accent};

// A meeting is shown in blue, a talk in green (the rows' icons, the detail's badge).
struct KindLook {
    Color fill;
    Color tint;
};
namespace kind {
inline constexpr KindLook meeting{palette::selected_row, palette::accent};
inline constexpr KindLook talk{palette::success_fill, palette::success};
}  // namespace kind
constexpr const KindLook& kind_look(bool is_talk) { return is_talk ? kind::talk : kind::meeting; }

// ---- the login screen's own looks

namespace login {
inline constexpr Color google = Color::rgb(0x4285F4);  // the providers' initials
inline constexpr Color naver = Color::rgb(0x03C75A);
inline constexpr Color kakao = Color::rgb(0x3C1E1E);
// A provider's sign-in button: a white pill with a border, lighter under the pointer.
inline constexpr EntryLook provider{palette::surface, palette::sidebar, std::nullopt, palette::disabled, 24};
inline constexpr BoxLook banner{palette::danger_fill, std::nullopt, 8};  // the error banner
inline constexpr TypePair tagline = {26, 800};
inline constexpr TypePair provider_initial = {18, 800};
inline constexpr TypePair provider_label = {15, 600};
inline constexpr TypePair link = {13, 600};  // "회원가입"
}  // namespace login

// ---- the live meeting page's own looks

namespace live {
inline constexpr TypePair title = {24, 800};        // the meeting's title
inline constexpr TypePair panel_title = {15, 800};  // "답변 제안"
inline constexpr TypePair panel_button = {13, 600}; // "제안 받기" beside it
inline constexpr TypePair elapsed = {15, 700};      // the time in the control bar
inline constexpr TypePair speaker = {11, 700};      // a transcript line's speaker label
inline constexpr TypePair line = {17, 500};         // a transcript line as spoken
inline constexpr Color bar_shadow = Color::rgba(0x000000, 0x30);   // under the floating control bar
inline constexpr Color meter_track = Color::rgba(0xFFFFFF, 0x22);  // the level meter's track on the dark bar
inline constexpr float line_bar_radius = 2;  // the coloured bar beside a transcript line
}  // namespace live

namespace talk {
// A line of a talk in its bubble: the user's own on the accent colour, the other party's white with
// a grey border.
inline constexpr BoxLook bubble_mine{palette::accent, std::nullopt, radius::bubble};
inline constexpr BoxLook bubble_theirs{palette::surface, palette::line, radius::bubble};
}  // namespace talk

}  // namespace mirevox::ui::style
