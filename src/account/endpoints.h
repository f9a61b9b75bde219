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

// True for "<scheme>://127.0.0.1:<port>" or "<scheme>://localhost:<port>", optionally followed by a
// path: the address is taken apart, so that a user name ("127.0.0.1:1@example.com") or another
// host that merely begins like a loopback one is not mistaken for this machine.
bool is_loopback_url(std::string_view url, std::string_view scheme);

}  // namespace mirevox
