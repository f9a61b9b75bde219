/*
 * Holds the endpoints in force in one Replaceable value: endpoints copies it out and set_endpoints
 * replaces it. is_loopback_url checks whether a URL names this machine on an explicit port.
 */
#include "src/account/endpoints.h"

#include "src/runtime/replaceable.h"

namespace mirevox {

namespace {
Replaceable<Endpoints> current_endpoints;
}  // namespace

Endpoints endpoints() { return current_endpoints.get(); }

void set_endpoints(const Endpoints& e) { current_endpoints.set(e); }

bool is_loopback_url(std::string_view url, std::string_view scheme) {
    if (!url.starts_with(scheme) || !url.substr(scheme.size()).starts_with("://")) return false;
    url.remove_prefix(scheme.size() + 3);
    // The authority runs to the first "/", "?" or "#"; only a path may follow it.
    const std::size_t end = url.find_first_of("/?#");
    if (end != std::string_view::npos && url[end] != '/') return false;
    const std::string_view authority = url.substr(0, end);
    const std::size_t colon = authority.find(':');
    if (colon == std::string_view::npos) return false;
    const std::string_view host = authority.substr(0, colon), port = authority.substr(colon + 1);
    if (host != "127.0.0.1" && host != "localhost") return false;
    // The port must be one to five decimal digits.
    return !port.empty() && port.size() <= 5 &&
           port.find_first_not_of("0123456789") == std::string_view::npos;
}

}  // namespace mirevox
