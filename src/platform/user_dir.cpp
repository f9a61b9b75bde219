#include "src/platform/user_dir.h"

#ifdef _WIN32
#include "src/platform/win32.h"
#include <knownfolders.h>
#include <shlobj.h>

#include <algorithm>
#include <cstdint>
#include <cwchar>
#include <random>
#else
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#endif

#include <fstream>
#include <new>
#include <system_error>

namespace mirevox::platform {

std::optional<std::filesystem::path> user_dir() {
#ifdef _WIN32
    PWSTR folder = nullptr;
    HRESULT hr = SHGetKnownFolderPath(FOLDERID_RoamingAppData, 0, nullptr, &folder);
    std::optional<std::filesystem::path> dir;
    if (SUCCEEDED(hr) && folder) dir = std::filesystem::path(folder) / L"mirevox";
    CoTaskMemFree(folder);  // owed even when the call failed
    return dir;
#else
    const char* config = std::getenv("XDG_CONFIG_HOME");
    if (config && std::filesystem::path(config).is_absolute()) return std::filesystem::path(config) / "mirevox";
    const char* home = std::getenv("HOME");
    if (home && *home) return std::filesystem::path(home) / ".config" / "mirevox";
    return std::nullopt;
#endif
}

#ifdef _WIN32

std::optional<std::string> read_own_file(const std::filesystem::path& path, std::size_t limit) {
    try {  // the stream reports some read errors (a folder, a device fault) by throwing
        std::error_code ec;
        if (!std::filesystem::is_regular_file(path, ec)) return std::nullopt;
        std::ifstream in(path, std::ios::binary);
        if (!in) return std::nullopt;
        std::string text;
        char chunk[16384];
        // Read in pieces, so that a huge file is given up on at the limit instead of read whole.
        while (in.read(chunk, sizeof chunk) || in.gcount() > 0) {
            const auto got = static_cast<std::size_t>(in.gcount());
            if (text.size() + got > limit) return std::nullopt;
            text.append(chunk, got);
        }
        if (in.bad()) return std::nullopt;
        return text;
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

void make_own_folder(const std::filesystem::path& dir) {
    std::error_code ec;
    std::filesystem::create_directories(dir, ec);
}

namespace {

// Where the names of the temporary files start: unguessable enough that nobody plants something
// at them ahead of time, though what keeps a write safe is that the name must be new.
std::uint64_t temp_name_seed() {
    LARGE_INTEGER now{};
    QueryPerformanceCounter(&now);
    std::uint64_t seed = static_cast<std::uint64_t>(now.QuadPart) ^ (std::uint64_t{GetCurrentProcessId()} << 32) ^
                         GetCurrentThreadId();
    try {
        std::random_device random;
        seed ^= (std::uint64_t{random()} << 32) | random();
    } catch (const std::exception&) {
        // No source of randomness: the counter and the ids still make the names unlikely to meet.
    }
    return seed;
}

}  // namespace

bool write_own_file(const std::filesystem::path& path, std::string_view text) {
    if (text.size() > kOwnFileLimit) return false;
    // A new file under a name of its own beside the target: CREATE_NEW fails where anything
    // stands at the name, a link included, since FILE_FLAG_OPEN_REPARSE_POINT keeps the name from
    // being followed; another name is tried then.
    std::uint64_t seed = temp_name_seed();
    std::wstring temp;
    HANDLE file = INVALID_HANDLE_VALUE;
    for (int attempt = 0; attempt < 16 && file == INVALID_HANDLE_VALUE; ++attempt) {
        wchar_t suffix[32];
        std::swprintf(suffix, sizeof suffix / sizeof suffix[0], L".%016llx.tmp", static_cast<unsigned long long>(seed));
        seed = seed * 6364136223846793005ULL + 1442695040888963407ULL;
        temp = path.native() + suffix;
        file = CreateFileW(temp.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                           FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
        if (file == INVALID_HANDLE_VALUE) {
            const DWORD error = GetLastError();
            if (error != ERROR_FILE_EXISTS && error != ERROR_ALREADY_EXISTS) return false;
        }
    }
    if (file == INVALID_HANDLE_VALUE) return false;
    bool ok = true;
    for (std::size_t done = 0; ok && done < text.size();) {
        const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(text.size() - done, std::size_t{1} << 20));
        DWORD written = 0;
        ok = WriteFile(file, text.data() + done, chunk, &written, nullptr) && written > 0;
        done += written;
    }
    ok = FlushFileBuffers(file) && ok;
    ok = CloseHandle(file) && ok;
    // The rename replaces whatever stands at the name (a link there is replaced, not followed);
    // a folder there makes it fail.
    ok = ok && MoveFileExW(temp.c_str(), path.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH);
    if (!ok) DeleteFileW(temp.c_str());
    return ok;
}

#else

RegularRead read_regular_file(int dir, const char* name, std::size_t limit, bool follow_links) {
    RegularRead result;
    const int flags = O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY | (follow_links ? 0 : O_NOFOLLOW);
    const int fd = ::openat(dir, name, flags);
    if (fd < 0) return result;
    struct Closer {
        int fd;
        ~Closer() { ::close(fd); }
    } closer{fd};
    struct stat st;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) return result;
    if (static_cast<std::uintmax_t>(st.st_size) > limit) {
        result.too_large = true;
        return result;
    }
    std::string text;
    text.reserve(static_cast<std::size_t>(st.st_size));
    char chunk[65536];
    // One byte past the limit is enough to know that a file grown since its size was taken is
    // too large; nothing beyond that is read.
    for (;;) {
        const std::size_t room = limit - text.size();
        const ssize_t n = ::read(fd, chunk, room < sizeof chunk ? room + 1 : sizeof chunk);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return result;
        if (n == 0) break;
        text.append(chunk, static_cast<std::size_t>(n));
        if (text.size() > limit) {
            result.too_large = true;
            return result;
        }
    }
    result.text = std::move(text);
    return result;
}

std::optional<std::string> read_own_file(const std::filesystem::path& path, std::size_t limit) {
    // A link is followed (a settings file kept elsewhere and linked in is common), but what it
    // leads to must be a regular file.
    try {
        return read_regular_file(AT_FDCWD, path.c_str(), limit, true).text;
    } catch (const std::bad_alloc&) {
        return std::nullopt;
    }
}

void make_own_folder(const std::filesystem::path& dir) {
    std::error_code ec;
    if (std::filesystem::exists(dir, ec)) return;
    std::filesystem::create_directories(dir.parent_path(), ec);
    ::mkdir(dir.c_str(), 0700);
}

bool write_own_file(const std::filesystem::path& path, std::string_view text) {
    if (text.size() > kOwnFileLimit) return false;
    std::string temp = path.string() + ".XXXXXX";
    const int fd = ::mkstemp(temp.data());  // a new file of its own, created 0600
    if (fd < 0) return false;
    bool ok = ::fchmod(fd, 0600) == 0;
    for (std::size_t done = 0; ok && done < text.size();) {
        const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR) continue;
        ok = n > 0;
        if (ok) done += static_cast<std::size_t>(n);
    }
    ok = ::fsync(fd) == 0 && ok;
    ok = ::close(fd) == 0 && ok;
    ok = ok && ::rename(temp.c_str(), path.c_str()) == 0;
    if (!ok) ::unlink(temp.c_str());
    return ok;
}

#endif

}  // namespace mirevox::platform
