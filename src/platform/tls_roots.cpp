/*
 * Supplies the PEM text that TLS clients trust: the generated bundle, viewed in place, plus any
 * roots that tests added, which are kept under a mutex and only ever appended to.
 */
#include "src/platform/tls_roots.h"

#include <mutex>

namespace mirevox::platform {

namespace {

// Generated at configure time from the system's PEM bundle.
const unsigned char bundle[] = {
#include "tls_roots_data.inc"
};

std::mutex test_roots_mutex;
std::string test_roots;

}  // namespace

std::string_view public_roots_pem() { return {reinterpret_cast<const char*>(bundle), sizeof bundle}; }

std::string trusted_roots_pem() {
    std::string pem(public_roots_pem());
    std::lock_guard lock(test_roots_mutex);
    if (!test_roots.empty()) pem += "\n" + test_roots;
    return pem;
}

void add_test_root(std::string pem) {
    std::lock_guard lock(test_roots_mutex);
    // Ending each root with a newline starts the next one on a line of its own.
    test_roots += pem;
    test_roots += "\n";
}

}  // namespace mirevox::platform
