#include "tests/support/service_fixture.h"

namespace mirevox::testing {

devserver::Options ServiceTest::service_options() const {
    devserver::Options options;
    options.password = test_password;
    return options;
}

void ServiceTest::SetUp() {
    server = std::make_unique<devserver::Server>(service_options());
    auto started = server->start();
    // On failure ASSERT_TRUE returns from SetUp, so endpoints stay unset and GoogleTest skips the
    // test body.
    ASSERT_TRUE(started) << started.error();
    set_endpoints(Endpoints{server->url(), server->url(),
                            "ws://127.0.0.1:" + std::to_string(server->port()) + "/transcribe-websocket"});
}

void ServiceTest::TearDown() {
    set_endpoints(Endpoints{});
    set_timings(Timings{});
    server.reset();
}

}  // namespace mirevox::testing
