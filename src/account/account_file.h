// The saved sign-in: account.json in the per-user folder, compact JSON {token, email, name}.
//
// On Linux the folder is created owner-only (0700) and the file is written owner-only (0600)
// through a temporary file and a rename, so a reader never sees half a file. On Windows the token
// is sealed for the current user (DPAPI) inside the same "token" member; a plain token from an
// older file is still read and is sealed at the next save.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "src/records/account.h"

namespace mirevox {

// Full path of account.json, asked anew on every call; none without a per-user folder.
std::optional<std::filesystem::path> account_path();

// The saved account; none when there is no usable file. Reports nothing.
std::optional<Account> load_account();

// What saving an account came to.
enum class AccountSave {
    done,       // written (or, for none, deleted or never there)
    too_large,  // the file would be larger than the reader takes (a token of megabytes): nothing
                // is written, and a file saved before is deleted, so that it never signs anyone in
    not_saved,  // no per-user folder, or the write failed: the next start asks for a sign-in
};

// Writes the account, or deletes the file when given none.
AccountSave save_account(const std::optional<Account>& account);

// The same at a given path.
std::optional<Account> load_account_from(const std::filesystem::path& path);
AccountSave save_account_to(const std::filesystem::path& path, const std::optional<Account>& account);

// The account a file's text holds, its token unsealed; none for anything but an object with the
// three texts, or a sealed token that cannot be opened.
std::optional<Account> read_account(std::string_view text);

// The file's text for an account, with the token as stored.
std::string account_json(const Account& account);

}  // namespace mirevox
