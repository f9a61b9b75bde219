// Starting programs and opening web pages. Programs are always started from an argument vector,
// never through a shell, and never waited for.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace mirevox::platform {

// Starts `program` with `args` and lets go of it at once. True when the program started. The
// program gets standard input, output and error and nothing else of this process: every other
// descriptor is closed in the child before the program runs.
bool start_program(const std::filesystem::path& program, const std::vector<std::string>& args);

// Marks a descriptor this process opened (a socket, say) close-on-exec, so that no program
// started in any way (the desktop's URL opener included) inherits it. Nothing on Windows, where
// programs are started without inheriting handles.
void keep_from_children(std::intptr_t native_handle);

// Opens the URL with the desktop's default handler. True when the handler started.
bool open_url(const std::string& url);

// An environment variable as a path; none when it is not set.
using EnvLookup = std::function<std::optional<std::filesystem::path>(const char* name)>;
std::optional<std::filesystem::path> env_path(const char* name);

// Browsers that can show a page as an app window, most wanted first.
// Windows: Chrome under ProgramFiles, ProgramFiles(x86) and LOCALAPPDATA, then Edge under
// ProgramFiles(x86) and ProgramFiles; a variable that is not set drops its candidate.
std::vector<std::filesystem::path> windows_browser_candidates(const EnvLookup& env);
// Elsewhere: Chrome, Chromium and Edge in every folder of PATH.
std::vector<std::filesystem::path> path_browser_candidates(const EnvLookup& env);
// The candidates of this system.
std::vector<std::filesystem::path> browser_candidates();

struct BrowserLauncher {
    std::vector<std::filesystem::path> candidates = browser_candidates();
    std::function<bool(const std::filesystem::path&, const std::vector<std::string>&)> start = start_program;
    std::function<bool(const std::string&)> open = open_url;
};

// Opens the URL in a small app window of the first candidate that is an existing regular file
// ("--app=<url>", "--window-size=520,720"); when there is none, or it does not start, with the
// default handler. False when neither worked.
bool open_app_window(const std::string& url, const BrowserLauncher& launcher = {});

}  // namespace mirevox::platform
