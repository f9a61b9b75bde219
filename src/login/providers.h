// The social sign-in providers the service has switched on, fetched once at start for the
// login screen's buttons.
#pragma once

#include <string>
#include <vector>

#include "src/records/json.h"
#include "src/runtime/runtime.h"
#include "src/ui_port/window_handle.h"

namespace mirevox {

// The known providers ("google", "naver", "kakao", in that order) named among the texts of the
// reply's `providers` list; empty without such a list.
std::vector<std::string> known_providers(const json::Value& reply);

// GET WEB_ORIGIN/api/app/providers: "google" alone when no reply came, else `known_providers` of
// the body (null when unreadable), whatever the status.
Task<std::vector<std::string>> fetch_providers();

// Detached task: posts `ui_providers` with the list. Nothing is ever shown as an error.
Task<void> providers_task(WeakWindow window);

}  // namespace mirevox
