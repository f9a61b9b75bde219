#include "src/account/account_file.h"

#include <fstream>
#include <system_error>

#ifndef _WIN32
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#endif

#include "src/platform/secret.h"
#include "src/platform/user_dir.h"
#include "src/records/json.h"

namespace mirevox {

namespace fs = std::filesystem;

namespace {

// Creates the folder and the missing ones above it; the innermost is owner-only on Linux.
void make_folder(const fs::path& dir) {
    std::error_code ec;
    if (fs::exists(dir, ec)) return;
    fs::create_directories(dir.parent_path(), ec);
#ifdef _WIN32
    fs::create_directory(dir, ec);
#else
    ::mkdir(dir.c_str(), 0700);
#endif
}

// Replaces the file whole: a temporary file beside it, then a rename over it.
bool write_whole(const fs::path& path, const std::string& text) {
#ifdef _WIN32
    fs::path temp = path;
    temp += ".tmp";
    {
        std::ofstream out(temp, std::ios::binary | std::ios::trunc);
        out << text;
        if (!out.flush()) return false;
    }
    std::error_code ec;
    fs::rename(temp, path, ec);
    if (ec) fs::remove(temp, ec);
    return !ec;
#else
    std::string temp = path.string() + ".XXXXXX";
    int fd = ::mkstemp(temp.data());  // created 0600
    if (fd < 0) return false;
    bool ok = ::fchmod(fd, 0600) == 0;
    for (std::size_t done = 0; ok && done < text.size();) {
        ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR) continue;
        ok = n > 0;
        if (ok) done += static_cast<std::size_t>(n);
    }
    ok = ::fsync(fd) == 0 && ok;
    ok = ::close(fd) == 0 && ok;
    ok = ok && ::rename(temp.c_str(), path.c_str()) == 0;
    if (!ok) ::unlink(temp.c_str());
    return ok;
#endif
}

}  // namespace

std::optional<fs::path> account_path() {
    auto dir = platform::user_dir();
    if (!dir) return std::nullopt;
    return *dir / "account.json";
}

std::string account_json(const Account& account) {
    return "{\"token\":" + json::quote(account.token) + ",\"email\":" + json::quote(account.email) +
           ",\"name\":" + json::quote(account.name) + "}";
}

std::optional<Account> load_account_from(const fs::path& path) {
    auto text = platform::read_own_file(path);  // a folder or a huge file is no saved account
    if (!text) return std::nullopt;
    auto value = json::parse(*text);  // also refuses invalid UTF-8 and a byte-order mark
    if (!value || !value->is_object()) return std::nullopt;
    auto text_of = [&](const char* key) -> std::optional<std::string> {
        auto it = value->find(key);
        if (it == value->end() || !it->is_string()) return std::nullopt;
        return it->get<std::string>();
    };
    auto token = text_of("token");
    auto email = text_of("email");
    auto name = text_of("name");
    if (!token || !email || !name) return std::nullopt;
    auto plain = platform::unprotect_secret(*token);
    if (!plain) return std::nullopt;
    return Account{std::move(*plain), std::move(*email), std::move(*name)};
}

void save_account_to(const fs::path& path, const std::optional<Account>& account) {
    std::error_code ec;
    if (!account) {
        fs::remove(path, ec);
        return;
    }
    auto sealed = platform::protect_secret(account->token);
    if (!sealed) return;  // never write the token unprotected where it should be sealed
    make_folder(path.parent_path());
    (void)write_whole(path, account_json(Account{*sealed, account->email, account->name}));
}

std::optional<Account> load_account() {
    auto path = account_path();
    return path ? load_account_from(*path) : std::nullopt;
}

void save_account(const std::optional<Account>& account) {
    if (auto path = account_path()) save_account_to(*path, account);
}

}  // namespace mirevox
