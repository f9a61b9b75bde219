// The account refresh: the user's tenant (looked up once per sign-in) and the tenant's meetings
// and talks for the meeting list.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "src/account/api.h"
#include "src/records/json.h"
#include "src/records/meeting.h"
#include "src/runtime/runtime.h"
#include "src/state/shared_state.h"
#include "src/ui_port/next_step.h"
#include "src/ui_port/window_handle.h"

namespace mirevox {

inline constexpr std::string_view ACCOUNT_NOT_READY =
    "계정 준비가 아직 끝나지 않았습니다. 웹 대시보드를 한 번 연 뒤 다시 해 주세요.";

// What a refresh hands on, given by whoever starts it: every failure, to be shown (an expired
// sign-in also signs out).
struct RefreshNext {
    NextStep<ApiError> show_error;
};

// Detached task: without an account it does nothing; every failure goes to the `show_error` step.
// A refresh whose account is gone when its reply comes (a sign-out, an expired sign-in, another
// account) writes nothing and shows nothing, its failures included.
Task<void> account_refresh_task(WeakWindow window, std::shared_ptr<SharedState> state, RefreshNext next);

// The tenant id of the first membership of a /api/auth/me reply; none when it has no text id.
std::optional<std::string> tenant_of_user(const json::Value& me);

// The meetings and talks of an events reply, newest first (lastUsedAt, else createdAt, else 0);
// empty when `events` is missing or any event cannot be read.
std::vector<Meeting> history_of_events(const json::Value& reply);

}  // namespace mirevox
