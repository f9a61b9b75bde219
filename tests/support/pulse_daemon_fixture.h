// A GoogleTest fixture for tests that capture through a PulseAudio daemon of the program's own
// (pulse_daemon.h): the daemon starts before the suite's first test and stops after its last; a
// test is skipped where it cannot start.
#pragma once

#include <gtest/gtest.h>

#include "tests/support/pulse_daemon.h"

namespace mirevox::testing {

class PulseDaemonTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { daemon_.start(); }
    static void TearDownTestSuite() { daemon_.stop(); }
    void SetUp() override {
        if (!daemon_.running()) GTEST_SKIP() << "PulseAudio cannot start here (pulseaudio -n with null sinks failed)";
    }
    static inline PulseDaemon daemon_;
};

}  // namespace mirevox::testing
