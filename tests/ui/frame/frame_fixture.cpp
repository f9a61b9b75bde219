/*
 * Implements the frame fixture. SetUp creates the main window, puts a recorder on each listed
 * AppState callback that appends "name(arguments)" to raised, signs a user in and sizes the
 * window. The geometry reads turn item rectangles, which are relative to their parent, into window
 * coordinates. The input helpers drive the Qt backend and then sync, so state written by a click
 * shows at once.
 */
#include "tests/ui/frame/frame_fixture.h"

#include <QtGui/QImage>

namespace mirevox::ui::testing {

namespace {
// Formats a call as name(a,b): string-like arguments go in as they are, enums as their underlying
// integer, the rest through std::to_string; select_meeting with 3 gives "select_meeting(3)", and
// ask gives "ask()".
template <class... A>
std::string call_text(const char* name, const A&... args) {
    std::string s = std::string(name) + "(";
    bool first = true;
    // With no arguments the fold below is empty and never calls add.
    [[maybe_unused]] auto add = [&](const auto& a) {
        if (!first) s += ",";
        first = false;
        using Arg = std::decay_t<decltype(a)>;
        if constexpr (std::is_convertible_v<Arg, std::string>) s += a;
        else if constexpr (std::is_enum_v<Arg>) s += std::to_string(static_cast<std::underlying_type_t<Arg>>(a));
        else s += std::to_string(a);
    };
    (add(args), ...);
    return s + ")";
}
}  // namespace

void FrameTest::SetUp() {
    auto created = MainWindow::create();
    // ASSERT ends the set-up at once if the window cannot be created, with the error text as the
    // message.
    ASSERT_TRUE(created) << created.error();
    window = *created;
    AppState& s = state();
    auto record = [this](auto& cb, const char* name) {
        cb.set_handler([this, name](const auto&... args) { raised.push_back(call_text(name, args...)); });
    };
    record(s.ask, "ask");
    record(s.cancel_login, "cancel_login");
    record(s.email_login, "email_login");
    record(s.browser_login, "browser_login");
    record(s.open_password_reset, "open_password_reset");
    record(s.select_meeting, "select_meeting");
    record(s.open_signup, "open_signup");
    record(s.open_web_path, "open_web_path");
    record(s.pick_vault, "pick_vault");
    record(s.refresh, "refresh");
    record(s.note_search, "note_search");
    record(s.my_lang_changed, "my_lang_changed");
    record(s.talk_layout_changed, "talk_layout_changed");
    record(s.their_lang_changed, "their_lang_changed");
    record(s.logout, "logout");
    record(s.restart_meeting, "restart_meeting");
    record(s.start_meeting, "start_meeting");
    record(s.start_talk, "start_talk");
    record(s.end_session, "end_session");
    record(s.suggest_now, "suggest_now");
    record(s.disconnect_vault, "disconnect_vault");
    // The user is signed in before the closing resize, which brings the parts up to date at the
    // default size.
    s.user_name.set("김미래");
    s.user_email.set("mirae@example.com");
    s.signed_in.set(true);
    resize(width, height);
}

void FrameTest::resize(int w, int h) {
    width = w;
    height = h;
    backend().resized(QSize(w, h));
}

void FrameTest::show_page(Page page) {
    state().page.set(page);
    backend().sync();
}

AppShell& FrameTest::shell() {
    TreeObject* t = window->root().shell.instance.get();
    if (t == nullptr) ADD_FAILURE() << "no shell";
    return *static_cast<AppShell*>(t);
}

ItemRect FrameTest::window_rect(std::uint32_t node) {
    const auto& nodes = tree_shape<AppShell>.nodes;
    ItemRect r = shell().item_rect(node);
    // Walks up parent_entry to the root, adding each ancestor's offset, the root's included; node
    // 0 comes back unchanged.
    for (std::uint32_t n = node; n != 0;) {
        n = nodes[n].parent_entry;
        const ItemRect p = shell().item_rect(n);
        r.x += p.x;
        r.y += p.y;
    }
    return r;
}

ItemRect FrameTest::child_rect(const ConditionalState& slot) {
    if (!slot.instance) return {};
    TreeObject* t = slot.instance.get();
    // The child's root item, node 0 of its own table, is relative to the page column, so only the
    // column's offset is added.
    ItemRect r = t->table()->item_rect(t, 0);
    const ItemRect column = shell().item_rect(node_of<&AppShell::page_column>());
    r.x += column.x;
    r.y += column.y;
    return r;
}

// Each call renders a whole new frame at the current size to read a single pixel.
QColor FrameTest::pixel(int x, int y) { return backend().render(QSize(width, height)).pixelColor(x, y); }

void FrameTest::hover(float x, float y) { backend().pointer_move(QPointF(x, y), false); }

void FrameTest::click(float x, float y) {
    backend().pointer_press(QPointF(x, y));
    backend().pointer_release(QPointF(x, y));
    backend().sync();
}

}  // namespace mirevox::ui::testing
