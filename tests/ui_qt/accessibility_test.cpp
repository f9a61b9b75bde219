// What assistive technology reaches through the platform's entry point (the window's accessible
// root), not through the bridge's factory: the items with their roles, names and values, the text
// interfaces of texts and inputs, edits that reach the tree as typing does, a password heard only
// as its mask, and focus.
#include <gtest/gtest.h>

#include <QtGui/QAccessible>

#include <array>
#include <string>
#include <vector>

#include "tests/ui_qt/qt_test_support.h"
#include "ui/app_state/app_state.h"
#include "ui/structure/tree.h"
#include "ui/toolkit/qt/qt_platform.h"
#include "ui/toolkit/qt/qt_window.h"

namespace mirevox::ui {
namespace {

using testing::send_key;

// window > { title text, name input, password input }. Accessible value changes (kind 5) set the
// input's text and run its edited chain, as the product's text fields do.
struct FormTree : TreeKind<FormTree> {
    static constexpr bool is_root = true;
    WindowItem window;
    TextItem title;
    TextInputItem name;
    TextInputItem password;
    static constexpr auto nodes() {
        return std::array{item<&FormTree::window>(0), item<&FormTree::title>(1), item<&FormTree::name>(1),
                          item<&FormTree::password>(1)};
    }
    void init() {
        title.text.set("로그인");
        password.password.set(true);
    }
    bool accessible_text(std::uint32_t i, std::uint32_t kind, std::string& out) const {
        if (i == 1 && kind == LABEL) {
            out = title.text.get();
            return true;
        }
        if (i == 2 && kind == LABEL) {
            out = "이메일";
            return true;
        }
        return false;
    }
    void run_accessible_action(std::uint32_t i, const AccessibleAction& a) {
        TextInputItem* input = i == 2 ? &name : i == 3 ? &password : nullptr;
        if (input == nullptr || a.kind != 5) return;
        input->text.set(a.value);
        input->edited.call(a.value);
    }
    ItemRect item_rect(std::uint32_t i) const {
        switch (i) {
            case 0: return {0, 0, 400, 300};
            case 1: return {20, 20, 200, 24};
            case 2: return {20, 60, 300, 40};
            case 3: return {20, 110, 300, 40};
            default: return {};
        }
    }
    LayoutConstraints layout_constraints(std::uint8_t o) const {
        LayoutConstraints c;
        c.preferred = o == 1 ? 300.0f : 400.0f;
        return c;
    }
};

class AccessibilityTest : public ::testing::Test {
protected:
    void SetUp() override {
        auto context = qt::make_context();
        ASSERT_TRUE(context);
        globals->app_state = make_app_state();
        globals->style = std::make_shared<StyleGlobal>();
        globals->context = *context;
        root = create_root<FormTree>(globals);
        auto b = shared_window_handle(*globals);
        ASSERT_TRUE(b);
        backend = *b;
        tree().name.edited.set_handler([this](const std::string& t) { edits.push_back(t); });
        tree().password.edited.set_handler([this](const std::string& t) { edits.push_back("pw:" + t); });
        qt_backend().sync();
    }
    FormTree& tree() { return *static_cast<FormTree*>(root.get()); }
    qt::QtWindowBackend& qt_backend() { return *static_cast<qt::QtWindowBackend*>(backend.get()); }
    QWindow& qwindow() { return qt_backend().window(); }
    QAccessibleInterface* item(int i) {
        QAccessibleInterface* r = qwindow().accessibleRoot();
        return r != nullptr ? r->child(i) : nullptr;
    }

    std::shared_ptr<UiSharedGlobals> globals = std::make_shared<UiSharedGlobals>();
    TreeHandle root;
    std::shared_ptr<WindowBackend> backend;
    std::vector<std::string> edits;
};

TEST_F(AccessibilityTest, TheWindowRootListsWhatTheRuntimeLists) {
    QAccessibleInterface* r = qwindow().accessibleRoot();
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->role(), QAccessible::Window);
    const auto nodes = qt_backend().accessible_nodes();
    ASSERT_EQ(r->childCount(), static_cast<int>(nodes.size()));
    ASSERT_EQ(nodes.size(), 3u);
    const QAccessible::Role roles[] = {QAccessible::StaticText, QAccessible::EditableText, QAccessible::EditableText};
    for (int i = 0; i < 3; ++i) {
        QAccessibleInterface* c = r->child(i);
        ASSERT_NE(c, nullptr);
        const auto& n = nodes[static_cast<std::size_t>(i)];
        EXPECT_EQ(c->role(), roles[i]) << i;
        EXPECT_EQ(c->text(QAccessible::Name).toStdString(), n.label) << i;
        EXPECT_EQ(c->text(QAccessible::Value).toStdString(), n.value) << i;
        EXPECT_EQ(c->rect().size(), n.rect.size().toSize()) << i;
        EXPECT_EQ(r->indexOfChild(c), i);
    }
}

TEST_F(AccessibilityTest, TextsAndInputsAnswerTheTextInterface) {
    QAccessibleTextInterface* title = item(0)->textInterface();
    ASSERT_NE(title, nullptr);
    EXPECT_EQ(title->text(0, -1).toStdString(), "로그인");
    EXPECT_EQ(title->characterCount(), 3);
    EXPECT_EQ(item(0)->editableTextInterface(), nullptr);

    tree().name.text.set("한글 ab");
    tree().name.cursor_position.set(6);  // after "한글"
    tree().name.anchor_position.set(0);
    QAccessibleTextInterface* name = item(1)->textInterface();
    ASSERT_NE(name, nullptr);
    EXPECT_EQ(name->text(0, -1).toStdString(), "한글 ab");
    EXPECT_EQ(name->cursorPosition(), 2);
    ASSERT_EQ(name->selectionCount(), 1);
    int start = -1, end = -1;
    name->selection(0, &start, &end);
    EXPECT_EQ(start, 0);
    EXPECT_EQ(end, 2);
    name->setSelection(0, 3, 5);  // "ab", in bytes 7..9
    EXPECT_EQ(tree().name.anchor_position.get(), 7);
    EXPECT_EQ(tree().name.cursor_position.get(), 9);
    EXPECT_TRUE(edits.empty());  // moving the caret edits nothing
}

TEST_F(AccessibilityTest, EditsReachTheTreeOnceAsTypingDoes) {
    tree().name.text.set("한글");
    QAccessibleEditableTextInterface* name = item(1)->editableTextInterface();
    ASSERT_NE(name, nullptr);
    name->insertText(2, "날");
    EXPECT_EQ(tree().name.text.get(), "한글날");
    name->deleteText(0, 1);
    EXPECT_EQ(tree().name.text.get(), "글날");
    item(1)->setText(QAccessible::Value, "새 값");
    EXPECT_EQ(tree().name.text.get(), "새 값");
    EXPECT_EQ(edits, (std::vector<std::string>{"한글날", "글날", "새 값"}));

    tree().name.enabled.set(false);  // a disabled input takes no edit
    EXPECT_EQ(item(1)->editableTextInterface(), nullptr);
    item(1)->setText(QAccessible::Value, "무시");
    EXPECT_EQ(tree().name.text.get(), "새 값");
    EXPECT_TRUE(item(1)->state().disabled);
}

TEST_F(AccessibilityTest, APasswordIsHeardOnlyAsItsMask) {
    tree().password.text.set("비밀pw");
    QAccessibleInterface* pw = item(2);
    EXPECT_TRUE(pw->state().passwordEdit);
    const std::string mask = "\u25CF\u25CF\u25CF\u25CF";
    EXPECT_EQ(pw->text(QAccessible::Value).toStdString(), mask);
    EXPECT_EQ(pw->textInterface()->text(0, -1).toStdString(), mask);
    EXPECT_EQ(pw->textInterface()->characterCount(), 4);
    EXPECT_EQ(qt_backend().accessible_nodes()[2].value, mask);
    // Edits still work, by mask positions: the new character goes after "비밀".
    pw->editableTextInterface()->insertText(2, "!");
    EXPECT_EQ(tree().password.text.get(), "비밀!pw");
    EXPECT_EQ(edits, std::vector<std::string>{"pw:비밀!pw"});
}

// (The announcement itself reaches only a listening platform bridge: the screen-reader test
// hears it.)
TEST_F(AccessibilityTest, TheFocusedItemSaysSo) {
    EXPECT_FALSE(item(1)->state().focused);
    send_key(qwindow(), Qt::Key_Tab, Qt::NoModifier, "\t");
    EXPECT_TRUE(item(1)->state().focused);
    send_key(qwindow(), Qt::Key_Tab, Qt::NoModifier, "\t");
    EXPECT_FALSE(item(1)->state().focused);
    EXPECT_TRUE(item(2)->state().focused);
    EXPECT_TRUE(item(2)->state().focusable);
    EXPECT_FALSE(item(0)->state().focusable);
    EXPECT_EQ(qwindow().accessibleRoot()->state().active, qwindow().isActive());
}

}  // namespace
}  // namespace mirevox::ui
