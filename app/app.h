// The whole program: runtime, window, start-up, the event loop until the window closes.
#pragma once

namespace mirevox {

// Runs the program on the calling thread (which becomes the UI thread) and answers its exit
// status: 0 after the window closed normally; 1 after writing one "Error: " line to standard error
// when the window cannot be created (no display, for one) or its event loop fails.
int run_app();

}  // namespace mirevox
