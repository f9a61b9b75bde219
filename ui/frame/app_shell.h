// The signed-in frame of the main window: the sidebar column, 236 wide, beside
// the page column, which stacks the session header above the page that `page` names. The shell
// routes on `page` alone: it writes nothing and keeps no state of its own.
//
//   page          page column, top to bottom
//   home          SessionHeader, MeetingListPage
//   new_meeting   SessionHeader, NewMeetingPage
//   meeting       LiveMeetingPage
//   talk          TalkPage
//   notes         SessionHeader, NotesPage
//   settings      SessionHeader, SettingsPage
//   none          SessionHeader alone
//
// A page exists only while `page` names it: leaving drops it with everything it held, coming back
// builds a new one. The header stays the same instance while `page` moves among the values that
// show it. The pages themselves are plugged in through ui/frame/page_slots.h.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "src/ui_port/page.h"
#include "ui/pages/page_host.h"
#include "ui/frame/page_slots.h"
#include "ui/frame/session_header.h"
#include "ui/frame/sidebar.h"
#include "ui/structure/tree.h"
#include "ui/toolkit/box_layout.h"
#include "ui/toolkit/items.h"

namespace mirevox::ui {

// The window across: the sidebar, then the page column.
struct ShellColumns {
    Span sidebar, page;
    bool operator==(const ShellColumns&) const = default;
};

// The page column down: the session header and the pages, each absent while it is not shown.
struct PageColumn {
    Span header, meeting_list, new_meeting, live_meeting, talk, notes, settings;
    bool operator==(const PageColumn&) const = default;
};

class AppShell : public TreeKind<AppShell> {
public:
    EmptyItem root;
    Sidebar sidebar;
    EmptyItem page_column;
    // The page column's dynamic nodes 0 to 6, in this order.
    ConditionalState header;
    ConditionalState meeting_list_page;
    ConditionalState new_meeting_page;
    ConditionalState live_meeting_page;
    ConditionalState talk_page;
    ConditionalState notes_page;
    ConditionalState settings_page;
    // Where each of them lies in the page column (the owner each of them reads its place from).
    std::array<Placement, 7> cells;

    // Layout values (bindings).
    Property<ShellColumns> row_layout;
    Property<LayoutConstraints> page_column_constraints;
    Property<LayoutConstraints> horizontal_constraints;
    Property<PageColumn> page_column_layout;
    Property<float> sidebar_height;

    static constexpr auto nodes() {
        using S = Sidebar;
        using E = NavEntry;
        using A = AppShell;
        return std::array{
            item<&A::root>(0),
            item<&A::sidebar, &S::root>(1),
            item<&A::sidebar, &S::separator>(2),
            item<&A::sidebar, &S::account>(2),
            item<&A::sidebar, &S::logo>(3),
            item<&A::sidebar, &S::text_column>(3),
            item<&A::sidebar, &S::name>(4),
            item<&A::sidebar, &S::email>(4),
            item<&A::sidebar, &S::new_entry>(2),
            item<&A::sidebar, &S::new_icon>(3),
            item<&A::sidebar, &S::new_caption>(3),
            item<&A::sidebar, &S::hint_chip>(3),
            item<&A::sidebar, &S::hint>(4),
            item<&A::sidebar, &S::new_touch>(3),
            item<&A::sidebar, &S::talk_entry>(2),
            item<&A::sidebar, &S::talk_icon>(3),
            item<&A::sidebar, &S::talk_caption>(3),
            item<&A::sidebar, &S::talk_touch>(3),
            item<&A::sidebar, &S::small_spacer>(2),
            item<&A::sidebar, &S::meeting_list, &E::shadow>(2),
            item<&A::sidebar, &S::meeting_list, &E::box>(2),
            item<&A::sidebar, &S::meeting_list, &E::icon>(3),
            item<&A::sidebar, &S::meeting_list, &E::caption>(3),
            item<&A::sidebar, &S::meeting_list, &E::touch>(3),
            item<&A::sidebar, &S::notes, &E::shadow>(2),
            item<&A::sidebar, &S::notes, &E::box>(2),
            item<&A::sidebar, &S::notes, &E::icon>(3),
            item<&A::sidebar, &S::notes, &E::caption>(3),
            dynamic(3, 7),
            item<&A::sidebar, &S::notes, &E::touch>(3),
            item<&A::sidebar, &S::settings, &E::shadow>(2),
            item<&A::sidebar, &S::settings, &E::box>(2),
            item<&A::sidebar, &S::settings, &E::icon>(3),
            item<&A::sidebar, &S::settings, &E::caption>(3),
            item<&A::sidebar, &S::settings, &E::touch>(3),
            item<&A::sidebar, &S::flex_spacer>(2),
            item<&A::page_column>(1),
            dynamic(2, 0),
            dynamic(2, 1),
            dynamic(2, 2),
            dynamic(2, 3),
            dynamic(2, 4),
            dynamic(2, 5),
            dynamic(2, 6),
        };
    }
    template <std::size_t I>
    static void* cell(TreeObject* t) {
        return &static_cast<AppShell*>(t)->cells[I];
    }
    static void* as_sidebar(TreeObject* t) { return &static_cast<AppShell*>(t)->sidebar; }
    static constexpr auto dynamic_nodes() {
        return std::array{
            conditional_node<SessionHeader, &AppShell::header>(&cell<0>),
            conditional_node<page_slot::MeetingList, &AppShell::meeting_list_page>(&cell<1>),
            conditional_node<page_slot::NewMeeting, &AppShell::new_meeting_page>(&cell<2>),
            conditional_node<page_slot::LiveMeeting, &AppShell::live_meeting_page>(&cell<3>),
            conditional_node<page_slot::Talk, &AppShell::talk_page>(&cell<4>),
            conditional_node<page_slot::Notes, &AppShell::notes_page>(&cell<5>),
            conditional_node<page_slot::Settings, &AppShell::settings_page>(&cell<6>),
            conditional_node<SidebarNoteCount, &AppShell::sidebar, &Sidebar::note_count>(&as_sidebar),
        };
    }

    // The shell's constructor: conditions, sidebar, layout bindings.
    void init();

    ItemRect item_rect(std::uint32_t node) const;
    bool accessible_text(std::uint32_t node, std::uint32_t kind, std::string& out) const;
    // Horizontal: the sidebar's 236 plus the page column's constraints; vertical: the page column's
    // cells summed at the column's width, combined with the sidebar's constraints.
    LayoutConstraints layout_constraints(std::uint8_t orientation);
    // The vertical constraints of the shell laid out at width w.
    LayoutConstraints layout_pages(float w);

    // The main window's width and height (0 once it is gone); tracked.
    float window_width() const;
    float window_height() const;
    // Measures one of the shell's text items through the window's renderer.
    LayoutConstraints measure(const TextItem& text, Orientation o, float width = -1) const;
};

// Which page-column children `page` shows, by dynamic index 0 (header) to 6 (settings page).
std::array<bool, 7> page_column_children(Page page);

}  // namespace mirevox::ui
