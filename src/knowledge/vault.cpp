#include "src/knowledge/vault.h"

#include <algorithm>
#include <exception>
#include <new>

#include "src/knowledge/search.h"
#include "src/platform/user_dir.h"
#include "src/text/text.h"

#include <dirent.h>
#include <malloc.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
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

// Opens the folder at `raw` (names joined by "/", empty for the root) below `root` one name at a
// time, never through a link, holding at most two descriptors while it goes.
int open_below(int root, const std::string& raw) {
    int cur = ::fcntl(root, F_DUPFD_CLOEXEC, 0);
    for (std::size_t start = 0; cur >= 0 && start < raw.size();) {
        std::size_t end = raw.find('/', start);
        if (end == std::string::npos) end = raw.size();
        const std::string name = raw.substr(start, end - start);
        const int next = ::openat(cur, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        ::close(cur);
        cur = next;
        start = end + 1;
    }
    return cur;
}

// Depth first, with the folders still to visit kept as paths rather than open descriptors, so
// that a folder with thousands of subfolders needs no more descriptors than a small one.
void walk(const std::string& folder, const BeforeFolderOpen& before_open, VaultScan& out) {
    struct Pending {
        std::string raw;     // relative path of the folder in the file system's own bytes, or empty
        std::string prefix;  // the same as text with a trailing "/", or empty
    };
    Fd root(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (root.fd < 0) return;
    std::vector<Pending> stack;
    stack.push_back({"", ""});
    while (!stack.empty()) {
        Pending cur = std::move(stack.back());
        stack.pop_back();
        if (before_open) before_open(cur.raw);
        const int listing = open_below(root.fd, cur.raw);
        DIR* d = listing >= 0 ? ::fdopendir(listing) : nullptr;
        // The folder as its notes' paths name it, without the trailing "/".
        auto left_out = [&] { out.unreadable.push_back(cur.prefix.substr(0, cur.prefix.size() - !cur.prefix.empty())); };
        if (!d) {
            if (listing >= 0) ::close(listing);
            left_out();
            continue;
        }
        const int dir = ::dirfd(d);
        for (;;) {
            errno = 0;
            dirent* e = ::readdir(d);
            if (e == nullptr) {
                if (errno != 0) left_out();  // the rest of the listing is lost
                break;
            }
            std::string_view name = e->d_name;
            if (name.starts_with('.')) continue;  // hidden entries, and "." and ".."
            struct stat st;
            // The entry itself, never what a link points to.
            if (::fstatat(dir, e->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
            if (S_ISDIR(st.st_mode)) {
                stack.push_back({cur.raw.empty() ? std::string(name) : cur.raw + "/" + std::string(name),
                                 cur.prefix + as_text(name) + "/"});
            } else if (S_ISREG(st.st_mode) && is_md_name(name)) {
                // The size the listing gives spares opening a file far too large; the read itself
                // stops at the limit should the file have grown since.
                platform::RegularRead read;
                if (static_cast<std::uintmax_t>(st.st_size) > kNoteSizeLimit)
                    read.too_large = true;
                else  // opened without following a link or waiting on a pipe put in its place
                    read = platform::read_regular_file(dir, e->d_name, kNoteSizeLimit, false);
                if (read.too_large)
                    out.too_large.push_back(cur.prefix + as_text(name));
                else if (read.text && text::is_valid_utf8(*read.text))
                    out.files.push_back({cur.prefix + as_text(name), std::move(*read.text)});
            }
        }
        ::closedir(d);
    }
}

}  // namespace

VaultScan walk_vault(const std::string& folder, const BeforeFolderOpen& before_open) {
    VaultScan scan;
    try {
        walk(folder, before_open, scan);
    } catch (const std::exception&) {
        // Out of memory or a failing library call: what was read is dropped, and the scan says so.
        std::vector<NoteFile>().swap(scan.files);
        scan.failed = true;
        return scan;
    }
    auto by_path = [](const NoteFile& a, const NoteFile& b) { return a.path < b.path; };
    std::stable_sort(scan.files.begin(), scan.files.end(), by_path);
    std::sort(scan.too_large.begin(), scan.too_large.end());
    return scan;
}

std::vector<NoteFile> scan_vault(const std::string& folder) { return walk_vault(folder).files; }

namespace {

VaultLoad failed_load(const std::string& folder, const char* why) {
    std::fprintf(stderr, "notes folder: reading %s failed (%s); no notes are used until it is read again\n",
                 folder.c_str(), why);
    VaultLoad load;
    load.failed = true;
    try {
        load.index = std::make_shared<NoteIndex>();
    } catch (const std::bad_alloc&) {
        // Left for the caller, which makes the empty index once more memory is free.
    }
    return load;
}

}  // namespace

VaultLoad load_vault(const std::string& folder, const Helpers& helpers, const BeforeFolderOpen& before_open) {
    try {
        VaultScan scan = walk_vault(folder, before_open);
        if (scan.failed) return failed_load(folder, "the walk broke off");
        for (const std::string& path : scan.unreadable)
            std::fprintf(stderr, "notes folder: cannot read the folder \"%s\" below %s; its notes are left out\n",
                         path.c_str(), folder.c_str());
        for (const std::string& path : scan.too_large)
            std::fprintf(stderr, "notes folder: the file \"%s\" below %s is larger than %zu MiB; it is left out\n",
                         path.c_str(), folder.c_str(), kNoteSizeLimit >> 20);
        // The index takes the texts: each is released as its note is read.
        auto index = std::make_shared<NoteIndex>(build_note_index(std::move(scan.files), helpers));
        std::vector<NoteHit> rows = search_notes(*index, "");
#ifdef __GLIBC__
        // The files read and the build's working sets are gone; hand their pages back rather than
        // keep them resident beside the index.
        malloc_trim(0);
#endif
        VaultLoad load{std::move(index), std::move(rows), std::move(scan.unreadable), std::move(scan.too_large)};
        return load;
    } catch (const std::exception& e) {
        return failed_load(folder, e.what());
    }
}

}  // namespace mirevox
