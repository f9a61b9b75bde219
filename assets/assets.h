// Names of the embedded assets (Qt resource paths), for image items and the window.
#pragma once

namespace mirevox::assets {

// Our logo, 256 x 256 PNG: window icon, login screen, sidebar.
inline constexpr const char* LOGO_PNG = ":/mirevox/logo.png";

// Line icons on a 24 x 24 view box, black strokes meant to be tinted.
inline constexpr const char* ICON_PLUS = ":/mirevox/icons/plus.svg";
inline constexpr const char* ICON_PERSONS = ":/mirevox/icons/persons.svg";
inline constexpr const char* ICON_LIST = ":/mirevox/icons/list.svg";
inline constexpr const char* ICON_DOCUMENT = ":/mirevox/icons/document.svg";
inline constexpr const char* ICON_GEAR = ":/mirevox/icons/gear.svg";
inline constexpr const char* ICON_CHEVRON_DOWN = ":/mirevox/icons/chevron_down.svg";
inline constexpr const char* ICON_MONITOR = ":/mirevox/icons/monitor.svg";

// The five Pretendard files, in the order they are registered.
inline constexpr const char* FONT_FILES[5] = {
    ":/mirevox/fonts/Pretendard-Bold.otf",    ":/mirevox/fonts/Pretendard-ExtraBold.otf",
    ":/mirevox/fonts/Pretendard-Medium.otf",  ":/mirevox/fonts/Pretendard-Regular.otf",
    ":/mirevox/fonts/Pretendard-SemiBold.otf",
};
inline constexpr const char* FONT_LICENSE = ":/mirevox/fonts/LICENSE.txt";

// The application icon: PNGs of 16, 24, 32, 48, 64, 128 and 256 pixels, and the icon group file.
inline constexpr int APP_ICON_SIZES[7] = {16, 24, 32, 48, 64, 128, 256};
inline constexpr const char* APP_ICON_PNG_PATTERN = ":/mirevox/app_icon/app_icon_%1.png";
inline constexpr const char* APP_ICON_ICO = ":/mirevox/app_icon/app.ico";

}  // namespace mirevox::assets
