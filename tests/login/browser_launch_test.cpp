/*
 * Tests the browser helpers from the platform layer: the candidate paths built from environment
 * lookups, open_app_window's choice between the first existing candidate and the default URL
 * handler, and start_program's argument passing and descriptor inheritance. The environment is a
 * fake lookup built from a map, and the fixture swaps the launcher's start and open hooks for
 * recorders, so no browser runs. The start_program tests run real programs and read their results
 * back from files in the temp directory.
 */
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "src/platform/browser.h"
#include "tests/login/fd_report.h"
#include "tests/support/block_on.h"

namespace mirevox::platform {
namespace {

namespace fs = std::filesystem;

// The map is captured by value, so the lookup outlives its argument; an unset name gives nullopt.
EnvLookup env_of(std::map<std::string, std::string> vars) {
    return [vars](const char* name) -> std::optional<fs::path> {
        auto it = vars.find(name);
        return it == vars.end() ? std::nullopt : std::optional<fs::path>(it->second);
    };
}

// With ProgramFiles and LOCALAPPDATA set there are three paths, with only ProgramFiles(x86) two,
// and with none no paths at all.
TEST(BrowserCandidates, WindowsTableDropsUnsetVariables) {
    EXPECT_EQ(windows_browser_candidates(env_of({{"ProgramFiles", "P"}, {"LOCALAPPDATA", "L"}})),
              (std::vector<fs::path>{fs::path("P") / "Google/Chrome/Application/chrome.exe",
                                     fs::path("L") / "Google/Chrome/Application/chrome.exe",
                                     fs::path("P") / "Microsoft/Edge/Application/msedge.exe"}));
    EXPECT_EQ(windows_browser_candidates(env_of({{"ProgramFiles(x86)", "X"}})).size(), 2u);
    EXPECT_TRUE(windows_browser_candidates(env_of({})).empty());
}

TEST(BrowserCandidates, PathSearchNameByName) {
    // Twelve entries, with each name tried in /a and then in /b before the next name; because c[1]
    // is already /b, the empty entry between the colons adds nothing.
    auto c = path_browser_candidates(env_of({{"PATH", "/a::/b"}}));
    ASSERT_EQ(c.size(), 12u);
    EXPECT_EQ(c[0], fs::path("/a/google-chrome"));
    EXPECT_EQ(c[1], fs::path("/b/google-chrome"));
    EXPECT_EQ(c[11], fs::path("/b/microsoft-edge-stable"));
    EXPECT_TRUE(path_browser_candidates(env_of({})).empty());
}

class AppWindow : public ::testing::Test {
protected:
    void SetUp() override {
        dir = fs::temp_directory_path() / ("mirevox-browser-" + std::to_string(::getpid()));
        fs::create_directories(dir / "folder");
        std::ofstream(dir / "browser") << "";
        // A missing path and a directory come before the first real file, and a second file comes
        // after it, so only "browser" should be chosen.
        launcher.candidates = {dir / "missing", dir / "folder", dir / "browser", dir / "second"};
        std::ofstream(dir / "second") << "";
        // Records which candidate ran and with what arguments, then returns the flag the test
        // sets.
        launcher.start = [this](const fs::path& p, const std::vector<std::string>& args) {
            started.push_back(p.filename().string());
            this->args = args;
            return starts;
        };
        launcher.open = [this](const std::string& url) {
            opened.push_back(url);
            return opens;
        };
    }
    void TearDown() override { fs::remove_all(dir); }

    fs::path dir;
    BrowserLauncher launcher;
    std::vector<std::string> started, opened, args;
    bool starts = true, opens = true;
};

// The URL, with its query and '&', goes inside "--app=" as one argument, and the default handler
// is not used.
TEST_F(AppWindow, FirstExistingBrowserGetsTheAppArguments) {
    EXPECT_TRUE(open_app_window("http://x/y?a=1&b=2", launcher));
    EXPECT_EQ(started, std::vector<std::string>{"browser"});
    EXPECT_EQ(args, (std::vector<std::string>{"--app=http://x/y?a=1&b=2", "--window-size=520,720"}));
    EXPECT_TRUE(opened.empty());
}

// A failed start falls back to open without trying the second candidate; when both fail the result
// is false; with no candidates, open is called directly.
TEST_F(AppWindow, BrowserThatFailsFallsBackToTheDefaultHandler) {
    starts = false;
    EXPECT_TRUE(open_app_window("http://x", launcher));
    EXPECT_EQ(started, std::vector<std::string>{"browser"});
    EXPECT_EQ(opened, std::vector<std::string>{"http://x"});
    opens = false;
    EXPECT_FALSE(open_app_window("http://x", launcher));
    launcher.candidates.clear();
    opens = true;
    EXPECT_TRUE(open_app_window("http://z", launcher));
    EXPECT_EQ(opened.back(), "http://z");
}

TEST(StartProgram, StartsFromAnArgumentVectorWithoutAShell) {
    const fs::path out = fs::temp_directory_path() / ("mirevox-start-" + std::to_string(::getpid()));
    fs::remove(out);
    // The argument is not interpreted by any shell: the quote, semicolon and $ arrive as written.
    ASSERT_TRUE(start_program("/bin/sh", {"-c", "printf '%s' \"$1\" > \"$2\"", "sh", "a;b $HOME '", out.string()}));
    // Polls because start_program returns before the child has written the file.
    ASSERT_TRUE(testing::wait_until([&] {
        std::ifstream in(out);
        std::string s((std::istreambuf_iterator<char>(in)), {});
        return s == "a;b $HOME '";
    }));
    fs::remove(out);
    EXPECT_FALSE(start_program("/nonexistent/browser", {}));
    // A directory, like a missing path, cannot be started.
    EXPECT_FALSE(start_program(fs::temp_directory_path(), {}));
}

TEST(StartProgram, TheProgramGetsOnlyStandardInputOutputAndError) {
    // Descriptors this process holds without close-on-exec: a socket, a listener and a file.
    const int plain = ::socket(AF_INET, SOCK_STREAM, 0);
    const int listening = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in at{};
    at.sin_family = AF_INET;
    at.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // The zeroed sin_port lets the system pick a free loopback port.
    ASSERT_EQ(::bind(listening, reinterpret_cast<sockaddr*>(&at), sizeof at), 0);
    ASSERT_EQ(::listen(listening, 4), 0);
    const int file = ::open("/dev/null", O_RDONLY);
    ASSERT_TRUE(plain >= 0 && file >= 0);
    // One marked for keeping from children is close-on-exec.
    keep_from_children(file);
    EXPECT_EQ(::fcntl(file, F_GETFD) & FD_CLOEXEC, FD_CLOEXEC);
    EXPECT_EQ(::fcntl(plain, F_GETFD) & FD_CLOEXEC, 0);

    const fs::path out = fs::temp_directory_path() / ("mirevox-fds-" + std::to_string(::getpid()));
    fs::remove(out);
    ASSERT_TRUE(start_program(testing::kFdReportProgram, {out.string()}));
    auto report = testing::read_fd_report(out);
    ASSERT_TRUE(report);
    EXPECT_EQ(report->numbers(), (std::vector<int>{0, 1, 2})) << ::testing::PrintToString(report->lines);
    fs::remove(out);
    ::close(plain);
    ::close(listening);
    ::close(file);
}

}  // namespace
}  // namespace mirevox::platform
