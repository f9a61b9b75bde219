/*
 * Both overloads write the message, plus the index when given, to standard error, flush it so it
 * reaches the stream before the abort, and never return.
 */
#include "ui/toolkit/stop.h"

#include <cstdio>
#include <cstdlib>

namespace mirevox::ui {

void stop(std::string_view message) {
    std::fprintf(stderr, "%.*s\n", static_cast<int>(message.size()), message.data());
    std::fflush(stderr);
    std::abort();
}

void stop(std::string_view message, unsigned long long index) {
    std::fprintf(stderr, "%.*s %llu\n", static_cast<int>(message.size()), message.data(), index);
    std::fflush(stderr);
    std::abort();
}

}  // namespace mirevox::ui
