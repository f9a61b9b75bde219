// The share of one core this process uses while a benchmark's work runs by itself: every
// iteration sleeps `period` and adds the process's CPU time (user and system) over that time.
#pragma once

#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <chrono>
#include <thread>

namespace mirevox::bench {

inline double cpu_seconds() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    const auto seconds = [](const timeval& t) { return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6; };
    return seconds(u.ru_utime) + seconds(u.ru_stime);
}

// Runs the iterations and sets the "cpu_percent" counter.
inline void measure_cpu_share(benchmark::State& state, std::chrono::milliseconds period) {
    using Clock = std::chrono::steady_clock;
    double cpu = 0, wall = 0;
    for (auto _ : state) {
        const double cpu0 = cpu_seconds();
        const auto t0 = Clock::now();
        std::this_thread::sleep_for(period);
        const double w = std::chrono::duration<double>(Clock::now() - t0).count();
        cpu += cpu_seconds() - cpu0;
        wall += w;
        state.SetIterationTime(w);
    }
    state.counters["cpu_percent"] = wall > 0 ? 100 * cpu / wall : 0;
}

}  // namespace mirevox::bench
