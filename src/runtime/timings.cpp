#include "src/runtime/timings.h"

#include <mutex>

namespace mirevox {

namespace {
std::mutex timings_mutex;
Timings current_timings;
}  // namespace

Timings::ms Timings::backoff(std::uint32_t attempt) const {
    // Doubling stops at the cap long before the shift could overflow.
    ms wait = backoff_base;
    for (std::uint32_t i = 0; i < attempt && wait < backoff_cap; ++i) wait *= 2;
    return wait < backoff_cap ? wait : backoff_cap;
}

Timings timings() {
    std::lock_guard lock(timings_mutex);
    return current_timings;
}

void set_timings(const Timings& t) {
    std::lock_guard lock(timings_mutex);
    current_timings = t;
}

}  // namespace mirevox
