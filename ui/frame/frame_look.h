// Colours of the window frame, by meaning.
#pragma once

#include "ui/toolkit/items.h"

namespace mirevox::ui::frame_look {

// Opaque colours are built with Color::rgb from one packed value; only hint_chip and soft_shadow
// below pass a second argument to Color::rgba.
inline constexpr Color text_primary = Color::rgb(0x191F28);
inline constexpr Color text_secondary = Color::rgb(0x4E5968);
inline constexpr Color text_tertiary = Color::rgb(0x8B95A1);
inline constexpr Color line = Color::rgb(0xE5E8EB);
inline constexpr Color fill_light = Color::rgb(0xF2F4F6);
inline constexpr Color fill_hover = Color::rgb(0xEEF0F3);
inline constexpr Color window_background = Color::rgb(0xF5F6F8);
inline constexpr Color sidebar_background = Color::rgb(0xF7F8FA);
inline constexpr Color accent = Color::rgb(0x2F6BFF);
inline constexpr Color accent_hover = Color::rgb(0x2A60E8);
inline constexpr Color white = Color::rgb(0xFFFFFF);
// The second rgba argument sets opacity, so this colour and soft_shadow let what lies beneath them
// show through.
inline constexpr Color hint_chip = Color::rgba(0xFFFFFF, 0x33);
inline constexpr Color soft_shadow = Color::rgba(0x000000, 0x0D);
// Has the same packed value as text_primary but is kept under its own name.
inline constexpr Color notice_pill = Color::rgb(0x191F28);

}  // namespace mirevox::ui::frame_look
