#include "src/runtime/timings.h"

#include "src/runtime/replaceable.h"

namespace mirevox {

namespace {
Replaceable<Timings> current_timings;
}  // namespace

Timings::ms Timings::backoff(std::uint32_t attempt) const {
    // Doubling stops at the cap long before the shift could overflow.
    ms wait = backoff_base;
    for (std::uint32_t i = 0; i < attempt && wait < backoff_cap; ++i) wait *= 2;
    return wait < backoff_cap ? wait : backoff_cap;
}

Timings timings() { return current_timings.get(); }

void set_timings(const Timings& t) { current_timings.set(t); }

}  // namespace mirevox
