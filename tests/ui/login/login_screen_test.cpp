// The login screen on its own: the column's geometry in every state, the texts and colours of its
// parts, what each input raises. Text sizes come from the fake measurer (login_fixture.h): the
// tagline is two lines of 39, the product sentence 21, the divider text 18, the links 19.5, the
// help text 18 and the browser-wait line 19.5 high.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/ui/login/login_fixture.h"

namespace mirevox::ui::testing {
namespace {

using S = LoginScreen;

// The column without providers, notice or banner: ten cells and nine gaps of 14.
constexpr float kBaseColumn = 64 + 78 + 21 + 6 + 18 + 44 + 44 + 48 + 19.5f + 18 + 9 * 14;

struct GeometryCase {
    float width, height;
    int providers;
    bool pending, error, busy;
};

std::string describe(const GeometryCase& c) {
    return std::to_string(static_cast<int>(c.width)) + "x" + std::to_string(static_cast<int>(c.height)) + ", " +
           std::to_string(c.providers) + " providers" + (c.pending ? ", pending" : "") + (c.error ? ", error" : "") +
           (c.busy ? ", busy" : "");
}

TEST(LoginScreen, ColumnGeometryInEveryState) {
    std::vector<GeometryCase> cases;
    for (auto [w, h] : {std::pair{1200.0f, 800.0f}, std::pair{960.0f, 640.0f}})
        for (int n = 0; n <= 3; ++n) {
            cases.push_back({w, h, n, false, false, false});
            cases.push_back({w, h, n, true, false, false});
            cases.push_back({w, h, n, false, true, false});
            cases.push_back({w, h, n, true, true, true});
        }
    const std::vector<std::string> ids = {"google", "naver", "kakao"};
    for (const GeometryCase& c : cases) {
        SCOPED_TRACE(describe(c));
        LoginFixture f(c.width, c.height);
        f.providers(std::vector<std::string>(ids.begin(), ids.begin() + c.providers));
        f.state().browser_login_pending.set(c.pending);
        f.state().error_text.set(c.error ? "이메일 또는 비밀번호가 맞지 않습니다." : "");
        f.state().busy.set(c.busy);
        f.update();
        S& s = *f.screen();
        ASSERT_EQ(f.row_count(), static_cast<std::size_t>(c.providers));
        ASSERT_EQ(f.notice() != nullptr, c.pending);
        ASSERT_EQ(f.banner() != nullptr, c.error);

        // Centred while it fits; from the top edge (and cut at the bottom) when it does not.
        const float column = kBaseColumn + 62.0f * c.providers + (c.pending ? 33.5f : 0) + (c.error ? 50 : 0);
        const ItemRect col = window_rect(&s, S::node_of<&S::column>());
        EXPECT_EQ(col, (ItemRect{(c.width - 400) / 2, std::max(0.0f, c.height - column) / 2, 400, column}));
        EXPECT_EQ(s.layout_constraints(1).preferred, column);
        EXPECT_EQ(window_rect(&s, S::node_of<&S::background>()), (ItemRect{0, 0, c.width, c.height}));

        // The present cells top to bottom, each 400 wide at the column's x, 14 apart.
        struct Cell {
            TreeObject* tree;
            std::uint32_t node;
            float height;
        };
        std::vector<Cell> cells = {{&s, S::node_of<&S::logo_box>(), 64}, {&s, S::node_of<&S::tagline>(), 78},
                                   {&s, S::node_of<&S::sentence>(), 21}, {&s, S::node_of<&S::spacer>(), 6}};
        for (int i = 0; i < c.providers; ++i) cells.push_back({&f.row(static_cast<std::uint64_t>(i)), 0, 48});
        if (c.pending) cells.push_back({f.notice(), 0, 19.5f});
        cells.push_back({&s, S::node_of<&S::divider>(), 18});
        cells.push_back({&s, S::node_of<&S::email_frame>(), 44});
        cells.push_back({&s, S::node_of<&S::password_frame>(), 44});
        if (c.error) cells.push_back({f.banner(), 0, 36});
        cells.push_back({&s, S::node_of<&S::button_face>(), 48});
        cells.push_back({&s, S::node_of<&S::links>(), 19.5f});
        cells.push_back({&s, S::node_of<&S::help>(), 18});
        float y = col.y;
        for (std::size_t i = 0; i < cells.size(); ++i) {
            SCOPED_TRACE("cell " + std::to_string(i));
            EXPECT_EQ(window_rect(cells[i].tree, cells[i].node), (ItemRect{col.x, y, 400, cells[i].height}));
            y += cells[i].height + 14;
        }
        EXPECT_EQ(y - 14, col.y + column);
    }
}

TEST(LoginScreen, InnerPlacesOfLogoDividerLinksAndRowTexts) {
    LoginFixture f;
    f.providers({"google"});
    S& s = *f.screen();
    const ItemRect col = window_rect(&s, S::node_of<&S::column>());
    const ItemRect logo = window_rect(&s, S::node_of<&S::logo>());
    EXPECT_EQ(logo, (ItemRect{col.x + 168, col.y, 64, 64}));

    // The divider text (7 code points of 6) in the middle, the two lines share what is left.
    const ItemRect divider = window_rect(&s, S::node_of<&S::divider>());
    const float text_w = 7 * 6;
    const float line_w = (400 - text_w - 20) / 2;
    EXPECT_EQ(window_rect(&s, S::node_of<&S::left_line>()), (ItemRect{col.x, divider.y + 9, line_w, 1}));
    EXPECT_EQ(window_rect(&s, S::node_of<&S::divider_text>()), (ItemRect{col.x + line_w + 10, divider.y, text_w, 18}));
    EXPECT_EQ(window_rect(&s, S::node_of<&S::right_line>()), (ItemRect{col.x + 400 - line_w, divider.y + 9, line_w, 1}));

    // The links (4 and 7 code points of 6.5) centred as a pair, 18 apart; each touch area is its text.
    const ItemRect links = window_rect(&s, S::node_of<&S::links>());
    const float pair = 26 + 18 + 45.5f;
    const ItemRect sign_up = window_rect(&s, S::node_of<&S::sign_up>());
    const ItemRect reset = window_rect(&s, S::node_of<&S::reset>());
    EXPECT_EQ(sign_up, (ItemRect{col.x + (400 - pair) / 2, links.y, 26, 19.5f}));
    EXPECT_EQ(reset, (ItemRect{sign_up.x + 26 + 18, links.y, 45.5f, 19.5f}));
    EXPECT_EQ(window_rect(&s, S::node_of<&S::sign_up_touch>()), sign_up);
    EXPECT_EQ(window_rect(&s, S::node_of<&S::reset_touch>()), reset);

    // A provider row: "G" (9 wide) and the label (8 code points of 7.5 = 60) centred 10 apart.
    SocialSignInButton& row = f.row(0);
    const ItemRect face = window_rect(&row, 0);
    const float group = 9 + 10 + 60;
    EXPECT_EQ(window_rect(&row, 1), (ItemRect{face.x + (400 - group) / 2, face.y, 9, 48}));
    EXPECT_EQ(window_rect(&row, 2), (ItemRect{face.x + (400 - group) / 2 + 19, face.y, 60, 48}));
    EXPECT_EQ(window_rect(&row, 3), face);
    EXPECT_EQ(row.layout_constraints(0).preferred, group);
    EXPECT_EQ(row.layout_constraints(1).min, 48);
    EXPECT_EQ(row.layout_constraints(1).max, 48);
}

TEST(LoginScreen, TextsColoursAndAccessibleLabels) {
    LoginFixture f;
    S& s = *f.screen();
    struct Text {
        std::uint32_t node;
        std::string text;
        float size;
        int weight;
        std::uint32_t colour;
    };
    const Text texts[] = {
        {S::node_of<&S::tagline>(), "외국어 회의와 대화를\n바로 알아듣고 답하세요", 26, 800, 0x191F28},
        {S::node_of<&S::sentence>(), "웹에서 쓰던 미레복스 계정 그대로 로그인해요.", 14, 400, 0x8B95A1},
        {S::node_of<&S::divider_text>(), "또는 이메일로", 12, 400, 0x8B95A1},
        {S::node_of<&S::sign_up>(), "회원가입", 13, 600, 0x2F6BFF},
        {S::node_of<&S::reset>(), "비밀번호 찾기", 13, 400, 0x4E5968},
        {S::node_of<&S::help>(),
         "구글이나 이메일 코드로만 가입해 비밀번호가 없다면 '비밀번호 찾기'에서 새로 정할 수 있어요.", 12, 400,
         0x8B95A1},
    };
    for (const Text& t : texts) {
        SCOPED_TRACE(t.text);
        const TextItem& item = *s.item_at(t.node).as<TextItem>();
        EXPECT_EQ(item.text.get(), t.text);
        EXPECT_EQ(item.font_size.get(), t.size);
        EXPECT_EQ(item.font_weight.get(), t.weight);
        EXPECT_EQ(item.color.get(), Brush(Color::rgb(t.colour)));
        EXPECT_EQ(s.item_role(t.node), ROLE_TEXT);
        EXPECT_EQ(label_of(&s, t.node), t.text);
    }
    EXPECT_EQ(s.item_role(S::node_of<&S::logo>()), ROLE_IMAGE);
    EXPECT_EQ(label_of(&s, S::node_of<&S::logo>()), "<none>");
    for (auto n : {S::node_of<&S::background>(), S::node_of<&S::column>(), S::node_of<&S::sign_up_touch>(),
                   S::node_of<&S::left_line>()})
        EXPECT_EQ(s.item_role(n), ROLE_NONE) << n;
    EXPECT_EQ(s.background.background.get(), Brush(Color::rgb(0xF5F6F8)));
    EXPECT_EQ(s.left_line.background.get(), Brush(Color::rgb(0xE5E8EB)));
}

TEST(SocialSignInButton, ProviderLooksAndTheWaitingLabel) {
    struct Case {
        std::string id, initial;
        std::uint32_t colour;
        std::string label;
    };
    const Case cases[] = {{"google", "G", 0x4285F4, "구글로 계속하기"},
                          {"naver", "N", 0x03C75A, "네이버로 계속하기"},
                          {"kakao", "K", 0x3C1E1E, "카카오로 계속하기"},
                          {"", "K", 0x3C1E1E, "카카오로 계속하기"},
                          {"Google", "K", 0x3C1E1E, "카카오로 계속하기"},
                          {"google", "G", 0x4285F4, "구글로 계속하기"}};
    LoginFixture f;
    std::vector<std::string> ids;
    for (const Case& c : cases) ids.push_back(c.id);
    f.providers(ids);
    ASSERT_EQ(f.row_count(), std::size(cases));
    for (bool pending : {false, true}) {
        f.state().browser_login_pending.set(pending);
        f.calls.clear();
        for (std::size_t i = 0; i < std::size(cases); ++i) {
            const Case& c = cases[i];
            SCOPED_TRACE("row " + std::to_string(i) + (pending ? " pending" : ""));
            SocialSignInButton& row = f.row(i);
            EXPECT_EQ(row.instance_index(), i);
            EXPECT_EQ(label_of(&row, 1), c.initial);
            EXPECT_EQ(row.initial.color.get(), Brush(Color::rgb(c.colour)));
            EXPECT_EQ(label_of(&row, 2), pending ? "브라우저에서 로그인을 마쳐 주세요…" : c.label);
            EXPECT_EQ(label_of(&row, 0), "<none>");
            EXPECT_EQ(label_of(&row, 3), "<none>");
            EXPECT_TRUE(row.touch.enabled.get());
            row.touch.clicked.call();
            EXPECT_EQ(f.calls.back(), "browser_login(" + c.id + ")");
        }
    }
    EXPECT_EQ(f.calls.size(), std::size(cases));
}

TEST(SocialSignInButton, HoverFillOnlyWhileClickable) {
    LoginFixture f;
    SocialSignInButton& row = f.row(0);  // the default model: one "google"
    EXPECT_EQ(label_of(&row, 2), "구글로 계속하기");
    EXPECT_EQ(row.face.background.get(), Brush(Color::rgb(0xFFFFFF)));
    EXPECT_EQ(row.face.border_color.get(), Brush(Color::rgb(0xD1D6DB)));
    EXPECT_EQ(row.face.border_radius.get(), 24);
    row.touch.has_hover.set(true);
    EXPECT_EQ(row.face.background.get(), Brush(Color::rgb(0xF7F8FA)));
    f.state().busy.set(true);
    EXPECT_FALSE(row.touch.enabled.get());
    EXPECT_EQ(row.face.background.get(), Brush(Color::rgb(0xFFFFFF)));
    EXPECT_EQ(label_of(&row, 2), "구글로 계속하기");
}

TEST(LoginScreen, LoginButtonFollowsBusyAndTheTwoTexts) {
    struct Case {
        bool busy;
        std::string email, password;
        bool enabled;
        std::string text;
    };
    const Case cases[] = {{false, "", "", false, "로그인"},
                          {false, "a@b.c", "", false, "로그인"},
                          {false, "", "pw", false, "로그인"},
                          {false, " ", "x", true, "로그인"},
                          {false, "a@b.c", "pw", true, "로그인"},
                          {true, "a@b.c", "pw", false, "로그인 중…"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.email + "|" + c.password + (c.busy ? " busy" : ""));
        LoginFixture f;
        S& s = *f.screen();
        f.state().busy.set(c.busy);
        s.email_input.text.set(c.email);
        s.password_input.text.set(c.password);
        EXPECT_EQ(s.button_touch.enabled.get(), c.enabled);
        EXPECT_EQ(s.button_label.text.get(), c.text);
        EXPECT_EQ(label_of(&s, S::node_of<&S::button_label>()), c.text);
        EXPECT_EQ(s.button_face.background.get(), Brush(Color::rgb(c.enabled ? 0x2F6BFF : 0xD1D6DB)));
    }
}

TEST(LoginScreen, SubmittingAndLinks) {
    LoginFixture f;
    S& s = *f.screen();
    // Enter in the password field signs in whatever the state: empty texts, then while busy.
    s.password_input.accepted.call("");
    f.state().busy.set(true);
    s.email_input.text.set(" 메일@b.c ");
    s.password_input.text.set("비 밀");
    s.password_input.accepted.call("비 밀");
    // Enter in the e-mail field does nothing.
    s.email_input.accepted.call(" 메일@b.c ");
    f.state().busy.set(false);
    s.button_touch.clicked.call();
    // The links work whatever busy is.
    f.state().busy.set(true);
    s.sign_up_touch.clicked.call();
    s.reset_touch.clicked.call();
    EXPECT_EQ(f.calls, (std::vector<std::string>{"email_login(|)", "email_login( 메일@b.c |비 밀)",
                                                 "email_login( 메일@b.c |비 밀)", "open_signup",
                                                 "open_password_reset"}));
    // The texts stay after submitting.
    EXPECT_EQ(s.email_input.text.get(), " 메일@b.c ");
}

TEST(BrowserSignInNotice, OneCentredLineWhoseCancelEndsTheWait) {
    LoginFixture f;
    EXPECT_EQ(f.notice(), nullptr);
    f.state().browser_login_pending.set(true);
    f.update();
    BrowserSignInNotice& n = *f.notice();
    const ItemRect row = window_rect(&n, 0);
    // 29 code points of 6.5 and 2 of 6.5, 8 apart, centred in 400.
    const float group = 188.5f + 8 + 13;
    const ItemRect message = window_rect(&n, 1);
    const ItemRect cancel = window_rect(&n, 2);
    EXPECT_EQ(message, (ItemRect{row.x + (400 - group) / 2, row.y, 188.5f, 19.5f}));
    EXPECT_EQ(cancel, (ItemRect{message.x + 188.5f + 8, row.y, 13, 19.5f}));
    EXPECT_EQ(window_rect(&n, 3), cancel);  // only "취소" takes clicks
    EXPECT_EQ(n.message.color.get(), Brush(Color::rgb(0x8B95A1)));
    EXPECT_EQ(n.cancel.color.get(), Brush(Color::rgb(0x2F6BFF)));
    EXPECT_EQ(label_of(&n, 1), "브라우저 창이 열렸어요. 로그인하면 앱으로 돌아와요.");
    EXPECT_EQ(label_of(&n, 2), "취소");
    EXPECT_EQ(label_of(&n, 0), "<none>");
    EXPECT_EQ(n.item_role(3), ROLE_NONE);
    n.cancel_touch.clicked.call();
    n.cancel_touch.clicked.call();
    EXPECT_EQ(f.calls, (std::vector<std::string>{"cancel_login", "cancel_login"}));
    f.state().browser_login_pending.set(false);
    f.update();
    EXPECT_EQ(f.notice(), nullptr);
}

TEST(LoginErrorBanner, MessageCentredOnAFixedBanner) {
    struct Case {
        std::string text;
        float text_height;  // 13 px lines of 19.5, 57 code points of 6.5 per line at 376
    };
    const Case cases[] = {{" ", 19.5f}, {"이메일 또는 비밀번호가 맞지 않습니다.", 19.5f},
                          {std::string(120, 'x'), 58.5f}, {"<b>굵게</b> & 그대로", 19.5f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        LoginFixture f;
        f.state().error_text.set(c.text);
        f.update();
        LoginErrorBanner& b = *f.banner();
        const ItemRect banner = window_rect(&b, 0);
        EXPECT_EQ(banner.height, 36);
        EXPECT_EQ(b.banner.background.get(), Brush(Color::rgb(0xFDECEE)));
        EXPECT_EQ(b.banner.border_radius.get(), 8);
        EXPECT_EQ(b.message.color.get(), Brush(Color::rgb(0xF04452)));
        EXPECT_EQ(window_rect(&b, 1),
                  (ItemRect{banner.x + 12, banner.y + (36 - c.text_height) / 2, 376, c.text_height}));
        EXPECT_EQ(label_of(&b, 1), c.text);
        EXPECT_EQ(b.layout_constraints(1).min, 36);
    }
    LoginFixture f;
    f.state().error_text.set("x");
    f.update();
    f.state().error_text.set("");
    f.update();
    EXPECT_EQ(f.banner(), nullptr);
}

TEST(LoginScreen, ANewScreenStartsWithEmptyFields) {
    LoginFixture f;
    f.screen()->email_input.text.set("a@b.c");
    f.state().signed_in.set(true);
    f.update();
    EXPECT_EQ(f.screen(), nullptr);
    f.state().signed_in.set(false);
    f.update();
    EXPECT_EQ(f.screen()->email_text(), "");
    EXPECT_EQ(f.screen()->password_text(), "");
}

}  // namespace
}  // namespace mirevox::ui::testing
