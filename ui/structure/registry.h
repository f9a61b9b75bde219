// The registry of the window's 48 item trees: the number by which components refer to a tree, its
// name, its kind and the tree it hangs under.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

namespace mirevox::ui {

// Stable numbers by which components and the registry's parent fields refer to a tree; they run
// from 0 to 48 with 39 unassigned, so the values are not contiguous, and each fits the uint8_t
// base.
enum class TreeNo : std::uint8_t {
    LanguageSelectorLabel = 0,
    LanguageSelectorPopup = 1,
    LanguageSelectorRow = 2,
    TranscriptSecondaryLine = 3,
    TranscriptPendingHint = 4,
    TalkErrorLine = 5,
    TalkStatusLine = 6,
    FaceToFaceView = 7,
    ViewModeToggle = 8,
    TalkListView = 9,
    SummaryPanel = 10,
    TalkLevelMeter = 11,
    FaceToFaceRowA = 12,
    FaceToFaceRowB = 13,
    TalkEmptyState = 14,
    TalkRow = 15,
    TalkRowSecondaryLine = 16,
    BrowserSignInOverlay = 17,
    SocialSignInButton = 18,
    LoginErrorBanner = 19,
    Segment = 20,
    MeetingTranscriptRow = 21,
    SuggestionCard = 22,
    SuggestionMeaning = 23,
    SuggestionSources = 24,
    MainWindow = 25,
    AppShell = 26,
    LoginScreen = 27,
    RootOverlay = 28,
    SessionHeader = 29,
    NewMeetingPage = 30,
    MeetingListPage = 31,
    TalkPage = 32,
    NotesPage = 33,
    LiveMeetingPage = 34,
    SettingsPage = 35,
    TextFieldPlaceholder = 36,
    NewMeetingError = 37,
    SidebarNoteCount = 38,
    MeetingListEmptyState = 40,
    MeetingDetailPlaceholder = 41,
    MeetingDetail = 42,
    MeetingRow = 43,
    VaultBar = 44,
    NoteCount = 45,
    NoteSearch = 46,
    NoteRow = 47,
    PermissionRow = 48,
};

// In the table below only MainWindow is a Root and only LanguageSelectorPopup is a Popup; Page is
// used just for the six pages hanging under AppShell (26).
enum class TreeRole : std::uint8_t { Root, Page, Part, Row, Popup };

// Only MainWindow carries this parent, marking it as the top of the hierarchy.
inline constexpr int kNoParent = -1;
// Negative like kNoParent, so neither marker can collide with a registry number in 0..48; used by
// entries 0, 1, 20 and 36, whose real parent depends on where the widget is placed.
inline constexpr int kWidgetParent = -2;  // belongs to a reusable widget, hangs under its host

// Following parent numbers walks up the hierarchy, e.g. TalkRow (15) → 9 TalkListView → 32
// TalkPage → 26 AppShell → 25 MainWindow → kNoParent.
struct RegistryEntry {
    TreeNo number;
    std::string_view name;
    TreeRole role;
    int parent;  // registry number, kNoParent or kWidgetParent
};

// One entry per TreeNo value, in ascending number order; because 39 is skipped, the array index
// equals the number only up to 38 (index 39 holds number 40), so lookups should go through
// registry_entry rather than indexing by number.
inline constexpr std::array<RegistryEntry, 48> kTreeRegistry{{
    {TreeNo::LanguageSelectorLabel, "LanguageSelectorLabel", TreeRole::Part, kWidgetParent},
    {TreeNo::LanguageSelectorPopup, "LanguageSelectorPopup", TreeRole::Popup, kWidgetParent},
    {TreeNo::LanguageSelectorRow, "LanguageSelectorRow", TreeRole::Row, 1},
    {TreeNo::TranscriptSecondaryLine, "TranscriptSecondaryLine", TreeRole::Part, 21},
    {TreeNo::TranscriptPendingHint, "TranscriptPendingHint", TreeRole::Part, 21},
    {TreeNo::TalkErrorLine, "TalkErrorLine", TreeRole::Part, 32},
    {TreeNo::TalkStatusLine, "TalkStatusLine", TreeRole::Part, 32},
    {TreeNo::FaceToFaceView, "FaceToFaceView", TreeRole::Part, 32},
    {TreeNo::ViewModeToggle, "ViewModeToggle", TreeRole::Part, 32},
    {TreeNo::TalkListView, "TalkListView", TreeRole::Part, 32},
    {TreeNo::SummaryPanel, "SummaryPanel", TreeRole::Part, 32},
    {TreeNo::TalkLevelMeter, "TalkLevelMeter", TreeRole::Part, 32},
    {TreeNo::FaceToFaceRowA, "FaceToFaceRowA", TreeRole::Row, 7},
    {TreeNo::FaceToFaceRowB, "FaceToFaceRowB", TreeRole::Row, 7},
    {TreeNo::TalkEmptyState, "TalkEmptyState", TreeRole::Part, 9},
    {TreeNo::TalkRow, "TalkRow", TreeRole::Row, 9},
    {TreeNo::TalkRowSecondaryLine, "TalkRowSecondaryLine", TreeRole::Part, 15},
    {TreeNo::BrowserSignInOverlay, "BrowserSignInOverlay", TreeRole::Part, 27},
    {TreeNo::SocialSignInButton, "SocialSignInButton", TreeRole::Row, 27},
    {TreeNo::LoginErrorBanner, "LoginErrorBanner", TreeRole::Part, 27},
    {TreeNo::Segment, "Segment", TreeRole::Row, kWidgetParent},
    {TreeNo::MeetingTranscriptRow, "MeetingTranscriptRow", TreeRole::Row, 34},
    {TreeNo::SuggestionCard, "SuggestionCard", TreeRole::Row, 34},
    {TreeNo::SuggestionMeaning, "SuggestionMeaning", TreeRole::Part, 22},
    {TreeNo::SuggestionSources, "SuggestionSources", TreeRole::Part, 22},
    {TreeNo::MainWindow, "MainWindow", TreeRole::Root, kNoParent},
    {TreeNo::AppShell, "AppShell", TreeRole::Part, 25},
    {TreeNo::LoginScreen, "LoginScreen", TreeRole::Part, 25},
    {TreeNo::RootOverlay, "RootOverlay", TreeRole::Part, 25},
    {TreeNo::SessionHeader, "SessionHeader", TreeRole::Part, 26},
    {TreeNo::NewMeetingPage, "NewMeetingPage", TreeRole::Page, 26},
    {TreeNo::MeetingListPage, "MeetingListPage", TreeRole::Page, 26},
    {TreeNo::TalkPage, "TalkPage", TreeRole::Page, 26},
    {TreeNo::NotesPage, "NotesPage", TreeRole::Page, 26},
    {TreeNo::LiveMeetingPage, "LiveMeetingPage", TreeRole::Page, 26},
    {TreeNo::SettingsPage, "SettingsPage", TreeRole::Page, 26},
    {TreeNo::TextFieldPlaceholder, "TextFieldPlaceholder", TreeRole::Part, kWidgetParent},
    {TreeNo::NewMeetingError, "NewMeetingError", TreeRole::Part, 30},
    {TreeNo::SidebarNoteCount, "SidebarNoteCount", TreeRole::Part, 26},
    {TreeNo::MeetingListEmptyState, "MeetingListEmptyState", TreeRole::Part, 31},
    {TreeNo::MeetingDetailPlaceholder, "MeetingDetailPlaceholder", TreeRole::Part, 31},
    {TreeNo::MeetingDetail, "MeetingDetail", TreeRole::Part, 31},
    {TreeNo::MeetingRow, "MeetingRow", TreeRole::Row, 31},
    {TreeNo::VaultBar, "VaultBar", TreeRole::Part, 33},
    {TreeNo::NoteCount, "NoteCount", TreeRole::Part, 33},
    {TreeNo::NoteSearch, "NoteSearch", TreeRole::Part, 33},
    {TreeNo::NoteRow, "NoteRow", TreeRole::Row, 33},
    {TreeNo::PermissionRow, "PermissionRow", TreeRole::Row, 35},
}};

// The entry of a registry number, or null (39 and anything above 48 are not trees).
constexpr const RegistryEntry* registry_entry(int number) {
    // Linear scan over all 48 entries; being constexpr, it can resolve numbers at compile time,
    // and the returned pointer refers into the static table, so it never dangles.
    for (const auto& e : kTreeRegistry)
        if (static_cast<int>(e.number) == number) return &e;
    // Also reached for negative input, so passing an entry's parent field straight in yields null
    // for both kNoParent and kWidgetParent.
    return nullptr;
}

}  // namespace mirevox::ui
