#include "src/account/endpoints.h"

#include <mutex>

namespace mirevox {

namespace {
std::mutex endpoints_mutex;
Endpoints current_endpoints;
}  // namespace

Endpoints endpoints() {
    std::lock_guard lock(endpoints_mutex);
    return current_endpoints;
}

void set_endpoints(const Endpoints& e) {
    std::lock_guard lock(endpoints_mutex);
    current_endpoints = e;
}

}  // namespace mirevox
