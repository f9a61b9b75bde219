#include "src/platform/user_dir.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/not_a_file.h"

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

namespace fs = std::filesystem;

// A fresh folder for the program's own files.
class OwnFiles : public ::testing::Test {
protected:
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "mirevox-own-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        root_ = pattern;
    }
    void TearDown() override {
        std::error_code ec;
        fs::remove_all(root_, ec);
    }
    static void write(const fs::path& p, const std::string& text) { std::ofstream(p, std::ios::binary) << text; }
    static std::string read(const fs::path& p) {
        std::ifstream in(p, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }
    fs::path root_;
};

// Only a regular file is read; anything else in its place (a pipe or device would hold a plain
// stream up for ever) reads as no file, at once.
TEST_F(OwnFiles, ReadsOnlyARegularFileWithinTheLimit) {
    const std::string record = R"({"my_lang":"ja"})";
    struct Case {
        const char* what;
        std::function<void(const fs::path&)> make;
        std::size_t limit;
        std::optional<std::string> expected;
    };
    const Case cases[] = {
        {"a regular file", [&](const fs::path& p) { write(p, record); }, kOwnFileLimit, record},
        {"an empty file", [](const fs::path& p) { write(p, ""); }, kOwnFileLimit, std::string()},
        {"exactly at the limit", [&](const fs::path& p) { write(p, record); }, record.size(), record},
        {"one byte past the limit", [&](const fs::path& p) { write(p, record); }, record.size() - 1,
         std::nullopt},
        {"a link to a regular file",
         [&](const fs::path& p) {
             write(root_ / "elsewhere.json", record);
             fs::create_symlink(root_ / "elsewhere.json", p);
         },
         kOwnFileLimit, record},
        {"a link to a pipe",
         [this](const fs::path& p) {
             ASSERT_EQ(::mkfifo((root_ / "elsewhere.pipe").c_str(), 0600), 0);
             fs::create_symlink(root_ / "elsewhere.pipe", p);
         },
         kOwnFileLimit, std::nullopt},
        {"nothing", [](const fs::path&) {}, kOwnFileLimit, std::nullopt},
    };
    int n = 0;
    for (const Case& c : cases) {
        const fs::path p = root_ / ("file" + std::to_string(n++));
        c.make(p);
        EXPECT_EQ(read_own_file(p, c.limit), c.expected) << c.what;
    }
    testing::HeldPipes held;
    for (const testing::NotAFile& c : testing::not_a_file_cases) {
        const fs::path p = root_ / ("file" + std::to_string(n++));
        ASSERT_TRUE(c.make(p, held, record)) << c.what;
        EXPECT_EQ(read_own_file(p), std::nullopt) << c.what;
    }
}

// Reader and writer share one limit: a text the reader would refuse is not written, and the file
// it would have replaced stays as it was.
TEST_F(OwnFiles, WritesNothingTheReaderWouldRefuse) {
    const fs::path file = root_ / "account.json";
    const std::string at_limit(kOwnFileLimit, 'a');
    ASSERT_TRUE(write_own_file(file, at_limit));
    EXPECT_EQ(read_own_file(file), at_limit);
    EXPECT_FALSE(write_own_file(file, std::string(kOwnFileLimit + 1, 'b')));
    EXPECT_EQ(read_own_file(file), at_limit);
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(root_)) names.push_back(e.path().filename().string());
    EXPECT_EQ(names, std::vector<std::string>{"account.json"});
}

// The write never opens what stands at the file's name or at a temporary name beside it: a pipe
// there neither holds it up nor receives the text.
TEST_F(OwnFiles, WritingReplacesWhateverStandsInThePlaceOfTheFile) {
    const fs::path file = root_ / "prefs.json";
    for (const char* name : {"prefs.json", "prefs.json.tmp"}) ASSERT_EQ(::mkfifo((root_ / name).c_str(), 0600), 0);
    ASSERT_TRUE(write_own_file(file, "{}"));
    EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(file)));
    EXPECT_EQ(read(file), "{}");
    struct stat st {};
    ASSERT_EQ(::stat(file.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    // Nothing else beside it: the pipe left at the other name, no temporary file.
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(root_)) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"prefs.json", "prefs.json.tmp"}));

    // A folder in the file's place is not replaced, and nothing is left behind.
    fs::remove(file);
    fs::create_directories(file / "inner");
    EXPECT_FALSE(write_own_file(file, "{}"));
    names.clear();
    for (const auto& e : fs::directory_iterator(root_)) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"prefs.json", "prefs.json.tmp"}));
}

}  // namespace
}  // namespace mirevox::platform
