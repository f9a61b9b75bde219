// E-mail and password sign-in against the API server.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "src/login/login_next.h"
#include "src/records/account.h"
#include "src/records/result.h"
#include "src/runtime/runtime.h"
#include "src/state/shared_state.h"
#include "src/ui_port/window_handle.h"

namespace mirevox {

inline constexpr std::string_view WRONG_PASSWORD = "이메일 또는 비밀번호가 맞지 않습니다.";

// POST /api/auth/login. The account of a 2xx reply with a text `jwt` (the reply's e-mail when it
// has one, else the typed one); else the connection sentence when no reply came, the size
// sentence for a 2xx reply refused for its size or a `jwt` past BEARER_TOKEN_LIMIT, and
// WRONG_PASSWORD for every other reply. The password lives only in the request.
Task<Result<Account>> password_login(std::string email, std::string password);

// Detached task of the e-mail form: the `signed_in` step on success, `ui_login_error` otherwise.
Task<void> password_login_task(WeakWindow window, std::shared_ptr<SharedState> state, std::string email,
                               std::string password, LoginNext next);

}  // namespace mirevox
