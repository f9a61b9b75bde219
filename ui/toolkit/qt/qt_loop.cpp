#include "ui/toolkit/qt/qt_loop.h"

#include <QtCore/QMetaObject>
#include <QtGui/QGuiApplication>

#include <deque>
#include <mutex>
#include <utility>

#include "ui/toolkit/qt/qt_window.h"

namespace mirevox::ui::qt {

namespace {

struct Queue {
    std::mutex mutex;
    std::deque<std::function<void()>> closures;
    bool scheduled = false;  // a drain call is on its way to the UI thread
    bool ended = false;      // the event loop has ended: nothing runs any more
};

Queue& queue() {
    static Queue* q = new Queue();  // outlives every thread that might still post
    return *q;
}

void drain() {
    Queue& q = queue();
    std::deque<std::function<void()>> batch;
    {
        std::lock_guard lock(q.mutex);
        q.scheduled = false;
        if (q.ended) return;
        batch.swap(q.closures);
    }
    for (auto& closure : batch) {
        // A closure must not throw across the loop; the logic's closures never do.
        closure();
        closure = nullptr;
    }
    sync_all_windows();
}

}  // namespace

void QtUiLoop::post(std::function<void()> closure) {
    Queue& q = queue();
    std::lock_guard lock(q.mutex);
    // The application is created once and never destroyed, so it cannot go away under this lock.
    QCoreApplication* app = QCoreApplication::instance();
    if (app == nullptr || q.ended || !closure) return;
    q.closures.push_back(std::move(closure));
    if (q.scheduled) return;
    q.scheduled = true;
    QMetaObject::invokeMethod(app, &drain, Qt::QueuedConnection);
}

std::shared_ptr<QtUiLoop> ui_loop() {
    static auto loop = std::make_shared<QtUiLoop>();
    return loop;
}

int run_event_loop() {
    int code = QGuiApplication::exec();
    std::deque<std::function<void()>> dropped;
    {
        Queue& q = queue();
        std::lock_guard lock(q.mutex);
        q.ended = true;
        dropped.swap(q.closures);
    }
    return code;  // `dropped` releases what the closures owned here, on the UI thread
}

}  // namespace mirevox::ui::qt
