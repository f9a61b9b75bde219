// Built into the test program as a static plugin: Qt finds it among the accessibility bridges.
#define QT_STATICPLUGIN
#include "tests/ui_qt/listening_bridge.h"

#include <QtCore/QtPlugin>
#include <QtGui/QAccessibleBridge>

namespace mirevox::ui::testing {

namespace {

NoticeListener g_listener = nullptr;

class ListeningBridge : public QAccessibleBridge {
public:
    void setRootObject(QAccessibleInterface*) override {}
    void notifyAccessibilityUpdate(QAccessibleEvent* event) override {
        if (g_listener != nullptr) g_listener(event);
    }
};

}  // namespace

class ListeningBridgePlugin : public QAccessibleBridgePlugin {
    Q_OBJECT
    Q_PLUGIN_METADATA(IID QAccessibleBridgeFactoryInterface_iid FILE "listening_bridge.json")
public:
    QAccessibleBridge* create(const QString&) override { return new ListeningBridge; }
};

void listen_to_notices(NoticeListener listener) { g_listener = listener; }

}  // namespace mirevox::ui::testing

#include "listening_bridge.moc"

Q_IMPORT_PLUGIN(ListeningBridgePlugin)
