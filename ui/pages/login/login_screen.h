// The screen shown while nobody is signed in: one 400-wide column centred on the window (the logo,
// the tagline, one button per sign-in provider, the browser-wait line, the e-mail and password
// form with its error banner and login button, the links to sign up and to reset a password, and
// a help sentence). A window shorter than the column scrolls it with the mouse wheel. It keeps
// only the two typed texts; everything else comes from AppState and every action leaves as an
// AppState callback.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "ui/pages/login/browser_sign_in_notice.h"
#include "ui/pages/login/login_error_banner.h"
#include "ui/pages/login/social_sign_in_button.h"
#include "ui/structure/box.h"
#include "ui/structure/tree.h"
#include "ui/structure/widget.h"
#include "ui/toolkit/box_layout.h"
#include "ui/toolkit/items.h"
#include "ui/widgets/button.h"
#include "ui/widgets/text_field.h"

namespace mirevox::ui {

inline constexpr std::string_view LOGIN_TAGLINE = "외국어 회의와 대화를\n바로 알아듣고 답하세요";
inline constexpr std::string_view LOGIN_SENTENCE = "웹에서 쓰던 미레복스 계정 그대로 로그인해요.";
inline constexpr std::string_view LOGIN_DIVIDER = "또는 이메일로";
inline constexpr std::string_view LOGIN_HELP =
    "구글이나 이메일 코드로만 가입해 비밀번호가 없다면 '비밀번호 찾기'에서 새로 정할 수 있어요.";

// The form column down, in order: the provider buttons are a run of rows, the browser-wait line
// and the error banner are absent while they are not shown.
struct FormColumn {
    Span logo, tagline, sentence, spacer;
    std::vector<Span> providers;
    Span notice, divider, email, password, banner, button, links, help;
    bool operator==(const FormColumn&) const = default;
};
using FormBox = Box<FormColumn, &FormColumn::logo, &FormColumn::tagline, &FormColumn::sentence, &FormColumn::spacer,
                    &FormColumn::providers, &FormColumn::notice, &FormColumn::divider, &FormColumn::email,
                    &FormColumn::password, &FormColumn::banner, &FormColumn::button, &FormColumn::links,
                    &FormColumn::help>;

// The divider across: a line, the text, a line.
struct DividerRow {
    Span left, text, right;
    bool operator==(const DividerRow&) const = default;
};

// The two links across, centred as a group.
struct LinksRow {
    Span sign_up, reset;
    bool operator==(const LinksRow&) const = default;
};

// Registry number 27 (the login form is its root element).
class LoginScreen : public WidgetHost<LoginScreen> {
public:
    static constexpr float kColumnWidth = 400;
    static constexpr float kSpacing = 14;

    RectangleItem background;
    ScrollAreaItem band;  // the window's area, over the column and the room around it
    EmptyItem column;
    EmptyItem logo_box;
    ImageItem logo;
    WrappingTextItem tagline;
    TextItem sentence;
    EmptyItem spacer;
    RowRepeater<SocialSignInButton> providers;  // dynamic 0
    ConditionalState notice;                    // dynamic 1
    ConditionalState banner;                    // dynamic 2
    EmptyItem divider;
    RectangleItem left_line;
    TextItem divider_text;
    RectangleItem right_line;
    TextField email;     // its placeholder: dynamic 3
    TextField password;  // its placeholder: dynamic 4
    Button login_button;
    EmptyItem links;
    TextItem sign_up;
    PointerAreaItem sign_up_touch;
    TextItem reset;
    PointerAreaItem reset_touch;
    WrappingTextItem help;
    using HostedWidgets = Widgets<&LoginScreen::email, &LoginScreen::password, &LoginScreen::login_button>;

    // The column's cells, its vertical constraints and its layout at the column's height.
    Property<FormBox::Cells> column_cells;
    Property<LayoutConstraints> column_v;
    Property<FormColumn> layout;
    Property<DividerRow> divider_cells;
    Property<LinksRow> link_cells;

    static constexpr auto nodes() {
        using S = LoginScreen;
        return concat_nodes(std::array{item<&S::background>(0), item<&S::band>(1), item<&S::column>(2),
                                       item<&S::logo_box>(3), item<&S::logo>(4), item<&S::tagline>(3),
                                       item<&S::sentence>(3), item<&S::spacer>(3), dynamic(3, 0), dynamic(3, 1),
                                       item<&S::divider>(3), item<&S::left_line>(4), item<&S::divider_text>(4),
                                       item<&S::right_line>(4)},
                            TextField::nodes<&S::email>(3, 3), TextField::nodes<&S::password>(3, 4),
                            std::array{dynamic(3, 2)}, Button::nodes<&S::login_button>(3),
                            std::array{item<&S::links>(3), item<&S::sign_up>(4), item<&S::sign_up_touch>(5),
                                       item<&S::reset>(4), item<&S::reset_touch>(5), item<&S::help>(3)});
    }
    static constexpr auto dynamic_nodes() {
        return std::array{repeater_node<&LoginScreen::providers>(),
                          conditional_node<BrowserSignInNotice, &LoginScreen::notice>(),
                          conditional_node<LoginErrorBanner, &LoginScreen::banner>(),
                          TextField::placeholder_node<&LoginScreen::email>(),
                          TextField::placeholder_node<&LoginScreen::password>()};
    }

    void init();
    ItemRect own_item_rect(std::uint32_t i) const;
    LayoutConstraints layout_constraints(std::uint8_t orientation) const;
    bool own_accessible_text(std::uint32_t i, std::uint32_t kind, std::string& out) const;

    // The typed texts.
    const std::string& email_text() const;
    const std::string& password_text() const;
    // Enabled when not busy and both texts are not empty (blanks count as text).
    bool login_enabled() const;
    // "로그인 중…" while busy, else "로그인".
    std::string login_button_text() const;
    // Raises email_login with both texts as typed; checks nothing (Enter in the password field
    // signs in even while busy or with empty fields).
    void login_clicked();
    void sign_up_clicked();
    void password_reset_clicked();

    // The window's size (0 once the window is gone).
    float window_width() const;
    float window_height() const;
    // The column's height: its preferred height when the window is tall enough, else the
    // window's height, never below its minimum.
    float column_height() const;
    // What the band scrolls over: the window, or the column where it is wider or taller.
    float content_width() const;
    float content_height() const;
    // Where provider button i stands in the column.
    Span provider_span(std::int32_t i) const { return span_at(layout.get().providers, i); }

private:
    FormBox::Cells measure_column();
};

}  // namespace mirevox::ui
