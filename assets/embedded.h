// The embedded assets become readable under ":/mirevox/..." once this has run (any thread, any
// number of times).
#pragma once

namespace mirevox::assets {

void init_embedded_assets();

}  // namespace mirevox::assets
