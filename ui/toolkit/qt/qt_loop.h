// Posting closures to the UI thread from any thread.
//
// One queue per process, drained on the UI thread by a queued call on the application object.
// Closures run in the order they were posted (so in per-thread order). A closure posted before
// the application exists, or after the event loop of `run_event_loop` ended, is dropped at once;
// one still queued when the loop ends is dropped without running. After each batch every window
// brings its dynamic nodes up to date (and repaints when something it drew changed).
//
// A closure posted when fewer than two batches ran in the last frame runs at once; what is posted
// after that within the frame runs together as the next batch when the frame ends (a burst is
// drawn once a frame).
#pragma once

#include <chrono>
#include <functional>
#include <memory>

#include "src/ui_port/window_handle.h"

namespace mirevox::ui::qt {

class QtUiLoop : public UiLoop {
public:
    void post(std::function<void()> closure) override;
};

// The process's loop (posting through it is safe from any thread).
std::shared_ptr<QtUiLoop> ui_loop();

// The frame within which at most two batches run (and so at most two frames are drawn): a frame of
// a 60 Hz display.
inline constexpr std::chrono::milliseconds kBatchSpacing{16};
// Tests may change it (on the UI thread).
void set_batch_spacing(std::chrono::milliseconds spacing);

// Runs the Qt event loop until it quits; answers its exit code. Afterwards every posted closure is
// dropped.
int run_event_loop();

}  // namespace mirevox::ui::qt
