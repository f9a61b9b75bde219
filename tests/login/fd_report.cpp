// A stand-in for a browser started by the program: writes its process id and the descriptors it
// was started with ("<number> <target>" a line) to the file named by its first argument, then,
// when the second argument is "stay", stays until it is killed (at most a minute).
#include <dirent.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

int main(int argc, char** argv) {
    if (argc < 2) return 2;
    std::string report = std::to_string(::getpid()) + "\n";
    DIR* d = ::opendir("/proc/self/fd");
    if (!d) return 3;
    const int own = ::dirfd(d);
    while (dirent* e = ::readdir(d)) {
        if (e->d_name[0] == '.' || std::atoi(e->d_name) == own) continue;
        char target[512];
        const std::string link = std::string("/proc/self/fd/") + e->d_name;
        const ssize_t n = ::readlink(link.c_str(), target, sizeof target - 1);
        report += std::string(e->d_name) + " " + (n > 0 ? std::string(target, static_cast<std::size_t>(n)) : "?") + "\n";
    }
    ::closedir(d);
    // Written aside and renamed, so that a reader never sees half a report.
    const std::string temp = std::string(argv[1]) + ".tmp";
    std::FILE* f = std::fopen(temp.c_str(), "w");
    if (!f) return 4;
    std::fputs(report.c_str(), f);
    std::fclose(f);
    if (std::rename(temp.c_str(), argv[1]) != 0) return 5;
    if (argc > 2 && std::strcmp(argv[2], "stay") == 0)
        for (int i = 0; i < 600; ++i) ::usleep(100000);
    return 0;
}
