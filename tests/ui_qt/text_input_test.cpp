#include <gtest/gtest.h>

#include <QtGui/QClipboard>
#include <QtGui/QGuiApplication>
#include <QtGui/QInputMethodQueryEvent>

#include <algorithm>

#include <string>
#include <vector>

#include "tests/ui_qt/qt_test_support.h"
#include "ui/app_state/app_state.h"
#include "ui/structure/tree.h"
#include "ui/toolkit/qt/qt_platform.h"
#include "ui/toolkit/qt/qt_window.h"

namespace mirevox::ui {
namespace {

using testing::send_commit;
using testing::send_key;
using testing::send_preedit;

// A window holding one text input inside a key scope that records the keys passed on to it.
struct InputWindowTree : TreeKind<InputWindowTree> {
    static constexpr bool is_root = true;
    WindowItem window;
    KeyScopeItem keys;
    TextInputItem input;
    std::vector<std::string> passed_on;

    static constexpr auto nodes() {
        return std::array{item<&InputWindowTree::window>(0), item<&InputWindowTree::keys>(1),
                          item<&InputWindowTree::input>(2)};
    }
    void init() {
        keys.key_pressed.set_handler([this](const KeyEvent& e) {
            passed_on.push_back(e.text);
            return EventResult::Accept;
        });
    }
    ItemRect item_rect(std::uint32_t i) const {
        if (i == 2) return {24, 64, 320, 40};
        return {0, 0, window.width.get(), window.height.get()};
    }
    LayoutConstraints layout_constraints(std::uint8_t o) const {
        LayoutConstraints c;
        c.preferred = o == 1 ? 800.0f : 1200.0f;
        return c;
    }
};

// Tab gives the input the focus.
class TextInputTest : public ::testing::Test {
protected:
    void SetUp() override {
        auto context = qt::make_context();
        ASSERT_TRUE(context) << context.error();
        globals->app_state = make_app_state();
        globals->style = std::make_shared<StyleGlobal>();
        globals->context = *context;
        root = create_root<InputWindowTree>(globals);
        auto b = shared_window_handle(*globals);
        ASSERT_TRUE(b) << b.error();
        backend = std::static_pointer_cast<qt::QtWindowBackend>(*b);
        qt::register_embedded_fonts();
        backend->sync();
        input = &tree().input;
        input->edited.set_handler([this](const std::string& t) { edits.push_back(t); });
        input->accepted.set_handler([this](const std::string& t) { accepted.push_back(t); });
        send_key(qwindow(), Qt::Key_Tab, Qt::NoModifier, "\t");
        ASSERT_TRUE(input->has_focus.get());
    }
    void TearDown() override {
        if (backend) backend->close_all_popups();
    }
    InputWindowTree& tree() { return *static_cast<InputWindowTree*>(root.get()); }
    QWindow& qwindow() { return backend->window(); }

    std::shared_ptr<UiSharedGlobals> globals = std::make_shared<UiSharedGlobals>();
    TreeHandle root;
    std::shared_ptr<qt::QtWindowBackend> backend;
    TextInputItem* input = nullptr;
    std::vector<std::string> edits, accepted;
};

TEST_F(TextInputTest, KeysTheInputDoesNotTakePassOnToTheEnclosingScope) {
    send_key(qwindow(), Qt::Key_N, Qt::NoModifier, "n");  // the input takes plain keys
    EXPECT_EQ(input->text.get(), "n");
    EXPECT_TRUE(tree().passed_on.empty());
    EXPECT_TRUE(send_key(qwindow(), Qt::Key_N, Qt::ControlModifier, "\x0e"));
    EXPECT_EQ(tree().passed_on, std::vector<std::string>{"n"});
    EXPECT_EQ(input->text.get(), "n");
}

TEST_F(TextInputTest, HangulComposedThroughTheInputMethodIsCommitted) {
    QInputMethodQueryEvent query(Qt::ImEnabled | Qt::ImCursorRectangle);
    QCoreApplication::sendEvent(&qwindow(), &query);
    EXPECT_TRUE(query.value(Qt::ImEnabled).toBool());
    EXPECT_TRUE(query.value(Qt::ImCursorRectangle).toRectF().isValid());

    for (const char* step : {"ㅎ", "하", "한"}) {
        send_preedit(qwindow(), QString::fromUtf8(step));
        EXPECT_EQ(input->preedit.get(), step);
        EXPECT_EQ(input->text.get(), "");
    }
    backend->render(QSize(1200, 800));  // the pre-edit is drawn without trouble
    send_commit(qwindow(), QString::fromUtf8("한"));
    EXPECT_EQ(input->text.get(), "한");
    EXPECT_EQ(input->preedit.get(), "");
    EXPECT_EQ(input->cursor_position.get(), 3);
    EXPECT_EQ(edits, std::vector<std::string>{"한"});
}

TEST_F(TextInputTest, EnterDuringAPreeditCommitsItBeforeAccepting) {
    send_commit(qwindow(), QString::fromUtf8("안녕"));
    send_preedit(qwindow(), QString::fromUtf8("하"));
    EXPECT_TRUE(send_key(qwindow(), Qt::Key_Return, Qt::NoModifier, "\r"));
    EXPECT_EQ(input->text.get(), "안녕하");
    EXPECT_EQ(input->preedit.get(), "");
    EXPECT_EQ(accepted, std::vector<std::string>{"안녕하"});
}

TEST_F(TextInputTest, EditingKeysAndTheClipboard) {
    for (const char* c : {"a", "b", "c"}) send_key(qwindow(), Qt::Key_A, Qt::NoModifier, c);
    send_key(qwindow(), Qt::Key_Left, Qt::NoModifier, "");
    send_key(qwindow(), Qt::Key_Backspace, Qt::NoModifier, "\b");
    EXPECT_EQ(input->text.get(), "ac");
    send_key(qwindow(), Qt::Key_A, Qt::ControlModifier, "\x01");
    send_key(qwindow(), Qt::Key_C, Qt::ControlModifier, "\x03");
    send_key(qwindow(), Qt::Key_End, Qt::NoModifier, "");
    send_key(qwindow(), Qt::Key_V, Qt::ControlModifier, "\x16");
    EXPECT_EQ(input->text.get(), "acac");
    send_commit(qwindow(), QString::fromUtf8("가"));
    send_key(qwindow(), Qt::Key_Backspace, Qt::NoModifier, "\b");  // a whole syllable goes
    EXPECT_EQ(input->text.get(), "acac");

    // Password mode never copies, and draws bullets instead of the text.
    input->password.set(true);
    QGuiApplication::clipboard()->setText("kept");
    send_key(qwindow(), Qt::Key_A, Qt::ControlModifier, "\x01");
    send_key(qwindow(), Qt::Key_C, Qt::ControlModifier, "\x03");
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "kept");
    auto nodes = backend->accessible_nodes();
    auto it = std::find_if(nodes.begin(), nodes.end(), [](const auto& n) { return n.role == ROLE_TEXT_INPUT; });
    ASSERT_NE(it, nodes.end());
    EXPECT_TRUE(it->password);
    EXPECT_EQ(it->value, "\u25CF\u25CF\u25CF\u25CF");  // "acac" as its mask
}

TEST(KeyEventText, BuiltFromTheKeyForControlLetters) {
    ASSERT_TRUE(qt::ensure_application());  // key events need the application's keyboard device
    struct Case {
        int key;
        Qt::KeyboardModifiers mods;
        QString typed;
        std::string text;
    };
    const Case cases[] = {
        {Qt::Key_N, Qt::ControlModifier, "\x0e", "n"},
        {Qt::Key_N, Qt::ControlModifier | Qt::ShiftModifier, "\x0e", "N"},
        {Qt::Key_N, Qt::NoModifier, "n", "n"},
        {Qt::Key_A, Qt::NoModifier, QString::fromUtf8("ㅁ"), "ㅁ"},
        {Qt::Key_Return, Qt::NoModifier, "\r", "\n"},
        {Qt::Key_Escape, Qt::NoModifier, "\x1b", "\x1b"},
        {Qt::Key_Left, Qt::NoModifier, "", ""},
    };
    for (const Case& c : cases) {
        QKeyEvent e(QEvent::KeyPress, c.key, c.mods, c.typed);
        KeyEvent k = qt::key_event_from(e);
        EXPECT_EQ(k.text, c.text) << c.key;
        EXPECT_EQ(k.modifiers.control, (c.mods & Qt::ControlModifier) != 0);
    }
}

}  // namespace
}  // namespace mirevox::ui
