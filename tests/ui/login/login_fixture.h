// The login screen alone in a headless window of a given size, measured by the fake text measurer
// (every code point 0.5 x the pixel size wide, a line 1.5 x the pixel size high), with an AppState
// whose callbacks record their calls.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "ui/frame/app_state.h"
#include "ui/pages/login/login_screen.h"
#include "ui/structure/bindings.h"
#include "ui/structure/tree.h"
#include "ui/toolkit/headless.h"

namespace mirevox::ui {
inline void PrintTo(const ItemRect& r, std::ostream* os) {
    *os << "(" << r.x << ", " << r.y << ", " << r.width << " x " << r.height << ")";
}
}  // namespace mirevox::ui

namespace mirevox::ui::testing {

// A root holding a window item and the login screen while nobody is signed in.
struct LoginHost : TreeKind<LoginHost> {
    static constexpr bool is_root = true;
    WindowItem window;
    ConditionalState login;
    static constexpr auto nodes() { return std::array{item<&LoginHost::window>(0), dynamic(1, 0)}; }
    static constexpr auto dynamic_nodes() { return std::array{conditional_node<LoginScreen, &LoginHost::login>()}; }
    void init() {
        bind_inline<bool>(login.condition, *this, this,
                          [](void*, TreeInstance& t) { return !t.app_state().signed_in.get(); });
    }
    ItemRect item_rect(std::uint32_t i) const {
        return i == 0 ? ItemRect{0, 0, window.width.get(), window.height.get()} : ItemRect{};
    }
};

struct LoginFixture {
    std::shared_ptr<HeadlessContext> context = std::make_shared<HeadlessContext>();
    std::shared_ptr<UiSharedGlobals> globals = std::make_shared<UiSharedGlobals>();
    TreeHandle root;
    std::vector<std::string> calls;  // "email_login(e|p)", "browser_login(id)", ...

    explicit LoginFixture(float width = 1200, float height = 800) {
        globals->app_state = make_app_state();
        globals->style = std::make_shared<StyleGlobal>();
        globals->context = context;
        root = create_root<LoginHost>(globals);
        host().window.width.set(width);
        host().window.height.set(height);
        AppState& s = state();
        s.email_login.set_handler([this](const std::string& e, const std::string& p) {
            calls.push_back("email_login(" + e + "|" + p + ")");
        });
        s.browser_login.set_handler([this](const std::string& id) { calls.push_back("browser_login(" + id + ")"); });
        s.cancel_login.set_handler([this] { calls.push_back("cancel_login"); });
        s.open_signup.set_handler([this] { calls.push_back("open_signup"); });
        s.open_password_reset.set_handler([this] { calls.push_back("open_password_reset"); });
        update();
    }
    AppState& state() { return *globals->app_state; }
    LoginHost& host() { return *static_cast<LoginHost*>(root.get()); }
    // Brings the conditional parts and rows up to date, as the window does before a frame.
    void update() { root.table()->update_dynamic_nodes(root.get()); }
    LoginScreen* screen() { return static_cast<LoginScreen*>(host().login.instance.get()); }
    void providers(std::vector<std::string> ids) {
        state().login_providers.set(make_model<std::string>(std::move(ids)));
        update();
    }
    std::size_t row_count() { return screen()->providers.count(); }
    SocialSignInButton& row(std::uint64_t i) {
        return *static_cast<SocialSignInButton*>(screen()->providers.instance_at(i)->get());
    }
    BrowserSignInNotice* notice() { return static_cast<BrowserSignInNotice*>(screen()->notice.instance.get()); }
    LoginErrorBanner* banner() { return static_cast<LoginErrorBanner*>(screen()->banner.instance.get()); }
};

// The rectangle of a node in window coordinates: its own rectangle plus those of the items above
// it, through the dynamic node a part hangs under.
inline ItemRect window_rect(TreeObject* tree, std::uint32_t node) {
    ItemRect r = tree->table()->item_rect(tree, node);
    for (;;) {
        auto nodes = tree->table()->item_tree_nodes(tree);
        std::uint32_t at = node;
        while (at != 0) {
            at = nodes[at].parent_entry;
            const ItemRect p = tree->table()->item_rect(tree, at);
            r.x += p.x;
            r.y += p.y;
        }
        WeakItem up;
        tree->table()->parent_item(tree, up);
        TreeObject* parent = up.tree.peek();
        if (parent == nullptr) return r;
        tree = parent;
        node = parent->table()->item_tree_nodes(parent)[up.index].parent_entry;
        const ItemRect p = parent->table()->item_rect(parent, node);
        r.x += p.x;
        r.y += p.y;
    }
}

inline std::string label_of(TreeObject* tree, std::uint32_t node) {
    std::string out;
    if (!tree->table()->accessible_text(tree, node, LABEL, out)) return "<none>";
    return out;
}

}  // namespace mirevox::ui::testing
