/*
 * Tests the app shell on the frame fixture: a 236-wide sidebar beside a page column that holds the
 * session header and at most one page, chosen by the page value. It checks every page value at
 * 1200 × 800 and 960 × 640 and which instances survive a page switch or signing out. It also
 * checks how the shell's size constraints add the sidebar to the column's, and it checks
 * page_column_children's table directly.
 */
#include <gtest/gtest.h>

#include <string>

#include "tests/ui/frame/frame_fixture.h"

namespace mirevox::ui::testing {
namespace {

constexpr float kSidebar = 236;

// The page slots in the order that Case::slot indexes, the same order as page_column_children's
// entries after the leading header entry.
ConditionalState AppShell::*const kPages[] = {&AppShell::meeting_list_page, &AppShell::new_meeting_page,
                                              &AppShell::live_meeting_page, &AppShell::talk_page,
                                              &AppShell::notes_page,        &AppShell::settings_page};

class ShellTest : public FrameTest {};

TEST_F(ShellTest, EveryPageValueAtBothWindowSizesPlacesSidebarHeaderAndPage) {
    struct Case {
        Page page;
        int slot;  // index into kPages; -1: no page
        bool header;
    };
    const Case cases[] = {{Page::home, 0, true},  {Page::new_meeting, 1, true}, {Page::meeting, 2, false},
                          {Page::talk, 3, false}, {Page::notes, 4, true},       {Page::settings, 5, true},
                          {Page::none, -1, true}};
    for (const auto& [w, h] : {std::pair{1200, 800}, std::pair{960, 640}}) {
        resize(w, h);
        const float fw = static_cast<float>(w);
        const float fh = static_cast<float>(h);
        for (const Case& c : cases) {
            SCOPED_TRACE(::testing::Message() << "page " << c.page << " at " << w);
            show_page(c.page);
            // The shell root fills the window, the sidebar spans its full height and the page
            // column takes the rest, 964 wide at 1200.
            EXPECT_EQ(shell().item_rect(0), (ItemRect{0, 0, fw, fh}));
            EXPECT_EQ(shell().item_rect(node_of<&AppShell::sidebar, &Sidebar::root>()), (ItemRect{0, 0, kSidebar, fh}));
            EXPECT_EQ(shell().item_rect(node_of<&AppShell::page_column>()), (ItemRect{kSidebar, 0, fw - kSidebar, fh}));
            EXPECT_EQ(static_cast<bool>(shell().header.instance), c.header);
            if (c.header) {
                // The header is 60 high at the top of the page column.
                EXPECT_EQ(child_rect(shell().header), (ItemRect{kSidebar, 0, fw - kSidebar, 60}));
            }
            for (int i = 0; i < 6; ++i) {
                const ConditionalState& slot = shell().*kPages[i];
                // Only the slot named by the case holds an instance, and Page::none leaves all six
                // empty.
                ASSERT_EQ(static_cast<bool>(slot.instance), i == c.slot) << i;
                if (i != c.slot) continue;
                const float top = c.header ? 60.0f : 0.0f;
                // A page fills the column below the header, or all of it without one: at 1200 ×
                // 800 with a header, {236, 60, 964, 740}.
                EXPECT_EQ(child_rect(slot), (ItemRect{kSidebar, top, fw - kSidebar, fh - top}));
            }
        }
    }
}

TEST_F(ShellTest, PageSwitchesKeepTheHeaderAndRebuildPages) {
    show_page(Page::home);
    // Weak handles watch the instances without holding them, so alive() tells whether a switch
    // dropped them.
    const TreeWeak header = shell().header.instance.downgrade();
    const TreeWeak home = shell().meeting_list_page.instance.downgrade();
    for (Page page : {Page::new_meeting, Page::notes, Page::settings, Page::none}) {
        show_page(page);
        // Each of these page values has a header, so one header instance lasts through all the
        // switches.
        EXPECT_EQ(shell().header.instance.get(), header.peek()) << page;
    }
    EXPECT_FALSE(home.alive());  // leaving a page drops it with everything it held

    show_page(Page::notes);
    const TreeWeak notes = shell().notes_page.instance.downgrade();
    show_page(Page::meeting);  // the header and the notes page go, the live page comes
    EXPECT_FALSE(header.alive());
    EXPECT_FALSE(notes.alive());
    ASSERT_TRUE(shell().live_meeting_page.instance);

    show_page(Page::talk);
    EXPECT_FALSE(shell().header.instance);
    EXPECT_FALSE(shell().live_meeting_page.instance);

    show_page(Page::home);  // a new header and a new page
    ASSERT_TRUE(shell().header.instance);
    ASSERT_TRUE(shell().meeting_list_page.instance);
    EXPECT_TRUE(raised.empty());  // routing raises nothing
    EXPECT_EQ(state().page.get(), Page::home);

    // Browsing to another page while a session runs: the header is back, its start button off.
    state().live.set(true);
    show_page(Page::meeting);
    // Passing through the meeting page drops the header, so the header on new_meeting is a new one
    // that reads the live flag.
    show_page(Page::new_meeting);
    const auto* h = static_cast<const SessionHeader*>(shell().header.instance.get());
    ASSERT_NE(h, nullptr);
    EXPECT_FALSE(h->start.enabled.get());
}

TEST_F(ShellTest, ShellConstraintsAddTheSidebarToThePageColumn) {
    show_page(Page::none);  // the header alone
    TreeObject* header = shell().header.instance.get();
    // Index 0 of the constraints is horizontal and index 1 vertical.
    const LayoutConstraints header_h = header->table()->layout_constraints(header, 0);
    const LayoutConstraints h = shell().layout_constraints(0);
    // With the header alone, the shell's minimum width is the sidebar plus the header's minimum.
    EXPECT_FLOAT_EQ(h.min, kSidebar + header_h.min);
    EXPECT_LE(h.min, 960);  // the smallest window still fits the header
    show_page(Page::talk);  // the talk page: its language row asks for 310 + the 48 margins
    EXPECT_EQ(shell().layout_constraints(0).min, kSidebar + 358);
    show_page(Page::meeting);  // the live meeting page: its left column's minimum and the 320 panel
    TreeObject* live = shell().live_meeting_page.instance.get();
    // On the live page, the column's minimum is that page's own minimum.
    EXPECT_FLOAT_EQ(shell().layout_constraints(0).min, kSidebar + live->table()->layout_constraints(live, 0).min);
    EXPECT_LE(shell().layout_constraints(0).min, 960);
    const LayoutConstraints v = shell().layout_constraints(1);
    EXPECT_EQ(v.min, 316);  // the sidebar's column: 28 + 6 x 7 + 44 + 40 + 40 + 8 + 3 x 38
    EXPECT_EQ(v.max, kMaxFloat);
}

TEST_F(ShellTest, SigningOutDropsTheShellWithItsParts) {
    show_page(Page::notes);
    const TreeWeak page = shell().notes_page.instance.downgrade();
    state().signed_in.set(false);
    backend().sync();
    // Signing out removes the shell and everything under it but leaves the page value as it was.
    EXPECT_FALSE(window->root().shell.instance);
    EXPECT_FALSE(page.alive());
    EXPECT_EQ(state().page.get(), Page::notes);
}

TEST(PageColumnChildren, HeaderOnEveryValueButTheLivePagesAndAtMostOnePage) {
    // Entry 0 is the header and entries 1 to 6 are the page slots in kPages order; each value
    // turns on at most one page.
    EXPECT_EQ(page_column_children(Page::home), (std::array{true, true, false, false, false, false, false}));
    EXPECT_EQ(page_column_children(Page::meeting), (std::array{false, false, false, true, false, false, false}));
    EXPECT_EQ(page_column_children(Page::talk), (std::array{false, false, false, false, true, false, false}));
    EXPECT_EQ(page_column_children(Page::none), (std::array{true, false, false, false, false, false, false}));
}

}  // namespace
}  // namespace mirevox::ui::testing
