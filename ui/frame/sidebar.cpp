/*
 * Builds and lays out the shell's sidebar: a fixed-width column of the account block, two action
 * entries, a small spacer, three navigation entries and a flexible spacer. Each layout is a bound
 * property solved from a Box description over measured texts, and item_rect only reads those
 * properties, so a change in a text or in the height lays out again only what depends on it. init
 * must run before init_bottom because it stores shell_, which all of init_bottom's bindings use as
 * their owner. init sets up the column, the account block and the upper entries; init_bottom adds
 * the notes and settings rows, the sidebar's own constraints and the note-count part's condition.
 * Every click ends in setting AppState.page, and the meeting list also raises refresh.
 */
#include "ui/frame/sidebar.h"

#include <algorithm>
#include <array>

#include "assets/assets.h"
#include "ui/frame/app_shell.h"
#include "ui/app_state/app_state.h"
#include "ui/style/style.h"
#include "ui/structure/box.h"
#include "ui/structure/layout_rules.h"
#include "ui/structure/widget.h"
#include "ui/structure/bindings.h"
#include "ui/toolkit/box_layout.h"

namespace mirevox::ui {

namespace {

constexpr float kPad = 14;          // around the column
constexpr float kInner = 208;       // the column's width inside its padding
constexpr float kLogo = 34;
constexpr float kBlockGap = 10;     // below the logo and the texts
constexpr float kActionHeight = 40; // "새 회의", "대화 통역"
constexpr float kNavHeight = 38;    // "회의 목록", "내 노트", "설정"
constexpr float kChipWidth = 52;
constexpr float kChipHeight = 22;

using C = SidebarColumn;
using ColumnBox = Box<C, &C::account, &C::new_meeting, &C::talk, &C::small_spacer, &C::meeting_list, &C::notes,
                      &C::settings, &C::flex_spacer>;
using AccountRowBox = Box<SidebarAccountRow, &SidebarAccountRow::logo, &SidebarAccountRow::text>;
using AccountLinesBox = Box<SidebarAccountLines, &SidebarAccountLines::name, &SidebarAccountLines::email>;
using NewMeetingBox =
    Box<SidebarNewMeetingRow, &SidebarNewMeetingRow::icon, &SidebarNewMeetingRow::caption, &SidebarNewMeetingRow::chip>;
using EntryBox = Box<SidebarEntryRow, &SidebarEntryRow::icon, &SidebarEntryRow::caption>;
using NotesBox = Box<SidebarNotesRow, &SidebarNotesRow::icon, &SidebarNotesRow::caption, &SidebarNotesRow::count>;

// Entries 6 apart, with 14 above the account block and below the flexible spacer, each cell
// filling the column's width.
constexpr ColumnBox kColumn{{6, kPad, kPad, Alignment::Stretch}};
// The logo and the text column are 10 apart with no margins; the account item itself is already
// placed at kPad.
constexpr AccountRowBox kAccountRow{{10, 0, 0, Alignment::Stretch}};
constexpr AccountLinesBox kAccountText{{0, 0, 0, Alignment::Center}};
// Within the 208-wide entry: 12 before the icon, 10 after the chip and 8 between the cells.
constexpr NewMeetingBox kNewMeetingRow{{8, 12, 10, Alignment::Stretch}};
// Has the same left inset as the new-meeting row but no right margin.
constexpr EntryBox kTalkRow{{8, 12, 0, Alignment::Stretch}};
// Shared by the three navigation rows, so their icons and captions line up at the same x.
constexpr BoxParams kNavParams{10, 12, 12, Alignment::Stretch};
constexpr EntryBox kNavRow{kNavParams};
constexpr NotesBox kNotesRow{kNavParams};

LayoutConstraints stretched(LayoutConstraints c) {
    c.stretch = 1;
    return c;
}

// A fixed text: its words, size, weight and colour; captions are centred in their entry's height.
void set_text(TextItem& t, const char* text, style::TypePair type, Color color, VAlign v = VAlign::Top) {
    // A null text leaves the text property alone; name and email pass null because their text is
    // bound elsewhere.
    if (text != nullptr) t.text.set(text);
    style::apply(t, type, color);
    t.v_align.set(v);
}

// The two lines of the account block, stacked, at the text column's width.
AccountLinesBox::Cells account_lines(const Sidebar& s) {
    // The width is the account row's solved text span, so the lines are measured at the width they
    // are drawn at.
    const float w = s.account_row_layout.get().text.size;
    return {s.shell().measure(s.name, Orientation::Vertical, w), s.shell().measure(s.email, Orientation::Vertical, w)};
}
LayoutConstraints text_column_vertical(const Sidebar& s) { return kAccountText.along(account_lines(s)); }

// The account block: 10 below the larger of the logo and the two lines; it never stretches.
LayoutConstraints account_block(const Sidebar& s) {
    const LayoutConstraints t = text_column_vertical(s);
    // hi can never exceed lo, because lo is at least kLogo and min(kLogo, t.max) is at most kLogo;
    // so min, max and preferred all come out as max(kLogo, t.min) + 10. Example: lines needing 30
    // give 44, and lines needing 40 give 50.
    const float lo = std::max(kLogo, t.min);
    const float hi = std::max(std::min(kLogo, t.max), lo);
    LayoutConstraints c;
    c.min = lo + kBlockGap;
    c.max = hi + kBlockGap;
    c.preferred = std::min(std::max({kLogo, t.min, t.preferred}), hi) + kBlockGap;
    return c;
}

ColumnBox::Cells column_cells(const Sidebar& s) {
    LayoutConstraints flexible;
    flexible.stretch = 1;
    // Starts from fixed_size(8) but gets preferred 0 and stretch 1, unlike the fixed entries; the
    // flexible cell differs from a default cell only by its stretch.
    LayoutConstraints small = fixed_size(8);
    small.preferred = 0;
    small.stretch = 1;
    return {account_block(s), fixed_size(kActionHeight), fixed_size(kActionHeight), small,
            fixed_size(kNavHeight),  fixed_size(kNavHeight),    fixed_size(kNavHeight),    flexible};
}

LayoutConstraints caption_h(const Sidebar& s, const TextItem& t) { return s.shell().measure(t, Orientation::Horizontal); }

AccountRowBox::Cells account_row_cells(const Sidebar& s) {
    const std::array texts{caption_h(s, s.name), caption_h(s, s.email)};
    // combine_across merges the name and email widths into the one text cell beside the 34-wide
    // logo.
    return {fixed_size(kLogo), combine_across(texts, BoxParams{})};
}

NewMeetingBox::Cells new_meeting_cells(const Sidebar& s) {
    const LayoutConstraints hint = caption_h(s, s.hint);
    // The chip keeps fixed_size(52) but takes the hint's percentage bounds, preferred and stretch,
    // each pulled into range. Example: a hint measuring stretch 2 gives the chip stretch 1.
    LayoutConstraints chip = fixed_size(kChipWidth);
    chip.max_pct = std::min(hint.max_pct, 100.0f);
    chip.min_pct = std::max(hint.min_pct, 0.0f);
    chip.preferred = std::max(hint.preferred, 0.0f);
    chip.stretch = std::min(hint.stretch, 1.0f);
    // Only the caption is stretched; the 16 icon and the chip are not.
    return {fixed_size(16), stretched(caption_h(s, s.new_caption)), chip};
}

EntryBox::Cells talk_cells(const Sidebar& s) { return {fixed_size(16), caption_h(s, s.talk_caption)}; }

EntryBox::Cells nav_cells(const Sidebar& s, const NavEntry& e) {
    return {fixed_size(17), stretched(caption_h(s, e.caption))};
}

// The notes row: icon, caption and, while it exists, the note count.
NotesBox::Cells notes_cells(const Sidebar& s) {
    const EntryBox::Cells base = nav_cells(s, s.notes);
    NotesBox::Cells r{base[0], base[1], BoxCell()};
    // A non-empty conditional range means the count part exists; its own node 0 constraints then
    // size the third cell, which otherwise stays a default BoxCell.
    if (conditional_range(s.note_count).end > 0) {
        const TreeHandle& part = s.note_count.instance;
        r[2] = part.table()->layout_constraints(part.get(), 0);
    }
    return r;
}

LayoutConstraints in_range(LayoutConstraints c) {
    // Each row is clamped like this before the six are combined into the sidebar's width: max at
    // most kMaxFloat, min at least 0 and stretch at most 1.
    c.max = std::min(c.max, kMaxFloat);
    c.min = std::max(c.min, 0.0f);
    c.stretch = std::min(c.stretch, 1.0f);
    return c;
}

// Every entry spans the inner width at x kPad; only its y comes from the column layout.
ItemRect entry_rect(Span entry, float height) { return {kPad, entry.pos, kInner, height}; }

// The looks of a navigation entry follow its active flag and its touch area's hover; an active
// entry stays white under the pointer.
template <NavEntry Sidebar::*E, Property<bool> Sidebar::*Active>
void bind_nav_entry(Sidebar& s) {
    NavEntry& e = s.*E;
    bind_owned(e.box.background, s.shell(), s,
               [](Sidebar& sb) { return style::sidebar::page.face((sb.*Active).get(), (sb.*E).touch.has_hover.get()); });
    // Only the active entry gets a shadow; a blur of 0 leaves none.
    bind_owned(e.shadow.blur, s.shell(), s,
               [](Sidebar& sb) { return (sb.*Active).get() ? style::sidebar::page_shadow_blur : 0.0f; });
    bind_owned(e.icon.colorize, s.shell(), s, [](Sidebar& sb) -> Brush {
        return (sb.*Active).get() ? style::palette::text : style::palette::text_secondary;
    });
    bind_owned(e.caption.font_weight, s.shell(), s, [](Sidebar& sb) {
        return (sb.*Active).get() ? style::type::nav_active.weight : style::type::nav.weight;
    });
}

}  // namespace

// Zero rows gives an empty string, which is what removes the count part, because init_bottom binds
// the part's condition to a non-empty text; 3 rows gives "3".
std::string note_count_text(std::size_t rows) { return rows == 0 ? std::string() : std::to_string(rows); }

void Sidebar::init_nav_entry(NavEntry& e, const char* icon, const char* caption, Callback<void()>& clicked) {
    style::apply_frame(e.box, style::sidebar::page);
    e.shadow.border_radius.set(style::sidebar::page.radius);
    e.shadow.color.set(style::sidebar::page_shadow);
    e.icon.source.set(Image{icon});
    set_text(e.caption, caption, style::type::body, style::palette::text, VAlign::Center);
    e.touch.cursor.set(CursorShape::Pointer);
    // The handler keeps a pointer to the sidebar's own callback, so the handler set on it after
    // this call, such as meeting_list_clicked's, is the one raised.
    Callback<void()>* raise = &clicked;
    e.touch.clicked.set_handler([raise] { raise->call(); });
}

void Sidebar::init(AppShell& shell) {
    // Stored first, because every binding below passes *shell_ as its owner.
    shell_ = &shell;
    root.background.set(style::palette::sidebar);
    separator.background.set(style::palette::line);

    // At most one of the three flags is true at a time, and none is true on new_meeting, talk,
    // meeting or any other page.
    bind_owned(meeting_list_active, *shell_, *this,
               [](Sidebar& sb) { return sb.shell().app_state().page.get() == Page::home; });
    bind_owned(notes_active, *shell_, *this,
               [](Sidebar& sb) { return sb.shell().app_state().page.get() == Page::notes; });
    bind_owned(settings_active, *shell_, *this,
               [](Sidebar& sb) { return sb.shell().app_state().page.get() == Page::settings; });
    // Both the count part's text and its condition read this one property.
    bind_owned(note_count_text, *shell_, *this, [](Sidebar& sb) { return ui::note_count_text(row_count(sb.shell().app_state().notes.get())); });
    bind_owned(account_name, *shell_, *this, [](Sidebar& sb) {
        const std::string& n = sb.shell().app_state().user_name.get();
        // An empty user name shows the fixed fallback text instead.
        return n.empty() ? std::string("미레복스") : n;
    });
    bind_owned(account_email, *shell_, *this, [](Sidebar& sb) { return sb.shell().app_state().user_email.get(); });

    // The layouts.
    bind_owned(column_layout, *shell_, *this, [](Sidebar& sb) { return kColumn.solve(column_cells(sb), sb.height.get()); });
    bind_owned(account_row_layout, *shell_, *this,
               [](Sidebar& sb) { return kAccountRow.solve(account_row_cells(sb), kInner); });
    bind_owned(account_text_layout, *shell_, *this, [](Sidebar& sb) {
        // The lines get the account block's height minus the gap of 10 under them.
        return kAccountText.solve(account_lines(sb), sb.column_layout.get().account.size - kBlockGap);
    });
    bind_owned(new_meeting_row_layout, *shell_, *this,
               [](Sidebar& sb) { return kNewMeetingRow.solve(new_meeting_cells(sb), kInner); });
    bind_owned(talk_row_layout, *shell_, *this, [](Sidebar& sb) { return kTalkRow.solve(talk_cells(sb), kInner); });
    bind_owned(meeting_list_row_layout, *shell_, *this,
               [](Sidebar& sb) { return kNavRow.solve(nav_cells(sb, sb.meeting_list), kInner); });

    // The account block.
    logo.source.set(Image{assets::LOGO_PNG});
    logo.fit.set(ImageFit::Contain);
    bind_owned(name.text, *shell_, *this, [](Sidebar& sb) { return sb.account_name.get(); });
    set_text(name, nullptr, style::type::body_strong, style::palette::text);
    name.overflow.set(Overflow::Elide);
    bind_owned(email.text, *shell_, *this, [](Sidebar& sb) { return sb.account_email.get(); });
    set_text(email, nullptr, style::type::tiny, style::palette::text_tertiary);
    email.overflow.set(Overflow::Elide);

    // "새 회의": opens the new-meeting page.
    bind_owned(new_entry.background, *shell_, *this,
               [](Sidebar& sb) { return style::sidebar::new_meeting.face(false, sb.new_touch.has_hover.get()); });
    style::apply_frame(new_entry, style::sidebar::new_meeting);
    new_icon.source.set(Image{assets::ICON_PLUS});
    new_icon.colorize.set(style::palette::on_accent);
    set_text(new_caption, "새 회의", style::type::body_strong, style::palette::on_accent, VAlign::Center);
    style::apply(hint_chip, style::sidebar::shortcut_chip);
    set_text(hint, "Ctrl N", style::type::tiny, style::palette::on_accent);
    new_touch.cursor.set(CursorShape::Pointer);
    // this is captured directly; the handler lives in an item of this same sidebar.
    new_touch.clicked.set_handler([this] { open_new_meeting(); });

    // "대화 통역": opens the talk page.
    bind_owned(talk_entry.background, *shell_, *this,
               [](Sidebar& sb) { return style::sidebar::talk.face(false, sb.talk_touch.has_hover.get()); });
    style::apply_frame(talk_entry, style::sidebar::talk);
    talk_icon.source.set(Image{assets::ICON_PERSONS});
    talk_icon.colorize.set(style::palette::text);
    set_text(talk_caption, "대화 통역", style::type::label, style::palette::text, VAlign::Center);
    talk_touch.cursor.set(CursorShape::Pointer);
    talk_touch.clicked.set_handler([this] { open_talk(); });

    // "회의 목록".
    init_nav_entry(meeting_list, assets::ICON_LIST, "회의 목록", meeting_list_clicked);
    bind_nav_entry<&Sidebar::meeting_list, &Sidebar::meeting_list_active>(*this);
    meeting_list_clicked.set_handler([this] { open_meeting_list(); });
}

// Relies on shell_, which init stores, so init must already have run.
void Sidebar::init_bottom(AppShell&) {
    bind_owned(notes_row_layout, *shell_, *this, [](Sidebar& sb) { return kNotesRow.solve(notes_cells(sb), kInner); });
    bind_owned(settings_row_layout, *shell_, *this,
               [](Sidebar& sb) { return kNavRow.solve(nav_cells(sb, sb.settings), kInner); });
    // Unlike the column, the width does not depend on the height; it merges every row's horizontal
    // needs.
    bind_owned(horizontal_constraints, *shell_, *this, [](Sidebar& sb) {
        const Sidebar& s = sb;
        const std::array rows{in_range(kAccountRow.along(account_row_cells(s))),
                              in_range(kNewMeetingRow.along(new_meeting_cells(s))),
                              in_range(kTalkRow.along(talk_cells(s))),
                              in_range(kNavRow.along(nav_cells(s, s.meeting_list))),
                              in_range(kNotesRow.along(notes_cells(s))),
                              in_range(kNavRow.along(nav_cells(s, s.settings)))};
        // The six rows are combined across the column, with kPad margins on both sides.
        return combine_across(rows, BoxParams{0, kPad, kPad, Alignment::Stretch});
    });
    bind_owned(vertical_constraints, *shell_, *this, [](Sidebar& sb) {
        LayoutConstraints c = kColumn.along(column_cells(sb));
        // Only max is clamped, so the column never reports more than kMaxFloat.
        c.max = std::min(c.max, kMaxFloat);
        return c;
    });

    init_nav_entry(notes, assets::ICON_DOCUMENT, "내 노트", notes_clicked);
    bind_nav_entry<&Sidebar::notes, &Sidebar::notes_active>(*this);
    notes_clicked.set_handler([this] { open_notes(); });
    init_nav_entry(settings, assets::ICON_GEAR, "설정", settings_clicked);
    bind_nav_entry<&Sidebar::settings, &Sidebar::settings_active>(*this);
    settings_clicked.set_handler([this] { open_settings(); });

    // The count part exists only while the count text is non-empty, that is, while there is at
    // least one note row.
    bind_required(note_count.condition, *shell_, *this,
                  [](Sidebar& sb) { return !sb.note_count_text.get().empty(); });
}

ItemRect Sidebar::note_count_rect() const {
    // Relative to the notes entry: x and width come from the notes row layout, and the height is
    // the full entry height of 38.
    const Span count = notes_row_layout.get().count;
    return {count.pos, 0, count.size, kNavHeight};
}

ItemRect Sidebar::item_rect(std::uint32_t node) const {
    using S = Sidebar;
    using E = NavEntry;
    using A = AppShell;
    // All four layouts are read up front, so every item_rect call depends on them, even for a node
    // that uses none.
    const SidebarColumn& col = column_layout.get();
    const SidebarAccountRow& account_row = account_row_layout.get();
    const SidebarAccountLines& lines = account_text_layout.get();
    const SidebarNewMeetingRow& new_row = new_meeting_row_layout.get();
    switch (node) {
        case node_of<&A::sidebar, &S::separator>(): return {kWidth - 1, 0, 1, height.get()};
        // The account item spans the column's whole account cell, including the gap of 10 under
        // the lines.
        case node_of<&A::sidebar, &S::account>(): return {kPad, col.account.pos, kInner, col.account.size};
        // The logo and the text column are relative to the account item, at its top.
        case node_of<&A::sidebar, &S::logo>(): return {account_row.logo.pos, 0, kLogo, kLogo};
        case node_of<&A::sidebar, &S::text_column>():
            // The height leaves out the gap of 10, the same height that account_text_layout is
            // solved over.
            return {account_row.text.pos, 0, account_row.text.size, col.account.size - kBlockGap};
        case node_of<&A::sidebar, &S::name>(): return {0, lines.name.pos, account_row.text.size, lines.name.size};
        case node_of<&A::sidebar, &S::email>(): return {0, lines.email.pos, account_row.text.size, lines.email.size};
        case node_of<&A::sidebar, &S::new_entry>(): return entry_rect(col.new_meeting, kActionHeight);
        // Icons at y 12 are centred in a 40-high entry: (40 − 16) / 2 = 12.
        case node_of<&A::sidebar, &S::new_icon>(): return {new_row.icon.pos, 12, 16, 16};
        case node_of<&A::sidebar, &S::new_caption>(): return {new_row.caption.pos, 0, new_row.caption.size, kActionHeight};
        // (40 − 22) / 2 = 9 centres the 22-high chip in the entry.
        case node_of<&A::sidebar, &S::hint_chip>(): return {new_row.chip.pos, 9, kChipWidth, kChipHeight};
        case node_of<&A::sidebar, &S::hint>(): {
            const LayoutConstraints h = shell().measure(hint, Orientation::Horizontal);
            const LayoutConstraints v = shell().measure(hint, Orientation::Vertical);
            const float w = std::max(h.preferred, h.min);
            const float ht = std::max(v.preferred, v.min);
            // The hint is centred in the 52 × 22 chip by its own measured size; a hint wider than
            // 52 gets a negative x.
            return {(kChipWidth - w) / 2, (kChipHeight - ht) / 2, w, ht};
        }
        // Touch areas are relative to their entry and cover all of it.
        case node_of<&A::sidebar, &S::new_touch>(): return {0, 0, kInner, kActionHeight};
        case node_of<&A::sidebar, &S::talk_entry>(): return entry_rect(col.talk, kActionHeight);
        case node_of<&A::sidebar, &S::talk_icon>(): return {talk_row_layout.get().icon.pos, 12, 16, 16};
        case node_of<&A::sidebar, &S::talk_caption>():
            return {talk_row_layout.get().caption.pos, 0, talk_row_layout.get().caption.size, kActionHeight};
        case node_of<&A::sidebar, &S::talk_touch>(): return {0, 0, kInner, kActionHeight};
        case node_of<&A::sidebar, &S::small_spacer>(): return entry_rect(col.small_spacer, 8);
        // The shadow and the box share the entry's rectangle.
        case node_of<&A::sidebar, &S::meeting_list, &E::shadow>():
        case node_of<&A::sidebar, &S::meeting_list, &E::box>(): return entry_rect(col.meeting_list, kNavHeight);
        // (38 − 17) / 2 = 10.5 centres the 17 icon in a 38-high entry.
        case node_of<&A::sidebar, &S::meeting_list, &E::icon>(): return {meeting_list_row_layout.get().icon.pos, 10.5f, 17, 17};
        case node_of<&A::sidebar, &S::meeting_list, &E::caption>():
            return {meeting_list_row_layout.get().caption.pos, 0, meeting_list_row_layout.get().caption.size, kNavHeight};
        case node_of<&A::sidebar, &S::notes, &E::shadow>():
        case node_of<&A::sidebar, &S::notes, &E::box>(): return entry_rect(col.notes, kNavHeight);
        case node_of<&A::sidebar, &S::notes, &E::icon>(): return {notes_row_layout.get().icon.pos, 10.5f, 17, 17};
        case node_of<&A::sidebar, &S::notes, &E::caption>():
            return {notes_row_layout.get().caption.pos, 0, notes_row_layout.get().caption.size, kNavHeight};
        case node_of<&A::sidebar, &S::settings, &E::shadow>():
        case node_of<&A::sidebar, &S::settings, &E::box>(): return entry_rect(col.settings, kNavHeight);
        case node_of<&A::sidebar, &S::settings, &E::icon>(): return {settings_row_layout.get().icon.pos, 10.5f, 17, 17};
        case node_of<&A::sidebar, &S::settings, &E::caption>():
            return {settings_row_layout.get().caption.pos, 0, settings_row_layout.get().caption.size, kNavHeight};
        case node_of<&A::sidebar, &S::meeting_list, &E::touch>():
        case node_of<&A::sidebar, &S::notes, &E::touch>():
        case node_of<&A::sidebar, &S::settings, &E::touch>(): return {0, 0, kInner, kNavHeight};
        case node_of<&A::sidebar, &S::flex_spacer>(): return {kPad, col.flex_spacer.pos, kInner, col.flex_spacer.size};
        default: return {};
    }
}

// While a meeting connects or runs no other can start: "새 회의" leads back to it, whatever pages
// the user visited since, so that it can be followed and ended. A running talk has its own entry.
void Sidebar::open_new_meeting() {
    AppState& s = shell().app_state();
    // The reads are untracked, so the click registers no dependency. Example: live together with
    // session_is_talk still opens new_meeting, while connecting without a talk opens meeting.
    const bool meeting_runs = (s.live.get_untracked() || s.connecting.get_untracked()) && !s.session_is_talk.get_untracked();
    s.page.set(meeting_runs ? Page::meeting : Page::new_meeting);
}
void Sidebar::open_talk() { shell().app_state().page.set(Page::talk); }
void Sidebar::open_meeting_list() {
    AppState& s = shell().app_state();
    s.page.set(Page::home);
    // Only the meeting list also raises refresh when it is opened.
    s.refresh.call();
}
void Sidebar::open_notes() { shell().app_state().page.set(Page::notes); }
void Sidebar::open_settings() { shell().app_state().page.set(Page::settings); }

void SidebarNoteCount::init() {
    set_text(text, nullptr, style::type::small, style::palette::text_tertiary, VAlign::Center);
    bind_owned(text.text, *this, *this, [](SidebarNoteCount& count) {
        // With no owning sidebar the text is empty, the same as having no notes.
        const Sidebar* s = count.owner_as<Sidebar>();
        return s != nullptr ? s->note_count_text.get() : std::string();
    });
}

ItemRect SidebarNoteCount::text_rect() const {
    const Sidebar* s = owner_as<Sidebar>();
    // Returns an empty rectangle when there is no owning sidebar.
    return s != nullptr ? s->note_count_rect() : ItemRect{};
}

}  // namespace mirevox::ui
