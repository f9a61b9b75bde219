// Two small timer tasks that reach the window only through posted updates: the elapsed time of
// the running session in its header, and the reset of a notice a few seconds after it was shown.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "src/runtime/runtime.h"
#include "src/state/shared_state.h"
#include "src/ui_port/window_handle.h"

namespace mirevox {

// "mm:ss" below one hour, "h:mm:ss" from one hour on.
std::string elapsed_text(std::uint64_t seconds);

// Every tick (500 ms after the previous one began) posts the time since the session started;
// ends at the first tick that finds no session start.
Task<void> elapsed_ticker(std::shared_ptr<SharedState> state, WeakWindow window);

// Clears the notice 4 s after its start.
Task<void> notice_reset(WeakWindow window);

// Shows `text` as the window's notice, and starts the reset that clears it after its time.
void show_notice(const WeakWindow& window, std::string text);

}  // namespace mirevox
