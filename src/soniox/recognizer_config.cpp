/*
 * Builds the JSON start request of a speech-service session from the two parties' languages, and
 * adds a connection key to a copy of it for sending.
 */
#include "src/soniox/recognizer_config.h"

#include <algorithm>
#include <vector>

#include "src/state/languages.h"

namespace mirevox {

RecognizerConfig recognizer_config(std::string_view my_lang, std::string_view other_lang) {
    const std::string mine = service_language(my_lang);
    const std::string other = service_language(other_lang);

    std::vector<std::string> hints;
    // The other party's code comes first: with other "es" and mine "en" the hints are ["es","en"];
    // with both "en" only ["en"] remains, and with both empty the field is left out.
    for (const std::string& code : {other, mine}) {
        if (!code.empty() && std::find(hints.begin(), hints.end(), code) == hints.end()) hints.push_back(code);
    }

    RecognizerConfig config = json::Value::object();
    config["audio_format"] = "pcm_s16le";
    config["enable_endpoint_detection"] = true;
    config["enable_language_identification"] = true;
    config["enable_speaker_diarization"] = true;
    if (!hints.empty()) config["language_hints"] = hints;
    config["model"] = "stt-rt-v5";
    config["num_channels"] = 1;
    config["sample_rate"] = 24000;
    config["translation"] = {{"language_a", mine}, {"language_b", other}, {"type", "two_way"}};
    return config;
}

std::string start_request_text(const RecognizerConfig& config, std::string_view api_key) {
    // Works on a copy, so the session's config stays without a key and can serve every later
    // connection.
    RecognizerConfig request = config;
    request["api_key"] = std::string(api_key);
    return json::write(request);
}

}  // namespace mirevox
