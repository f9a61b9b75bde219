#include "src/audio/resampler.h"

#if defined(__linux__)
#include <pthread.h>
#endif

#include <algorithm>
#include <cmath>
#include <utility>

namespace mirevox::audio {

namespace {

std::int16_t to_pcm16(float v) {
    if (std::isnan(v)) return 0;
    // Clamped before scaling, so -1.5 gives -32767 like +1.5 gives 32767; the cast truncates.
    return static_cast<std::int16_t>(std::clamp(v, -1.0f, 1.0f) * 32767.0f);
}

}  // namespace

Resampler::Resampler(std::uint32_t sample_rate, ChunkSink chunk_sink, LevelSink level_sink, Clock::time_point start)
    : chunk_sink_(std::move(chunk_sink)),
      level_sink_(std::move(level_sink)),
      step_(static_cast<double>(sample_rate) / kOutputRate),
      last_level_(start) {}

void Resampler::emit_chunk() {
    AudioChunk chunk;
    chunk.bytes.resize(kChunkBytes);
    for (std::size_t k = 0; k < kChunkSamples; ++k) {
        const auto u = static_cast<std::uint16_t>(out_[k]);
        chunk.bytes[2 * k] = static_cast<std::uint8_t>(u & 0xff);
        chunk.bytes[2 * k + 1] = static_cast<std::uint8_t>(u >> 8);
    }
    filled_ = 0;
    if (chunk_sink_) chunk_sink_(std::move(chunk));
}

void Resampler::push(std::span<const float> x, Clock::time_point now) {
    const std::size_t n = x.size();
    if (n > 0) {
        // The position carries over from the previous block, so the first outputs may lie between
        // that block's last sample and this block's first one (index -1).
        const double last = static_cast<double>(n - 1);
        while (pos_ < last) {
            const double h = std::floor(pos_);
            const auto i = static_cast<std::ptrdiff_t>(h);
            const float a = i < 0 ? previous_ : x[static_cast<std::size_t>(i)];
            const float b = x[static_cast<std::size_t>(i + 1)];
            const auto f = static_cast<float>(pos_ - h);
            out_[filled_++] = to_pcm16((b - a) * f + a);
            if (filled_ == kChunkSamples) emit_chunk();
            pos_ += step_;
        }
        for (float s : x) {
            const auto d = static_cast<double>(s);
            sum_squares_ += d * d;
        }
        pos_ -= static_cast<double>(n);
        previous_ = x[n - 1];
    }
    count_ += n;

    if (now - last_level_ >= kLevelInterval && count_ > 0) {
        const auto level = static_cast<float>(std::sqrt(sum_squares_ / static_cast<double>(count_)));
        last_level_ = now;
        sum_squares_ = 0;
        count_ = 0;
        if (level_sink_) level_sink_(level);
    }
}

void resampler_thread_main(RingReader samples, std::uint32_t sample_rate, ChunkSink chunk_sink, LevelSink level_sink) {
    if (sample_rate == 0) return;  // no step would ever advance; the capture start refuses such a device
#if defined(__linux__)
    pthread_setname_np(pthread_self(), "audio-resampler");
#endif
    Resampler resampler(sample_rate, std::move(chunk_sink), std::move(level_sink), Resampler::Clock::now());
    // One buffer for the whole run: whatever the ring holds is taken in pieces of its size.
    std::vector<float> block(kChunkSamples * 2);
    while (const std::size_t n = samples.read(block))
        resampler.push(std::span<const float>(block.data(), n), Resampler::Clock::now());
}

}  // namespace mirevox::audio
