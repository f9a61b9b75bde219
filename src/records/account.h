// The saved sign-in: bearer token of the API server, e-mail and display name.
#pragma once

#include <string>

namespace mirevox {

struct Account {
    std::string token;
    std::string email;
    std::string name;
    bool operator==(const Account&) const = default;
};

}  // namespace mirevox
