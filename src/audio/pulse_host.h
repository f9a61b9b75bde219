// The PulseAudio implementation of the audio input layer: the default source is the microphone,
// the monitor of the default sink is the computer's sound. Each host opens its own connection to
// the server (as the environment names it; no daemon is spawned) on first use.
#pragma once

#include <memory>

#include "src/audio/audio_input.h"

namespace mirevox::audio {

// `watch` (tests) is told of every read and flush callback of the host's streams.
std::shared_ptr<AudioHost> pulse_audio_host(CallbackWatch watch = nullptr);

}  // namespace mirevox::audio
