#include "src/platform/user_dir.h"

#include <cstdlib>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

namespace mirevox::platform {
namespace {

// Sets the two variables the folder comes from and puts them back afterwards.
class UserDirEnv : public ::testing::Test {
protected:
    void SetUp() override {
        for (const char* name : {"XDG_CONFIG_HOME", "HOME"}) {
            const char* v = std::getenv(name);
            saved_.push_back({name, v ? std::optional<std::string>(v) : std::nullopt});
        }
    }
    void TearDown() override {
        for (const auto& [name, value] : saved_) set(name, value);
    }
    static void set(const char* name, const std::optional<std::string>& value) {
        if (value) ::setenv(name, value->c_str(), 1);
        else ::unsetenv(name);
    }
    std::vector<std::pair<const char*, std::optional<std::string>>> saved_;
};

TEST_F(UserDirEnv, PrefersAnAbsoluteXdgConfigHome) {
    set("XDG_CONFIG_HOME", "/tmp/cfg");
    set("HOME", "/home/u");
    EXPECT_EQ(user_dir(), std::filesystem::path("/tmp/cfg/mirevox"));
    set("XDG_CONFIG_HOME", "relative/cfg");
    EXPECT_EQ(user_dir(), std::filesystem::path("/home/u/.config/mirevox"));
    set("XDG_CONFIG_HOME", std::nullopt);
    EXPECT_EQ(user_dir(), std::filesystem::path("/home/u/.config/mirevox"));
}

TEST_F(UserDirEnv, AbsentWithoutEither) {
    set("XDG_CONFIG_HOME", std::nullopt);
    set("HOME", std::nullopt);
    EXPECT_EQ(user_dir(), std::nullopt);
    set("XDG_CONFIG_HOME", "");
    EXPECT_EQ(user_dir(), std::nullopt);
}

}  // namespace
}  // namespace mirevox::platform
