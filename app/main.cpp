// mirevox: the desktop interpretation client. It reads no command-line arguments; its only outside
// configuration is the settings file and MIREVOX_DEMO.
#include <cstdio>
#include <cstdlib>

#include "app/app.h"

int main() {
    const int status = mirevox::run_app();
    // Detached tasks may still be running on the runtime's workers (a request in flight, a session's
    // threads). They are abandoned: the process ends under them without running the exit handlers
    // that would tear down the libraries they are using.
    std::fflush(nullptr);
    std::quick_exit(status);
}
