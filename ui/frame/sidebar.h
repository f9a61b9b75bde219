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

    // Solved layouts: (position, size) per cell.
    Property<std::vector<float>> column_layout;
    Property<std::vector<float>> account_row_layout;
    Property<std::vector<float>> account_text_layout;
    Property<std::vector<float>> new_meeting_row_layout;
    Property<std::vector<float>> talk_row_layout;
    Property<std::vector<float>> meeting_list_row_layout;
    Property<std::vector<float>> notes_row_layout;  // the note count is a group of 0 or 1 cells
    Property<std::vector<float>> settings_row_layout;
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

// The grey number at the right end of the "내 노트" entry (registry number 38): exists while the
// notes list has rows.
class SidebarNoteCount : public OneTextPart<SidebarNoteCount> {
public:
    void init();
    ItemRect text_rect() const;
};

// The note count as the sidebar shows it: the row count in plain decimal digits; empty with no rows.
std::string note_count_text(std::size_t rows);

}  // namespace mirevox::ui
