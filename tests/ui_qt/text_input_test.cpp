/*
 * Drives one focused text input through a real Qt window backend. SetUp builds an InputWindowTree
 * root, gets its shared window backend, syncs it and presses Tab. Each test then sends keys,
 * pre-edit and commit events through the testing helpers. It checks the input's text, preedit and
 * cursor properties, the recorded edits and accepted strings, rendered frames and accessible
 * nodes. Rendering checks cut the field's 320 by 40 rectangle at (24, 64), the rect item_rect
 * gives node 2, out of 1200 by 800 frames. The last test calls key_event_from alone, with no
 * window.
 */
#include <gtest/gtest.h>

#include <QtGui/QClipboard>
#include <QtGui/QGuiApplication>
#include <QtGui/QInputMethodQueryEvent>

#include <algorithm>
#include <chrono>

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
    // The text of each key the key scope receives, in order, so a test can tell which keys the
    // input let through.
    std::vector<std::string> passed_on;

    static constexpr auto nodes() {
        return std::array{item<&InputWindowTree::window>(0), item<&InputWindowTree::keys>(1),
                          item<&InputWindowTree::input>(2)};
    }
    void init() {
        // Accepts every key that reaches the scope, which is why send_key reports the Ctrl+N in
        // the first test as taken.
        keys.key_pressed.set_handler([this](const KeyEvent& e) {
            passed_on.push_back(e.text);
            return EventResult::Accept;
        });
    }
    ItemRect item_rect(std::uint32_t i) const {
        // Node 2 is the input. The QRect field in the rendering tests must equal this rect, and
        // the click point (150, 84) lands inside it, 20 px below its top edge.
        if (i == 2) return {24, 64, 320, 40};
        return {0, 0, window.width.get(), window.height.get()};
    }
    LayoutConstraints layout_constraints(std::uint8_t o) const {
        LayoutConstraints c;
        // preferred is 800 when o is 1 and 1200 otherwise, the same two figures as the 1200 by 800
        // frames the tests render.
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
        // create_root receives the filled globals, so the app state, style and context must be set
        // before this call.
        root = create_root<InputWindowTree>(globals);
        auto b = shared_window_handle(*globals);
        ASSERT_TRUE(b) << b.error();
        backend = std::static_pointer_cast<qt::QtWindowBackend>(*b);
        qt::register_embedded_fonts();
        backend->sync();
        // Points into the tree owned by root, so it stays valid only while root lives.
        input = &tree().input;
        // edits and accepted keep every string the two signals carry, in order, so tests compare
        // whole histories rather than the last value.
        input->edited.set_handler([this](const std::string& t) { edits.push_back(t); });
        input->accepted.set_handler([this](const std::string& t) { accepted.push_back(t); });
        // Focus comes from the Tab key itself, and the ASSERT stops the test here if it did not
        // land on the input.
        send_key(qwindow(), Qt::Key_Tab, Qt::NoModifier, "\t");
        ASSERT_TRUE(input->has_focus.get());
    }
    void TearDown() override {
        // backend stays null when SetUp stopped before setting it, hence the check.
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
    // Ctrl+N carries the control character 0x0e as its text. The scope still records "n", the text
    // built from the key, and the input's text stays "n".
    EXPECT_TRUE(send_key(qwindow(), Qt::Key_N, Qt::ControlModifier, "\x0e"));
    EXPECT_EQ(tree().passed_on, std::vector<std::string>{"n"});
    EXPECT_EQ(input->text.get(), "n");
}

TEST_F(TextInputTest, HangulComposedThroughTheInputMethodIsCommitted) {
    // Asks the window what an input method would ask: the caret rect must be valid for a candidate
    // window to be placed.
    QInputMethodQueryEvent query(Qt::ImEnabled | Qt::ImCursorRectangle);
    QCoreApplication::sendEvent(&qwindow(), &query);
    EXPECT_TRUE(query.value(Qt::ImEnabled).toBool());
    EXPECT_TRUE(query.value(Qt::ImCursorRectangle).toRectF().isValid());

    // Each pre-edit step replaces the last in preedit while text stays empty until the commit.
    for (const char* step : {"ㅎ", "하", "한"}) {
        send_preedit(qwindow(), QString::fromUtf8(step));
        EXPECT_EQ(input->preedit.get(), step);
        EXPECT_EQ(input->text.get(), "");
    }
    backend->render(QSize(1200, 800));  // the pre-edit is drawn without trouble
    send_commit(qwindow(), QString::fromUtf8("한"));
    EXPECT_EQ(input->text.get(), "한");
    EXPECT_EQ(input->preedit.get(), "");
    // The cursor counts bytes: 한 is three bytes in UTF-8, so after committing it into an empty
    // field the cursor is 3.
    EXPECT_EQ(input->cursor_position.get(), 3);
    // Pre-edit steps do not fire edited; only the commit does, once.
    EXPECT_EQ(edits, std::vector<std::string>{"한"});
}

TEST_F(TextInputTest, EnterDuringAPreeditCommitsItBeforeAccepting) {
    send_commit(qwindow(), QString::fromUtf8("안녕"));
    send_preedit(qwindow(), QString::fromUtf8("하"));
    // Return must first commit the pending 하 after 안녕, so accepted fires once with the full "안녕하"
    // and no pre-edit is left behind.
    EXPECT_TRUE(send_key(qwindow(), Qt::Key_Return, Qt::NoModifier, "\r"));
    EXPECT_EQ(input->text.get(), "안녕하");
    EXPECT_EQ(input->preedit.get(), "");
    EXPECT_EQ(accepted, std::vector<std::string>{"안녕하"});
}

TEST_F(TextInputTest, EditingKeysAndTheClipboard) {
    // Every key is Key_A, but the inserted character comes from the typed text: "a", "b", "c".
    for (const char* c : {"a", "b", "c"}) send_key(qwindow(), Qt::Key_A, Qt::NoModifier, c);
    send_key(qwindow(), Qt::Key_Left, Qt::NoModifier, "");
    // Trace: "abc", Left puts the caret between b and c, and Backspace removes b, leaving "ac".
    send_key(qwindow(), Qt::Key_Backspace, Qt::NoModifier, "\b");
    EXPECT_EQ(input->text.get(), "ac");
    // Ctrl+A selects "ac" and Ctrl+C copies it. End moves the caret past the last character, so
    // the paste appends instead of replacing the selection.
    send_key(qwindow(), Qt::Key_A, Qt::ControlModifier, "\x01");
    send_key(qwindow(), Qt::Key_C, Qt::ControlModifier, "\x03");
    send_key(qwindow(), Qt::Key_End, Qt::NoModifier, "");
    send_key(qwindow(), Qt::Key_V, Qt::ControlModifier, "\x16");
    EXPECT_EQ(input->text.get(), "acac");
    send_commit(qwindow(), QString::fromUtf8("가"));
    // 가 is three bytes, and one Backspace removes all three, leaving "acac".
    send_key(qwindow(), Qt::Key_Backspace, Qt::NoModifier, "\b");  // a whole syllable goes
    EXPECT_EQ(input->text.get(), "acac");

    // Password mode never copies, and draws bullets instead of the text.
    input->password.set(true);
    // The clipboard is preset, so finding "kept" after Ctrl+C shows that no copy happened.
    QGuiApplication::clipboard()->setText("kept");
    send_key(qwindow(), Qt::Key_A, Qt::ControlModifier, "\x01");
    send_key(qwindow(), Qt::Key_C, Qt::ControlModifier, "\x03");
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "kept");
    auto nodes = backend->accessible_nodes();
    auto it = std::find_if(nodes.begin(), nodes.end(), [](const auto& n) { return n.role == ROLE_TEXT_INPUT; });
    ASSERT_NE(it, nodes.end());
    EXPECT_TRUE(it->password);
    // Four bullets, one per character of "acac", whatever the characters are.
    EXPECT_EQ(it->value, "\u25CF\u25CF\u25CF\u25CF");  // "acac" as its mask
}

// Appends whole pieces until at least `bytes`, so it can overshoot. The 24-byte Latin piece
// reaches 60000 in exactly 2500 pieces. The 12-byte "pasted-link/" needs 87382 pieces, 1048584
// bytes, to pass 1 << 20.
std::string repeated(std::string_view piece, std::size_t bytes) {
    std::string s;
    while (s.size() < bytes) s += piece;
    return s;
}

// A long line (a huge paste) is laid out only around the caret: what the field shows, and where a
// click puts the caret, are what the same words around the caret show alone: the caret, the
// selection and the pre-edit in their places, whatever lies beyond the field's edges.
TEST_F(TextInputTest, ALongLineShowsAroundTheCaretWhatTheSameWordsAloneShow) {
    const std::string latin = repeated("could you send the list ", 60000);
    const std::string korean = repeated("가격표를 같이 보내 드릴게요 ", 60000);
    struct Case {
        const char* what;
        const std::string& text;
        // Byte offsets. The Korean piece is 40 bytes, so 30000 starts a piece and 30003 follows
        // its 가. Anchor 29913 is 33 bytes into the piece starting at 29880, the start of 게.
        int caret, anchor;  // bytes
        const char* preedit;
        bool password;
    };
    const Case cases[] = {
        {"caret in the middle", latin, 30000, 30000, "", false},
        {"caret at the end", latin, static_cast<int>(latin.size()), static_cast<int>(latin.size()), "", false},
        {"caret near the start", latin, 5, 5, "", false},
        {"Korean, a selection before the caret", korean, 30003, 29913, "", false},
        {"a selection reaching far behind, a pre-edit", latin, 30000, 0, "한", false},
        {"a selection reaching far ahead", latin, 30000, 59000, "", false},
        {"password", latin, 30000, 30000, "", true},
    };
    const QRect field(24, 64, 320, 40);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The words around the caret alone, cut at character starts.
        auto char_start = [&](int at) {
            // Clamps, then steps back over UTF-8 continuation bytes (10xxxxxx). 5 - 600 gives 0,
            // 60000 + 600 gives 60000, and a Korean offset of 30001 steps back to 30000.
            at = std::clamp(at, 0, static_cast<int>(c.text.size()));
            while (at > 0 && at < static_cast<int>(c.text.size()) && (c.text[static_cast<std::size_t>(at)] & 0xC0) == 0x80) --at;
            return at;
        };
        // 600 bytes either side. A caret at 30000 in the Latin line gives from 29400 and to 30600,
        // a 1200-byte excerpt.
        const int from = char_start(c.caret - 600), to = char_start(c.caret + 600);
        const std::string alone = c.text.substr(static_cast<std::size_t>(from), static_cast<std::size_t>(to - from));
        // Caret and anchor are shifted by the excerpt's start, and the anchor is clamped into it.
        // Anchor 0 with from 29400 stays 0, and anchor 59000 becomes 29600, then 1200.
        const auto show = [&](const std::string& text, int shift) {
            input->password.set(c.password);
            input->text.set(text);
            input->cursor_position.set(c.caret - shift);
            input->anchor_position.set(std::clamp(c.anchor - shift, 0, static_cast<int>(text.size())));
            input->preedit.set(c.preedit);
        };
        show(c.text, 0);
        const QImage whole = backend->render(QSize(1200, 800)).copy(field);
        show(alone, from);
        const QImage part = backend->render(QSize(1200, 800)).copy(field);
        // The field's pixels must match exactly, so the long line may differ only outside what the
        // field shows.
        EXPECT_TRUE(whole == part);
        // Either way the text fills the field from edge to edge.
        const auto ink = [](const QImage& img, QRect r) {
            int n = 0;
            for (int x = r.left(); x <= r.right(); ++x)
                for (int y = r.top(); y <= r.bottom(); ++y) n += qGray(img.pixel(x, y)) < 128 ? 1 : 0;
            return n;
        };
        // The first and last 30 columns of the 320-pixel-wide field each need some ink.
        EXPECT_GT(ink(whole, QRect(0, 0, 30, 40)), 20) << "at the left edge";
        EXPECT_GT(ink(whole, QRect(290, 0, 30, 40)), 20) << "at the right edge";
        // Cases with a pre-edit skip the click checks.
        if (*c.preedit) continue;
        // Clicks the excerpt first, since it is what the field holds now. The same click on the
        // whole line must land `from` bytes further on.
        backend->pointer_press(QPointF(150, 84));
        backend->pointer_release(QPointF(150, 84));
        const int clicked_alone = input->cursor_position.get();
        show(c.text, 0);
        backend->pointer_press(QPointF(150, 84));
        backend->pointer_release(QPointF(150, 84));
        EXPECT_EQ(input->cursor_position.get(), clicked_alone + from);
    }
}

// Characters that take no width do not push the text out of the field: a field holding a title
// and thousands of zero-width spaces after it, the caret at the end, shows the title as the title
// alone shows it.
TEST_F(TextInputTest, CharactersWithoutWidthDoNotHideTheText) {
    const QRect field(24, 64, 320, 40);
    struct Case {
        const char* what;
        std::string text, alone;
    };
    const Case cases[] = {
        {"zero-width spaces after", "Weekly sync" + repeated("\u200B", 30000), "Weekly sync"},
        {"word joiners after", "주간 회의" + repeated("\u2060", 9000), "주간 회의"},
        {"zero-width spaces before and after", repeated("\u200B", 3000) + "Weekly sync" + repeated("\u200B", 9000),
         "Weekly sync"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto show = [&](const std::string& text) {
            // Caret and anchor at the very end make the field scroll there. Any width the
            // invisible characters took would push the title out of view.
            input->text.set(text);
            input->cursor_position.set(static_cast<int>(text.size()));
            input->anchor_position.set(static_cast<int>(text.size()));
            return backend->render(QSize(1200, 800)).copy(field);
        };
        // `with` renders first, then `alone` replaces the text, and the two field images are
        // compared pixel for pixel.
        const QImage with = show(c.text), alone = show(c.alone);
        EXPECT_TRUE(with == alone);
    }
}

// A paste of a megabyte is taken whole; each key after it, with the frame it brings, stays far
// within a second (the benchmark BM_LongTextToFrame gives the figures).
TEST_F(TextInputTest, AHugePasteIsTakenWholeAndEachKeyAfterItStaysQuick) {
    const std::string blob = repeated("pasted-link/", 1 << 20);
    QGuiApplication::clipboard()->setText(QString::fromStdString(blob));
    // Times the key and the frame it brings together, and fails any step of 1000 ms or more.
    const auto turn = [&](int key, Qt::KeyboardModifiers mods, const char* typed) {
        const auto start = std::chrono::steady_clock::now();
        send_key(qwindow(), key, mods, QString::fromUtf8(typed));
        const QImage frame = backend->render(QSize(1200, 800));
        const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
        EXPECT_LT(ms, 1000.0) << typed;
        return frame;
    };
    turn(Qt::Key_V, Qt::ControlModifier, "\x16");
    // The whole pasted blob must arrive, not a cut-off part of it.
    EXPECT_EQ(input->text.get(), blob);
    for (const char* c : {"a", "b", "c"}) turn(Qt::Key_A, Qt::NoModifier, c);
    turn(Qt::Key_Left, Qt::NoModifier, "");
    turn(Qt::Key_Backspace, Qt::NoModifier, "\b");
    turn(Qt::Key_Home, Qt::NoModifier, "");
    const QImage frame = turn(Qt::Key_X, Qt::NoModifier, "x");
    // Trace: blob + "abc", Left, Backspace removes b, giving blob + "ac". Home and x put "x" in
    // front.
    EXPECT_EQ(input->text.get(), "x" + blob + "ac");
    int ink = 0;  // the text fills the field again from its start
    // frame is not cropped, so these are window coordinates: x 314 to 343 are the field's last 30
    // columns (24 + 320 = 344).
    for (int x = 314; x < 344; ++x)
        for (int y = 64; y < 104; ++y) ink += qGray(frame.pixel(x, y)) < 128 ? 1 : 0;
    EXPECT_GT(ink, 20);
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
        // Control letters take their text from the key, and Shift gives the upper case. "\r"
        // becomes "\n", Escape and an empty text pass through, and a typed ㅁ on Key_A wins over
        // the key.
        QKeyEvent e(QEvent::KeyPress, c.key, c.mods, c.typed);
        KeyEvent k = qt::key_event_from(e);
        EXPECT_EQ(k.text, c.text) << c.key;
        // The control flag follows the Control modifier alone, whatever the text.
        EXPECT_EQ(k.modifiers.control, (c.mods & Qt::ControlModifier) != 0);
    }
}

}  // namespace
}  // namespace mirevox::ui
