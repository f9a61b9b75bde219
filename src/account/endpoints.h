// Where the program talks to. The build fixes the production values; tests point the program at
// the local stand-in by replacing the one `Endpoints` value before they start the code under test.
#pragma once

#include <string>
#include <string_view>

namespace mirevox {

// Scheme and host, no trailing slash; paths are appended as they stand.
inline constexpr std::string_view API_ORIGIN = MIREVOX_API_ORIGIN;
inline constexpr std::string_view WEB_ORIGIN = MIREVOX_WEB_ORIGIN;
inline constexpr std::string_view STT_URL = MIREVOX_STT_URL;

struct Endpoints {
    std::string api_origin{API_ORIGIN};
    std::string web_origin{WEB_ORIGIN};
    std::string stt_url{STT_URL};
};

// A copy of the endpoints in force; safe from any thread.
Endpoints endpoints();
void set_endpoints(const Endpoints& e);

}  // namespace mirevox
