// Resampling of mono float blocks at the device's rate to 24 kHz 16-bit PCM, cut into 100 ms
// chunks, plus the input level (root mean square) at most every 100 ms.
#pragma once

#include <array>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <vector>

#include "src/audio/sample_ring.h"

namespace mirevox::audio {

inline constexpr std::uint32_t kOutputRate = 24000;
inline constexpr std::size_t kChunkSamples = 2400;
inline constexpr std::size_t kChunkBytes = kChunkSamples * 2;

// 100 ms of signed 16-bit little-endian mono PCM at 24 kHz: 4800 bytes, sent unchanged as one
// binary message.
struct AudioChunk {
    std::vector<std::uint8_t> bytes;
};

// Neither sink may wait: a value that cannot be passed on is dropped there.
using ChunkSink = std::function<void(AudioChunk)>;
using LevelSink = std::function<void(float)>;

class Resampler {
public:
    using Clock = std::chrono::steady_clock;
    static constexpr Clock::duration kLevelInterval = std::chrono::milliseconds(100);

    // `sample_rate` must not be 0.
    Resampler(std::uint32_t sample_rate, ChunkSink chunk_sink, LevelSink level_sink, Clock::time_point start);

    // One block of the input; emits every complete chunk and, when due, the level.
    void push(std::span<const float> block, Clock::time_point now);

    // Samples waiting for a complete chunk.
    std::size_t buffered() const { return filled_; }

private:
    void emit_chunk();

    ChunkSink chunk_sink_;
    LevelSink level_sink_;
    std::array<std::int16_t, kChunkSamples> out_{};  // the chunk being filled
    std::size_t filled_ = 0;
    double step_;
    double pos_ = 0;        // next output sample, in input samples of the current block
    float previous_ = 0;    // last sample of the previous block
    double sum_squares_ = 0;
    std::uint64_t count_ = 0;
    Clock::time_point last_level_;
};

// The body of the resampler thread: runs until the ring's writer is gone and every sample is read.
// Samples short of a whole chunk at that moment are discarded.
void resampler_thread_main(RingReader samples, std::uint32_t sample_rate, ChunkSink chunk_sink, LevelSink level_sink);

}  // namespace mirevox::audio
