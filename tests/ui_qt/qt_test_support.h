// Helpers for the offscreen window tests: waiting for a condition while the event loop runs, and
// sending keys, input-method events and clicks the way the platform does.
#pragma once

#include <QtCore/QCoreApplication>
#include <QtCore/QDeadlineTimer>
#include <QtGui/QInputMethodEvent>
#include <QtGui/QKeyEvent>
#include <QtGui/QMouseEvent>
#include <QtGui/QWindow>

#include <chrono>
#include <functional>
#include <thread>

namespace mirevox::ui::testing {

// Processes events until `done` holds or `ms` pass; answers whether it held.
inline bool wait_until(const std::function<bool()>& done, int ms = 5000) {
    QDeadlineTimer deadline(ms);
    while (!done()) {
        if (deadline.hasExpired()) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return true;
}

// Processes events (at least one batch), then keeps on until `done` holds or `limit` passes.
template <class F>
bool pump_until(F done, std::chrono::milliseconds limit) {
    const auto end = std::chrono::steady_clock::now() + limit;
    for (;;) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        if (done()) return true;
        if (std::chrono::steady_clock::now() > end) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
}

inline bool send_key(QWindow& w, int key, Qt::KeyboardModifiers mods, const QString& text) {
    QKeyEvent press(QEvent::KeyPress, key, mods, text);
    QCoreApplication::sendEvent(&w, &press);
    return press.isAccepted();
}

inline void send_preedit(QWindow& w, const QString& preedit) {
    QInputMethodEvent e(preedit, {});
    QCoreApplication::sendEvent(&w, &e);
}

inline void send_commit(QWindow& w, const QString& commit) {
    QInputMethodEvent e;
    e.setCommitString(commit);
    QCoreApplication::sendEvent(&w, &e);
}

inline void click(QWindow& w, QPointF at) {
    QMouseEvent press(QEvent::MouseButtonPress, at, w.mapToGlobal(at), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&w, &press);
    QMouseEvent release(QEvent::MouseButtonRelease, at, w.mapToGlobal(at), Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&w, &release);
}

}  // namespace mirevox::ui::testing
