#include "ui/toolkit/qt/qt_accessible.h"

#include <QtCore/QPointer>
#include <QtGui/QAccessible>
#include <QtGui/QAccessibleObject>
#include <QtGui/QWindow>

#include <optional>
#include <vector>

#include "ui/toolkit/qt/qt_window.h"

namespace mirevox::ui::qt {

namespace {

// One accessible item, found again by its place among the window's accessible items each time
// it is asked (the items come and go with the trees).
class ItemAccessible : public QAccessibleInterface {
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
    QString text(QAccessible::Text t) const override {
        auto n = node();
        if (!n) return {};
        if (t == QAccessible::Name) return QString::fromStdString(n->label);
        if (t == QAccessible::Value && n->role == ROLE_TEXT_INPUT && !n->password) return QString::fromStdString(n->value);
        return {};
    }
    void setText(QAccessible::Text t, const QString& text) override {
        auto n = node();
        if (!n || t != QAccessible::Value || n->role != ROLE_TEXT_INPUT) return;
        TreeHandle tree = n->item.tree.upgrade();
        if (!tree) return;
        // Action kind 5 replaces the input's text.
        tree.table()->run_accessible_action(tree.get(), n->item.index, AccessibleAction{5, text.toStdString(), 0, 0});
        if (QtWindowBackend* b = backend_of(window_)) b->sync();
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
            s.editable = true;
            s.focusable = true;
            s.passwordEdit = n->password;
        } else {
            s.readOnly = true;
        }
        return s;
    }

private:
    std::optional<AccessibleNode> node() const {
        QtWindowBackend* b = window_ ? backend_of(window_) : nullptr;
        if (b == nullptr) return std::nullopt;
        auto nodes = b->accessible_nodes();
        if (index_ < 0 || index_ >= static_cast<int>(nodes.size())) return std::nullopt;
        return nodes[static_cast<std::size_t>(index_)];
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
        return b != nullptr ? static_cast<int>(b->accessible_nodes().size()) : 0;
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
    QAccessibleInterface* childAt(int x, int y) const override {
        for (int i = childCount() - 1; i >= 0; --i)
            if (QAccessibleInterface* c = child(i); c != nullptr && c->rect().contains(x, y)) return c;
        return nullptr;
    }
    QString text(QAccessible::Text t) const override {
        return t == QAccessible::Name ? window()->title() : QString();
    }
    QRect rect() const override { return window()->geometry(); }
    QAccessible::Role role() const override { return QAccessible::Window; }
    QAccessible::State state() const override { return {}; }

private:
    mutable std::vector<QAccessible::Id> children_;
};

QAccessibleInterface* factory(const QString&, QObject* object) {
    if (object == nullptr || !object->isWindowType() || backend_of(object) == nullptr) return nullptr;
    return new WindowAccessible(static_cast<QWindow*>(object));
}

}  // namespace

void install_accessibility() {
    static bool installed = false;
    if (installed) return;
    QAccessible::installFactory(&factory);
    installed = true;
}

}  // namespace mirevox::ui::qt
