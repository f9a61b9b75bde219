// A generation: which of a series of things that replace one another (the sessions started, the
// accounts signed in) is the current one. Work that began for one keeps its generation and, after
// every wait, acts only while the state still holds it, so a replaced one ends without a trace.
// Each series is a type of its own, so two series can never be compared with each other.
#pragma once

#include <cstdint>

namespace mirevox {

template <class Series>
struct Generation {
    std::uint64_t value = 0;
    bool operator==(const Generation&) const = default;
    Generation next() const { return {value + 1}; }
};

}  // namespace mirevox
