// Hands the raw interleaved bytes of an audio system to a data callback through an aligned copy
// (the system's buffers need not be aligned for floats). Used by the platform backends and the
// scripted one.
//
// It runs inside the audio system's callback, so it never allocates, locks or waits: the copy is
// allocated once, when the stream is built, for `kScratchFrames` whole frames in the stream's
// sample type, and a longer period reaches the data callback in several calls of whole frames
// each (no frame is ever split between two calls, so the mix-down sees the same frames, as long as
// the system's pieces are whole frames).
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

#include "src/audio/audio_input.h"

namespace mirevox::audio {

// More than a 100 ms period at 48 kHz, the period the backends ask for.
inline constexpr std::size_t kScratchFrames = 8192;

class SampleScratch {
public:
    // For a stream of `channels` channels in the sample type of `data`'s callback.
    SampleScratch(const DataCallback& data, std::uint16_t channels, std::size_t frames = kScratchFrames) {
        const std::size_t samples = std::max<std::size_t>(channels, 1) * std::max<std::size_t>(frames, 1);
        if (std::holds_alternative<F32Callback>(data))
            f32_.resize(samples);
        else
            i16_.resize(samples);
    }

    // `bytes` null: `size` bytes of silence. Nothing thrown by the callback leaves this call, so
    // nothing unwinds through the audio system's own code. A trailing part of a sample is dropped.
    void deliver(DataCallback& data, const void* bytes, std::size_t size) noexcept {
        add(data, bytes, size);
        flush(data);
    }

    // The same in two steps, for a period that the audio system hands over in several pieces (its
    // ring wrapping, say): each piece is copied in behind what the scratch holds, and only what
    // does not fit goes on at once; `flush` hands on the rest. The period thus reaches the
    // callback in one call, and whatever the callback wakes is woken once.
    void add(DataCallback& data, const void* bytes, std::size_t size) noexcept {
        try {
            std::visit([&](auto& callback) { add_as(callback, static_cast<const std::byte*>(bytes), size); }, data);
        } catch (...) {
        }
    }

    void flush(DataCallback& data) noexcept {
        try {
            std::visit([&](auto& callback) { flush_as(callback); }, data);
        } catch (...) {
        }
    }

private:
    template <class Callback>
    using SampleOf = std::conditional_t<std::is_same_v<Callback, F32Callback>, float, std::int16_t>;

    template <class Callback>
    void add_as(Callback& callback, const std::byte* bytes, std::size_t size) {
        using Sample = SampleOf<Callback>;
        std::vector<Sample>& buffer = buffer_for<Sample>();
        if (buffer.empty() || !callback) return;  // a callback of the other sample type than the scratch
        const std::size_t total = size / sizeof(Sample);
        for (std::size_t done = 0; done < total;) {
            if (held_ == buffer.size()) flush_as(callback);
            const std::size_t n = std::min(total - done, buffer.size() - held_);
            if (bytes)
                std::memcpy(buffer.data() + held_, bytes + done * sizeof(Sample), n * sizeof(Sample));
            else
                std::fill_n(buffer.data() + held_, n, Sample{});
            held_ += n;
            done += n;
        }
    }

    template <class Callback>
    void flush_as(Callback& callback) {
        using Sample = SampleOf<Callback>;
        std::vector<Sample>& buffer = buffer_for<Sample>();
        // Emptied first: samples a throwing callback did not take are dropped, not handed on twice.
        const std::size_t n = std::exchange(held_, 0);
        if (n == 0 || buffer.empty() || !callback) return;
        callback(std::span<const Sample>(buffer.data(), n));
    }

    template <class Sample>
    std::vector<Sample>& buffer_for() {
        if constexpr (std::is_same_v<Sample, float>)
            return f32_;
        else
            return i16_;
    }

    // Only the one of the stream's sample type holds anything; each a whole number of frames.
    std::vector<float> f32_;
    std::vector<std::int16_t> i16_;
    std::size_t held_ = 0;  // samples copied in and not handed on yet
};

}  // namespace mirevox::audio
