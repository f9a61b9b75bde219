// The speech-service key: fetched anew from the web API for every connection attempt, never kept.
#pragma once

#include <string>

#include "src/records/result.h"
#include "src/runtime/runtime.h"

namespace mirevox {

// POST WEB_ORIGIN/api/realtime/token with {eventId, kind: "soniox", operatorCode} and no sign-in
// headers. Yields the reply's `value` text, or the reason it could not be had: the HTTP client's
// text when no reply came or the body is unreadable, "token <status>" for a failed status,
// "token" for a reply without a text `value`, and the size sentence of `ApiError` for a reply
// refused for its size or a `value` past BEARER_TOKEN_LIMIT.
Task<Result<std::string>> fetch_realtime_token(std::string event_id, std::string operator_code);

}  // namespace mirevox
