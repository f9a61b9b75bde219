// TextField on the component harness (fake measurer: 15 px is 7.5 per character, 22.5 per line).
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "tests/support/component_harness.h"
#include "tests/support/widget_hosts.h"

namespace mirevox::ui {
namespace {

using testing::ComponentHarness;
using testing::FieldHost;
using testing::Measure;

class TextFieldTest : public ::testing::Test {
protected:
    // The field is placed at 20,20, 280 by 44, on a 320 by 100 surface measured with the fake
    // measurer.
    TextFieldTest() : h(320, 100, Measure::Fake), host(h.component()), f(host.field) {
        f.placeholder.set("메시지를 입력하세요");
        f.place(20, 20, 280, 44);
        // Each `edited` text and each accept is recorded so tests can count how often they fire.
        f.edited.set_handler([this](const std::string& t) { edits.push_back(t); });
        f.accepted.set_handler([this] { ++accepts; });
        h.sync();
    }
    QRectF input_rect() { return h.rect(host, node_of<&FieldHost::field, &TextField::input>()); }
    void focus_input() { h.click(input_rect().center()); }
    // The placeholder instance exists only while the hint is shown, so its presence is the test
    // for visibility.
    bool placeholder_shown() { return f.placeholder_instance() != nullptr; }
    // Samples x 160, y 20.5: the middle of the frame's top edge row, which reads the border stroke
    // rather than the field's fill.
    std::uint32_t border() { return h.pixel(20 + 140, 20.5); }

    ComponentHarness<FieldHost> h;
    FieldHost& host;
    TextField& f;
    std::vector<std::string> edits;
    int accepts = 0;
};

// The input is inset 14 px on each side of the frame: 20 + 14 = 34, and 280 - 28 = 252.
TEST_F(TextFieldTest, GeometryAndConstraints) {
    EXPECT_EQ(h.rect(host, node_of<&FieldHost::field, &TextField::frame>()), QRectF(20, 20, 280, 44));
    EXPECT_EQ(input_rect(), QRectF(34, 20, 252, 44));
    f.text.set("abcd");  // 30 wide
    const LayoutConstraints hc = f.horizontal_constraints.get();
    // The minimum is just the two 14 px insets, 28; preferred adds the text width, 30 + 28 = 58.
    EXPECT_EQ(hc.min, 28);
    EXPECT_EQ(hc.preferred, 58);
    EXPECT_EQ(hc.stretch, 1);
    const LayoutConstraints vc = f.vertical_constraints.get();
    // Vertically the field asks for one line of the fake measurer, 22.5.
    EXPECT_EQ(vc.min, 22.5f);
    EXPECT_EQ(vc.preferred, 22.5f);
}

TEST_F(TextFieldTest, PlaceholderStandsWhereTheTextWillWhileTheTextIsEmpty) {
    ASSERT_TRUE(placeholder_shown());
    TreeObject* part = h.instance(host, 0);
    ASSERT_NE(part, nullptr);
    // The ten-character hint is 10 × 7.5 = 75 wide and takes the field's full height.
    EXPECT_EQ(h.rect(*part, 0), QRectF(34, 20, 7.5 * 10, 44));  // x 14 in the field, as high as the field
    EXPECT_EQ(f.placeholder_instance()->text.color.get(), Brush(Color::rgb(0x8B95A1)));
    focus_input();
    // Focus alone leaves the hint up; only text or a composition removes it.
    EXPECT_TRUE(placeholder_shown());  // focus plays no part
    h.type("a");
    EXPECT_FALSE(placeholder_shown());
    h.key(Qt::Key_Backspace);
    EXPECT_TRUE(placeholder_shown());
    h.type("hi");
    f.text.set("");  // the host clears the text after sending
    // The host's direct write is followed by a sync before the hint is checked again.
    h.sync();
    EXPECT_TRUE(placeholder_shown());
    const auto items = h.accessible();
    // The input is listed first, then the hint as plain text carrying its words as the label.
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(items[0].role, "text-input");
    EXPECT_EQ(items[1].role, "text");
    EXPECT_EQ(items[1].label, "메시지를 입력하세요");
}

// A syllable being composed in an empty field takes the hint's place: the grey hint must not be
// drawn under it. Each step runs on the state the previous one left.
TEST_F(TextFieldTest, PlaceholderGivesWayToACompositionAndComesBackWhenTheFieldIsEmptyAgain) {
    struct Step {
        const char* what;
        std::function<void()> act;
        std::string text;
        bool shown;
    };
    // Focus first so that preedit and commit events reach the input.
    focus_input();
    const Step steps[] = {
        {"first jamo composed", [&] { h.preedit("ㅎ"); }, "", false},
        {"the syllable grows", [&] { h.preedit("하"); }, "", false},
        {"the composition is dropped", [&] { h.preedit(""); }, "", true},
        {"composed again", [&] { h.preedit("한"); }, "", false},
        {"committed", [&] { h.commit("한"); }, "한", false},
        {"composing after text", [&] { h.preedit("ㄱ"); }, "한", false},
        {"dropped after text", [&] { h.preedit(""); }, "한", false},
        {"text erased", [&] { h.key(Qt::Key_Backspace); }, "", true},
        {"composed into the empty field", [&] { h.preedit("다"); }, "", false},
        {"Enter commits it", [&] { h.key(Qt::Key_Return); }, "다", false},
        {"the host clears the text", [&] { f.text.set(""); }, "", true},
        {"composed once more", [&] { h.preedit("라"); }, "", false},
        {"the focus leaves and commits it", [&] { h.backend().set_focus(WeakItem{}); }, "라", false},
        {"the host clears the text again", [&] { f.text.set(""); }, "", true},
    };
    // Each action is followed by a sync before text, hint visibility and the accessible item count
    // are compared.
    for (const Step& step : steps) {
        step.act();
        h.sync();
        EXPECT_EQ(f.text.get(), step.text) << step.what;
        EXPECT_EQ(placeholder_shown(), step.shown) << step.what;
        // What assistive technology hears follows what is drawn: the hint only while it is shown.
        EXPECT_EQ(h.accessible().size(), step.shown ? 2u : 1u) << step.what;
    }
}

TEST_F(TextFieldTest, FocusTurnsTheBorderBlueAndOnlyTheInputTakesIt) {
    EXPECT_EQ(border(), 0xE5E8EBu);
    // x 25 falls in the 14 px left margin between the frame edge at 20 and the input at 34, and a
    // click there does not focus the field.
    h.click(QPointF(25, 42));  // the left margin
    EXPECT_FALSE(f.has_focus.get());
    focus_input();
    EXPECT_TRUE(f.has_focus.get());
    EXPECT_TRUE(h.accessible()[0].focused);
    EXPECT_EQ(border(), 0x2F6BFFu);
    // Clearing the backend's focus with an empty item removes the field's focus and restores the
    // border.
    h.backend().set_focus(WeakItem{});
    EXPECT_FALSE(f.has_focus.get());
    EXPECT_EQ(border(), 0xE5E8EBu);
}

TEST_F(TextFieldTest, EditsAreReportedOnceEachAndEnterAccepts) {
    focus_input();
    h.type("abc");
    // `edited` fires once per typed character, each time with the full text so far.
    EXPECT_EQ(edits, (std::vector<std::string>{"a", "ab", "abc"}));
    h.key(Qt::Key_Return);
    EXPECT_EQ(accepts, 1);
    EXPECT_EQ(f.text.get(), "abc");
    // A write by the host changes the text but raises no further `edited`.
    f.text.set("from host");  // the host's writes raise nothing
    EXPECT_EQ(edits.size(), 3u);
}

TEST_F(TextFieldTest, KoreanCompositionCommitsAndEnterCommitsThePreeditFirst) {
    focus_input();
    h.preedit("ㅎ");
    h.preedit("하");
    h.preedit("한");
    // Preedit steps leave the committed text untouched; they live only in the input's preedit.
    EXPECT_EQ(f.text.get(), "");
    EXPECT_EQ(f.input.preedit.get(), "한");
    h.commit("한");
    h.preedit("ㄱ");
    h.preedit("그");
    h.preedit("글");
    h.commit("글");
    EXPECT_EQ(f.text.get(), "한글");
    // `edited` fires once per commit, not for each preedit step.
    EXPECT_EQ(edits, (std::vector<std::string>{"한", "한글"}));

    std::string accepted_text;
    f.accepted.set_handler([&] { accepted_text = f.text.get(); });
    h.preedit("다");
    h.key(Qt::Key_Return);
    // Enter with a pending composition commits it before `accepted` runs, so the handler already
    // sees the composed syllable appended.
    EXPECT_EQ(accepted_text, "한글다");
    EXPECT_EQ(f.input.preedit.get(), "");
    // Nothing is left to commit again when the focus moves on.
    h.backend().set_focus(WeakItem{});
    // After Enter the preedit is empty, so losing focus commits nothing a second time.
    EXPECT_EQ(f.text.get(), "한글다");
}

TEST_F(TextFieldTest, PasswordIsMaskedForTheEyeAndForAssistiveTechnology) {
    f.input_type.set(InputType::Password);
    f.set_value("secret");
    EXPECT_TRUE(f.input.password.get());
    std::string value;
    // Node 1 is the input; its accessible value is the masked form, never the stored text.
    ASSERT_TRUE(f.accessible_text(1, ACCESSIBLE_VALUE, value));
    EXPECT_EQ(value, masked_text("secret"));
    const auto items = h.accessible();
    EXPECT_TRUE(items[0].password);
    // Six characters of secret give six mask characters.
    EXPECT_EQ(items[0].value, "●●●●●●");
    // The whole accessible dump is searched, so the plain text appears in no field of it.
    EXPECT_EQ(h.accessible_json().find("secret"), std::string::npos);
    f.input_type.set(InputType::Text);
    // Switching back to plain text unmasks the value again.
    EXPECT_EQ(h.accessible()[0].value, "secret");
}

TEST_F(TextFieldTest, AccessibleTextsAndSetValue) {
    struct Case {
        std::uint32_t local, kind;
        bool answered;
        std::string out;
    };
    f.text.set("안녕");
    // Only node 1, the input, answers, and only for value, read-only and enabled; LABEL and the
    // other nodes return false and leave the output empty.
    for (const Case& c : {Case{1, ACCESSIBLE_VALUE, true, "안녕"}, Case{1, ACCESSIBLE_READ_ONLY, true, "false"},
                          Case{1, ACCESSIBLE_ENABLED, true, "true"}, Case{1, LABEL, false, ""},
                          Case{0, ACCESSIBLE_VALUE, false, ""}, Case{2, ACCESSIBLE_VALUE, false, ""}}) {
        std::string out;
        EXPECT_EQ(f.accessible_text(c.local, c.kind, out), c.answered) << c.local << "/" << c.kind;
        EXPECT_EQ(out, c.out) << c.local << "/" << c.kind;
    }
    // Set value through the host's table, as the accessibility bridge does: the text and a linked
    // property follow and `edited` is raised once.
    link_two_way(f.text, h.state().meeting_name);
    const std::uint32_t input = node_of<&FieldHost::field, &TextField::input>();
    // The input offers the standard set of text-input actions to the accessibility bridge.
    EXPECT_EQ(host.table()->accessible_action_mask(&host, input), TEXT_INPUT_ACTIONS);
    host.table()->run_accessible_action(&host, input, AccessibleAction{ACTION_SET_VALUE, "주간 회의", 0, 0});
    EXPECT_EQ(f.text.get(), "주간 회의");
    EXPECT_EQ(h.state().meeting_name.get(), "주간 회의");
    // One set-value action gives exactly one `edited`, carrying the new text, and the two-way link
    // carries it into the app state.
    EXPECT_EQ(edits, std::vector<std::string>{"주간 회의"});
}

TEST_F(TextFieldTest, SelectRangeLandsOnCharacterBoundaries) {
    f.text.set("한글");  // two syllables of 3 bytes
    struct Case {
        std::int32_t start, end;
        int anchor, cursor;
    };
    // Offsets are bytes into the 6-byte text, moved up to the next character boundary and clamped
    // into 0..6: start 1 becomes 3, end 100 becomes 6, -5 becomes 0, and 4 becomes 6. A reversed
    // range such as 4..0 keeps its direction, giving anchor 6 and cursor 0.
    for (const Case& c : {Case{0, 3, 0, 3}, Case{1, 100, 3, 6}, Case{-5, 2, 0, 3}, Case{4, 0, 6, 0}, Case{6, 6, 6, 6}}) {
        host.table()->run_accessible_action(&host, node_of<&FieldHost::field, &TextField::input>(),
                                            AccessibleAction{ACTION_SELECT_RANGE, "", static_cast<std::uint32_t>(c.start),
                                                             static_cast<std::uint32_t>(c.end)});
        EXPECT_EQ(f.input.anchor_position.get(), c.anchor) << c.start << "," << c.end;
        EXPECT_EQ(f.input.cursor_position.get(), c.cursor) << c.start << "," << c.end;
    }
}

TEST_F(TextFieldTest, DisabledFieldTakesNoFocusAndNoEdits) {
    // A disabled field refuses focus from a click, so the typed character never reaches the text.
    f.enabled.set(false);
    focus_input();
    h.type("x");
    EXPECT_FALSE(f.has_focus.get());
    EXPECT_EQ(f.text.get(), "");
    std::string out;
    f.accessible_text(1, ACCESSIBLE_ENABLED, out);
    EXPECT_EQ(out, "false");
}

}  // namespace
}  // namespace mirevox::ui
