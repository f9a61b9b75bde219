// The program without any display: one "Error: " line on standard error, status 1, and no
// settings read or written.
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <gtest/gtest.h>

extern char** environ;

namespace {

TEST(NoDisplay, SaysSoOnOneLineAndExitsWithOne) {
    // mkdtemp fills in the trailing XXXXXX in place, so afterwards pattern holds the path of the
    // new directory, which serves as both the config home and the place for the captured output.
    char pattern[] = "/tmp/mirevox-nodisplay-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    const std::filesystem::path dir = pattern;
    const std::string out = (dir / "out").string(), err = (dir / "err").string();

    std::vector<std::string> env_text;
    // Copies the test's environment but drops every variable that could give the child a display,
    // a platform plugin, a config location or demo mode; the goto leaves the inner loop and skips
    // the push for that entry.
    for (char** e = environ; *e != nullptr; ++e) {
        const std::string entry = *e;
        for (const char* drop : {"DISPLAY=", "WAYLAND_DISPLAY=", "QT_QPA_PLATFORM=", "XDG_CONFIG_HOME=", "MIREVOX_DEMO="})
            if (entry.starts_with(drop)) goto skip;
        env_text.push_back(entry);
    skip:;
    }
    // Points settings at the empty temporary directory, so the final check can see whether a
    // mirevox folder was created there.
    env_text.push_back("XDG_CONFIG_HOME=" + dir.string());
    std::vector<char*> envp;
    for (auto& s : env_text) envp.push_back(s.data());
    envp.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The child's standard output and error go to files that are read only after waitpid has
    // returned.
    posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    std::string program = MIREVOX_BINARY;
    char* argv[] = {program.data(), nullptr};
    pid_t pid = 0;
    ASSERT_EQ(posix_spawn(&pid, program.c_str(), &actions, nullptr, argv, envp.data()), 0);
    posix_spawn_file_actions_destroy(&actions);
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    // A child ended by a signal fails here rather than being judged by an exit status it never
    // had.
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 1);

    auto slurp = [](const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    };
    EXPECT_EQ(slurp(out), "");
    const std::string text = slurp(err);
    EXPECT_TRUE(text.starts_with("Error: ")) << text;
    EXPECT_TRUE(text.ends_with("\n")) << text;
    // One newline that is also the last character means the message fills exactly one line.
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 1) << text;
    EXPECT_FALSE(std::filesystem::exists(dir / "mirevox"));
    std::filesystem::remove_all(dir);
}

}  // namespace
