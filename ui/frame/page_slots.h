// The pages of the shell's page column, one slot per `page` value.
//
// Plugging a page in: replace its placeholder below by the page's component (and add the page's
// library to mirevox_ui_frame in ui/frame/CMakeLists.txt). Nothing else in the frame changes. A page
// component is a tree kind (`X : TreeKind<X>`) that
// - answers item_rect(0) with `page_rect(*this)` (ui/pages/page_host.h): x 0, the column's width,
//   its cell's y and height;
// - answers layout_constraints(0), its horizontal constraints (the shell clamps them);
// - has `LayoutConstraints measured_layout(float width)`, its vertical constraints at that width
//   (the settings page: the shell uses its layout_constraints(1) instead; see `page_height_rule`).
// The shell creates the page (`init()` runs) when `page` becomes its value and drops it when
// `page` changes to another value.
#pragma once

#include "ui/frame/empty_page.h"
#include "ui/pages/notes_settings/notes_page.h"
#include "ui/pages/notes_settings/settings_page.h"
#include "ui/pages/live_meeting/live_meeting_page.h"
#include "ui/pages/meetings/meeting_list_page.h"
#include "ui/pages/meetings/new_meeting_page.h"
#include "ui/pages/talk/talk_page.h"

namespace mirevox::ui {

namespace page_slot {
// ---- slot `Page::home`: MeetingListPage
using MeetingList = MeetingListPage;
// ---- slot `Page::new_meeting`: NewMeetingPage
using NewMeeting = NewMeetingPage;
// ---- slot `Page::meeting`: LiveMeetingPage
using LiveMeeting = LiveMeetingPage;
// ---- slot `Page::talk`: TalkPage
using Talk = TalkPage;
// ---- slot `Page::notes`: NotesPage
using Notes = NotesPage;
// ---- slot `Page::settings`: SettingsPage
using Settings = SettingsPage;
}  // namespace page_slot

// How the shell turns a page's vertical constraints into its cell in the page column.
enum class PageHeightRule {
    Measured,           // measured_layout(width) as the page answers it
    MeasuredStretched,  // measured_layout(width) with stretch 1
    OwnMaxAndPreferred, // min 0, the page's own max and preferred (layout_constraints(1)), stretch 1
};

}  // namespace mirevox::ui
