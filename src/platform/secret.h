// Secrets kept in the user's files (the saved sign-in token). On Windows they are sealed with the
// user's data-protection key (DPAPI, user scope) and stored as "dpapi:" followed by base64; on other
// systems the text is kept as is and the file's permissions (owner only) protect it.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace mirevox::platform {

// The stored form of a secret; none when it cannot be sealed.
std::optional<std::string> protect_secret(std::string_view plain);

// The secret of a stored form; a plain text without the seal mark (an older file) is taken as is.
// None when a sealed text cannot be opened (another user, damaged data).
std::optional<std::string> unprotect_secret(std::string_view stored);

}  // namespace mirevox::platform
