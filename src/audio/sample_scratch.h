// Hands the raw interleaved bytes of an audio system to a data callback through an aligned copy
// (the system's buffers need not be aligned for floats). Used by the platform backends.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <type_traits>
#include <variant>
#include <vector>

#include "src/audio/audio_input.h"

namespace mirevox::audio {

class SampleScratch {
public:
    // `bytes` null: `size` bytes of silence. Nothing thrown by the callback leaves this call, so
    // nothing unwinds through the audio system's own code.
    void deliver(DataCallback& data, const void* bytes, std::size_t size) {
        try {
            std::visit([&](auto& callback) { deliver_as(callback, bytes, size); }, data);
        } catch (...) {
        }
    }

private:
    template <class Callback>
    void deliver_as(Callback& callback, const void* bytes, std::size_t size) {
        using Sample = std::conditional_t<std::is_same_v<Callback, F32Callback>, float, std::int16_t>;
        std::vector<Sample>& buffer = buffer_for<Sample>();
        buffer.assign(size / sizeof(Sample), Sample{});
        if (bytes) std::memcpy(buffer.data(), bytes, buffer.size() * sizeof(Sample));
        if (callback) callback(std::span<const Sample>(buffer));
    }

    template <class Sample>
    std::vector<Sample>& buffer_for() {
        if constexpr (std::is_same_v<Sample, float>)
            return f32_;
        else
            return i16_;
    }

    std::vector<float> f32_;
    std::vector<std::int16_t> i16_;
};

}  // namespace mirevox::audio
