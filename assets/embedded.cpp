#include "assets/embedded.h"

#include <QtCore/QtGlobal>

// The resource registration lives in a generated file of a static library; naming its
// initialiser here is what makes the linker keep it.
static void init_resources() { Q_INIT_RESOURCE(mirevox_assets); }

namespace mirevox::assets {

void init_embedded_assets() {
    static const bool done = (init_resources(), true);
    (void)done;
}

}  // namespace mirevox::assets
