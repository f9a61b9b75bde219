// A test fixture with the local stand-in service running in-process on a port chosen by the
// system, and the program's endpoints pointed at it. Timings and endpoints are put back after
// each test.
#pragma once

#include <memory>

#include <gtest/gtest.h>

#include "src/account/endpoints.h"
#include "src/runtime/timings.h"
#include "tools/devserver/devserver.h"

namespace mirevox::testing {

inline constexpr const char* test_password = "test-only-password";

class ServiceTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Options of the stand-in service; override to change them before it starts.
    virtual devserver::Options service_options() const;

    std::unique_ptr<devserver::Server> server;
};

}  // namespace mirevox::testing
