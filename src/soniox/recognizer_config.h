// The start request of a speech-service connection: a key-sorted JSON object built once per
// session and sent, with the connection's own key added, as the first message of every connection.
#pragma once

#include <string>
#include <string_view>

#include "src/records/json.h"

namespace mirevox {

using RecognizerConfig = json::Value;

// Hints [other, mine] without empty or repeated codes (left out when none remain), two-way
// translation between my language (a) and the other party's (b), and the fixed audio settings.
// Each language goes by the code the service knows it by (`service_language`).
RecognizerConfig recognizer_config(std::string_view my_lang, std::string_view other_lang);

// The compact, key-sorted text of the start request with `api_key` set to this connection's key.
std::string start_request_text(const RecognizerConfig& config, std::string_view api_key);

}  // namespace mirevox
