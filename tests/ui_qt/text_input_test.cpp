#include <gtest/gtest.h>

#include <QtGui/QClipboard>
#include <QtGui/QGuiApplication>
#include <QtGui/QInputMethodQueryEvent>

#include <algorithm>

#include <string>
#include <vector>

#include "tests/ui_qt/qt_test_support.h"
#include "ui/frame/app_state.h"
#include "ui/frame/main_window.h"
#include "ui/toolkit/qt/qt_platform.h"
#include "ui/toolkit/qt/qt_window.h"

namespace mirevox::ui {
namespace {

using testing::send_commit;
using testing::send_key;
using testing::send_preedit;

// The signed-in placeholder holds a text input; Tab gives it the focus.
class TextInputTest : public ::testing::Test {
protected:
    void SetUp() override {
        auto created = MainWindow::create();
        ASSERT_TRUE(created) << created.error();
        window = *created;
        window->app_state().signed_in.set(true);
        window->backend().sync();
        input = &static_cast<AppShell*>(window->root().shell.instance.get())->field;
        input->edited.set_handler([this](const std::string& t) { edits.push_back(t); });
        input->accepted.set_handler([this](const std::string& t) { accepted.push_back(t); });
        send_key(qwindow(), Qt::Key_Tab, Qt::NoModifier, "\t");
        ASSERT_TRUE(input->has_focus.get());
    }
    QWindow& qwindow() { return window->backend().window(); }

    std::shared_ptr<MainWindow> window;
    TextInputItem* input = nullptr;
    std::vector<std::string> edits, accepted;
};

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
    window->backend().render(QSize(1200, 800));  // the pre-edit is drawn without trouble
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
    auto nodes = window->backend().accessible_nodes();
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
