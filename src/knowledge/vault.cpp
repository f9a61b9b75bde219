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
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <string_view>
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
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    ~Fd() {
        if (fd >= 0) ::close(fd);
    }
};

// The folders from the notes folder down to the one being listed. Each folder is opened from its
// parent's descriptor, one name at a time and never through a link, so a deep chain costs one open
// per folder. The folder being listed holds a descriptor, and so does each folder above it that
// still has subfolders to hand out, at most `budget` in all: the shallowest gives its descriptor
// up first, since the walk comes back to it last. Coming back up, a folder without a descriptor is
// opened as ".." of the folder just left, or failing that by its names from its nearest open
// ancestor; either way it must still be the folder that was listed.
class FolderChain {
public:
    FolderChain(int root, const struct stat& st, std::size_t budget) : budget_(budget) {
        frames_.push_back({"", 0, 0, {}, root, st.st_dev, st.st_ino});
    }
    FolderChain(const FolderChain&) = delete;
    FolderChain& operator=(const FolderChain&) = delete;
    ~FolderChain() {
        for (std::size_t i = 1; i < frames_.size(); ++i) release(i);
    }

    bool empty() const { return frames_.empty(); }
    std::size_t top() const { return frames_.size() - 1; }
    std::vector<std::string>& pending() { return frames_.back().pending; }
    const std::string& prefix() const { return prefix_; }  // the top folder as text, with a trailing "/"
    // The top folder as its notes' paths name it, without the trailing "/".
    std::string shown() const { return prefix_.substr(0, prefix_.size() - !prefix_.empty()); }
    // The file system's bytes of the path of the top folder's entry `name`.
    std::string raw_below(std::string_view name) const {
        return raw_.empty() ? std::string(name) : raw_ + "/" + std::string(name);
    }

    // The descriptor of the top folder, or -1.
    int top_fd() const { return frames_.back().fd; }

    // Enters the top folder's subfolder `name`, open as `fd` (taken over).
    void push(std::string name, Fd& fd, const struct stat& st) {
        const std::size_t raw_len = raw_.size(), prefix_len = prefix_.size();
        frames_.push_back({{}, raw_len, prefix_len, {}, -1, st.st_dev, st.st_ino});
        keep(top(), std::exchange(fd.fd, -1));
        if (!raw_.empty()) raw_ += '/';
        raw_ += name;
        prefix_ += as_text(name);
        prefix_ += '/';
        frames_.back().name = std::move(name);
    }

    // Leaves the top folder, opening its parent as ".." of it when the parent gave its
    // descriptor up.
    void pop() {
        const std::size_t t = top();
        if (t >= 2 && frames_[t - 1].fd < 0 && frames_[t].fd >= 0) {
            const int up = ::openat(frames_[t].fd, "..", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
            if (up >= 0 && is(up, t - 1))
                keep(t - 1, up);
            else if (up >= 0)
                ::close(up);  // moved meanwhile: opened by its names if it is needed again
        }
        release(t);
        raw_.resize(frames_[t].raw_len);
        prefix_.resize(frames_[t].prefix_len);
        frames_.pop_back();
    }

    // The descriptor of folder `i`, opened by its names from its nearest open ancestor when it has
    // none; -1 when the way down no longer leads to the folder that was listed (taken away,
    // replaced, out of descriptors). Folders on the way keep their descriptor when they still have
    // subfolders to hand out.
    int open(std::size_t i) {
        if (frames_[i].fd >= 0) return frames_[i].fd;
        std::size_t from = i;
        while (frames_[from].fd < 0) --from;  // the notes folder itself is always open
        int cur = frames_[from].fd;
        for (std::size_t k = from + 1; k <= i; ++k) {
            const int next = ::openat(cur, frames_[k].name.c_str(), kFolderFlags);
            if (k - 1 > from) {
                if (frames_[k - 1].pending.empty())
                    ::close(cur);
                else
                    keep(k - 1, cur);
            }
            if (next < 0) return -1;
            if (!is(next, k)) {
                ::close(next);
                return -1;
            }
            cur = next;
        }
        keep(i, cur);
        return cur;
    }

    // Closes the descriptor of folder `i` (never that of the notes folder, which the walk holds).
    void release(std::size_t i) {
        if (i == 0 || frames_[i].fd < 0) return;
        ::close(frames_[i].fd);
        frames_[i].fd = -1;
        --open_count_;
    }

    static constexpr int kFolderFlags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;

private:
    struct Frame {
        std::string name;          // the file system's bytes of its name in its parent
        std::size_t raw_len = 0;   // raw_ and prefix_ of its parent
        std::size_t prefix_len = 0;
        std::vector<std::string> pending;  // subfolders still to visit, the next one last
        int fd = -1;
        dev_t dev = 0;  // as it was when listed
        ino_t ino = 0;
    };

    // Whether `fd` is folder `i` as it was listed.
    bool is(int fd, std::size_t i) const {
        struct stat st;
        return ::fstat(fd, &st) == 0 && st.st_dev == frames_[i].dev && st.st_ino == frames_[i].ino;
    }

    // Hands `fd` to folder `i`, which has none. Over the budget, the shallowest other open folder
    // below the top gives its descriptor up.
    void keep(std::size_t i, int fd) {
        if (open_count_ >= budget_) {
            for (std::size_t k = shallowest_; k < top(); ++k)
                if (frames_[k].fd >= 0 && k != i) {
                    release(k);
                    shallowest_ = k + 1;
                    break;
                }
        }
        frames_[i].fd = fd;
        ++open_count_;
        shallowest_ = std::min(shallowest_, i);
    }

    std::vector<Frame> frames_;
    std::string raw_, prefix_;
    std::size_t open_count_ = 0;
    std::size_t shallowest_ = 1;  // no folder above this one holds a descriptor, the notes folder aside
    const std::size_t budget_;
};

// How many folder descriptors the walk keeps open besides the notes folder's: a few dozen, and
// far below the process's limit, which the rest of the program shares.
std::size_t folder_budget() {
    rlimit limit{};
    std::size_t budget = 64;
    if (::getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY)
        budget = std::min<std::size_t>(budget, static_cast<std::size_t>(limit.rlim_cur / 8));
    return std::max<std::size_t>(budget, 2);
}

// Reads the listing of the top folder: its notes into `out`, its subfolders into the chain's
// pending list.
void list_folder(FolderChain& chain, VaultScan& out) {
    const int listing = chain.top_fd() >= 0 ? ::fcntl(chain.top_fd(), F_DUPFD_CLOEXEC, 0) : -1;
    DIR* d = listing >= 0 ? ::fdopendir(listing) : nullptr;
    if (!d) {
        if (listing >= 0) ::close(listing);
        out.unreadable.push_back(chain.shown());
        return;
    }
    struct Closer {
        DIR* d;
        ~Closer() { ::closedir(d); }
    } closer{d};
    const int dir = ::dirfd(d);
    std::vector<std::string>& subfolders = chain.pending();
    for (;;) {
        errno = 0;
        dirent* e = ::readdir(d);
        if (e == nullptr) {
            if (errno != 0) out.unreadable.push_back(chain.shown());  // the rest of the listing is lost
            break;
        }
        std::string_view name = e->d_name;
        if (name.starts_with('.')) continue;  // hidden entries, and "." and ".."
        struct stat st;
        // The entry itself, never what a link points to.
        if (::fstatat(dir, e->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
        if (S_ISDIR(st.st_mode)) {
            subfolders.emplace_back(name);
        } else if (S_ISREG(st.st_mode) && is_md_name(name)) {
            // The size the listing gives spares opening a file far too large; the read itself
            // stops at the limit should the file have grown since.
            platform::RegularRead read;
            if (static_cast<std::uintmax_t>(st.st_size) > kNoteSizeLimit)
                read.too_large = true;
            else  // opened without following a link or waiting on a pipe put in its place
                read = platform::read_regular_file(dir, e->d_name, kNoteSizeLimit, false);
            if (read.too_large)
                out.too_large.push_back(chain.prefix() + as_text(name));
            else if (read.text && text::is_valid_utf8(*read.text))
                out.files.push_back({chain.prefix() + as_text(name), std::move(*read.text)});
        }
    }
    // Visited in name order, whatever order the file system lists them in.
    std::sort(subfolders.begin(), subfolders.end(), std::greater<>());
}

// Depth first. The notes folder stays open for the whole walk; at its end it must still be the
// folder at `folder`, else it was taken away or replaced while it was read.
void walk(const std::string& folder, const BeforeFolderOpen& before_open, VaultScan& out) {
    if (before_open) before_open("");
    Fd root(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    struct stat root_st;
    if (root.fd < 0 || ::fstat(root.fd, &root_st) != 0) {
        out.unreachable = true;
        return;
    }
    FolderChain chain(root.fd, root_st, folder_budget());
    list_folder(chain, out);
    while (!chain.empty()) {
        if (chain.pending().empty()) {
            chain.pop();
            continue;
        }
        // Opened again (when it gave its descriptor up) while the name is still in its list, so
        // that it keeps the descriptor for the subfolders after this one.
        const std::size_t parent = chain.top();
        const int at = chain.open(parent);
        if (at < 0) {
            // The way back to the folder is lost, and with it the subfolders it had left.
            for (const std::string& lost : chain.pending()) out.unreadable.push_back(chain.prefix() + as_text(lost));
            chain.pending().clear();
            continue;
        }
        std::string name = std::move(chain.pending().back());
        chain.pending().pop_back();
        if (before_open) before_open(chain.raw_below(name));
        Fd child(::openat(at, name.c_str(), FolderChain::kFolderFlags));
        struct stat st;
        if (child.fd < 0 || ::fstat(child.fd, &st) != 0) {
            out.unreadable.push_back(chain.prefix() + as_text(name));
            continue;
        }
        // Its last subfolder is open: coming back up, ".." of it opens the folder again if need be.
        if (chain.pending().empty()) chain.release(parent);
        chain.push(std::move(name), child, st);
        list_folder(chain, out);
    }
    struct stat now;
    if (::stat(folder.c_str(), &now) != 0 || now.st_dev != root_st.st_dev || now.st_ino != root_st.st_ino)
        out.unreachable = true;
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
    if (scan.unreachable) {
        // Whatever was read of a folder taken away meanwhile is not the folder.
        std::vector<NoteFile>().swap(scan.files);
        scan.too_large.clear();
        scan.unreadable.clear();
        return scan;
    }
    auto by_path = [](const NoteFile& a, const NoteFile& b) { return a.path < b.path; };
    std::stable_sort(scan.files.begin(), scan.files.end(), by_path);
    std::sort(scan.too_large.begin(), scan.too_large.end());
    std::sort(scan.unreadable.begin(), scan.unreadable.end());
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
        if (scan.unreachable) return failed_load(folder, "it cannot be opened as a folder, or was taken away while it was read");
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
