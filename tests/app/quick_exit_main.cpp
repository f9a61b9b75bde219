// The test programs here start the program's detached tasks, which may still be running when the
// last test ends; like the program itself, they end without running exit handlers under them.
#include <cstdio>
#include <cstdlib>

#include <gtest/gtest.h>

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    const int result = RUN_ALL_TESTS();
    std::fflush(nullptr);
    std::quick_exit(result);
}
