// Timings for one test: in force from construction, the defaults again at destruction. As the
// first member of a fixture it covers the whole test, tear-down included:
//     testing::ScopedTimings fast{{.notice = 10ms, .ticker = 5ms}};
#pragma once

#include "src/runtime/timings.h"

namespace mirevox::testing {

class ScopedTimings {
public:
    explicit ScopedTimings(const Timings& t) { set_timings(t); }
    ~ScopedTimings() { set_timings(Timings{}); }
    ScopedTimings(const ScopedTimings&) = delete;
    ScopedTimings& operator=(const ScopedTimings&) = delete;
};

}  // namespace mirevox::testing
