/*
 * Plays scripted devices in place of a real audio system, for tests. The host, its device handles
 * and the streams they build share one mutex-guarded record: a log of what was opened, built,
 * started and released, and the `live` stream that was started last. `start` runs a thread that
 * feeds the device's buffers through a `SampleScratch`, as the platform backends do, and marks the
 * log `played` at the end. `ScriptedHost::deliver` feeds one more buffer to the live stream.
 * `wait_until` lets a test sleep until the log meets a condition.
 */
#include "src/audio/scripted_host.h"

#include <condition_variable>
#include <mutex>
#include <span>
#include <thread>
#include <type_traits>
#include <utility>

#include "src/audio/sample_scratch.h"

namespace mirevox::audio {

class ScriptedStream;

namespace detail {

// One per host, reached by every handle and stream it makes; `changed` is notified after each
// change to `log` or `live`.
struct ScriptedShared {
    std::mutex mutex;
    std::condition_variable changed;
    ScriptedLog log;
    ScriptedStream* live = nullptr;  // guarded by `mutex`
};

}  // namespace detail

class ScriptedStream final : public InputStream {
public:
    ScriptedStream(std::shared_ptr<detail::ScriptedShared> shared, const ScriptedDevice& device, DataCallback data,
                   ErrorCallback error, std::uint16_t channels)
        : shared_(std::move(shared)),
          start_fails_(device.start_fails),
          buffers_(device.buffers),
          data_(std::move(data)),
          error_(std::move(error)),
          watch_(device.callback_watch),
          scratch_(data_, channels) {}
    ScriptedStream(const ScriptedStream&) = delete;
    ScriptedStream& operator=(const ScriptedStream&) = delete;

    // `released_` is set under the mutex first, so the player stops at its next buffer, and `live`
    // is cleared so `ScriptedHost::deliver` no longer reaches this stream.
    ~ScriptedStream() override {
        {
            std::lock_guard lock(shared_->mutex);
            released_ = true;
            if (shared_->live == this) shared_->live = nullptr;
        }
        // The join happens with the mutex unlocked, because the player locks it for every buffer.
        if (player_.joinable()) player_.join();
        std::lock_guard lock(shared_->mutex);
        // Counted only after the join, so a test that sees `released` go up knows no callback of
        // this stream can still run.
        ++shared_->log.released;
        shared_->changed.notify_all();
    }

    Status start() override {
        if (start_fails_) return fail("scripted start failure");
        {
            std::lock_guard lock(shared_->mutex);
            shared_->live = this;
            ++shared_->log.started;
            // Reset on every start, so a test waiting for `played` waits for this run's buffers.
            shared_->log.played = false;
            shared_->changed.notify_all();
        }
        player_ = std::thread([this] {
            for (const ScriptedBuffer& buffer : buffers_) {
                std::lock_guard lock(shared_->mutex);
                // Checked under the same lock that `play` runs under, so a released stream starts
                // no further callback.
                if (released_) return;
                play(buffer);
            }
            std::lock_guard lock(shared_->mutex);
            shared_->log.played = true;
            shared_->changed.notify_all();
        });
        return ok_status();
    }

    // Called with the shared mutex held, so no callback starts once the stream is released. The
    // samples reach the callback the way the platform backends hand them on.
    bool play(const ScriptedBuffer& buffer) {
        if (const auto* e = std::get_if<ScriptedError>(&buffer)) {
            if (error_) error_(e->description);
            // An error buffer counts as handled even when no error callback was given.
            return true;
        }
        return std::visit(
            [&](auto& callback) {
                using Callback = std::decay_t<decltype(callback)>;
                using Samples = std::conditional_t<std::is_same_v<Callback, F32Callback>, std::vector<float>,
                                                   std::vector<std::int16_t>>;
                const auto* samples = std::get_if<Samples>(&buffer);
                // A buffer whose sample type differs from the callback's, such as int16 samples
                // for an F32 callback, reaches nothing; the player ignores the false, and
                // `ScriptedHost::deliver` passes it on.
                if (!samples) return false;
                if (watch_) watch_(true);
                scratch_.deliver(data_, samples->data(), samples->size() * sizeof(typename Samples::value_type));
                if (watch_) watch_(false);
                return true;
            },
            data_);
    }

private:
    std::shared_ptr<detail::ScriptedShared> shared_;
    bool start_fails_;
    std::vector<ScriptedBuffer> buffers_;
    DataCallback data_;
    ErrorCallback error_;
    CallbackWatch watch_;
    SampleScratch scratch_;
    bool released_ = false;  // guarded by the shared mutex
    std::thread player_;
};

namespace {

class ScriptedDeviceHandle final : public Device {
public:
    ScriptedDeviceHandle(std::shared_ptr<detail::ScriptedShared> shared, ScriptedDevice device)
        : shared_(std::move(shared)), device_(std::move(device)) {}

    DeviceDirection direction() const override { return device_.direction; }

    Result<std::string> name() const override {
        if (!device_.name) return fail("scripted device without a name");
        return *device_.name;
    }

    Result<StreamConfig> default_config() const override { return device_.config; }

    Result<std::unique_ptr<InputStream>> build_input_stream(const StreamConfig& config, DataCallback data,
                                                            ErrorCallback error) override {
        if (device_.build_error) return fail(*device_.build_error);
        {
            std::lock_guard lock(shared_->mutex);
            ++shared_->log.built;
            shared_->log.last_config = config;
            // The format comes from the callback's type, not from `config`, so the log shows what
            // the stream will actually deliver.
            shared_->log.last_config->sample_format =
                std::holds_alternative<F32Callback>(data) ? SampleFormat::F32 : SampleFormat::I16;
            shared_->changed.notify_all();
        }
        return std::unique_ptr<InputStream>(
            std::make_unique<ScriptedStream>(shared_, device_, std::move(data), std::move(error), config.channels));
    }

private:
    std::shared_ptr<detail::ScriptedShared> shared_;
    ScriptedDevice device_;
};

}  // namespace

// Interleaved zeros: 480 frames of 2 channels give 960 samples.
std::vector<float> silence(std::size_t frames, std::uint16_t channels) {
    return std::vector<float>(frames * channels, 0.0f);
}

ScriptedHost::ScriptedHost(std::optional<ScriptedDevice> input, std::optional<ScriptedDevice> output)
    : input_(std::move(input)), output_(std::move(output)), shared_(std::make_shared<detail::ScriptedShared>()) {}

std::unique_ptr<Device> ScriptedHost::default_input_device() { return open(input_, &ScriptedLog::inputs_opened); }
std::unique_ptr<Device> ScriptedHost::default_output_device() { return open(output_, &ScriptedLog::outputs_opened); }

// `counter` picks which log field to raise. It is raised even when no device is scripted, and then
// the answer is null.
std::unique_ptr<Device> ScriptedHost::open(const std::optional<ScriptedDevice>& device, int ScriptedLog::*counter) {
    std::lock_guard lock(shared_->mutex);
    ++(shared_->log.*counter);
    if (!device) return nullptr;
    shared_->changed.notify_all();
    return std::make_unique<ScriptedDeviceHandle>(shared_, *device);
}

bool ScriptedHost::deliver(const ScriptedBuffer& buffer) {
    std::lock_guard lock(shared_->mutex);
    // False when no stream has been started since the last one was released, or when `play`
    // rejects the buffer.
    return shared_->live && shared_->live->play(buffer);
}

ScriptedLog ScriptedHost::log() const {
    std::lock_guard lock(shared_->mutex);
    return shared_->log;
}

bool ScriptedHost::wait_until(const std::function<bool(const ScriptedLog&)>& done,
                              std::chrono::milliseconds limit) const {
    std::unique_lock lock(shared_->mutex);
    // The condition is checked under the mutex at every notify. The answer is its value when the
    // wait ends, so false means `limit` ran out first.
    return shared_->changed.wait_for(lock, limit, [&] { return done(shared_->log); });
}

}  // namespace mirevox::audio
