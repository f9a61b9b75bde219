/*
 * Builds the login page: a scrolling band over the window that holds a fixed-width column. The
 * column contains the logo, the texts, the provider rows, the optional browser notice, the email
 * and password fields, the optional error banner, the login button, the links and the help text.
 * Each layout step is a binding: `measure_column` fills `column_cells`, and `column_v` combines
 * those cells. `column_height` then fits the combined column to the window, `layout` solves the
 * cells at that height, and `own_item_rect` reads the resulting spans. The divider and links rows
 * are solved across the column width on their own.
 */
#include "ui/pages/login/login_screen.h"

#include <algorithm>
#include <cmath>

#include "assets/assets.h"
#include "ui/app_state/app_state.h"
#include "ui/structure/layout_rules.h"
#include "ui/style/style.h"

namespace mirevox::ui {

namespace {

using S = LoginScreen;
namespace palette = style::palette;
namespace type = style::type;

constexpr float kFieldHeight = style::size::field_height;
constexpr float kButtonHeight = 48;
constexpr float kDividerSpacing = 10;
constexpr float kLinkSpacing = 18;
constexpr float kLogo = 64;

LayoutConstraints text_v(S& s, const TextItem& t, float width = -1) {
    return measure_text(s, t, Orientation::Vertical, width);
}
// Wrapping texts are always measured at the column width, so their heights match the width that
// `column_rect` gives them.
LayoutConstraints text_v(S& s, const WrappingTextItem& t) {
    return measure_text(s, t, Orientation::Vertical, LoginScreen::kColumnWidth);
}
LayoutConstraints text_h(S& s, const TextItem& t) { return measure_text(s, t, Orientation::Horizontal); }

// A cell at least `least` high, otherwise as the element reports (stretch at most 1).
LayoutConstraints at_least(LayoutConstraints c, float least) {
    // For example, a button that reports min 40 and max 44, with `least` 48, becomes min 48 and
    // max 48. Stretch is capped at 1.
    c.min = std::max(c.min, least);
    c.max = std::max(c.max, c.min);
    c.stretch = std::min(c.stretch, 1.0f);
    return c;
}

// A divider line: it takes what the divider's text leaves.
LayoutConstraints divider_line() {
    LayoutConstraints c;
    c.stretch = 1;
    return c;
}

constexpr FormBox kForm{{LoginScreen::kSpacing}};
// The divider row puts 10 between its lines and its text. The links row puts 18 between its two
// links and centres them.
constexpr Box<DividerRow, &DividerRow::left, &DividerRow::text, &DividerRow::right> kDividerRow{{kDividerSpacing}};
constexpr Box<LinksRow, &LinksRow::sign_up, &LinksRow::reset> kLinksRow{{kLinkSpacing, 0, 0, Alignment::Center}};

// What makes up for a scroll offset that the content no longer allows (the window has grown, or
// the banner gone, since the user scrolled): added to the column's place, it shows the column as
// if scrolled as far as the content allows. The next turn of the wheel starts from there too.
float overscroll(float offset, float visible, float content) {
    if (!std::isfinite(offset)) return 0;  // drawn as no offset
    // For example, with visible 600 and content 800 the allowed range is -200 to 0. An offset of
    // -300 then gives 100, which places the column where -200 would. An offset inside the range
    // gives 0.
    return held(offset, std::min(0.0f, visible - content), 0.0f) - offset;
}

// A widget of the column takes its cell: x 0, the column's width.
template <Span FormColumn::*BoxCell>
void place_in_column(S& s, Placement& widget) {
    // Only y follows the layout; x and width are fixed.
    widget.x.set(0);
    widget.width.set(LoginScreen::kColumnWidth);
    bind_y<&S::layout, BoxCell>(widget, s);
}

// A text of the column: x 0, the column's width, its cell's y and height.
ItemRect column_rect(Span cell) { return {0, cell.pos, LoginScreen::kColumnWidth, cell.size}; }

}  // namespace

FormBox::Cells LoginScreen::measure_column() {
    // A part's cell is its instance's own vertical constraints.
    auto vertical = [](const TreeHandle& h) { return h.table()->layout_constraints(h.get(), 1); };
    auto conditional = [&](const ConditionalState& s) {
        // A part whose range ends at 0 is absent and takes no cell. A part that is shown but has
        // no instance yet takes a default cell.
        if (conditional_range(s).end == 0) return BoxCell();
        return BoxCell(s.instance ? vertical(s.instance) : LayoutConstraints{});
    };
    std::vector<LayoutConstraints> rows;
    const IndexRange range = providers.range();
    // Each provider in the model's range gets one cell, and a missing instance gives a default
    // cell, so the cell count still matches the providers.
    for (std::uint64_t i = range.start; i < range.end; ++i) {
        const TreeHandle* h = providers.instance_at(i);
        rows.push_back(h != nullptr ? vertical(*h) : LayoutConstraints{});
    }
    LayoutConstraints gap;
    // The gap between the intro texts and the provider rows is fixed at 6.
    gap.min = gap.max = 6;
    gap.stretch = 1;
    // The links cell combines both links' heights across, since the two links sit side by side.
    const LayoutConstraints link_heights[] = {text_v(*this, sign_up), text_v(*this, reset)};
    // Each entry is one positional cell of kForm. The divider is at least 1 high, the two fields
    // at least kFieldHeight and the button at least 48.
    return {fixed_size(kLogo),
            text_v(*this, tagline),
            text_v(*this, sentence),
            gap,
            BoxCell::rows(std::move(rows)),
            conditional(notice),
            at_least(text_v(*this, divider_text), 1),
            at_least(email.vertical_constraints.get(), kFieldHeight),
            at_least(password.vertical_constraints.get(), kFieldHeight),
            conditional(banner),
            at_least(login_button.vertical_cell(), kButtonHeight),
            combine_across(link_heights, BoxParams{}),
            text_v(*this, help)};
}

void LoginScreen::init() {
    init_widget<&S::email>();
    init_widget<&S::password>();
    init_widget<&S::login_button>();

    background.background.set(palette::window_background);
    logo.source.set(Image{assets::LOGO_PNG});
    tagline.text.set(std::string(LOGIN_TAGLINE));
    style::apply(tagline, style::login::tagline, palette::text);
    sentence.text.set(std::string(LOGIN_SENTENCE));
    style::apply(sentence, type::body, palette::text_tertiary);
    // The casts give the braced list a single element type.
    for (TextItem* t : {static_cast<TextItem*>(&tagline), &sentence, static_cast<TextItem*>(&help)}) {
        t->h_align.set(HAlign::Center);
        t->width.set(kColumnWidth);
    }
    left_line.background.set(palette::line);
    right_line.background.set(palette::line);
    divider_text.text.set(std::string(LOGIN_DIVIDER));
    style::apply(divider_text, type::small, palette::text_tertiary);
    sign_up.text.set("회원가입");
    style::apply(sign_up, style::login::link, palette::accent);
    reset.text.set("비밀번호 찾기");
    style::apply(reset, type::caption, palette::text_secondary);
    // The divider and link texts centre vertically in their row's height.
    for (TextItem* t : {&divider_text, &sign_up, &reset}) t->v_align.set(VAlign::Center);
    help.text.set(std::string(LOGIN_HELP));
    style::apply(help, type::small, palette::text_tertiary);
    sign_up_touch.cursor.set(CursorShape::Pointer);
    reset_touch.cursor.set(CursorShape::Pointer);
    sign_up_touch.clicked.set_handler([this] { sign_up_clicked(); });
    reset_touch.clicked.set_handler([this] { password_reset_clicked(); });

    email.placeholder.set("이메일 주소");
    place_in_column<&FormColumn::email>(*this, email);
    password.placeholder.set("비밀번호");
    password.input_type.set(InputType::Password);
    // Accepting the password field signs in just as the button does.
    password.accepted.set_handler([this] { login_clicked(); });
    place_in_column<&FormColumn::password>(*this, password);

    login_button.font_size.set(style::type::button_large.size);
    login_button.min_height.set(kButtonHeight);
    bind_owned(login_button.text, *this, *this, [](S& s) { return s.login_button_text(); });
    // The button is enabled only when the app is not busy and both fields hold text; being busy
    // also changes its label to "로그인 중…".
    bind_owned(login_button.enabled, *this, *this, [](S& s) { return s.login_enabled(); });
    login_button.clicked.set_handler([this] { login_clicked(); });
    place_in_column<&FormColumn::button>(*this, login_button);

    // These three bindings decide the provider rows, the browser notice and the error banner, and
    // each one feeds `measure_column`.
    bind_required(providers.model, *this, *this, [](S& s) { return s.app_state().login_providers.get(); });
    bind_required(notice.condition, *this, *this, [](S& s) { return s.app_state().browser_login_pending.get(); });
    bind_required(banner.condition, *this, *this, [](S& s) { return not_empty(s.app_state().error_text.get()); });

    // Each step reads the one before it: cells, then the combined vertical constraints, then the
    // column solved at `column_height()`.
    bind_owned(column_cells, *this, *this, [](S& s) { return s.measure_column(); });
    bind_owned(column_v, *this, *this, [](S& s) { return kForm.along(s.column_cells.get()); });
    bind_owned(layout, *this, *this, [](S& s) { return kForm.solve(s.column_cells.get(), s.column_height()); });
    // The band scrolls over content that is at least the size of the window and at least the size
    // of the column.
    bind_owned(band.viewport_width, *this, *this, [](S& s) { return s.content_width(); });
    bind_owned(band.viewport_height, *this, *this, [](S& s) { return s.content_height(); });
    bind_owned(divider_cells, *this, *this, [](S& s) {
        // The text takes its measured width, and the two lines take the rest of the column width.
        return kDividerRow.solve({divider_line(), text_h(s, s.divider_text), divider_line()}, kColumnWidth);
    });
    bind_owned(link_cells, *this, *this,
               [](S& s) { return kLinksRow.solve({text_h(s, s.sign_up), text_h(s, s.reset)}, kColumnWidth); });
}

const std::string& LoginScreen::email_text() const { return email.text.get(); }
const std::string& LoginScreen::password_text() const { return password.text.get(); }

bool LoginScreen::login_enabled() const {
    return !app_state().busy.get() && !email_text().empty() && !password_text().empty();
}

std::string LoginScreen::login_button_text() const { return app_state().busy.get() ? "로그인 중…" : "로그인"; }

void LoginScreen::login_clicked() {
    UntrackedScope untracked;
    // Copies: the handler may drop this screen (a sign-in that ends at once).
    const std::string e = email_text();
    const std::string p = password_text();
    // `keep` holds the screen until email_login returns.
    TreeHandle keep = upgrade_self();
    app_state().email_login.call(e, p);
}

void LoginScreen::sign_up_clicked() { app_state().open_signup.call(); }
void LoginScreen::password_reset_clicked() { app_state().open_password_reset.call(); }

float LoginScreen::window_width() const {
    const WindowItem* w = root_window_item(*this);
    // Both window sizes are 0 while the screen has no root window.
    return w != nullptr ? w->width.get() : 0.0f;
}

float LoginScreen::window_height() const {
    const WindowItem* w = root_window_item(*this);
    return w != nullptr ? w->height.get() : 0.0f;
}

float LoginScreen::column_height() const {
    const LayoutConstraints& v = column_v.get();
    // For example, a column with min 500 and preferred 700 in a window 600 high gets 600. In a
    // window 400 high it gets 500, because min wins over the window, and the band then scrolls the
    // extra 100.
    const float preferred = held(v);
    return std::max(v.min, std::min(v.max, std::min(window_height(), preferred)));
}

// The content is never narrower than the column, so the band scrolls sideways only when the window
// is narrower than the column.
float LoginScreen::content_width() const { return std::max(window_width(), kColumnWidth); }
float LoginScreen::content_height() const { return std::max(window_height(), column_height()); }

ItemRect LoginScreen::own_item_rect(std::uint32_t i) const {
    const float w = window_width();
    const float h = window_height();
    const FormColumn& col = layout.get();
    const DividerRow& d = divider_cells.get();
    const LinksRow& l = link_cells.get();
    const float divider_h = col.divider.size;
    const float links_h = col.links.size;
    switch (i) {
        case node_of<&S::background>(): return {0, 0, w, h};
        case node_of<&S::band>(): return {0, 0, w, h};
        case node_of<&S::column>(): {
            // Centred while it fits, else from the top left of what scrolls.
            const float x = std::max(0.0f, w - kColumnWidth) / 2 + overscroll(band.viewport_x.get(), w, content_width());
            const float y = std::max(0.0f, h - column_height()) / 2 + overscroll(band.viewport_y.get(), h, content_height());
            return {x, y, kColumnWidth, column_height()};
        }
        case node_of<&S::logo_box>(): return column_rect(col.logo);
        // The logo is centred across the column, at the top of its logo_box cell.
        case node_of<&S::logo>(): return {(kColumnWidth - kLogo) / 2, 0, kLogo, kLogo};
        case node_of<&S::tagline>(): return column_rect(col.tagline);
        case node_of<&S::sentence>(): return column_rect(col.sentence);
        case node_of<&S::spacer>(): return column_rect(col.spacer);
        case node_of<&S::divider>(): return column_rect(col.divider);
        // Each divider line is 1 high at half the row's height, and takes its x and width from
        // `divider_cells`.
        case node_of<&S::left_line>(): return {d.left.pos, divider_h / 2, d.left.size, 1};
        case node_of<&S::divider_text>(): return {d.text.pos, 0, d.text.size, divider_h};
        case node_of<&S::right_line>(): return {d.right.pos, divider_h / 2, d.right.size, 1};
        case node_of<&S::links>(): return column_rect(col.links);
        case node_of<&S::sign_up>(): return {l.sign_up.pos, 0, l.sign_up.size, links_h};
        case node_of<&S::reset>(): return {l.reset.pos, 0, l.reset.size, links_h};
        // Each touch area takes its link's width and the links row's height, at 0, 0.
        case node_of<&S::sign_up_touch>(): return {0, 0, l.sign_up.size, links_h};
        case node_of<&S::reset_touch>(): return {0, 0, l.reset.size, links_h};
        case node_of<&S::help>(): return column_rect(col.help);
        default: return {};
    }
}

LayoutConstraints LoginScreen::layout_constraints(std::uint8_t orientation) const {
    LayoutConstraints c;
    if (orientation_from(orientation) == Orientation::Horizontal) {
        // Across, the screen asks for exactly the column width and can stretch. Down, it reports
        // the combined column, with its preferred height taken from `held`.
        c.min = c.preferred = kColumnWidth;
        c.stretch = 1;
    } else {
        const LayoutConstraints& v = column_v.get();
        c.min = v.min;
        c.preferred = held(v);
        c.stretch = v.stretch;
    }
    return clamp_reported(c);
}

bool LoginScreen::own_accessible_text(std::uint32_t i, std::uint32_t kind, std::string& out) const {
    // Labels are given only for the six texts; the logo, the lines and the widgets answer nothing
    // here.
    if (kind != LABEL) return false;
    const TextItem* t = nullptr;
    switch (i) {
        case node_of<&S::tagline>(): t = &tagline; break;
        case node_of<&S::sentence>(): t = &sentence; break;
        case node_of<&S::divider_text>(): t = &divider_text; break;
        case node_of<&S::sign_up>(): t = &sign_up; break;
        case node_of<&S::reset>(): t = &reset; break;
        case node_of<&S::help>(): t = &help; break;
        default: return false;
    }
    out = t->text.get();
    return true;
}

}  // namespace mirevox::ui
