#include "ui/pages/login/login_screen.h"

#include <algorithm>

#include "assets/assets.h"
#include "ui/frame/app_state.h"
#include "ui/structure/bindings.h"
#include "ui/structure/text_part.h"

namespace mirevox::ui {

namespace {

using S = LoginScreen;

template <auto M>
constexpr std::uint32_t node() {
    return S::node_of<M>();
}

constexpr float kFieldHeight = 44;
constexpr float kButtonHeight = 48;
constexpr float kDividerSpacing = 10;
constexpr float kLinkSpacing = 18;

S& of(void* p) { return *static_cast<S*>(p); }

LayoutConstraints text_v(S& s, std::uint32_t n, float width = -1) { return measure_text_part(s, n, 1, width); }
LayoutConstraints text_h(S& s, std::uint32_t n) { return measure_text_part(s, n, 0, -1); }

LayoutConstraints fixed(float size) {
    LayoutConstraints c;
    c.min = c.max = c.preferred = size;
    return c;
}

// A cell whose height is at least `least`, otherwise the given constraints.
LayoutConstraints at_least(LayoutConstraints c, float least) {
    c.min = std::max(c.min, least);
    c.max = std::max(c.max, c.min);
    c.stretch = std::min(c.stretch, 1.0f);
    return c;
}

// A line that takes what the divider's text leaves.
LayoutConstraints divider_line() {
    LayoutConstraints c;
    c.stretch = 1;
    return c;
}

std::vector<float> solve_row(std::span<const LayoutConstraints> cells, BoxParams p, float width) {
    std::vector<float> out(cells.size() * 2);
    solve_along(cells, p, width, out);
    return out;
}

void set_text(TextItem& t, std::string_view text, float size, int weight, std::uint32_t colour) {
    t.text.set(std::string(text));
    t.font_size.set(size);
    t.font_weight.set(weight);
    t.color.set(Color::rgb(colour));
}

}  // namespace

FormColumnCells LoginScreen::measure_column() {
    FormColumnCells out;
    auto add = [&](FormCell c, LayoutConstraints v) {
        out.entries[static_cast<std::size_t>(c)] = BoxEntry{false, 1};
        out.cells.push_back(v);
    };
    auto add_group = [&](FormCell c, std::uint64_t count, auto&& instance) {
        out.entries[static_cast<std::size_t>(c)] = BoxEntry{true, static_cast<std::uint32_t>(count)};
        for (std::uint64_t i = 0; i < count; ++i) {
            const TreeHandle* h = instance(i);
            out.cells.push_back(h != nullptr ? h->table()->layout_constraints(h->get(), 1) : LayoutConstraints{});
        }
    };
    auto conditional = [](const ConditionalState& s) {
        return [&s](std::uint64_t) { return s.instance ? &s.instance : nullptr; };
    };

    add(FormCell::Logo, fixed(64));
    add(FormCell::Tagline, text_v(*this, node<&S::tagline>(), kColumnWidth));
    add(FormCell::Sentence, text_v(*this, node<&S::sentence>()));
    LayoutConstraints spacer;
    spacer.min = spacer.max = 6;
    spacer.stretch = 1;
    add(FormCell::Spacer, spacer);
    const IndexRange rows = providers.range();
    add_group(FormCell::Providers, rows.end - rows.start, [&](std::uint64_t i) { return providers.instance_at(i); });
    add_group(FormCell::Notice, conditional_range(notice).end, conditional(notice));
    add(FormCell::Divider, at_least(text_v(*this, node<&S::divider_text>()), 1));
    add(FormCell::Email, at_least(LayoutConstraints{}, kFieldHeight));
    add(FormCell::Password, at_least(LayoutConstraints{}, kFieldHeight));
    add_group(FormCell::Banner, conditional_range(banner).end, conditional(banner));
    add(FormCell::Button, at_least(LayoutConstraints{}, kButtonHeight));
    const LayoutConstraints link_cells_v[] = {text_v(*this, node<&S::sign_up>()), text_v(*this, node<&S::reset>())};
    add(FormCell::Links, combine_across(link_cells_v, BoxParams{}));
    add(FormCell::Help, text_v(*this, node<&S::help>(), kColumnWidth));
    return out;
}

void LoginScreen::init() {
    background.background.set(Color::rgb(0xF5F6F8));
    logo.source.set(Image{assets::LOGO_PNG});
    set_text(tagline, LOGIN_TAGLINE, 26, 800, 0x191F28);
    tagline.h_align.set(HAlign::Center);
    tagline.width.set(kColumnWidth);
    set_text(sentence, LOGIN_SENTENCE, 14, 400, 0x8B95A1);
    sentence.h_align.set(HAlign::Center);
    sentence.width.set(kColumnWidth);
    left_line.background.set(Color::rgb(0xE5E8EB));
    right_line.background.set(Color::rgb(0xE5E8EB));
    set_text(divider_text, LOGIN_DIVIDER, 12, 400, 0x8B95A1);
    divider_text.v_align.set(VAlign::Center);
    set_text(sign_up, "회원가입", 13, 600, 0x2F6BFF);
    sign_up.v_align.set(VAlign::Center);
    set_text(reset, "비밀번호 찾기", 13, 400, 0x4E5968);
    reset.v_align.set(VAlign::Center);
    set_text(help, LOGIN_HELP, 12, 400, 0x8B95A1);
    help.h_align.set(HAlign::Center);
    help.width.set(kColumnWidth);
    sign_up_touch.cursor.set(CursorShape::Pointer);
    reset_touch.cursor.set(CursorShape::Pointer);
    sign_up_touch.clicked.set_handler([this] { sign_up_clicked(); });
    reset_touch.clicked.set_handler([this] { password_reset_clicked(); });

    for (RectangleItem* frame : {&email_frame, &password_frame}) {
        frame->background.set(Color::rgb(0xFFFFFF));
        frame->border_width.set(1);
        frame->border_radius.set(10);
    }
    bind_expression<Brush>(email_frame.border_color, *this, this, [](void* p) -> Brush {
        return Color::rgb(of(p).email_input.has_focus.get() ? 0x2F6BFF : 0xE5E8EB);
    });
    bind_expression<Brush>(password_frame.border_color, *this, this, [](void* p) -> Brush {
        return Color::rgb(of(p).password_input.has_focus.get() ? 0x2F6BFF : 0xE5E8EB);
    });
    for (TextInputItem* in : {&email_input, &password_input}) in->font_size.set(15);
    password_input.password.set(true);
    password_input.accepted.set_handler([this](const std::string&) { login_clicked(); });

    button_face.border_radius.set(10);
    bind_expression<Brush>(button_face.background, *this, this, [](void* p) -> Brush {
        S& s = of(p);
        if (!s.button_touch.enabled.get()) return Color::rgb(0xD1D6DB);
        if (s.button_touch.pressed.get()) return Color::rgb(0x1F55D6);
        return Color::rgb(s.button_touch.has_hover.get() ? 0x2A60E8 : 0x2F6BFF);
    });
    set_text(button_label, "", 15, 600, 0xFFFFFF);
    button_label.h_align.set(HAlign::Center);
    button_label.v_align.set(VAlign::Center);
    bind_expression<std::string>(button_label.text, *this, this, [](void* p) { return of(p).login_button_text(); });
    button_touch.cursor.set(CursorShape::Pointer);
    bind_expression<bool>(button_touch.enabled, *this, this, [](void* p) { return of(p).login_enabled(); });
    button_touch.clicked.set_handler([this] { login_clicked(); });

    bind_inline<ModelHandle<std::string>>(providers.model, *this, this,
                                          [](void*, TreeInstance& t) { return t.app_state().login_providers.get(); });
    bind_inline<bool>(notice.condition, *this, this,
                      [](void*, TreeInstance& t) { return t.app_state().browser_login_pending.get(); });
    bind_inline<bool>(banner.condition, *this, this,
                      [](void*, TreeInstance& t) { return not_empty(t.app_state().error_text.get()); });

    bind_expression<FormColumnCells>(column_cells, *this, this, [](void* p) { return of(p).measure_column(); });
    bind_expression<LayoutConstraints>(column_v, *this, this, [](void* p) {
        const FormColumnCells& c = of(p).column_cells.get();
        return combine_along(c.cells, BoxParams{kSpacing});
    });
    bind_expression<std::vector<float>>(layout, *this, this, [](void* p) {
        S& s = of(p);
        const FormColumnCells& c = s.column_cells.get();
        std::vector<float> out;
        solve_box(c.entries, c.cells, BoxParams{kSpacing}, s.column_height(), out);
        return out;
    });
    bind_expression<std::vector<float>>(divider_cells, *this, this, [](void* p) {
        S& s = of(p);
        const LayoutConstraints cells[] = {divider_line(), text_h(s, node<&S::divider_text>()), divider_line()};
        return solve_row(cells, BoxParams{kDividerSpacing}, kColumnWidth);
    });
    bind_expression<std::vector<float>>(link_cells, *this, this, [](void* p) {
        S& s = of(p);
        const LayoutConstraints cells[] = {text_h(s, node<&S::sign_up>()), text_h(s, node<&S::reset>())};
        return solve_row(cells, BoxParams{kLinkSpacing, 0, 0, Alignment::Center}, kColumnWidth);
    });
}

const std::string& LoginScreen::email_text() const { return email_input.text.get(); }
const std::string& LoginScreen::password_text() const { return password_input.text.get(); }

bool LoginScreen::login_enabled() const {
    return !app_state().busy.get() && !email_text().empty() && !password_text().empty();
}

std::string LoginScreen::login_button_text() const { return app_state().busy.get() ? "로그인 중…" : "로그인"; }

void LoginScreen::login_clicked() {
    UntrackedScope untracked;
    // Copies: the handler may drop this screen (a sign-in that ends at once).
    const std::string email = email_text();
    const std::string password = password_text();
    AppState& state = app_state();
    TreeHandle keep = upgrade_self();
    state.email_login.call(email, password);
}

void LoginScreen::sign_up_clicked() { app_state().open_signup.call(); }
void LoginScreen::password_reset_clicked() { app_state().open_password_reset.call(); }

float LoginScreen::window_width() const {
    const WindowItem* w = root_window_item(*this);
    return w != nullptr ? w->width.get() : 0.0f;
}

float LoginScreen::window_height() const {
    const WindowItem* w = root_window_item(*this);
    return w != nullptr ? w->height.get() : 0.0f;
}

float LoginScreen::column_height() const {
    const LayoutConstraints& v = column_v.get();
    const float preferred = std::clamp(v.preferred, v.min, std::max(v.min, v.max));
    return std::max(v.min, std::min(v.max, std::min(window_height(), preferred)));
}

float LoginScreen::cell_y(FormCell c, std::uint64_t i) const {
    const std::vector<float>& l = layout.get();
    const std::uint64_t k = slot_of(c);
    const bool group = c == FormCell::Providers || c == FormCell::Notice || c == FormCell::Banner;
    return group ? group_at(l, k, i) : result_at(l, k);
}

float LoginScreen::cell_height(FormCell c, std::uint64_t i) const {
    const std::vector<float>& l = layout.get();
    const std::uint64_t k = slot_of(c) + 1;
    const bool group = c == FormCell::Providers || c == FormCell::Notice || c == FormCell::Banner;
    return group ? group_at(l, k, i) : result_at(l, k);
}

ItemRect LoginScreen::cell_rect(FormCell c) const { return {0, cell_y(c), kColumnWidth, cell_height(c)}; }

ItemRect LoginScreen::item_rect(std::uint32_t i) const {
    const float w = window_width();
    const float h = window_height();
    switch (i) {
        case node<&S::background>(): return {0, 0, w, h};
        case node<&S::band>(): return {0, std::max(0.0f, h - column_height()) / 2, w, column_height()};
        case node<&S::column>(): return {std::max(0.0f, w - kColumnWidth) / 2, 0, kColumnWidth, column_height()};
        case node<&S::logo_box>(): return cell_rect(FormCell::Logo);
        case node<&S::logo>(): return {168, 0, 64, 64};
        case node<&S::tagline>(): return cell_rect(FormCell::Tagline);
        case node<&S::sentence>(): return cell_rect(FormCell::Sentence);
        case node<&S::spacer>(): return cell_rect(FormCell::Spacer);
        case node<&S::divider>(): return cell_rect(FormCell::Divider);
        case node<&S::left_line>():
        case node<&S::right_line>(): {
            const std::vector<float>& d = divider_cells.get();
            const std::size_t at = i == node<&S::left_line>() ? 0 : 4;
            return {result_at(d, at), cell_height(FormCell::Divider) / 2, result_at(d, at + 1), 1};
        }
        case node<&S::divider_text>(): {
            const std::vector<float>& d = divider_cells.get();
            return {result_at(d, 2), 0, result_at(d, 3), cell_height(FormCell::Divider)};
        }
        case node<&S::email_frame>(): return cell_rect(FormCell::Email);
        case node<&S::password_frame>(): return cell_rect(FormCell::Password);
        case node<&S::email_input>(): return {14, 0, kColumnWidth - 28, cell_height(FormCell::Email)};
        case node<&S::password_input>(): return {14, 0, kColumnWidth - 28, cell_height(FormCell::Password)};
        case node<&S::button_face>(): return cell_rect(FormCell::Button);
        case node<&S::button_label>():
        case node<&S::button_touch>(): return {0, 0, kColumnWidth, cell_height(FormCell::Button)};
        case node<&S::links>(): return cell_rect(FormCell::Links);
        case node<&S::sign_up>(): {
            const std::vector<float>& l = link_cells.get();
            return {result_at(l, 0), 0, result_at(l, 1), cell_height(FormCell::Links)};
        }
        case node<&S::reset>(): {
            const std::vector<float>& l = link_cells.get();
            return {result_at(l, 2), 0, result_at(l, 3), cell_height(FormCell::Links)};
        }
        case node<&S::sign_up_touch>(): return {0, 0, result_at(link_cells.get(), 1), cell_height(FormCell::Links)};
        case node<&S::reset_touch>(): return {0, 0, result_at(link_cells.get(), 3), cell_height(FormCell::Links)};
        case node<&S::help>(): return cell_rect(FormCell::Help);
        default: return {};
    }
}

LayoutConstraints LoginScreen::layout_constraints(std::uint8_t orientation) const {
    LayoutConstraints c;
    if (orientation_from(orientation) == Orientation::Horizontal) {
        c.min = c.preferred = kColumnWidth;
        c.stretch = 1;
    } else {
        const LayoutConstraints& v = column_v.get();
        c.min = v.min;
        c.preferred = std::clamp(v.preferred, v.min, std::max(v.min, v.max));
        c.stretch = v.stretch;
    }
    return clamp_reported(c);
}

bool LoginScreen::accessible_text(std::uint32_t i, std::uint32_t kind, std::string& out) const {
    if (kind != LABEL) return false;
    const TextItem* t = nullptr;
    switch (i) {
        case node<&S::tagline>(): t = &tagline; break;
        case node<&S::sentence>(): t = &sentence; break;
        case node<&S::divider_text>(): t = &divider_text; break;
        case node<&S::button_label>(): t = &button_label; break;
        case node<&S::sign_up>(): t = &sign_up; break;
        case node<&S::reset>(): t = &reset; break;
        case node<&S::help>(): t = &help; break;
        default: return false;
    }
    out = t->text.get();
    return true;
}

}  // namespace mirevox::ui
