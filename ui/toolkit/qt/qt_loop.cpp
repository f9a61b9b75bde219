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

// A batch runs as soon as the UI thread takes it: a word the speech service sends is drawn with
// no wait when nothing was drawn in the frame before it. Two batches may run within a frame: the
// audio level and a reply that came a moment after it are two streams out of step, and drawing the
// second right after the first, while the thread is awake and its caches warm, costs far less than
// waking it again at the frame's end. What arrives after that within the frame (a burst) waits for
// the frame to end and then runs as one batch, drawn once: however much arrives, at most two
// batches (and so two paints) run in any frame. The spacing's timer is started only for what
// waits: a steady stream costs the UI thread one wake-up per update.
std::chrono::milliseconds g_batch_spacing{kBatchSpacing};  // read and written on the UI thread only

using Clock = std::chrono::steady_clock;

struct Queue {
    std::mutex mutex;
    std::deque<std::function<void()>> closures;
    bool scheduled = false;  // a drain call is on its way to the UI thread, or waits for the spacing
    bool ended = false;      // the event loop has ended: nothing runs any more
};

Queue& queue() {
    static Queue* q = new Queue();  // outlives every thread that might still post
    return *q;
}

// When the last two batches ran, the earlier first; the UI thread's only.
Clock::time_point g_batches[2]{};

void drain();

// One timer serves every spacing: a single-shot timer made per batch would cost an object, its
// registration and its deletion at every held batch.
void wait_for_spacing(Clock::duration left) {
    static QPointer<QTimer> timer;
    if (!timer) {
        timer = new QTimer(QCoreApplication::instance());
        timer->setSingleShot(true);
        timer->setTimerType(Qt::PreciseTimer);
        QObject::connect(timer, &QTimer::timeout, &drain);
    }
    // Whole milliseconds, rounded up: the batch never runs before its frame has ended.
    timer->start(std::chrono::ceil<std::chrono::milliseconds>(left));
}

void drain() {
    Queue& q = queue();
    std::deque<std::function<void()>> batch;
    const Clock::time_point now = Clock::now();
    const Clock::time_point frame_end = g_batches[0] + g_batch_spacing;
    {
        std::lock_guard lock(q.mutex);
        if (q.ended || q.closures.empty()) {
            q.scheduled = false;
            return;
        }
        // The third batch within a frame waits for that frame to end. It stays scheduled, so what
        // arrives meanwhile joins it without another call.
        if (now >= frame_end) {
            batch.swap(q.closures);
            q.scheduled = false;
        }
    }
    if (batch.empty()) {
        wait_for_spacing(frame_end - now);
        return;
    }
    g_batches[0] = g_batches[1];
    g_batches[1] = now;
    WindowBatch windows;  // brings every window up to date and checks it when the batch is done
    for (auto& closure : batch) {
        // A closure must not throw across the loop; the logic's closures never do.
        closure();
        closure = nullptr;
    }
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
