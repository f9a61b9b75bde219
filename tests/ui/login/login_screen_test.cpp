// The login screen on the component harness: the column's geometry in every state, the texts and
// colours of its parts, what each click and key raises. Text sizes come from the fake measurer
// (0.5 x the pixel size per code point, 1.5 x per line): the tagline is two lines of 39, the product
// sentence 21, the divider text 18, the links 19.5, the help text 18 and the browser-wait line 19.5
// high; the fields' one line of 15 px (22.5) and the button's label stay below their 44 and 48.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/component_harness.h"
#include "ui/pages/login/login_screen.h"

namespace mirevox::ui::testing {
namespace {

using S = LoginScreen;
using Calls = std::vector<RecordedCall>;

// The column without providers, notice or banner: ten cells and nine gaps of 14.
constexpr float kBaseColumn = 64 + 78 + 21 + 6 + 18 + 44 + 44 + 48 + 19.5f + 18 + 9 * 14;

class Login : public ComponentHarness<LoginScreen> {
public:
    explicit Login(int width = 1200, int height = 800) : ComponentHarness(width, height, Measure::Fake) { sync(); }
    S& screen() { return component(); }
    void providers(std::vector<std::string> ids) {
        state().login_providers.set(make_model<std::string>(std::move(ids)));
        sync();
    }
    SocialSignInButton& row(std::uint64_t i) { return *static_cast<SocialSignInButton*>(instance(screen(), 0, i)); }
    BrowserSignInNotice* notice() { return static_cast<BrowserSignInNotice*>(instance(screen(), 1)); }
    LoginErrorBanner* banner() { return static_cast<LoginErrorBanner*>(instance(screen(), 2)); }
    std::string label(const TreeObject& tree, std::uint32_t node) {
        std::string out;
        auto* t = const_cast<TreeObject*>(&tree);
        if (!t->table()->accessible_text(t, node, LABEL, out)) return "<none>";
        return out;
    }
};

struct GeometryCase {
    int width, height, providers;
    bool pending, error, busy;
};

TEST(LoginScreen, ColumnGeometryInEveryState) {
    std::vector<GeometryCase> cases;
    for (auto [w, h] : {std::pair{1200, 800}, std::pair{960, 640}})
        for (int n = 0; n <= 3; ++n) {
            cases.push_back({w, h, n, false, false, false});
            cases.push_back({w, h, n, true, false, false});
            cases.push_back({w, h, n, false, true, false});
            cases.push_back({w, h, n, false, false, true});
            cases.push_back({w, h, n, true, true, true});
        }
    const std::vector<std::string> ids = {"google", "naver", "kakao"};
    for (const GeometryCase& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height) + ", " + std::to_string(c.providers) +
                     " providers" + (c.pending ? ", pending" : "") + (c.error ? ", error" : "") +
                     (c.busy ? ", busy" : ""));
        Login h(c.width, c.height);
        h.providers(std::vector<std::string>(ids.begin(), ids.begin() + c.providers));
        h.state().browser_login_pending.set(c.pending);
        h.state().error_text.set(c.error ? "이메일 또는 비밀번호가 맞지 않습니다." : "");
        h.state().busy.set(c.busy);
        h.sync();
        S& s = h.screen();
        ASSERT_EQ(s.providers.count(), static_cast<std::size_t>(c.providers));
        ASSERT_EQ(h.notice() != nullptr, c.pending);
        ASSERT_EQ(h.banner() != nullptr, c.error);

        // Centred while it fits; from the top edge (cut at the bottom) when it does not.
        const float column = kBaseColumn + 62.0f * c.providers + (c.pending ? 33.5f : 0) + (c.error ? 50 : 0);
        const QRectF col = h.rect(s, node_of<&S::column>());
        EXPECT_EQ(col, QRectF((c.width - 400) / 2.0, std::max(0.0f, c.height - column) / 2, 400, column));
        EXPECT_EQ(s.layout_constraints(1).preferred, column);
        EXPECT_EQ(h.rect(s, node_of<&S::background>()), QRectF(0, 0, c.width, c.height));

        // The present cells top to bottom, each 400 wide at the column's x, 14 apart.
        struct Cell {
            const TreeObject* tree;
            std::uint32_t node;
            double height;
        };
        std::vector<Cell> cells = {{&s, node_of<&S::logo_box>(), 64}, {&s, node_of<&S::tagline>(), 78},
                                   {&s, node_of<&S::sentence>(), 21}, {&s, node_of<&S::spacer>(), 6}};
        for (int i = 0; i < c.providers; ++i) cells.push_back({&h.row(static_cast<std::uint64_t>(i)), 0, 48});
        if (c.pending) cells.push_back({h.notice(), 0, 19.5});
        cells.push_back({&s, node_of<&S::divider>(), 18});
        cells.push_back({&s, node_of<&S::email, &TextField::frame>(), 44});
        cells.push_back({&s, node_of<&S::password, &TextField::frame>(), 44});
        if (c.error) cells.push_back({h.banner(), 0, 36});
        cells.push_back({&s, node_of<&S::login_button, &Button::frame>(), 48});
        cells.push_back({&s, node_of<&S::links>(), 19.5});
        cells.push_back({&s, node_of<&S::help>(), 18});
        double y = col.y();
        for (std::size_t i = 0; i < cells.size(); ++i) {
            SCOPED_TRACE("cell " + std::to_string(i));
            EXPECT_EQ(h.rect(*cells[i].tree, cells[i].node), QRectF(col.x(), y, 400, cells[i].height));
            y += cells[i].height + 14;
        }
        EXPECT_DOUBLE_EQ(y - 14, col.y() + column);
    }
}

// On a window of the smallest size, drawn and measured with the real font: the whole form is in
// sight or the wheel brings every part of it into sight, and stops at its ends.
TEST(LoginScreen, TheWholeFormIsInSightOrScrollsIntoSightAt960By640) {
    struct Case {
        const char* name;
        std::vector<std::string> providers;
        bool pending;
        std::string error;
    };
    const Case cases[] = {
        {"plain", {"google"}, false, ""},
        {"expired sign-in", {"google"}, false, "로그인이 만료되었습니다. 다시 로그인해 주세요."},
        {"everything", {"google", "naver", "kakao"}, true, "이 로그인 방법은 아직 켜져 있지 않습니다. 다른 방법으로 로그인해 주세요."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ComponentHarness<LoginScreen> h(960, 640);
        h.state().login_providers.set(make_model<std::string>(c.providers));
        h.state().browser_login_pending.set(c.pending);
        h.state().error_text.set(c.error);
        h.sync();
        S& s = h.component();
        auto column = [&] { return h.rect(s, node_of<&S::column>()); };
        const QRectF start = column();
        const bool taller = start.height() > 640;
        EXPECT_EQ(start.top(), taller ? 0 : (640 - start.height()) / 2);
        const QRectF foot = taller ? start.translated(0, 640 - start.bottom()) : start;

        // Down as far as the wheel goes: the column's foot ends at the window's foot.
        QRectF was;
        for (int turns = 0; turns < 40 && was != column(); ++turns) {
            was = column();
            h.wheel(QPointF(480, 320), -48);
        }
        EXPECT_EQ(column(), foot);
        const QRectF help = h.rect(s, node_of<&S::help>());
        EXPECT_LE(help.bottom(), 640);
        EXPECT_GE(help.top(), 0);

        // The login button is in sight and takes the click.
        const QRectF button = h.rect(s, node_of<&S::login_button, &Button::frame>());
        EXPECT_TRUE(QRectF(0, 0, 960, 640).contains(button)) << button.y();
        s.email.text.set("a@b.c");
        s.password.text.set("pw");
        h.click(button.center());
        EXPECT_EQ(h.count("email_login"), 1);

        // Up as far as the wheel goes: the column's head is back where it was.
        h.wheel(QPointF(480, 320), 100000);
        EXPECT_EQ(column(), start);
        h.wheel(QPointF(480, 320), -100000);
        EXPECT_EQ(column(), foot);

        // Scrolled to the foot, the banner and the waiting line go: the column, now shorter,
        // stands as a fresh screen would put it, and the wheel has no room.
        h.state().error_text.set("");
        h.state().browser_login_pending.set(false);
        h.state().login_providers.set(make_model<std::string>({"google"}));
        h.sync();
        ComponentHarness<LoginScreen> fresh(960, 640);
        fresh.sync();
        const QRectF settled = fresh.rect(fresh.component(), node_of<&S::column>());
        EXPECT_EQ(column(), settled);
        h.wheel(QPointF(480, 320), -48);
        EXPECT_EQ(column(), settled);
    }
}

// A window too short for the form: the keys that move the focus scroll the field they reach into
// sight, the least that shows it, whichever end the form was scrolled to.
TEST(LoginScreen, TabBringsAFieldOutOfSightIntoSight) {
    ComponentHarness<LoginScreen> h(960, 240);
    h.state().login_providers.set(make_model<std::string>({"google", "naver", "kakao"}));
    h.state().browser_login_pending.set(true);
    h.state().error_text.set("이 로그인 방법은 아직 켜져 있지 않습니다. 다른 방법으로 로그인해 주세요.");
    h.sync();
    S& s = h.component();
    const QRectF window(0, 0, 960, 240);
    auto field = [&](bool password) {
        return password ? h.rect(s, node_of<&S::password, &TextField::frame>()) : h.rect(s, node_of<&S::email, &TextField::frame>());
    };
    // Scrolled to the head, the fields lie below the window's foot.
    ASSERT_GT(field(false).bottom(), 240);
    h.key(Qt::Key_Tab);
    ASSERT_TRUE(s.email.has_focus.get());
    EXPECT_TRUE(window.contains(field(false))) << field(false).y();
    EXPECT_EQ(field(false).bottom(), 240);  // the least scroll: the field at the window's foot
    h.key(Qt::Key_Tab);
    ASSERT_TRUE(s.password.has_focus.get());
    EXPECT_TRUE(window.contains(field(true))) << field(true).y();

    // Scrolled to the foot, the fields lie above the window's head.
    h.wheel(QPointF(480, 120), -100000);
    ASSERT_LT(field(false).top(), 0);
    h.key(Qt::Key_Backtab, Qt::ShiftModifier);
    ASSERT_TRUE(s.email.has_focus.get());
    EXPECT_EQ(field(false).top(), 0);
    // A field in sight stays where it is.
    h.wheel(QPointF(480, 120), 100000);
    h.wheel(QPointF(480, 120), -(field(true).bottom() - 200));
    const QRectF before = field(true);
    ASSERT_TRUE(window.contains(before));
    h.key(Qt::Key_Tab);
    ASSERT_TRUE(s.password.has_focus.get());
    EXPECT_EQ(field(true), before);
}

TEST(LoginScreen, InnerPlacesOfLogoDividerLinksAndRowTexts) {
    Login h;
    S& s = h.screen();
    const QRectF col = h.rect(s, node_of<&S::column>());
    EXPECT_EQ(h.rect(s, node_of<&S::logo>()), QRectF(col.x() + 168, col.y(), 64, 64));

    // The divider text (7 code points of 6) in the middle; the lines share what is left, 1 high at
    // half the row.
    const QRectF divider = h.rect(s, node_of<&S::divider>());
    const double text_w = 42, line_w = (400 - text_w - 20) / 2;
    EXPECT_EQ(h.rect(s, node_of<&S::left_line>()), QRectF(col.x(), divider.y() + 9, line_w, 1));
    EXPECT_EQ(h.rect(s, node_of<&S::divider_text>()), QRectF(col.x() + line_w + 10, divider.y(), text_w, 18));
    EXPECT_EQ(h.rect(s, node_of<&S::right_line>()), QRectF(col.x() + 400 - line_w, divider.y() + 9, line_w, 1));

    // The links (4 and 7 code points of 6.5) centred as a pair, 18 apart; each touch area is its text.
    const QRectF links = h.rect(s, node_of<&S::links>());
    const double pair = 26 + 18 + 45.5;
    const QRectF sign_up = h.rect(s, node_of<&S::sign_up>());
    const QRectF reset = h.rect(s, node_of<&S::reset>());
    EXPECT_EQ(sign_up, QRectF(col.x() + (400 - pair) / 2, links.y(), 26, 19.5));
    EXPECT_EQ(reset, QRectF(sign_up.x() + 26 + 18, links.y(), 45.5, 19.5));
    EXPECT_EQ(h.rect(s, node_of<&S::sign_up_touch>()), sign_up);
    EXPECT_EQ(h.rect(s, node_of<&S::reset_touch>()), reset);

    // The default provider row: "G" (9 wide) and its label (8 code points of 7.5) centred 10 apart.
    SocialSignInButton& row = h.row(0);
    const QRectF face = h.rect(row, 0);
    const double group = 9 + 10 + 60;
    EXPECT_EQ(h.rect(row, node_of<&SocialSignInButton::initial>()), QRectF(face.x() + (400 - group) / 2, face.y(), 9, 48));
    EXPECT_EQ(h.rect(row, node_of<&SocialSignInButton::label>()), QRectF(face.x() + (400 - group) / 2 + 19, face.y(), 60, 48));
    EXPECT_EQ(h.rect(row, node_of<&SocialSignInButton::touch>()), face);
    EXPECT_EQ(row.layout_constraints(0).preferred, group);
    EXPECT_EQ(row.layout_constraints(1).min, 48);
    EXPECT_EQ(row.layout_constraints(1).max, 48);
    EXPECT_EQ(s.layout_constraints(0).min, 400);
}

TEST(LoginScreen, PartsHangUnderTheirDynamicNodes) {
    Login h;
    h.providers({"google", "naver", "kakao"});
    h.state().browser_login_pending.set(true);
    h.state().error_text.set("x");
    h.sync();
    S& s = h.screen();
    auto parent_node = [&](TreeObject* part) {
        WeakItem up;
        part->table()->parent_item(part, up);
        EXPECT_EQ(up.tree.peek(), &s);
        return up.index;
    };
    // The rows under the repeater's node, the browser-wait line and the banner under their
    // conditionals' nodes; the hints of the two fields are dynamic nodes 3 and 4.
    EXPECT_EQ(parent_node(&h.row(2)), dynamic_node_of<S>(0));
    EXPECT_EQ(h.row(2).instance_index(), 2u);
    EXPECT_EQ(parent_node(h.notice()), dynamic_node_of<S>(1));
    EXPECT_EQ(parent_node(h.banner()), dynamic_node_of<S>(2));
    constexpr std::uint32_t email = node_of<&S::email, &TextField::frame>();
    constexpr std::uint32_t password = node_of<&S::password, &TextField::frame>();
    constexpr std::uint32_t button = node_of<&S::login_button, &Button::frame>();
    EXPECT_EQ(tree_shape<S>.nodes[dynamic_node_of<S>(3)].parent_entry, email);
    EXPECT_EQ(tree_shape<S>.nodes[dynamic_node_of<S>(4)].parent_entry, password);
    EXPECT_EQ(email, 10u);
    EXPECT_EQ(password, 11u);
    EXPECT_EQ(button, 13u);
}

TEST(LoginScreen, TextsColoursAndWhatAssistiveTechnologyHears) {
    Login h;
    h.providers({"google"});
    const std::vector<std::pair<std::string, std::string>> expected = {
        {"image", ""},
        {"text", "외국어 회의와 대화를\n바로 알아듣고 답하세요"},
        {"text", "웹에서 쓰던 미레복스 계정 그대로 로그인해요."},
        {"text", "G"},
        {"text", "구글로 계속하기"},
        {"text", "또는 이메일로"},
        {"text-input", ""},
        {"text", "이메일 주소"},
        {"text-input", ""},
        {"text", "비밀번호"},
        {"text", "로그인"},
        {"text", "회원가입"},
        {"text", "비밀번호 찾기"},
        {"text", "구글이나 이메일 코드로만 가입해 비밀번호가 없다면 '비밀번호 찾기'에서 새로 정할 수 있어요."},
    };
    std::vector<std::pair<std::string, std::string>> heard;
    for (const AccessibleItem& a : h.accessible()) heard.emplace_back(a.role, a.label);
    EXPECT_EQ(heard, expected);

    S& s = h.screen();
    struct Look {
        const TextItem* item;
        float size;
        int weight;
        std::uint32_t colour;
    };
    const Look looks[] = {{&s.tagline, 26, 800, 0x191F28}, {&s.sentence, 14, 400, 0x8B95A1},
                          {&s.divider_text, 12, 400, 0x8B95A1}, {&s.sign_up, 13, 600, 0x2F6BFF},
                          {&s.reset, 13, 400, 0x4E5968},     {&s.help, 12, 400, 0x8B95A1}};
    for (const Look& l : looks) {
        SCOPED_TRACE(l.item->text.get());
        EXPECT_EQ(l.item->font_size.get(), l.size);
        EXPECT_EQ(l.item->font_weight.get(), l.weight);
        EXPECT_EQ(l.item->color.get(), Brush(Color::rgb(l.colour)));
    }
    EXPECT_EQ(s.email.placeholder.get(), "이메일 주소");
    EXPECT_EQ(s.password.placeholder.get(), "비밀번호");
    EXPECT_EQ(s.password.input_type.get(), InputType::Password);
    EXPECT_EQ(s.email.input_type.get(), InputType::Text);
    EXPECT_EQ(s.left_line.background.get(), Brush(Color::rgb(0xE5E8EB)));
    EXPECT_EQ(h.row(0).face.border_color.get(), Brush(Color::rgb(0xD1D6DB)));
    EXPECT_EQ(h.row(0).face.border_radius.get(), 24);
    // Drawn: the window's background and the face of the provider button.
    const QRectF col = h.rect(s, node_of<&S::column>());
    EXPECT_EQ(h.pixel(col.x() - 20, col.center().y()), 0xF5F6F8u);
    const QRectF face = h.rect(h.row(0), 0);
    EXPECT_EQ(h.pixel(face.left() + 30, face.center().y()), 0xFFFFFFu);
}

TEST(SocialSignInButton, ProviderLooksTheWaitingLabelAndClicks) {
    struct Case {
        std::string id, initial;
        std::uint32_t colour;
        std::string label;
    };
    const Case cases[] = {{"google", "G", 0x4285F4, "구글로 계속하기"},  {"naver", "N", 0x03C75A, "네이버로 계속하기"},
                          {"kakao", "K", 0x3C1E1E, "카카오로 계속하기"}, {"", "K", 0x3C1E1E, "카카오로 계속하기"},
                          {"Google", "K", 0x3C1E1E, "카카오로 계속하기"}, {"google", "G", 0x4285F4, "구글로 계속하기"}};
    Login h(1200, 1000);
    std::vector<std::string> ids;
    for (const Case& c : cases) ids.push_back(c.id);
    h.providers(ids);
    ASSERT_EQ(h.screen().providers.count(), std::size(cases));
    for (bool pending : {false, true}) {
        h.state().browser_login_pending.set(pending);
        h.sync();
        h.clear_calls();
        for (std::size_t i = 0; i < std::size(cases); ++i) {
            const Case& c = cases[i];
            SCOPED_TRACE("row " + std::to_string(i) + (pending ? ", pending" : ""));
            SocialSignInButton& row = h.row(i);
            EXPECT_EQ(row.instance_index(), i);
            EXPECT_EQ(h.label(row, node_of<&SocialSignInButton::initial>()), c.initial);
            EXPECT_EQ(row.initial.color.get(), Brush(Color::rgb(c.colour)));
            EXPECT_EQ(h.label(row, node_of<&SocialSignInButton::label>()), pending ? "브라우저에서 로그인을 마쳐 주세요…" : c.label);
            EXPECT_EQ(h.label(row, 0), "<none>");
            EXPECT_EQ(h.label(row, node_of<&SocialSignInButton::touch>()), "<none>");
            h.click(h.rect(row, 0).topLeft() + QPointF(30, 24));  // anywhere on the pill
        }
        Calls expected;
        for (const Case& c : cases) expected.push_back({"browser_login", {c.id}});
        EXPECT_EQ(h.calls(), expected);
    }
}

TEST(SocialSignInButton, HoverFillAndCursorOnlyWhileNotBusy) {
    Login h;
    SocialSignInButton& row = h.row(0);
    const QRectF face = h.rect(row, 0);
    const QPointF on = face.topLeft() + QPointF(30, 24);
    h.hover(on);
    EXPECT_EQ(h.pixel(on), 0xF7F8FAu);
    EXPECT_EQ(h.cursor(), Qt::PointingHandCursor);
    h.state().busy.set(true);
    h.hover(on + QPointF(1, 0));
    EXPECT_EQ(h.pixel(on), 0xFFFFFFu);
    EXPECT_EQ(h.cursor(), Qt::ArrowCursor);
    h.click(on);
    EXPECT_EQ(h.count("browser_login"), 0);
    EXPECT_EQ(h.label(row, node_of<&SocialSignInButton::label>()), "구글로 계속하기");  // looks the same while busy
    h.press(on);  // holding the pointer down changes nothing either
    EXPECT_EQ(h.pixel(on), 0xFFFFFFu);
    h.release(on);
}

TEST(LoginScreen, LoginButtonFollowsBusyAndTheTwoTexts) {
    struct Case {
        bool busy;
        std::string email, password;
        bool enabled;
        std::string text;
    };
    const Case cases[] = {{false, "", "", false, "로그인"},         {false, "a@b.c", "", false, "로그인"},
                          {false, "", "pw", false, "로그인"},       {false, " ", "x", true, "로그인"},
                          {false, "a@b.c", "pw", true, "로그인"},   {true, "a@b.c", "pw", false, "로그인 중…"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.email + "|" + c.password + (c.busy ? ", busy" : ""));
        Login h;
        S& s = h.screen();
        h.state().busy.set(c.busy);
        s.email.text.set(c.email);
        s.password.text.set(c.password);
        EXPECT_EQ(s.login_button.enabled.get(), c.enabled);
        EXPECT_EQ(h.label(s, node_of<&S::login_button, &Button::label>()), c.text);
        const QRectF button = h.rect(s, node_of<&S::login_button, &Button::frame>());
        EXPECT_EQ(h.pixel(button.left() + 12, button.center().y()), c.enabled ? 0x2F6BFFu : 0xD1D6DBu);
        h.click(button.center());
        EXPECT_EQ(h.count("email_login"), c.enabled ? 1 : 0);
    }
}

TEST(LoginScreen, TypingTabEnterAndTheLinks) {
    Login h;
    S& s = h.screen();
    const QRectF email = h.rect(s, node_of<&S::email, &TextField::frame>());
    // Enter in the password field signs in even with empty fields.
    h.click(h.rect(s, node_of<&S::password, &TextField::frame>()).center());
    h.key(Qt::Key_Return);
    h.click(email.center());
    h.type(" 메일@b.c ");
    h.key(Qt::Key_Return);  // Enter in the e-mail field does nothing
    h.key(Qt::Key_Tab);     // on to the password field
    EXPECT_TRUE(s.password.has_focus.get());
    h.type("비 밀");
    h.state().busy.set(true);
    h.key(Qt::Key_Return);  // also while busy
    // The links work whatever busy is.
    h.click(h.rect(s, node_of<&S::sign_up>()).center());
    h.click(h.rect(s, node_of<&S::reset>()).center());
    EXPECT_EQ(h.calls(), (Calls{{"email_login", {"", ""}},
                               {"email_login", {" 메일@b.c ", "비 밀"}},
                               {"open_signup", {}},
                               {"open_password_reset", {}}}));
    // The fields keep their texts, the password drawn masked.
    EXPECT_EQ(s.email_text(), " 메일@b.c ");
    EXPECT_EQ(s.password_text(), "비 밀");
    for (const AccessibleItem& a : h.accessible()) EXPECT_EQ(a.value.find("비 밀"), std::string::npos);
    // A click between the links, or on the divider text, raises nothing.
    h.clear_calls();
    h.click(h.rect(s, node_of<&S::divider_text>()).center());
    h.click(h.rect(s, node_of<&S::sign_up>()).topRight() + QPointF(9, 5));
    EXPECT_TRUE(h.calls().empty());
}

TEST(LoginScreen, KoreanThroughTheInputMethodInTheEmailField) {
    Login h;
    S& s = h.screen();
    h.click(h.rect(s, node_of<&S::email, &TextField::frame>()).center());
    for (const char* step : {"ㅎ", "하", "한"}) h.preedit(QString::fromUtf8(step));
    h.commit(QString::fromUtf8("한"));
    h.preedit(QString::fromUtf8("그"));
    h.preedit(QString::fromUtf8("글"));
    h.commit(QString::fromUtf8("글"));
    EXPECT_EQ(s.email_text(), "한글");
}

TEST(BrowserSignInNotice, OneCentredLineWhoseCancelEndsTheWait) {
    Login h;
    EXPECT_EQ(h.notice(), nullptr);
    h.state().browser_login_pending.set(true);
    h.sync();
    BrowserSignInNotice& n = *h.notice();
    const QRectF row = h.rect(n, 0);
    // 29 code points of 6.5 and 2 of 6.5, 8 apart, centred in 400.
    const double group = 188.5 + 8 + 13;
    const QRectF message = h.rect(n, node_of<&BrowserSignInNotice::message>());
    const QRectF cancel = h.rect(n, node_of<&BrowserSignInNotice::cancel>());
    EXPECT_EQ(message, QRectF(row.x() + (400 - group) / 2, row.y(), 188.5, 19.5));
    EXPECT_EQ(cancel, QRectF(message.x() + 188.5 + 8, row.y(), 13, 19.5));
    EXPECT_EQ(h.rect(n, node_of<&BrowserSignInNotice::cancel_touch>()), cancel);
    EXPECT_EQ(n.message.color.get(), Brush(Color::rgb(0x8B95A1)));
    EXPECT_EQ(n.cancel.color.get(), Brush(Color::rgb(0x2F6BFF)));
    EXPECT_EQ(h.label(n, node_of<&BrowserSignInNotice::message>()), "브라우저 창이 열렸어요. 로그인하면 앱으로 돌아와요.");
    EXPECT_EQ(h.label(n, node_of<&BrowserSignInNotice::cancel>()), "취소");
    EXPECT_EQ(h.label(n, 0), "<none>");
    EXPECT_EQ(n.item_role(node_of<&BrowserSignInNotice::cancel_touch>()), ROLE_NONE);
    h.click(message.center());  // the message takes no clicks
    h.click(cancel.center());
    h.click(cancel.center());
    EXPECT_EQ(h.calls(), (Calls{{"cancel_login", {}}, {"cancel_login", {}}}));
    h.state().browser_login_pending.set(false);
    h.sync();
    EXPECT_EQ(h.notice(), nullptr);
}

TEST(LoginErrorBanner, MessageCentredOnAFixedBanner) {
    struct Case {
        std::string text;
        double text_height;  // lines of 19.5: 57 code points of 6.5 fit in 376
    };
    const Case cases[] = {{" ", 19.5},
                          {"이메일 또는 비밀번호가 맞지 않습니다.", 19.5},
                          {std::string(120, 'x'), 58.5},
                          {"<b>굵게</b> &amp; 그대로", 19.5}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        Login h;
        h.state().error_text.set(c.text);
        h.sync();
        LoginErrorBanner& b = *h.banner();
        const QRectF banner = h.rect(b, 0);
        EXPECT_EQ(banner.height(), 36);
        EXPECT_EQ(h.rect(b, node_of<&LoginErrorBanner::message>()), QRectF(banner.x() + 12, banner.y() + (36 - c.text_height) / 2, 376, c.text_height));
        EXPECT_EQ(h.label(b, node_of<&LoginErrorBanner::message>()), c.text);  // as the server sent it: never read as markup
        EXPECT_EQ(b.layout_constraints(1).min, 36);
        EXPECT_EQ(h.pixel(banner.left() + 4, banner.center().y()), 0xFDECEEu);
        EXPECT_EQ(b.message.color.get(), Brush(Color::rgb(0xF04452)));
    }
    Login h;
    h.state().error_text.set("x");
    h.sync();
    h.state().error_text.set("");
    h.sync();
    EXPECT_EQ(h.banner(), nullptr);
}

}  // namespace
}  // namespace mirevox::ui::testing
