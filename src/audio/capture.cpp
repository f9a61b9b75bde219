#include "src/audio/capture.h"

#if defined(__linux__)
#include <pthread.h>
#endif

#include <array>
#include <cstdio>
#include <exception>
#include <thread>
#include <utility>

namespace mirevox::audio {

namespace {

template <class Sample>
void mix_down(CallbackState& state, std::span<const Sample> samples, float scale) {
    const std::size_t channels = state.channels;
    if (channels == 0) return;
    // Mixed in pieces on the stack, each added to the ring as it is full; the resampler is woken
    // once for the whole buffer, not for every piece.
    std::array<float, 512> mono;
    std::size_t filled = 0;
    std::size_t added = 0;
    float sum = 0;
    std::size_t in_frame = 0;
    for (Sample s : samples) {
        sum += static_cast<float>(s) * scale;
        if (++in_frame == channels) {
            mono[filled++] = sum / static_cast<float>(channels);
            sum = 0;
            in_frame = 0;
            if (filled == mono.size()) {
                added += state.samples.append(mono);
                filled = 0;
            }
        }
    }
    if (filled > 0) added += state.samples.append(std::span<const float>(mono.data(), filled));
    if (added > 0) state.samples.wake();
}

void report_stream_error(const std::string& description) {
    std::fprintf(stderr, "audio stream error: %s\n", description.c_str());
}

std::string text(std::string_view head, std::string_view tail = {}) {
    std::string s(head);
    s += tail;
    return s;
}

}  // namespace

void on_input_f32(CallbackState& state, std::span<const float> samples) { mix_down(state, samples, 1.0f); }

void on_input_i16(CallbackState& state, std::span<const std::int16_t> samples) {
    mix_down(state, samples, 1.0f / 32768.0f);
}

void capture_thread_main(std::shared_ptr<AudioHost> host, BlockingReceiver<Unit> stop,
                         BlockingSender<StartReport> report, ChunkSink chunk_sink, LevelSink level_sink,
                         bool microphone) {
#if defined(__linux__)
    pthread_setname_np(pthread_self(), "audio-capture");
#endif
    // Before the resampler thread owns the sinks, a failure releases them itself.
    const auto fail_early = [&](std::string message) {
        chunk_sink = nullptr;
        level_sink = nullptr;
        report.send(fail(std::move(message)));
    };

    std::unique_ptr<Device> device = microphone ? host->default_input_device() : host->default_output_device();
    if (!device) return fail_early(text(microphone ? kNoMicrophone : kNoSpeaker));
    const DeviceDirection wanted = microphone ? DeviceDirection::Capture : DeviceDirection::Playback;
    if (device->direction() != wanted) return fail_early(text(microphone ? kNotInput : kNotOutput));

    Result<StreamConfig> config = device->default_config();
    if (!config) return fail_early(config.error());
    // A rate of 0 would never advance the resampler, and a frame of 0 channels holds no sample.
    if (config->sample_rate == 0) return fail_early(text(kUnsupportedRate, "0"));
    if (config->channels == 0) return fail_early(text(kUnsupportedChannels, "0"));

    Result<std::string> read_name = device->name();
    std::string name = read_name ? std::move(read_name.value()) : text(kUnnamedDevice);

    auto [ring_writer, ring_reader] = sample_ring();
    try {
        std::thread(
            [samples = std::move(ring_reader), rate = config->sample_rate, chunks = std::move(chunk_sink),
             levels = std::move(level_sink)]() mutable {
                try {
                    resampler_thread_main(std::move(samples), rate, std::move(chunks), std::move(levels));
                } catch (...) {
                    // Nothing leaves the thread; the session sees the audio stop.
                }
            })
            .detach();
    } catch (const std::exception&) {
        // A thread that cannot be created: end without a report, which the session notices.
        return;
    }

    // From here a failure releases the stream and this thread's ring writer, which ends the
    // resampler thread.
    const auto fail_late = [&](std::string message) {
        ring_writer.release();
        report.send(fail(std::move(message)));
    };

    const std::uint16_t channels = config->channels;
    DataCallback data;
    switch (config->sample_format) {
        case SampleFormat::I16:
            data = I16Callback([state = CallbackState{ring_writer, channels}](std::span<const std::int16_t> s) mutable {
                on_input_i16(state, s);
            });
            break;
        case SampleFormat::F32:
            data = F32Callback([state = CallbackState{ring_writer, channels}](std::span<const float> s) mutable {
                on_input_f32(state, s);
            });
            break;
        default: return fail_late(text(kUnsupportedFormat, sample_format_name(config->sample_format)));
    }

    Result<std::unique_ptr<InputStream>> built = device->build_input_stream(*config, std::move(data), report_stream_error);
    if (!built) return fail_late(built.error());
    std::unique_ptr<InputStream> stream = std::move(built.value());
    ring_writer.release();  // only the stream's callback writes from now on

    if (!stream->start()) {
        stream.reset();
        return fail_late(text(kStartFailed));
    }

    report.send(std::move(name));  // lost when nobody waits any more; capture goes on
    stop.receive();
    stream.reset();
    device.reset();
}

}  // namespace mirevox::audio
