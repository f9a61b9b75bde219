#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <QtGui/QCursor>

#include "tests/ui/frame/frame_fixture.h"
#include "tests/ui_qt/qt_test_support.h"
#include "ui/structure/widget.h"

namespace mirevox::ui::testing {
namespace {

using S = Sidebar;
using E = NavEntry;
using A = AppShell;

constexpr std::uint32_t kAccount = node_of<&A::sidebar, &S::account>();
constexpr std::uint32_t kName = node_of<&A::sidebar, &S::name>();
constexpr std::uint32_t kEmail = node_of<&A::sidebar, &S::email>();
constexpr std::uint32_t kNew = node_of<&A::sidebar, &S::new_entry>();
constexpr std::uint32_t kNewCaption = node_of<&A::sidebar, &S::new_caption>();
constexpr std::uint32_t kChip = node_of<&A::sidebar, &S::hint_chip>();
constexpr std::uint32_t kTalk = node_of<&A::sidebar, &S::talk_entry>();
constexpr std::uint32_t kSpacer = node_of<&A::sidebar, &S::small_spacer>();
constexpr std::uint32_t kList = node_of<&A::sidebar, &S::meeting_list, &E::box>();
constexpr std::uint32_t kListCaption = node_of<&A::sidebar, &S::meeting_list, &E::caption>();
constexpr std::uint32_t kNotes = node_of<&A::sidebar, &S::notes, &E::box>();
constexpr std::uint32_t kNotesCaption = node_of<&A::sidebar, &S::notes, &E::caption>();
constexpr std::uint32_t kSettings = node_of<&A::sidebar, &S::settings, &E::box>();
constexpr std::uint32_t kFlex = node_of<&A::sidebar, &S::flex_spacer>();

class SidebarTest : public FrameTest {
protected:
    Sidebar& sidebar() { return shell().sidebar; }
    ModelHandle<NoteHit> notes(std::size_t n) { return make_model<NoteHit>(std::vector<NoteHit>(n)); }
    const SidebarNoteCount* count() {
        return static_cast<const SidebarNoteCount*>(sidebar().note_count.instance.get());
    }
};

TEST_F(SidebarTest, EntriesKeepTheirPlacesAndTheSpacerTakesTheRest) {
    struct Case {
        std::uint32_t node;
        ItemRect at800;
    };
    const Case cases[] = {
        {kAccount, {14, 14, 208, 44}}, {kNew, {14, 64, 208, 40}},     {kTalk, {14, 110, 208, 40}},
        {kSpacer, {14, 156, 208, 8}},  {kList, {14, 170, 208, 38}},   {kNotes, {14, 214, 208, 38}},
        {kSettings, {14, 258, 208, 38}}, {kFlex, {14, 302, 208, 484}},
    };
    for (int h : {800, 640, 1300}) {
        resize(1200, h);
        for (const Case& c : cases) {
            ItemRect expected = c.at800;
            if (c.node == kFlex) expected.height = static_cast<float>(h) - 14 - 302;
            EXPECT_EQ(window_rect(c.node), expected) << c.node << " at height " << h;
        }
    }
    // Inside the entries: the icon at 12, the caption after it, the chip 10 from the right edge.
    EXPECT_EQ(shell().item_rect(kNewCaption), (ItemRect{36, 0, 102, 40}));
    EXPECT_EQ(shell().item_rect(kChip), (ItemRect{146, 9, 52, 22}));
    EXPECT_EQ(shell().item_rect(kListCaption), (ItemRect{39, 0, 157, 38}));
    EXPECT_EQ(sidebar().vertical_constraints.get().min, 316);
}

TEST_F(SidebarTest, AccountTextsStayOneLineAndFallBackToTheProductName) {
    struct Case {
        const char* name;
        const char* email;
        const char* shown;
    };
    const Case cases[] = {
        {"김미래", "mirae@example.com", "김미래"},
        {"", "mirae@example.com", "미레복스"},
        {"김미래 (Mirevox 제품 디자인 및 사용자 경험 총괄 책임자)",
         "mirae.kim.product.design.lead@very-long-company-domain.example.com",
         "김미래 (Mirevox 제품 디자인 및 사용자 경험 총괄 책임자)"},
        {"<b>굵게</b>", "a&amp;b@example.com", "<b>굵게</b>"},  // plain text, never markup
    };
    for (const Case& c : cases) {
        state().user_name.set(c.name);
        state().user_email.set(c.email);
        backend().sync();
        EXPECT_EQ(sidebar().name.text.get(), c.shown);
        EXPECT_EQ(sidebar().email.text.get(), c.email);
        EXPECT_EQ(window_rect(kAccount).height, 44) << c.name;  // one line each, whatever the length
        EXPECT_EQ(shell().item_rect(kName).width, 164);
        EXPECT_EQ(shell().item_rect(kEmail).width, 164);
        EXPECT_EQ(sidebar().name.overflow.get(), Overflow::Elide);
        EXPECT_EQ(sidebar().email.overflow.get(), Overflow::Elide);
        std::string label;
        ASSERT_TRUE(shell().accessible_text(kName, LABEL, label));
        EXPECT_EQ(label, c.shown);
    }
    // The elided name is drawn inside its 164 px: nothing of it reaches the sidebar's border.
    state().user_name.set(cases[2].name);
    const QImage frame = backend().render(QSize(1200, 800));
    for (int y = 14; y < 48; ++y) EXPECT_EQ(frame.pixelColor(226, y).rgb(), QColor(0xF7F8FA).rgb()) << y;
}

TEST_F(SidebarTest, NavigationEntriesFollowThePageAndThePointer) {
    struct Look {
        QRgb fill;  // at the entry's right end, away from icon and caption
        float blur;
        int weight;
        QRgb icon;
    };
    const Look active{0xFFFFFFFF, 3, 700, 0xFF191F28};
    const Look idle{0xFFF7F8FA, 0, 500, 0xFF4E5968};  // transparent: the sidebar shows through
    struct Case {
        Page page;
        const Look* list;
        const Look* notes;
        const Look* settings;
    };
    const Case cases[] = {{Page::home, &active, &idle, &idle},     {Page::notes, &idle, &active, &idle},
                          {Page::settings, &idle, &idle, &active}, {Page::new_meeting, &idle, &idle, &idle},
                          {Page::talk, &idle, &idle, &idle},       {Page::meeting, &idle, &idle, &idle},
                          {Page::none, &idle, &idle, &idle}};
    for (const Case& c : cases) {
        show_page(c.page);
        const QImage frame = backend().render(QSize(1200, 800));
        const std::pair<const NavEntry*, const Look*> entries[] = {
            {&sidebar().meeting_list, c.list}, {&sidebar().notes, c.notes}, {&sidebar().settings, c.settings}};
        int y = 170;
        for (const auto& [e, look] : entries) {
            SCOPED_TRACE(::testing::Message() << c.page << " entry at " << y);
            EXPECT_EQ(frame.pixelColor(215, y + 19).rgba(), look->fill);
            EXPECT_EQ(e->shadow.blur.get(), look->blur);
            EXPECT_EQ(e->caption.font_weight.get(), look->weight);
            EXPECT_EQ(e->caption.color.get(), Color::rgb(0x191F28));
            EXPECT_EQ(e->icon.colorize.get(), Color{look->icon});
            y += 44;
        }
    }
    // Hover: an idle entry turns #EEF0F3, the active one stays white; the action entries darken.
    show_page(Page::home);
    struct HoverCase {
        float y;
        QRgb fill;
    };
    for (const HoverCase& h : {HoverCase{233, 0xFFEEF0F3}, HoverCase{189, 0xFFFFFFFF}, HoverCase{84, 0xFF2A60E8},
                               HoverCase{130, 0xFFF2F4F6}}) {
        hover(215, h.y);
        EXPECT_EQ(pixel(215, static_cast<int>(h.y)).rgba(), h.fill) << h.y;
    }
    for (float y : {84.0f, 130.0f, 189.0f, 233.0f, 277.0f}) {  // every entry shows the pointer cursor
        hover(215, y);
        EXPECT_EQ(backend().window().cursor().shape(), Qt::PointingHandCursor) << y;
    }
    hover(700, 500);  // off every entry: back to the resting looks and the arrow
    EXPECT_EQ(backend().window().cursor().shape(), Qt::ArrowCursor);
    EXPECT_EQ(pixel(215, 84).rgba(), 0xFF2F6BFFu);
    EXPECT_EQ(pixel(215, 130).rgba(), 0xFFFFFFFFu);
    EXPECT_EQ(pixel(215, 233).rgba(), 0xFFF7F8FAu);
}

TEST_F(SidebarTest, EachEntryWritesItsPageAndOnlyTheMeetingListRefreshes) {
    struct Case {
        float y;
        Page from;
        bool live;
        Page page;
        std::vector<std::string> raised;
    };
    const Case cases[] = {
        {84, Page::home, false, Page::new_meeting, {}},
        {130, Page::home, false, Page::talk, {}},
        {189, Page::notes, false, Page::home, {"refresh()"}},
        {189, Page::home, false, Page::home, {"refresh()"}},  // again on the page shown: refresh again
        {233, Page::home, false, Page::notes, {}},
        {277, Page::home, false, Page::settings, {}},
        {84, Page::meeting, true, Page::meeting, {}},  // back to the meeting that runs
        {130, Page::meeting, true, Page::talk, {}},
        {400, Page::home, false, Page::home, {}},  // the flexible spacer does nothing
        {30, Page::home, false, Page::home, {}},   // nor does the account block
    };
    for (const Case& c : cases) {
        show_page(c.from);
        state().live.set(c.live);
        raised.clear();
        click(100, c.y);
        EXPECT_EQ(state().page.get(), c.page) << c.y << " from " << c.from;
        EXPECT_EQ(raised, c.raised) << c.y << " from " << c.from;
    }
    // The same through the window's own mouse events, as the platform delivers them.
    show_page(Page::home);
    raised.clear();
    ::mirevox::ui::testing::click(backend().window(), QPointF(100, 277));
    EXPECT_EQ(state().page.get(), Page::settings);
    EXPECT_TRUE(raised.empty());

    // "회의 목록" writes the page before it raises refresh.
    show_page(Page::notes);
    Page page_seen = Page::none;
    state().refresh.set_handler([&] { page_seen = state().page.get(); });
    click(100, 189);
    EXPECT_EQ(page_seen, Page::home);
}

// "새 회의" leads back to a meeting that connects or runs, whatever entries the user clicked
// since (the talk entry included), until it ends; a talk that runs does not change it (the talk
// has its own entry). What runs is the session's own kind, not the page seen last.
TEST_F(SidebarTest, NewMeetingLeadsBackToTheMeetingThatRuns) {
    constexpr float kTalkY = 130, kListY = 189, kNotesY = 233, kSettingsY = 277;
    struct Step {
        const char* what;
        bool talk, connecting, live;
        std::vector<float> visits;  // entries clicked after the session's page showed
        Page leads_to;
    } const steps[] = {
        {"meeting connecting, list", false, true, false, {kListY}, Page::meeting},
        {"meeting live, talk entry", false, false, true, {kTalkY}, Page::meeting},
        {"meeting live, talk entry then list", false, false, true, {kTalkY, kListY}, Page::meeting},
        {"meeting live, notes then settings", false, false, true, {kNotesY, kSettingsY}, Page::meeting},
        {"meeting live, nowhere", false, false, true, {}, Page::meeting},
        {"meeting ended", false, false, false, {kTalkY, kListY}, Page::new_meeting},
        {"talk live, list", true, false, true, {kListY}, Page::new_meeting},
        {"talk connecting, notes", true, true, false, {kNotesY}, Page::new_meeting},
        {"talk ended", true, false, false, {kListY}, Page::new_meeting},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.what);
        state().session_is_talk.set(s.talk);
        state().connecting.set(s.connecting);
        state().live.set(s.live);
        show_page(s.talk ? Page::talk : Page::meeting);
        for (float y : s.visits) click(100, y);
        click(100, 84);
        EXPECT_EQ(state().page.get(), s.leads_to);
    }
}

TEST_F(SidebarTest, NoteCountFollowsTheListedNotes) {
    EXPECT_EQ(count(), nullptr);  // no folder, no model: no count and the caption reaches the padding
    EXPECT_EQ(shell().item_rect(kNotesCaption), (ItemRect{39, 0, 157, 38}));

    struct Case {
        std::size_t rows;
        const char* text;
    };
    float previous_width = 0;
    for (const Case& c : {Case{1, "1"}, Case{3, "3"}, Case{128, "128"}, Case{120000, "120000"}}) {
        state().notes.set(notes(c.rows));
        backend().sync();
        ASSERT_NE(count(), nullptr) << c.rows;
        EXPECT_EQ(count()->text.text.get(), c.text);
        const ItemRect r = const_cast<SidebarNoteCount*>(count())->item_rect(0);
        EXPECT_FLOAT_EQ(r.x + r.width, 196) << c.text;  // 12 from the entry's right edge
        EXPECT_EQ(r.y, 0);
        EXPECT_EQ(r.height, 38);
        EXPECT_GT(r.width, previous_width);  // more digits widen the count and narrow the caption
        previous_width = r.width;
        const ItemRect caption = shell().item_rect(kNotesCaption);
        EXPECT_FLOAT_EQ(caption.x + caption.width + 10, r.x);
        EXPECT_EQ(count()->text.color.get(), Color::rgb(0x8B95A1));
        EXPECT_EQ(count()->text.font_size.get(), 12);
    }
    // A search that finds nothing: an empty model; then no model at all.
    state().notes.set(notes(0));
    backend().sync();
    EXPECT_EQ(count(), nullptr);
    EXPECT_EQ(shell().item_rect(kNotesCaption).width, 157);
    state().notes.set(notes(2));
    backend().sync();
    const TreeWeak first = sidebar().note_count.instance.downgrade();
    state().notes.set(nullptr);
    backend().sync();
    EXPECT_FALSE(first.alive());
    // Rows added to the same model are counted too.
    auto model = std::make_shared<VectorModel<NoteHit>>();
    state().notes.set(model);
    backend().sync();
    EXPECT_EQ(count(), nullptr);
    model->push_back(NoteHit{});
    backend().sync();
    ASSERT_NE(count(), nullptr);
    EXPECT_EQ(count()->text.text.get(), "1");
}

TEST_F(SidebarTest, AccessibleItemsAreTheLogoTextsAndIcons) {
    show_page(Page::home);
    struct Item {
        std::uint8_t role;
        std::string label;
    };
    std::vector<Item> shown;
    for (const auto& n : backend().accessible_nodes())
        if (n.rect.x() < 236) shown.push_back({n.role, n.label});
    const std::vector<std::pair<std::uint8_t, std::string>> expected = {
        {ROLE_IMAGE, ""},      {ROLE_TEXT, "김미래"},   {ROLE_TEXT, "mirae@example.com"}, {ROLE_IMAGE, ""},
        {ROLE_TEXT, "새 회의"}, {ROLE_TEXT, "Ctrl N"},   {ROLE_IMAGE, ""},                 {ROLE_TEXT, "대화 통역"},
        {ROLE_IMAGE, ""},      {ROLE_TEXT, "회의 목록"}, {ROLE_IMAGE, ""},                 {ROLE_TEXT, "내 노트"},
        {ROLE_IMAGE, ""},      {ROLE_TEXT, "설정"},
    };
    ASSERT_EQ(shown.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(shown[i].role, expected[i].first) << i;
        EXPECT_EQ(shown[i].label, expected[i].second) << i;
    }
    // The shell's own items and the touch areas have no role and no text.
    std::string out;
    for (std::uint32_t node : {0u, 1u, 2u, node_of<&A::sidebar, &S::new_touch>()}) {
        EXPECT_EQ(shell().item_role(node), ROLE_NONE);
        EXPECT_FALSE(shell().accessible_text(node, LABEL, out));
    }
}

}  // namespace
}  // namespace mirevox::ui::testing
