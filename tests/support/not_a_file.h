// Things that can stand where one of the program's files belongs and that a plain stream would
// open and then wait on forever (a pipe), or take for the file (a device, a folder). Header only.
#pragma once

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

namespace mirevox::testing {

// The write ends the cases keep open, closed when it goes.
class HeldPipes {
public:
    HeldPipes() = default;
    HeldPipes(const HeldPipes&) = delete;
    HeldPipes& operator=(const HeldPipes&) = delete;
    ~HeldPipes() {
        for (int fd : fds_) ::close(fd);
    }
    // Opens the pipe at `path` for writing without waiting for a reader and leaves `text` in it.
    bool hold(const std::filesystem::path& path, const std::string& text) {
        const int fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC);
        if (fd < 0) return false;
        fds_.push_back(fd);
        return ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
    }

private:
    std::vector<int> fds_;
};

struct NotAFile {
    const char* what;
    // Puts the thing at `path` (whose folder exists); `text` is what a pipe's writer leaves in it.
    bool (*make)(const std::filesystem::path& path, HeldPipes& held, const std::string& text);
};

inline const NotAFile not_a_file_cases[] = {
    {"a pipe nobody writes", [](const auto& p, HeldPipes&, const std::string&) { return ::mkfifo(p.c_str(), 0600) == 0; }},
    // A reader that waits for the end of the data then waits forever.
    {"a pipe held open with the text in it",
     [](const auto& p, HeldPipes& held, const std::string& text) {
         return ::mkfifo(p.c_str(), 0600) == 0 && held.hold(p, text);
     }},
    {"a folder",
     [](const auto& p, HeldPipes&, const std::string&) { return std::filesystem::create_directory(p); }},
    {"a link to a device that never ends",
     [](const auto& p, HeldPipes&, const std::string&) { return ::symlink("/dev/zero", p.c_str()) == 0; }},
};

}  // namespace mirevox::testing
