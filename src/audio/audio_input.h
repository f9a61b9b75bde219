// The audio input layer: the default capture and playback devices, their names and default
// stream configurations, and input streams that deliver interleaved samples to a data callback on
// a thread of the layer's own. An input stream built on a playback device captures what that
// device plays (loopback). PulseAudio backs it on Linux; tests use the scripted host.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <variant>

#include "src/records/result.h"

namespace mirevox::audio {

enum class SampleFormat { I8, I16, I24, I32, I64, U8, U16, U24, U32, U64, F32, F64 };

// "I16", "F32", ...
std::string_view sample_format_name(SampleFormat format);

enum class DeviceDirection { Capture, Playback };

struct StreamConfig {
    std::uint16_t channels = 0;
    std::uint32_t sample_rate = 0;
    SampleFormat sample_format = SampleFormat::F32;
    bool operator==(const StreamConfig&) const = default;
};

// One buffer of interleaved samples; the alternative chosen fixes the stream's sample format.
using F32Callback = std::function<void(std::span<const float>)>;
using I16Callback = std::function<void(std::span<const std::int16_t>)>;
using DataCallback = std::variant<F32Callback, I16Callback>;
// Called with the layer's description of an error of a running stream.
using ErrorCallback = std::function<void(const std::string&)>;
// Told true as the audio system's callback of a stream starts its work and false as it ends, on
// the callback's thread: a test counts what happens in between (nothing may allocate, lock or wait).
using CallbackWatch = void (*)(bool inside);

// Releasing the stream (destroying it) stops it; no callback runs once the destructor returns.
class InputStream {
public:
    virtual ~InputStream() = default;
    virtual Status start() = 0;
};

class Device {
public:
    virtual ~Device() = default;
    virtual DeviceDirection direction() const = 0;
    virtual Result<std::string> name() const = 0;
    virtual Result<StreamConfig> default_config() const = 0;
    // Opens an input stream with the configuration's channel count and sample rate, the sample
    // format of the data callback and the layer's default buffer size. Failures carry the layer's
    // description.
    virtual Result<std::unique_ptr<InputStream>> build_input_stream(const StreamConfig& config, DataCallback data,
                                                                    ErrorCallback error) = 0;
};

class AudioHost {
public:
    virtual ~AudioHost() = default;
    // Null when there is no such device (or no audio system to ask).
    virtual std::unique_ptr<Device> default_input_device() = 0;
    virtual std::unique_ptr<Device> default_output_device() = 0;
};

// The audio system of this platform.
std::shared_ptr<AudioHost> platform_audio_host();

}  // namespace mirevox::audio
