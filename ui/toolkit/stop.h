// Broken internal invariants of the UI runtime end the program with a short message on standard
// error. Nothing here is recoverable: the callers guarantee these never happen in a sound tree.
#pragma once

#include <string_view>

namespace mirevox::ui {

[[noreturn]] void stop(std::string_view message);
// The message followed by a number (a node or dynamic index that does not exist).
[[noreturn]] void stop(std::string_view message, unsigned long long index);

}  // namespace mirevox::ui
