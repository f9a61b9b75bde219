// What a sign-in hands on once it succeeded, given by whoever starts it.
#pragma once

#include "src/records/account.h"
#include "src/ui_port/next_step.h"

namespace mirevox {

struct LoginNext {
    // Applies the signed-in account (saves it, shows it, refreshes the meeting list).
    NextStep<Account> signed_in;
};

}  // namespace mirevox
