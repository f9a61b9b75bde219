// A scripted audio host for tests: devices with a chosen direction, name, default configuration
// and failures, whose streams play a list of buffers (samples or stream errors) on a thread of
// their own once started. A test can also hand a buffer to the live stream itself and watch the
// streams being built, started and released.
#pragma once

#include <chrono>
#include <functional>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "src/audio/audio_input.h"

namespace mirevox::audio {

namespace detail {
struct ScriptedShared;
}

struct ScriptedError {
    std::string description;
};

using ScriptedBuffer = std::variant<std::vector<float>, std::vector<std::int16_t>, ScriptedError>;

struct ScriptedDevice {
    DeviceDirection direction = DeviceDirection::Capture;
    std::optional<std::string> name = "Scripted device";  // none: the name cannot be read
    Result<StreamConfig> config = StreamConfig{1, 48000, SampleFormat::F32};
    std::optional<std::string> build_error;
    bool start_fails = false;
    std::vector<ScriptedBuffer> buffers;  // played in order once the stream starts
    // Called on the playing thread with true right before a buffer goes to the data callback (through
    // the backends' scratch copy) and with false right after it: the span of the audio callback.
    CallbackWatch callback_watch = nullptr;
};

// Silence: `frames` frames of zeros.
std::vector<float> silence(std::size_t frames, std::uint16_t channels = 1);

struct ScriptedLog {
    int inputs_opened = 0;   // default input device handed out
    int outputs_opened = 0;  // default output device handed out
    int built = 0;
    int started = 0;
    int released = 0;
    bool played = false;  // every scripted buffer of the last started stream was handed over
    std::optional<StreamConfig> last_config;
};

class ScriptedHost final : public AudioHost {
public:
    ScriptedHost(std::optional<ScriptedDevice> input, std::optional<ScriptedDevice> output);

    std::unique_ptr<Device> default_input_device() override;
    std::unique_ptr<Device> default_output_device() override;

    // Hands one buffer to the started, not yet released stream on the caller's thread; false when
    // there is none or the buffer's sample type is not the stream's.
    bool deliver(const ScriptedBuffer& buffer);

    ScriptedLog log() const;
    // Waits, at most `limit`, until `done` holds for the log.
    bool wait_until(const std::function<bool(const ScriptedLog&)>& done,
                    std::chrono::milliseconds limit = std::chrono::seconds(10)) const;

private:
    std::unique_ptr<Device> open(const std::optional<ScriptedDevice>& device, int ScriptedLog::*counter);

    std::optional<ScriptedDevice> input_;
    std::optional<ScriptedDevice> output_;
    std::shared_ptr<detail::ScriptedShared> shared_;
};

}  // namespace mirevox::audio
