// The saved sign-in's reader (account.json) and the reader of the protected token inside it: any
// text either is no account or gives one that a save writes and a load reads back unchanged; any
// stored token either cannot be opened or opens to the same secret once sealed again.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "src/account/account_file.h"
#include "src/platform/secret.h"

using namespace mirevox;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    if (auto plain = platform::unprotect_secret(text)) {
        auto sealed = platform::protect_secret(*plain);
        if (sealed && platform::unprotect_secret(*sealed) != plain) std::abort();
    }
    auto account = read_account(text);
    if (!account) return 0;
    auto sealed = platform::protect_secret(account->token);
    if (!sealed) return 0;
    auto again = read_account(account_json(Account{*sealed, account->email, account->name}));
    if (again != account) std::abort();
    return 0;
}
