#include "ui/toolkit/qt/qt_accessible.h"

#include <QtCore/QPointer>
#include <QtGui/QAccessible>
#include <QtGui/QAccessibleObject>
#include <QtGui/QWindow>

#include <algorithm>
#include <optional>
#include <vector>

#include "ui/toolkit/qt/qt_scene.h"
#include "ui/toolkit/qt/qt_window.h"

namespace mirevox::ui::qt {

namespace {

// One accessible item, found again by its place among the window's accessible items each time
// it is asked (the items come and go with the trees). Texts answer the text interface with what
// they show; text inputs answer it with their value (a password only as its mask) and take edits
// through the editable-text interface, which reach the tree as typing does.
class ItemAccessible : public QAccessibleInterface,
                       public QAccessibleTextInterface,
                       public QAccessibleEditableTextInterface {
public:
    ItemAccessible(QWindow* window, QAccessibleInterface* parent, int index)
        : window_(window), parent_(parent), index_(index) {}

    bool isValid() const override { return node().has_value(); }
    QObject* object() const override { return nullptr; }
    QWindow* window() const override { return window_; }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }
    QAccessibleInterface* parent() const override { return parent_; }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    void* interface_cast(QAccessible::InterfaceType type) override {
        auto n = node();
        if (!n) return nullptr;
        if (type == QAccessible::TextInterface && (n->role == ROLE_TEXT || n->role == ROLE_TEXT_INPUT))
            return static_cast<QAccessibleTextInterface*>(this);
        if (type == QAccessible::EditableTextInterface && n->role == ROLE_TEXT_INPUT && n->enabled)
            return static_cast<QAccessibleEditableTextInterface*>(this);
        return nullptr;
    }
    QString text(QAccessible::Text t) const override {
        auto n = node();
        if (!n) return {};
        if (t == QAccessible::Name) return QString::fromStdString(n->label);
        if (t == QAccessible::Value && n->role == ROLE_TEXT_INPUT) return QString::fromStdString(n->value);
        return {};
    }
    void setText(QAccessible::Text t, const QString& text) override {
        if (t == QAccessible::Value) replace_all(text.toStdString());
    }
    QRect rect() const override {
        auto n = node();
        if (!n || !window_) return {};
        return QRect(window_->mapToGlobal(n->rect.topLeft().toPoint()), n->rect.size().toSize());
    }
    QAccessible::Role role() const override {
        auto n = node();
        if (!n) return QAccessible::NoRole;
        switch (n->role) {
            case ROLE_TEXT: return QAccessible::StaticText;
            case ROLE_IMAGE: return QAccessible::Graphic;
            case ROLE_TEXT_INPUT: return QAccessible::EditableText;
            default: return QAccessible::NoRole;
        }
    }
    QAccessible::State state() const override {
        QAccessible::State s;
        auto n = node();
        if (!n) {
            s.invalid = true;
            return s;
        }
        if (n->role == ROLE_TEXT_INPUT) {
            s.editable = n->enabled;
            s.focusable = n->enabled;
            s.disabled = !n->enabled;
            s.passwordEdit = n->password;
            s.focused = n->focused;
        } else {
            s.readOnly = true;
        }
        return s;
    }

    // The text interface: offsets count the characters of the text as shown.
    void selection(int index, int* start, int* end) const override {
        *start = *end = 0;
        auto n = node();
        if (index != 0 || !n || n->role != ROLE_TEXT_INPUT) return;
        const std::string real = input_text();
        const int a = shown_offset(real, n->password, n->anchor), c = shown_offset(real, n->password, n->cursor);
        *start = std::min(a, c);
        *end = std::max(a, c);
    }
    int selectionCount() const override {
        auto n = node();
        return n && n->role == ROLE_TEXT_INPUT && n->anchor != n->cursor ? 1 : 0;
    }
    void addSelection(int start, int end) override { setSelection(0, start, end); }
    void removeSelection(int) override {
        if (auto n = node()) select(n->cursor, n->cursor);
    }
    void setSelection(int, int start, int end) override {
        auto n = node();
        if (!n || n->role != ROLE_TEXT_INPUT) return;
        const std::string real = input_text();
        select(byte_of_shown(real, n->password, start), byte_of_shown(real, n->password, end));
    }
    int cursorPosition() const override {
        auto n = node();
        if (!n || n->role != ROLE_TEXT_INPUT) return 0;
        return shown_offset(input_text(), n->password, n->cursor);
    }
    void setCursorPosition(int position) override {
        auto n = node();
        if (!n || n->role != ROLE_TEXT_INPUT) return;
        const int at = byte_of_shown(input_text(), n->password, position);
        select(at, at);
    }
    QString text(int start, int end) const override {
        const QString all = shown();
        start = std::clamp(start, 0, static_cast<int>(all.size()));
        end = end < 0 ? static_cast<int>(all.size()) : std::clamp(end, start, static_cast<int>(all.size()));
        return all.mid(start, end - start);
    }
    int characterCount() const override { return static_cast<int>(shown().size()); }
    QRect characterRect(int) const override { return rect(); }
    int offsetAtPoint(const QPoint&) const override { return -1; }
    void scrollToSubstring(int, int) override {}
    QString attributes(int offset, int* start, int* end) const override {
        *start = *end = offset;
        return {};
    }

    // The editable-text interface: every edit replaces the value as one change.
    void deleteText(int start, int end) override { replaceText(start, end, QString()); }
    void insertText(int offset, const QString& text) override { replaceText(offset, offset, text); }
    void replaceText(int start, int end, const QString& text) override {
        auto n = node();
        if (!n || n->role != ROLE_TEXT_INPUT) return;
        std::string real = input_text();
        int a = byte_of_shown(real, n->password, std::min(start, end));
        int b = byte_of_shown(real, n->password, std::max(start, end));
        real.replace(static_cast<std::size_t>(a), static_cast<std::size_t>(b - a), text.toStdString());
        replace_all(std::move(real));
    }

private:
    // Answered as the window stands: a question never updates the window (it comes while the
    // window updates, and while it tells of a change).
    std::optional<AccessibleNode> node() const {
        QtWindowBackend* b = window_ ? backend_of(window_) : nullptr;
        return b != nullptr ? b->accessible_item(index_) : std::nullopt;
    }
    // What the item shows: a text's label, an input's value.
    QString shown() const {
        auto n = node();
        if (!n) return {};
        return QString::fromStdString(n->role == ROLE_TEXT_INPUT ? n->value : n->label);
    }
    // The input's own text, for offsets and edits only; never answered as it is for a password.
    std::string input_text() const {
        auto n = node();
        if (!n) return {};
        TreeHandle tree = n->item.tree.upgrade();
        if (!tree) return {};
        ItemPointer it = tree.table()->item_at(tree.get(), n->item.index);
        return it.is(ItemKind::TextInput) ? it.as<TextInputItem>()->text.get_untracked() : std::string();
    }
    void replace_all(std::string text) {
        auto n = node();
        if (!n || n->role != ROLE_TEXT_INPUT || !n->enabled) return;
        TreeHandle tree = n->item.tree.upgrade();
        if (!tree) return;
        // Action kind 5 replaces the input's text and runs its edited chain, as typing does.
        tree.table()->run_accessible_action(tree.get(), n->item.index, AccessibleAction{ACTION_SET_VALUE, std::move(text), 0, 0});
        if (QtWindowBackend* b = backend_of(window_)) b->sync();
    }
    void select(int anchor, int cursor) {
        auto n = node();
        if (!n) return;
        TreeHandle tree = n->item.tree.upgrade();
        if (!tree) return;
        ItemPointer it = tree.table()->item_at(tree.get(), n->item.index);
        if (!it.is(ItemKind::TextInput)) return;
        auto* input = it.as<TextInputItem>();
        const int size = static_cast<int>(input->text.get_untracked().size());
        input->anchor_position.set(std::clamp(anchor, 0, size));
        input->cursor_position.set(std::clamp(cursor, 0, size));
    }

    QPointer<QWindow> window_;
    QAccessibleInterface* parent_;
    int index_;
};

class WindowAccessible : public QAccessibleObject {
public:
    explicit WindowAccessible(QWindow* w) : QAccessibleObject(w) {}
    ~WindowAccessible() override {
        for (QAccessible::Id id : children_) QAccessible::deleteAccessibleInterface(id);
    }
    QWindow* window() const override { return static_cast<QWindow*>(object()); }
    QAccessibleInterface* parent() const override { return QAccessible::queryAccessibleInterface(qApp); }
    int childCount() const override {
        QtWindowBackend* b = backend_of(object());
        return b != nullptr ? b->accessible_count() : 0;
    }
    QAccessibleInterface* child(int index) const override {
        if (index < 0 || index >= childCount()) return nullptr;
        while (static_cast<int>(children_.size()) <= index) {
            auto* item = new ItemAccessible(window(), const_cast<WindowAccessible*>(this), static_cast<int>(children_.size()));
            children_.push_back(QAccessible::registerAccessibleInterface(item));
        }
        return QAccessible::accessibleInterface(children_[static_cast<std::size_t>(index)]);
    }
    int indexOfChild(const QAccessibleInterface* child) const override {
        for (std::size_t i = 0; i < children_.size(); ++i)
            if (QAccessible::accessibleInterface(children_[i]) == child) return static_cast<int>(i);
        return -1;
    }
    // The topmost item at the point; but a text drawn inside a text input (its placeholder) is the
    // input's, so the input answers for it: that is what a click there reaches.
    QAccessibleInterface* childAt(int x, int y) const override {
        QAccessibleInterface* top = nullptr;
        for (int i = childCount() - 1; i >= 0; --i) {
            QAccessibleInterface* c = child(i);
            if (c == nullptr || !c->rect().contains(x, y)) continue;
            if (top == nullptr) {
                top = c;
                if (c->role() != QAccessible::StaticText) return c;
            } else if (c->role() == QAccessible::EditableText && c->rect().contains(top->rect())) {
                return c;
            }
        }
        return top;
    }
    QString text(QAccessible::Text t) const override {
        return t == QAccessible::Name ? window()->title() : QString();
    }
    QRect rect() const override { return window()->geometry(); }
    QAccessible::Role role() const override { return QAccessible::Window; }
    QAccessible::State state() const override {
        QAccessible::State s;
        s.active = window()->isActive();
        return s;
    }

private:
    mutable std::vector<QAccessible::Id> children_;
};

QAccessibleInterface* factory(const QString&, QObject* object) {
    if (object == nullptr || !object->isWindowType() || backend_of(object) == nullptr) return nullptr;
    return new WindowAccessible(static_cast<QWindow*>(object));
}

// The application's event loop names the root object as it starts, which starts the platform's
// bridge: on Linux a connection to the session bus, a wait the first frame need not have. The
// root is held here until start_accessibility_bridge.
QPointer<QObject> held_root;
bool root_named = false;
bool bridge_started = false;

void hold_root(QObject* root) {
    held_root = root;
    root_named = true;
}

}  // namespace

void install_accessibility() {
    static bool installed = false;
    if (installed) return;
    QAccessible::installFactory(&factory);
    if (!bridge_started) QAccessible::installRootObjectHandler(&hold_root);
    installed = true;
}

void start_accessibility_bridge() {
    if (bridge_started) return;
    bridge_started = true;
    QAccessible::installRootObjectHandler(nullptr);
    if (root_named) QAccessible::setRootObject(held_root);
}

}  // namespace mirevox::ui::qt
