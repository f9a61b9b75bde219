#include "src/knowledge/vault.h"

#include <algorithm>
#include <exception>

#include "src/knowledge/search.h"
#include "src/text/text.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

namespace mirevox {
namespace {

// The extension is what follows the last "." when that dot is not the first character.
bool is_md_name(std::string_view name) { return name.size() > 3 && ends_with_md(name); }

// A path component as text: "\\" becomes "/", bytes that are not UTF-8 become U+FFFD.
std::string as_text(std::string_view bytes) {
    std::string out = text::make_valid_utf8(bytes);
    std::replace(out.begin(), out.end(), '\\', '/');
    return out;
}

struct Fd {
    int fd = -1;
    explicit Fd(int f) : fd(f) {}
    Fd(Fd&& o) noexcept : fd(std::exchange(o.fd, -1)) {}
    Fd& operator=(Fd&&) = delete;
    ~Fd() {
        if (fd >= 0) ::close(fd);
    }
};

// Reads a regular file through a descriptor opened without following a link and without waiting
// on a pipe or device that may have been put in its place since the directory was listed.
std::optional<std::string> read_regular(int dir, const char* name) {
    Fd f(::openat(dir, name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
    struct stat st;
    if (f.fd < 0 || ::fstat(f.fd, &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
    std::string data;
    data.reserve(static_cast<std::size_t>(st.st_size));
    char buf[65536];
    for (;;) {
        ssize_t n = ::read(f.fd, buf, sizeof buf);
        if (n < 0) {
            if (errno == EINTR) continue;
            return std::nullopt;
        }
        if (n == 0) break;
        data.append(buf, static_cast<std::size_t>(n));
    }
    return data;
}

void walk(const std::string& folder, std::vector<NoteFile>& out) {
    struct Pending {
        Fd dir;
        std::string prefix;  // relative path of the folder with a trailing "/", or empty
    };
    std::vector<Pending> stack;
    int root = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (root < 0) return;
    stack.push_back({Fd(root), ""});
    while (!stack.empty()) {
        Pending cur = std::move(stack.back());
        stack.pop_back();
        int listing = ::dup(cur.dir.fd);
        DIR* d = listing >= 0 ? ::fdopendir(listing) : nullptr;
        if (!d) {
            if (listing >= 0) ::close(listing);
            continue;
        }
        while (dirent* e = ::readdir(d)) {
            std::string_view name = e->d_name;
            if (name.starts_with('.')) continue;  // hidden entries, and "." and ".."
            struct stat st;
            // The entry itself, never what a link points to.
            if (::fstatat(cur.dir.fd, e->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
            if (S_ISDIR(st.st_mode)) {
                int sub = ::openat(cur.dir.fd, e->d_name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
                if (sub >= 0) stack.push_back({Fd(sub), cur.prefix + as_text(name) + "/"});
            } else if (S_ISREG(st.st_mode) && is_md_name(name)) {
                auto data = read_regular(cur.dir.fd, e->d_name);
                if (data && text::is_valid_utf8(*data)) out.push_back({cur.prefix + as_text(name), std::move(*data)});
            }
        }
        ::closedir(d);
    }
}

}  // namespace

std::vector<NoteFile> scan_vault(const std::string& folder) {
    std::vector<NoteFile> files;
    try {
        walk(folder, files);
    } catch (const std::exception&) {
        // Out of memory or a failing library call: the scan goes on with what it has not got.
        files.clear();
    }
    std::stable_sort(files.begin(), files.end(), [](const NoteFile& a, const NoteFile& b) { return a.path < b.path; });
    return files;
}

VaultLoad load_vault(const std::string& folder) {
    try {
        auto index = std::make_shared<NoteIndex>(build_note_index(scan_vault(folder)));
        std::vector<NoteHit> rows = search_notes(*index, "");
        return {std::move(index), std::move(rows)};
    } catch (const std::exception&) {
        return {std::make_shared<NoteIndex>(), {}};
    }
}

}  // namespace mirevox
