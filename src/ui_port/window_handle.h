// How background work reaches the window. The logic never touches UI objects from another
// thread: it packs new values into a closure and posts it through a weak window handle; the
// closure runs later on the UI thread, and only while the window exists.
#pragma once

#include <functional>
#include <memory>
#include <thread>

namespace mirevox {

struct UiViews;

// The main window as the logic sees it; used on the UI thread only.
class UiWindow {
public:
    virtual ~UiWindow() = default;
    // What the domain tells the window goes through these (src/ui_port/ui_views.h).
    virtual UiViews views() = 0;
    // Makes the window visible; a failure is ignored by the callers.
    virtual void show() = 0;
    // Runs `work` on the UI thread once the window's first frame is on the screen: start-up work
    // the first frame does not need waits for it. A window that draws nothing runs it at once.
    virtual void after_first_frame(std::function<void()> work) { work(); }
};

// The UI event loop as any thread sees it.
class UiLoop {
public:
    virtual ~UiLoop() = default;
    // Queues the closure to run on the UI thread, after the closures this thread posted before.
    // Never blocks. A closure posted while no event loop runs is dropped.
    virtual void post(std::function<void()> closure) = 0;
};

// A weak reference to the main window plus the thread that made it (the UI thread). Clones go to
// any thread; it never keeps the window alive.
class WeakWindow {
public:
    WeakWindow() = default;  // no window: every update is dropped
    WeakWindow(std::weak_ptr<UiWindow> window, std::shared_ptr<UiLoop> loop);

    // Posts the update; when it runs it does nothing off the UI thread or once the window is gone.
    void post(std::function<void(UiWindow&)> update) const;

    // Runs the update at once when called on the UI thread while the window exists.
    bool run_now(const std::function<void(UiWindow&)>& update) const;

private:
    std::weak_ptr<UiWindow> window_;
    std::shared_ptr<UiLoop> loop_;
    std::thread::id ui_thread_;
};

}  // namespace mirevox
