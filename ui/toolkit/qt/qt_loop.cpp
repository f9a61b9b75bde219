#include "ui/toolkit/qt/qt_loop.h"

#include <QtCore/QMetaObject>
#include <QtCore/QPointer>
#include <QtCore/QTimer>
#include <QtGui/QGuiApplication>

#include <chrono>
#include <deque>
#include <mutex>
#include <utility>

#include "ui/toolkit/qt/qt_window.h"

namespace mirevox::ui::qt {

namespace {

// Batches follow one another at least `kBatchSpacing` apart. What the other threads post comes in
// steady streams while a meeting runs (the audio level about six times a second, the speech
// service's replies ten times, out of step): one batch for what arrived meanwhile brings the window
// up to date and draws it once. Each frame costs the UI thread wake-ups and the window system its
// work whatever it shows, so the frames come about seven times a second, not ten: the level
// changes no faster, and at speaking pace each word of a reply still shows on its own. A closure
// posted after a quiet spell runs at once.
std::chrono::milliseconds g_batch_spacing{kBatchSpacing};  // read and written on the UI thread only

struct Queue {
    std::mutex mutex;
    std::deque<std::function<void()>> closures;
    bool scheduled = false;  // a drain call is on its way to the UI thread
    bool spacing = false;    // a batch ran lately: the next waits for the spacing timer
    bool ended = false;      // the event loop has ended: nothing runs any more
};

Queue& queue() {
    static Queue* q = new Queue();  // outlives every thread that might still post
    return *q;
}

void end_spacing();

// One timer serves every spacing: a single-shot timer made per batch would cost an object, its
// registration and its deletion ten times a second while a meeting runs.
void start_spacing() {
    static QPointer<QTimer> timer;
    if (!timer) {
        timer = new QTimer(QCoreApplication::instance());
        timer->setSingleShot(true);
        timer->setTimerType(Qt::PreciseTimer);
        QObject::connect(timer, &QTimer::timeout, &end_spacing);
    }
    timer->start(g_batch_spacing);
}

void drain() {
    Queue& q = queue();
    std::deque<std::function<void()>> batch;
    {
        std::lock_guard lock(q.mutex);
        q.scheduled = false;
        if (q.ended || q.closures.empty()) return;
        batch.swap(q.closures);
        q.spacing = true;
    }
    start_spacing();
    WindowBatch windows;  // brings every window up to date and checks it when the batch is done
    for (auto& closure : batch) {
        // A closure must not throw across the loop; the logic's closures never do.
        closure();
        closure = nullptr;
    }
}

// The spacing after a batch is over: what was posted meanwhile runs now, as the next batch.
void end_spacing() {
    Queue& q = queue();
    {
        std::lock_guard lock(q.mutex);
        q.spacing = false;
        if (q.closures.empty() || q.scheduled) return;
    }
    drain();
}

}  // namespace

void QtUiLoop::post(std::function<void()> closure) {
    Queue& q = queue();
    std::lock_guard lock(q.mutex);
    // The application is created once and never destroyed, so it cannot go away under this lock.
    QCoreApplication* app = QCoreApplication::instance();
    if (app == nullptr || q.ended || !closure) return;
    q.closures.push_back(std::move(closure));
    if (q.scheduled || q.spacing) return;
    q.scheduled = true;
    QMetaObject::invokeMethod(app, &drain, Qt::QueuedConnection);
}

void set_batch_spacing(std::chrono::milliseconds spacing) { g_batch_spacing = spacing; }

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
