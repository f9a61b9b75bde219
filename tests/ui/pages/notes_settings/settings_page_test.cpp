/*
 * Drives the settings page through the component harness, 964 by 740 unless a fixture asks
 * otherwise, and checks its accessible labels, the permission rows, the account-name fallback,
 * clicks that raise named calls, and where cards, selectors and rows stand. The fixture sets the
 * user name, email and version and syncs before each test, so every case starts with those texts
 * shown. Node ids built with node_of reach into nested members, so rectangles can be taken of a
 * button's frame or a selector's box.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "tests/support/component_harness.h"
#include "ui/app_state/app_state.h"
#include "ui/pages/notes_settings/settings_page.h"

namespace mirevox::ui::testing {
namespace {

using S = SettingsPage;
constexpr std::uint32_t kLogout = node_of<&S::logout_button, &Button::frame>();
// The two selector boxes sit inside the language pair, one for each side.
constexpr std::uint32_t kTheirSelector = node_of<&S::language_pair, &LanguagePair::their, &LanguageSelector::box>();
constexpr std::uint32_t kMySelector = node_of<&S::language_pair, &LanguagePair::mine, &LanguageSelector::box>();

class SettingsPageTest : public ::testing::Test {
protected:
    explicit SettingsPageTest(int w = 964, int hgt = 740) : h(w, hgt) {
        h.state().user_name.set("김미래");
        h.state().user_email.set("mirae@example.com");
        h.state().app_version.set("0.4.0");
        h.sync();
    }
    SettingsPage& page() { return h.component(); }
    std::vector<std::string> labels() {
        std::vector<std::string> out;
        for (const auto& item : h.accessible()) out.push_back(item.label);
        return out;
    }
    ComponentHarness<SettingsPage> h;
};

TEST_F(SettingsPageTest, ReadsTheAccountThePairAndTheFixedTexts) {
    const auto l = labels();
    for (const char* expected : {"설정", "계정", "김미래", "mirae@example.com", "로그아웃", "기본 설정", "상대 언어",
                                 "읽는 언어", "권한과 데이터", "앱 정보", "미레복스 PC 앱 0.4.0", "이용약관",
                                 "개인정보 처리방침"})
        EXPECT_NE(std::find(l.begin(), l.end(), expected), l.end()) << expected;

    // The five permission rows, in order, title then description.
    std::vector<std::string> rows;
    // Dynamic index 0 is the permission list: instances 0 to 4 exist and instance 5 does not, so
    // exactly five rows are listed.
    for (std::uint64_t i = 0; i < 5; ++i) {
        auto* row = static_cast<PermissionRow*>(HarnessWindow::instance(page(), 0, i));
        ASSERT_NE(row, nullptr);
        rows.push_back(row->data.get().title);
    }
    EXPECT_EQ(rows, (std::vector<std::string>{"구글 로그인", "컴퓨터 소리", "마이크", "노트 폴더", "인터넷"}));
    EXPECT_EQ(HarnessWindow::instance(page(), 0, 5), nullptr);

    struct Case {
        std::string name, shown;
    };
    // Only an empty name falls back to the account wording; a single space is shown as it is.
    for (const Case& c : {Case{"", "미레복스 계정"}, Case{" ", " "}, Case{"Kim", "Kim"}}) {
        h.state().user_name.set(c.name);
        EXPECT_EQ(page().account_name.text.get(), c.shown);
    }
    h.state().app_version.set("");
    // An empty version still keeps the prefix and its trailing space.
    EXPECT_EQ(page().version_line.text.get(), "미레복스 PC 앱 ");
}

TEST_F(SettingsPageTest, ClicksRaiseWhatEachControlSays) {
    h.click(h.rect(page(), kLogout).center());
    EXPECT_EQ(h.count("logout"), 1);
    const QRectF terms = h.rect(page(), node_of<&S::terms_touch>());
    const QRectF privacy = h.rect(page(), node_of<&S::privacy_touch>());
    EXPECT_DOUBLE_EQ(privacy.left(), terms.right() + 14);
    h.click(terms.center());
    h.click(privacy.center());
    // Both misses, one 30 past the privacy link and one in the 14-wide gap between the links,
    // raise nothing, so exactly two paths are recorded.
    h.click(QPointF(privacy.right() + 30, privacy.center().y()));  // beside the links: nothing
    h.click(QPointF(terms.right() + 7, terms.center().y()));       // between them: nothing
    EXPECT_EQ(h.args_of("open_web_path"),
              (std::vector<std::vector<std::string>>{{"/ko/legal/terms"}, {"/ko/legal/privacy"}}));

    // A language chosen in either selector is passed on as it is, also the one already chosen.
    page().language_pair.their.changed.call("ja");
    // Calling changed directly skips the popup, so the raised codes show they are forwarded
    // unchanged.
    page().language_pair.mine.changed.call("ko");
    EXPECT_EQ(h.args_of("their_lang_changed"), std::vector<std::vector<std::string>>{{"ja"}});
    EXPECT_EQ(h.args_of("my_lang_changed"), std::vector<std::vector<std::string>>{{"ko"}});
    h.click(h.rect(page(), kTheirSelector).center());
    EXPECT_EQ(h.backend().popup_count(), 1u);  // the selector opens its list
}

TEST_F(SettingsPageTest, CardsControlsAndRowsKeepTheirPlaces) {
    const QRectF title = h.rect(page(), node_of<&S::page_title>());
    const QRectF account = h.rect(page(), node_of<&S::account_card>());
    EXPECT_EQ(title.left(), 32);
    EXPECT_EQ(title.top(), 32);
    EXPECT_DOUBLE_EQ(account.top(), title.bottom() + 14);
    // 964 - 64 leaves a margin of 32 on each side, matching the title's left edge.
    EXPECT_EQ(account.width(), 964 - 64);
    for (std::uint32_t selector : {kTheirSelector, kMySelector}) {
        EXPECT_EQ(h.rect(page(), selector).height(), 40);
        EXPECT_GE(h.rect(page(), selector).width(), 150);
    }
    EXPECT_GE(h.rect(page(), kLogout).height(), 40);
    // A permission row: the title 100 wide, the description 16 to its right.
    auto* row = static_cast<PermissionRow*>(HarnessWindow::instance(page(), 0, 4));
    ASSERT_NE(row, nullptr);
    const QRectF row_title = h.rect(*row, node_of<&PermissionRow::title>());
    const QRectF row_text = h.rect(*row, node_of<&PermissionRow::description>());
    EXPECT_EQ(row_title.width(), 100);
    // 116 is the title's fixed width of 100 plus a gap of 16.
    EXPECT_DOUBLE_EQ(row_text.left(), row_title.left() + 116);
}

class SmallSettingsPage : public SettingsPageTest {
protected:
    // At 300 high the window is shorter than the column's minimum height, so the content scrolls.
    SmallSettingsPage() : SettingsPageTest(500, 300) {}
};

TEST_F(SmallSettingsPage, AShortPageScrollsAndALongDescriptionWraps) {
    // The content keeps the column's minimum height and the wheel moves it.
    EXPECT_GT(page().viewport_height.get(), 300);
    const double before = h.rect(page(), node_of<&S::page_title>()).top();
    h.wheel(QPointF(250, 150), -120);
    EXPECT_LT(h.rect(page(), node_of<&S::page_title>()).top(), before);
    // At 500 wide the internet row's description takes more than one line, so its row is taller
    // than the microphone's.
    auto* mic = static_cast<PermissionRow*>(HarnessWindow::instance(page(), 0, 2));
    // Row 2 is the microphone and row 4 the internet; only the internet description wraps at this
    // width.
    auto* net = static_cast<PermissionRow*>(HarnessWindow::instance(page(), 0, 4));
    EXPECT_GT(h.rect(*net, 0).height(), h.rect(*mic, 0).height());
}

}  // namespace
}  // namespace mirevox::ui::testing
