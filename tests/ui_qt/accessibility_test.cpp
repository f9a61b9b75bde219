// What assistive technology reaches through the platform's entry point (the window's accessible
// root), not through the bridge's factory: the items with their roles, names and values, the text
// interfaces of texts and inputs, edits that reach the tree as typing does, a password heard only
// as its mask, and focus.
#include <gtest/gtest.h>

#include <QtGui/QAccessible>

#include <array>
#include <functional>
#include <string>
#include <vector>

#include "tests/ui_qt/listening_bridge.h"
#include "tests/ui_qt/qt_test_support.h"
#include "tests/ui_qt/sample_tree.h"
#include "ui/app_state/app_state.h"
#include "ui/structure/tree.h"
#include "ui/toolkit/qt/qt_platform.h"
#include "ui/toolkit/qt/qt_window.h"

namespace mirevox::ui {
namespace {

using testing::send_key;
using testing::wait_until;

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

// window > { title text, name input, rows of texts (dynamic 0) }.
struct ListTree : TreeKind<ListTree> {
    static constexpr bool is_root = true;
    WindowItem window;
    TextItem title;
    TextInputItem name;
    RowRepeater<testing::SampleRow> rows;
    static constexpr auto nodes() {
        return std::array{item<&ListTree::window>(0), item<&ListTree::title>(1), item<&ListTree::name>(1), dynamic(1, 0)};
    }
    static constexpr auto dynamic_nodes() { return std::array{repeater_node<&ListTree::rows>()}; }
    void init() {
        title.text.set("로그인");
        rows.model.set(model);
    }
    bool accessible_text(std::uint32_t i, std::uint32_t kind, std::string& out) const {
        if (kind != LABEL || (i != 1 && i != 2)) return false;
        out = i == 1 ? title.text.get() : "이메일";
        return true;
    }
    ItemRect item_rect(std::uint32_t i) const {
        switch (i) {
            case 0: return {0, 0, 400, 300};
            case 1: return {20, 20, 200, 24};
            case 2: return {20, 60, 300, 40};
            default: return {};
        }
    }
    LayoutConstraints layout_constraints(std::uint8_t o) const {
        LayoutConstraints c;
        c.preferred = o == 1 ? 300.0f : 400.0f;
        return c;
    }
    VectorModel<std::string>& list() { return static_cast<VectorModel<std::string>&>(*model); }
    ModelHandle<std::string> model = make_model<std::string>({"첫째 줄", "둘째 줄"});
};

// A screen reader on the other side of the platform's bridge, as its adaptor behaves: each notice
// makes it ask back through the interfaces, for the named item's label, or for every child of the
// window when items came or went. It writes down what it heard, and how often a notice came while it
// was still answering another.
class ScreenReaderTest : public ::testing::Test {
public:
    void SetUp() override {
        ASSERT_TRUE(window.backend);
        bool shown = false;
        qt_backend().after_first_frame([&] { shown = true; });
        qt_backend().show();
        ASSERT_TRUE(wait_until([&] { return shown; }));
        current = this;
        testing::listen_to_notices(&on_notice);
        QAccessible::setActive(true);
        qt_backend().sync();  // the screen reader hears of the window's items first
        ASSERT_EQ(take_heard(), std::vector<std::string>{"reorder: 로그인, 이메일, 첫째 줄, 둘째 줄"});
        ASSERT_EQ(nested, 0);
    }
    void TearDown() override {
        QAccessible::setActive(false);
        testing::listen_to_notices(nullptr);
        current = nullptr;
    }
    ListTree& tree() { return window.tree(); }
    qt::QtWindowBackend& qt_backend() { return window.qt_backend(); }
    QWindow& qwindow() { return qt_backend().window(); }
    std::vector<std::string> take_heard() { return std::exchange(heard, {}); }

    static void on_notice(QAccessibleEvent* e) {
        ScreenReaderTest& t = *current;
        if (t.answering) {
            ++t.nested;
            return;
        }
        t.answering = true;
        QAccessibleInterface* source = e->accessibleInterface();
        const auto name = [](QAccessibleInterface* i) { return i != nullptr ? i->text(QAccessible::Name).toStdString() : "(none)"; };
        switch (e->type()) {
            case QAccessible::ObjectReorder: {
                std::string names;
                for (int i = 0; i < source->childCount(); ++i) names += (i > 0 ? ", " : "") + name(source->child(i));
                t.heard.push_back("reorder: " + names);
                break;
            }
            case QAccessible::NameChanged:
                t.heard.push_back("name " + std::to_string(e->child()) + ": " + name(source));
                break;
            case QAccessible::Focus:
                t.heard.push_back("focus " + std::to_string(e->child()) + ": " + name(source) +
                                  (source != nullptr && source->state().focused ? " (focused)" : ""));
                break;
            default: break;
        }
        if (auto react = std::exchange(t.reaction, nullptr)) react();
        t.answering = false;
    }

    static inline ScreenReaderTest* current = nullptr;
    testing::BasicSampleWindow<ListTree> window;
    std::vector<std::string> heard;
    bool answering = false;
    int nested = 0;                 // notices that came while one was being answered
    std::function<void()> reaction;  // what the screen reader does once, after the next notice
};

// Each change is told once, however the screen reader asks back, and what it hears back is the
// window as told.
TEST_F(ScreenReaderTest, EachChangeIsToldOnceAndAnsweredAsTold) {
    struct Case {
        const char* what;
        std::function<void(ScreenReaderTest&)> change;
        std::vector<std::string> heard;
    };
    const Case cases[] = {
        {"a label changed in place", [](ScreenReaderTest& t) { t.tree().title.text.set("로그인 중…"); },
         {"name 0: 로그인 중…"}},
        {"a row's text", [](ScreenReaderTest& t) { t.tree().list().set_row_data(1, "둘째 줄 바뀜"); },
         {"name 3: 둘째 줄 바뀜"}},
        {"two labels in place",
         [](ScreenReaderTest& t) {
             t.tree().title.text.set("다시 로그인");
             t.tree().list().set_row_data(0, "첫째 줄 바뀜");
         },
         {"name 0: 다시 로그인", "name 2: 첫째 줄 바뀜"}},
        {"a row added", [](ScreenReaderTest& t) { t.tree().list().push_back("셋째 줄"); },
         {"reorder: 다시 로그인, 이메일, 첫째 줄 바뀜, 둘째 줄 바뀜, 셋째 줄"}},
        {"a label changed and a row gone",
         [](ScreenReaderTest& t) {
             t.tree().title.text.set("로그인");
             t.tree().list().remove(0);
         },
         {"reorder: 로그인, 이메일, 둘째 줄 바뀜, 셋째 줄"}},
        {"nothing shown changed", [](ScreenReaderTest& t) { t.tree().name.text.set("a@b.c"); }, {}},
        {"the focus moved", [](ScreenReaderTest& t) { send_key(t.qwindow(), Qt::Key_Tab, Qt::NoModifier, "\t"); },
         {"focus 1: 이메일 (focused)"}},
    };
    for (const Case& c : cases) {
        c.change(*this);
        qt_backend().sync();
        qt_backend().sync();  // told already: the second update tells nothing
        EXPECT_EQ(take_heard(), c.heard) << c.what;
        EXPECT_EQ(nested, 0) << c.what;
    }
}

// A question never updates the window: the rows a model gained since are not listed until the
// window updates, while the items listed answer with what they show now.
TEST_F(ScreenReaderTest, AQuestionAnswersFromTheWindowAsItStands) {
    QAccessibleInterface* root = qwindow().accessibleRoot();
    ASSERT_NE(root, nullptr);
    tree().list().push_back("셋째 줄");
    tree().title.text.set("로그인 중…");
    EXPECT_EQ(root->childCount(), 4);
    EXPECT_EQ(root->child(0)->text(QAccessible::Name).toStdString(), "로그인 중…");
    EXPECT_EQ(root->child(4), nullptr);
    EXPECT_TRUE(take_heard().empty());
    qt_backend().sync();
    EXPECT_EQ(root->childCount(), 5);
    EXPECT_EQ(take_heard(), std::vector<std::string>{"reorder: 로그인 중…, 이메일, 첫째 줄, 둘째 줄, 셋째 줄"});
}

// A screen reader that changes the window while it answers a notice (an edit it was asked for)
// hears of that change after the notice, once, not inside it.
TEST_F(ScreenReaderTest, AChangeWhileANoticeIsAnsweredIsToldAfterIt) {
    reaction = [this] {
        tree().title.text.set("다시");
        qt_backend().sync();
    };
    tree().title.text.set("로그인 중…");
    qt_backend().sync();
    EXPECT_EQ(take_heard(), std::vector<std::string>{"name 0: 로그인 중…"});
    EXPECT_TRUE(wait_until([&] { return !heard.empty(); }));
    qt_backend().sync();
    EXPECT_EQ(take_heard(), std::vector<std::string>{"name 0: 다시"});
    EXPECT_EQ(nested, 0);
}

}  // namespace
}  // namespace mirevox::ui
