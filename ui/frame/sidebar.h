// The navigation column on the left of the signed-in shell: the account block (logo, name,
// e-mail), the two action entries "새 회의" (with the shortcut hint "Ctrl N") and "대화 통역", the
// three navigation entries "회의 목록", "내 노트" (with the number of listed notes) and "설정", and a
// flexible spacer below them.
//
// The sidebar has no item tree of its own: its items are fields of the shell and its nodes are
// declared in the shell's node array; the shell calls `init` and `init_bottom`, answers the root's
// rectangle itself and forwards every other sidebar item to `item_rect`. The note count is the
// shell's one dynamic part inside the sidebar (`SidebarNoteCount`). Everything shown follows
// `AppState` (page, user_name, user_email, the rows of notes); the sidebar writes only `page` and
// raises only `refresh`.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "ui/structure/text_part.h"
#include "ui/structure/tree.h"
#include "ui/toolkit/box_layout.h"
#include "ui/toolkit/callback.h"
#include "ui/toolkit/items.h"
#include "ui/toolkit/property.h"

namespace mirevox::ui {

class AppShell;

// One of the three navigation entries: its soft shadow, the entry, its icon, caption and touch
// area. The entry is white with a shadow while it is the page shown.
struct NavEntry {
    DropShadowItem shadow;
    RectangleItem box;
    ImageItem icon;
    TextItem caption;
    PointerAreaItem touch;
};

// The sidebar down: the account block, the two actions, a small gap, the three navigation
// entries and the room left below them.
struct SidebarColumn {
    Span account, new_meeting, talk, small_spacer, meeting_list, notes, settings, flex_spacer;
    bool operator==(const SidebarColumn&) const = default;
};

// The account block across: the logo, then the column of name and e-mail.
struct SidebarAccountRow {
    Span logo, text;
    bool operator==(const SidebarAccountRow&) const = default;
};

// The account block's text column down: the name, then the e-mail.
struct SidebarAccountLines {
    Span name, email;
    bool operator==(const SidebarAccountLines&) const = default;
};

// "새 회의" across: its icon, its caption, the shortcut chip.
struct SidebarNewMeetingRow {
    Span icon, caption, chip;
    bool operator==(const SidebarNewMeetingRow&) const = default;
};

// An entry across: its icon, then its caption.
struct SidebarEntryRow {
    Span icon, caption;
    bool operator==(const SidebarEntryRow&) const = default;
};

// "내 노트" across: its icon, its caption and, while there are notes, their count.
struct SidebarNotesRow {
    Span icon, caption, count;
    bool operator==(const SidebarNotesRow&) const = default;
};

class Sidebar {
public:
    static constexpr float kWidth = 236;

    // Items, in tree order.
    RectangleItem root;
    RectangleItem separator;
    EmptyItem account;
    ImageItem logo;
    EmptyItem text_column;
    TextItem name;
    TextItem email;
    RectangleItem new_entry;
    ImageItem new_icon;
    TextItem new_caption;
    RectangleItem hint_chip;
    TextItem hint;
    PointerAreaItem new_touch;
    RectangleItem talk_entry;
    ImageItem talk_icon;
    TextItem talk_caption;
    PointerAreaItem talk_touch;
    EmptyItem small_spacer;
    NavEntry meeting_list;
    NavEntry notes;
    NavEntry settings;
    EmptyItem flex_spacer;
    ConditionalState note_count;  // SidebarNoteCount; its condition is "note_count_text is not empty"

    Property<float> height;  // set by the shell: the window's height
    Property<bool> meeting_list_active;
    Property<bool> notes_active;
    Property<bool> settings_active;
    Property<std::string> note_count_text;  // the row count of notes; empty with no rows
    Property<std::string> account_name;     // user_name, or "미레복스" when it is empty
    Property<std::string> account_email;
    Callback<void()> meeting_list_clicked;
    Callback<void()> notes_clicked;
    Callback<void()> settings_clicked;

    // Solved layouts.
    Property<SidebarColumn> column_layout;
    Property<SidebarAccountRow> account_row_layout;
    Property<SidebarAccountLines> account_text_layout;
    Property<SidebarNewMeetingRow> new_meeting_row_layout;
    Property<SidebarEntryRow> talk_row_layout;
    Property<SidebarEntryRow> meeting_list_row_layout;
    Property<SidebarNotesRow> notes_row_layout;
    Property<SidebarEntryRow> settings_row_layout;
    Property<LayoutConstraints> horizontal_constraints;
    Property<LayoutConstraints> vertical_constraints;

    // The two halves of the sidebar's set-up, called once each by the shell's constructor.
    void init(AppShell& shell);
    void init_bottom(AppShell& shell);

    // The rectangle of a sidebar item (a node of the shell) relative to its parent item; items the
    // sidebar does not have answer an empty rectangle.
    ItemRect item_rect(std::uint32_t node) const;
    // The rectangle of the note count within the notes entry.
    ItemRect note_count_rect() const;

    // The click handlers of the entries.
    void open_new_meeting();
    void open_talk();
    void open_meeting_list();
    void open_notes();
    void open_settings();

    AppShell& shell() const { return *shell_; }

private:
    void init_nav_entry(NavEntry& entry, const char* icon, const char* caption, Callback<void()>& clicked);
    AppShell* shell_ = nullptr;
};

// The grey number at the right end of the "내 노트" entry: exists while the
// notes list has rows.
class SidebarNoteCount : public OneTextPart<SidebarNoteCount> {
public:
    void init();
    ItemRect text_rect() const;
};

// The note count as the sidebar shows it: the row count in plain decimal digits; empty with no rows.
std::string note_count_text(std::size_t rows);

}  // namespace mirevox::ui
