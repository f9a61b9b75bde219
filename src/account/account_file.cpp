/*
 * Saves and restores the sign-in as a small JSON file in the per-user folder. Loading goes from
 * account_path through load_account_from, which reads the text with platform::read_own_file, to
 * read_account, which parses it and unseals the token. Saving goes the other way: save_account_to
 * seals the token with protect_secret, builds the text with account_json and writes it, or deletes
 * the file when given no account. load_account and save_account resolve the path on every call and
 * give none or not_saved when there is no per-user folder.
 */
#include "src/account/account_file.h"

#include <system_error>

#include "src/platform/secret.h"
#include "src/platform/user_dir.h"
#include "src/records/json.h"

namespace mirevox {

namespace fs = std::filesystem;

std::optional<fs::path> account_path() {
    auto dir = platform::user_dir();
    if (!dir) return std::nullopt;
    return *dir / "account.json";
}

std::string account_json(const Account& account) {
    return "{\"token\":" + json::quote(account.token) + ",\"email\":" + json::quote(account.email) +
           ",\"name\":" + json::quote(account.name) + "}";
}

std::optional<Account> read_account(std::string_view text) {
    auto value = json::parse(text);  // also refuses invalid UTF-8 and a byte-order mark
    if (!value || !value->is_object()) return std::nullopt;
    // A key that is missing, or is not a string, gives none, so a file lacking any of the three
    // members reads as no account.
    auto text_of = [&](const char* key) -> std::optional<std::string> {
        auto it = value->find(key);
        if (it == value->end() || !it->is_string()) return std::nullopt;
        return it->get<std::string>();
    };
    auto token = text_of("token");
    auto email = text_of("email");
    auto name = text_of("name");
    if (!token || !email || !name) return std::nullopt;
    // The stored token must unseal; if unprotect_secret fails, the whole file is refused rather
    // than giving an account with an unusable token.
    auto plain = platform::unprotect_secret(*token);
    if (!plain) return std::nullopt;
    return Account{std::move(*plain), std::move(*email), std::move(*name)};
}

std::optional<Account> load_account_from(const fs::path& path) {
    // A folder, a pipe or a huge file is no saved account.
    auto text = platform::read_own_file(path);
    return text ? read_account(*text) : std::nullopt;
}

AccountSave save_account_to(const fs::path& path, const std::optional<Account>& account) {
    std::error_code ec;
    if (!account) {
        // A file that was never there leaves ec set but still counts as done, so signing out does
        // not fail.
        fs::remove(path, ec);
        return AccountSave::done;
    }
    auto sealed = platform::protect_secret(account->token);
    if (!sealed) return AccountSave::not_saved;  // never write the token unprotected where it should be sealed
    const std::string text = account_json(Account{std::move(*sealed), account->email, account->name});
    // The limit is kOwnFileLimit; a larger file is not written, and an older one is removed so
    // that it cannot stand in for this account.
    if (text.size() > platform::kOwnFileLimit) {
        fs::remove(path, ec);
        return AccountSave::too_large;
    }
    // Its result is not checked; if the folder cannot be made, the result of write_own_file
    // decides the outcome.
    platform::make_own_folder(path.parent_path());
    return platform::write_own_file(path, text) ? AccountSave::done : AccountSave::not_saved;
}

std::optional<Account> load_account() {
    auto path = account_path();
    return path ? load_account_from(*path) : std::nullopt;
}

AccountSave save_account(const std::optional<Account>& account) {
    auto path = account_path();
    return path ? save_account_to(*path, account) : AccountSave::not_saved;
}

}  // namespace mirevox
