/*
 * Starts programs and opens URLs on Windows and POSIX systems. open_app_window tries the first
 * existing candidate browser as an app window and otherwise hands the URL to the launcher's
 * opener. Candidates come from install folders named by environment variables on Windows, and from
 * PATH elsewhere. On POSIX, start_program detaches the program through a double fork and learns of
 * a failed exec through a close-on-exec pipe. keep_from_children marks a descriptor close-on-exec
 * so that started programs do not inherit it.
 */
#include "src/platform/browser.h"

#include <cstdlib>
#include <initializer_list>
#include <system_error>

#include "src/platform/win32.h"
#ifdef _WIN32
#include <shellapi.h>
#else
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#endif

namespace mirevox::platform {

namespace fs = std::filesystem;

namespace {

// An error, such as a missing or unreadable path, counts as "not a regular file" instead of
// throwing.
bool regular_file(const fs::path& p) {
    std::error_code ec;
    return fs::is_regular_file(p, ec);
}

#ifdef _WIN32
// Converts in two passes, the first only asking for the length; if the conversion fails, n is 0
// and the result is empty.
std::wstring wide(const std::string& s) {
    if (s.empty()) return {};
    const int n = MultiByteToWideChar(CP_UTF8, 0, s.data(), static_cast<int>(s.size()), nullptr, 0);
    std::wstring out(static_cast<std::size_t>(n > 0 ? n : 0), L'\0');
    if (n > 0) MultiByteToWideChar(CP_UTF8, 0, s.data(), static_cast<int>(s.size()), out.data(), n);
    return out;
}

// One argument quoted so that the program's start-up code reads it back unchanged.
void append_argument(std::wstring& line, const std::wstring& arg) {
    // An argument with no space, tab, newline, vertical tab or quote goes in as it is. An empty
    // one is quoted, so it still counts as an argument.
    if (!arg.empty() && arg.find_first_of(L" \t\n\v\"") == std::wstring::npos) {
        line += arg;
        return;
    }
    line += L'"';
    std::size_t backslashes = 0;
    for (wchar_t c : arg) {
        if (c == L'\\') {
            ++backslashes;
            continue;
        }
        // Backslashes are special only before a quote. There each is doubled and one more escapes
        // the quote, so a\"b becomes a\\\"b; elsewhere they are kept as they are.
        line.append(c == L'"' ? backslashes * 2 + 1 : backslashes, L'\\');
        backslashes = 0;
        line += c;
    }
    line.append(backslashes * 2, L'\\');
    line += L'"';
}
#endif

// Each name in every folder of PATH, name by name.
std::vector<fs::path> in_path(const EnvLookup& env, std::initializer_list<const char*> names) {
    std::vector<fs::path> out;
    const auto path = env("PATH");
    if (!path) return out;
    const std::string dirs = path->string();
    // The result is ordered by name, then folder: names a and b with PATH /x:/y give /x/a, /y/a,
    // /x/b, /y/b. Empty PATH entries are skipped.
    for (const char* name : names) {
        for (std::size_t start = 0; start <= dirs.size();) {
            std::size_t end = dirs.find(':', start);
            if (end == std::string::npos) end = dirs.size();
            if (end > start) out.push_back(fs::path(dirs.substr(start, end - start)) / name);
            start = end + 1;
        }
    }
    return out;
}

#ifndef _WIN32
// Closes every descriptor numbered `from` or more except `keep`. It runs in a child between fork
// and exec, so it makes system calls only (no allocation, no library state): close_range where
// the kernel has it, else a walk of /proc/self/fd, else every number below the limit.
void close_descriptors_from(int from, int keep) {
#ifdef SYS_close_range
    bool closed = true;
    if (keep >= from) {
        // Two spans are closed around keep: from 3 with keep 5 closes 3 to 4, then 6 upward. When
        // keep equals from, only the upper span is closed. ~0U as the upper bound reaches the
        // highest descriptor.
        if (keep > from) closed = ::syscall(SYS_close_range, from, keep - 1, 0) == 0;
        closed = closed && ::syscall(SYS_close_range, keep + 1, ~0U, 0) == 0;
    } else {
        closed = ::syscall(SYS_close_range, from, ~0U, 0) == 0;
    }
    // If the kernel refuses close_range, one of the slower ways below closes the descriptors
    // instead.
    if (closed) return;
#endif
    const int dir = ::open("/proc/self/fd", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        // Mirrors the record layout getdents64 fills. Each record's reclen gives the offset of the
        // next one in the area.
        struct Entry {  // the kernel's record of one directory entry
            std::uint64_t ino;
            std::int64_t off;
            unsigned short reclen;
            unsigned char type;
            char name[1];
        };
        alignas(8) char area[4096];
        for (;;) {
            const long n = ::syscall(SYS_getdents64, dir, area, sizeof area);
            if (n <= 0) break;
            for (long at = 0; at < n;) {
                const auto* e = reinterpret_cast<const Entry*>(area + at);
                at += e->reclen;
                int fd = 0;
                const char* c = e->name;
                if (*c < '0' || *c > '9') continue;  // "." and ".."
                for (; *c >= '0' && *c <= '9'; ++c) fd = fd * 10 + (*c - '0');
                // The directory's own descriptor is spared, since the walk is still reading from
                // it.
                if (fd >= from && fd != keep && fd != dir) ::close(fd);
            }
        }
        ::close(dir);
        return;
    }
    rlimit limit{};
    // Without /proc, every number below the soft limit is closed. The bound is capped at 65536,
    // which is also used when getrlimit fails or the limit is larger.
    const int end = ::getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur < 65536 ? static_cast<int>(limit.rlim_cur)
                                                                                         : 65536;
    for (int fd = from; fd < end; ++fd)
        if (fd != keep) ::close(fd);
}
#endif

}  // namespace

#ifdef _WIN32

bool start_program(const fs::path& program, const std::vector<std::string>& args) {
    std::wstring line;
    // The program's own path is quoted like any argument, because CreateProcessW passes the whole
    // line to the child to parse.
    append_argument(line, program.wstring());
    for (const auto& a : args) {
        line += L' ';
        append_argument(line, wide(a));
    }
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    // No handles are inherited (FALSE). Both returned handles are closed at once, since nothing
    // waits for the program.
    if (!CreateProcessW(program.c_str(), line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                        &process))
        return false;
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    return true;
}

void keep_from_children(std::intptr_t) {}

bool open_url(const std::string& url) {
    const auto result = reinterpret_cast<INT_PTR>(
        ShellExecuteW(nullptr, L"open", wide(url).c_str(), nullptr, nullptr, SW_SHOWNORMAL));
    // ShellExecuteW reports success with a value greater than 32; smaller values are error codes.
    return result > 32;
}

std::optional<fs::path> env_path(const char* name) {
    const wchar_t* value = _wgetenv(wide(name).c_str());
    if (!value) return std::nullopt;
    return fs::path(value);
}

std::vector<fs::path> browser_candidates() { return windows_browser_candidates(env_path); }

#else

bool start_program(const fs::path& program, const std::vector<std::string>& args) {
    // Everything the child needs is made before the fork: after it only async-signal-safe calls.
    std::vector<std::string> strings;
    strings.push_back(program.string());
    strings.insert(strings.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (auto& s : strings) argv.push_back(s.data());
    argv.push_back(nullptr);

    // The grandchild reports a failed exec through the pipe; a successful exec closes it.
    int report[2];
    // Both ends are close-on-exec, so a successful exec closes the write end and the parent reads
    // end of file with nothing written.
    if (::pipe2(report, O_CLOEXEC) != 0) return false;
    const pid_t child = ::fork();
    if (child < 0) {
        ::close(report[0]);
        ::close(report[1]);
        return false;
    }
    if (child == 0) {
        // The middle process exits at once, so the program is nobody's child to wait for.
        ::close(report[0]);
        const pid_t grandchild = ::fork();
        if (grandchild == 0) {
            ::setsid();
            // Only standard input, output and error go to the program (and the report pipe,
            // close-on-exec, stays until the exec has worked).
            close_descriptors_from(3, report[1]);
            ::execv(argv[0], argv.data());
        }
        // Only a failed exec in the grandchild or a failed fork in the middle process gets past
        // this line. Both write errno into the pipe and exit 127.
        if (grandchild > 0) ::_exit(0);
        const int error = errno;  // of the failed exec, or of the failed fork
        [[maybe_unused]] auto written = ::write(report[1], &error, sizeof error);
        ::_exit(127);
    }
    ::close(report[1]);
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    int error = 0;
    ssize_t n;
    do {
        n = ::read(report[0], &error, sizeof error);
    } while (n < 0 && errno == EINTR);
    ::close(report[0]);
    // Success needs an empty pipe and a middle process that exited 0. A failed exec writes bytes,
    // and a failed fork also gives exit status 127.
    return n == 0 && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

void keep_from_children(std::intptr_t native_handle) {
    const int fd = static_cast<int>(native_handle);
    const int flags = ::fcntl(fd, F_GETFD);
    // Adds FD_CLOEXEC and keeps the descriptor's other flags; a descriptor whose flags cannot be
    // read is left alone.
    if (flags >= 0) ::fcntl(fd, F_SETFD, flags | FD_CLOEXEC);
}

std::optional<fs::path> env_path(const char* name) {
    const char* value = std::getenv(name);
    if (!value) return std::nullopt;
    return fs::path(value);
}

bool open_url(const std::string& url) {
    // Only the first regular file named xdg-open along PATH is used, and its start result is
    // returned without trying later ones.
    for (const auto& opener : in_path(env_path, {"xdg-open"}))
        if (regular_file(opener)) return start_program(opener, {url});
    return false;
}

std::vector<fs::path> browser_candidates() { return path_browser_candidates(env_path); }

#endif

std::vector<fs::path> windows_browser_candidates(const EnvLookup& env) {
    // Rows whose variable is unset are skipped, and the rest keep table order. Since
    // open_app_window tries only the first existing file, a Chrome in any of these folders comes
    // before Edge.
    static constexpr const char* table[][2] = {
        {"ProgramFiles", "Google/Chrome/Application/chrome.exe"},
        {"ProgramFiles(x86)", "Google/Chrome/Application/chrome.exe"},
        {"LOCALAPPDATA", "Google/Chrome/Application/chrome.exe"},
        {"ProgramFiles(x86)", "Microsoft/Edge/Application/msedge.exe"},
        {"ProgramFiles", "Microsoft/Edge/Application/msedge.exe"},
    };
    std::vector<fs::path> out;
    for (const auto& [variable, relative] : table)
        if (auto folder = env(variable)) out.push_back(*folder / relative);
    return out;
}

std::vector<fs::path> path_browser_candidates(const EnvLookup& env) {
    return in_path(env, {"google-chrome", "google-chrome-stable", "chromium", "chromium-browser", "microsoft-edge",
                         "microsoft-edge-stable"});
}

bool open_app_window(const std::string& url, const BrowserLauncher& launcher) {
    for (const auto& candidate : launcher.candidates) {
        if (!regular_file(candidate)) continue;
        // A failed start falls through to launcher.open, as does a list with no existing file.
        if (launcher.start(candidate, {"--app=" + url, "--window-size=520,720"})) return true;
        break;  // only the first browser found is tried
    }
    return launcher.open(url);
}

}  // namespace mirevox::platform
