#include "src/account/endpoints.h"

#include "src/runtime/replaceable.h"

namespace mirevox {

namespace {
Replaceable<Endpoints> current_endpoints;
}  // namespace

Endpoints endpoints() { return current_endpoints.get(); }

void set_endpoints(const Endpoints& e) { current_endpoints.set(e); }

}  // namespace mirevox
