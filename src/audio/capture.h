// The capture thread of a live session: opens the microphone or the computer's sound output,
// starts the resampler thread, mixes every buffer down to mono, reports once whether the start
// worked and then holds the stream until told to stop.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "src/audio/audio_input.h"
#include "src/audio/blocking_channel.h"
#include "src/audio/resampler.h"
#include "src/records/result.h"

namespace mirevox::audio {

// Success with the device name, or the failure text shown to the user.
using StartReport = Result<std::string>;

inline constexpr std::string_view kNoMicrophone = "마이크를 찾지 못했습니다";
inline constexpr std::string_view kNoSpeaker = "스피커 장치를 찾지 못했습니다";
inline constexpr std::string_view kNotInput = "Device does not support input";
inline constexpr std::string_view kNotOutput = "Device does not support output";
inline constexpr std::string_view kUnsupportedFormat = "지원하지 않는 소리 형식: ";
inline constexpr std::string_view kUnsupportedRate = "지원하지 않는 샘플 레이트: ";
inline constexpr std::string_view kUnsupportedChannels = "지원하지 않는 채널 수: ";
inline constexpr std::string_view kStartFailed = "Stream command channel closed";
inline constexpr std::string_view kUnnamedDevice = "이름 없는 장치";

// What a data callback holds: where the mono samples go and how many channels a frame has.
struct CallbackState {
    RingWriter samples;
    std::uint16_t channels = 1;
};

// Mix every frame of the interleaved buffer down to the mean of its channels into the ring,
// without allocating, locking or waiting; an incomplete last frame is dropped, as is what does
// not fit the ring or comes after the resampler has gone. 16-bit samples are scaled by 2^-15 first.
void on_input_f32(CallbackState& state, std::span<const float> samples);
void on_input_i16(CallbackState& state, std::span<const std::int16_t> samples);

// The body of the capture thread. Sends exactly one start report; after a successful start it
// waits for a message on `stop` (or for its sender to go) and then releases the stream. On a
// failed start everything built so far is released before the report goes out.
void capture_thread_main(std::shared_ptr<AudioHost> host, BlockingReceiver<Unit> stop,
                         BlockingSender<StartReport> report, ChunkSink chunk_sink, LevelSink level_sink,
                         bool microphone);

}  // namespace mirevox::audio
