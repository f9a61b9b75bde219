// Plans for the stand-in speech service in few words, for the tests of the stream and of the
// session: `using namespace testing::speech_script;` brings them in.
#pragma once

#include <cstddef>
#include <string>
#include <utility>

#include "tools/devserver/speech_service.h"

namespace mirevox::testing::speech_script {

using devserver::SpeechStep;
using devserver::sentence_tokens;
using devserver::tokens_reply;
using Kind = SpeechStep::Kind;

// Sends `text` once `frames` audio frames have arrived.
inline SpeechStep send_at(std::size_t frames, std::string text) { return {Kind::send, frames, std::move(text), 0}; }

}  // namespace mirevox::testing::speech_script
