// The settings file's reader (prefs.json): any text either is refused whole or gives a record
// that the writer's text reads back as the same record.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "src/state/prefs.h"

using namespace mirevox;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    auto prefs = read_prefs(text);
    if (!prefs) return 0;
    auto again = read_prefs(prefs_text(*prefs));
    if (!again || *again != *prefs) std::abort();
    return 0;
}
