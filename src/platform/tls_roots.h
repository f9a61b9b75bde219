// The trust anchors of every TLS connection: the public root certificates compiled into the
// program. There is no way to turn certificate or host-name checks off; tests that need their own
// certificate authority add it through the test-only hook.
#pragma once

#include <string>
#include <string_view>

namespace mirevox::platform {

// The compiled-in PEM bundle of public root certificates.
std::string_view public_roots_pem();

// The bundle plus any roots added for tests: what TLS clients load.
std::string trusted_roots_pem();

// Test-only: trust one more root (PEM) in this process from now on.
void add_test_root(std::string pem);

}  // namespace mirevox::platform
