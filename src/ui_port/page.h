// The pages of the signed-in window. The domain opens one through the port (the meeting list once
// signed in, a session's live page as it starts); the window's sidebar and shortcut open the others.
#pragma once

#include <array>
#include <cstdint>
#include <ostream>
#include <string_view>
#include <utility>

namespace mirevox {

enum class Page : std::uint8_t {
    none,         // no page: the shell shows its header alone (demo mode's names of no page)
    home,         // the meeting list
    new_meeting,  // the form that starts a meeting
    meeting,      // the live meeting
    talk,
    notes,
    settings,
};

// Each page with the name demo mode, the snapshots and the benchmarks call it by.
inline constexpr std::array<std::pair<Page, std::string_view>, 6> kPageNames{{
    {Page::home, "home"},
    {Page::new_meeting, "new"},
    {Page::meeting, "meeting"},
    {Page::talk, "talk"},
    {Page::notes, "notes"},
    {Page::settings, "settings"},
}};

// The page's name; empty for none.
constexpr std::string_view page_name(Page page) {
    for (const auto& [p, name] : kPageNames)
        if (p == page) return name;
    return {};
}

// The page of that exact name, or none.
constexpr Page page_named(std::string_view name) {
    for (const auto& [page, n] : kPageNames)
        if (n == name) return page;
    return Page::none;
}

inline std::ostream& operator<<(std::ostream& out, Page page) {
    return out << (page == Page::none ? std::string_view("(none)") : page_name(page));
}

}  // namespace mirevox
