/*
 * Backs the audio input layer with PulseAudio. Each request for a default device opens its own
 * server connection, which has its own event thread, asks the server for its default sink or
 * source, and returns a device bound to that connection. A playback device records from the sink's
 * monitor source, which is how loopback capture works. Streams built on a device share its
 * connection. Every call that touches the context or a stream holds the loop lock, and each wait
 * sleeps on the loop's condition until a PulseAudio callback signals it. Read callbacks gather
 * blocks into a scratch copy, and a deferred event hands that copy to the data callback once per
 * loop turn.
 */
#include "src/audio/pulse_host.h"

#include <pulse/pulseaudio.h>

#include <cstring>
#include <optional>
#include <string>
#include <utility>

#include "src/audio/sample_scratch.h"

namespace mirevox::audio {

namespace {

class LoopLock {
public:
    // While this lock is held, the event thread cannot be inside any callback, so calls from other
    // threads do not race it; pa_threaded_mainloop_wait must be called with it held.
    explicit LoopLock(pa_threaded_mainloop* loop) : loop_(loop) { pa_threaded_mainloop_lock(loop_); }
    ~LoopLock() { pa_threaded_mainloop_unlock(loop_); }
    LoopLock(const LoopLock&) = delete;
    LoopLock& operator=(const LoopLock&) = delete;

private:
    pa_threaded_mainloop* loop_;
};

// Rouses every thread waiting on the loop; each waiter rechecks its own condition, so a wake meant
// for another wait only costs one more turn.
void wake(pa_threaded_mainloop* loop) { pa_threaded_mainloop_signal(loop, 0); }

// Tells a stream's watch (if any) that an audio callback runs, for as long as it lives.
class WatchedCallback {
public:
    explicit WatchedCallback(CallbackWatch watch) : watch_(watch) {
        if (watch_) watch_(true);
    }
    ~WatchedCallback() {
        if (watch_) watch_(false);
    }
    WatchedCallback(const WatchedCallback&) = delete;
    WatchedCallback& operator=(const WatchedCallback&) = delete;

private:
    CallbackWatch watch_;
};

// One connection to the server with its own event thread. Every call below that touches the
// context runs with the loop locked.
struct Connection {
    pa_threaded_mainloop* loop = nullptr;
    pa_context* context = nullptr;

    Connection() = default;
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;
    // Also cleans up a connection that connect() abandoned halfway, where a null context skips the
    // disconnect. The lock's scope closes before pa_threaded_mainloop_stop, which must not be
    // called with the loop locked.
    ~Connection() {
        if (!loop) return;
        if (context) {
            LoopLock lock(loop);
            // Cleared first so that no state callback signals the loop through its pointer once
            // the loop is freed.
            pa_context_set_state_callback(context, nullptr, nullptr);
            pa_context_disconnect(context);
            pa_context_unref(context);
        }
        pa_threaded_mainloop_stop(loop);
        pa_threaded_mainloop_free(loop);
    }

    std::string error() const { return pa_strerror(pa_context_errno(context)); }

    // Waits until the operation has finished (or was cancelled) and drops it.
    void finish(pa_operation* op) const {
        // The caller holds the loop lock, and each wake from the operation's callback ends one
        // wait. A null operation returns at once. An operation that is cancelled also ends the
        // loop, because its state is then no longer running.
        if (!op) return;
        while (pa_operation_get_state(op) == PA_OPERATION_RUNNING) pa_threaded_mainloop_wait(loop);
        pa_operation_unref(op);
    }
};

std::shared_ptr<Connection> connect() {
    auto c = std::make_shared<Connection>();
    // Any early return drops `c`, and its destructor releases whatever was built so far.
    c->loop = pa_threaded_mainloop_new();
    if (!c->loop) return nullptr;
    c->context = pa_context_new(pa_threaded_mainloop_get_api(c->loop), "Mirevox");
    if (!c->context) return nullptr;
    pa_context_set_state_callback(
        c->context, [](pa_context*, void* loop) { wake(static_cast<pa_threaded_mainloop*>(loop)); }, c->loop);
    // With no server running, NOAUTOSPAWN makes the connection fail instead of starting a server.
    if (pa_context_connect(c->context, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0) return nullptr;
    if (pa_threaded_mainloop_start(c->loop) < 0) return nullptr;
    // Declared after `c`, so on a failed return it unlocks before `c`'s destructor locks again and
    // stops the loop.
    LoopLock lock(c->loop);
    for (;;) {
        const pa_context_state_t state = pa_context_get_state(c->context);
        if (state == PA_CONTEXT_READY) return c;
        // Only READY, or a failed or terminated state, leaves the wait; each state change wakes it
        // through the callback set above.
        if (!PA_CONTEXT_IS_GOOD(state)) return nullptr;
        pa_threaded_mainloop_wait(c->loop);
    }
}

struct DeviceInfo {
    std::string record_from;  // the source an input stream reads: the sink's monitor for a playback device
    std::string description;
    pa_sample_spec spec{};
};

template <class T>
struct Query {
    pa_threaded_mainloop* loop;
    std::optional<T> result;
};

// Asks for the default sink (playback) or source (capture) and describes it.
std::optional<DeviceInfo> describe_default(const Connection& c, DeviceDirection direction) {
    struct Defaults {
        std::string sink, source;
    };
    // The caller holds the loop lock. The server info gives the default names, and an empty name
    // means there is no device of that direction.
    Query<Defaults> defaults{c.loop, {}};
    c.finish(pa_context_get_server_info(
        c.context,
        [](pa_context*, const pa_server_info* info, void* data) {
            auto* q = static_cast<Query<Defaults>*>(data);
            if (info)
                q->result = Defaults{info->default_sink_name ? info->default_sink_name : "",
                                     info->default_source_name ? info->default_source_name : ""};
            wake(q->loop);
        },
        &defaults));
    if (!defaults.result) return std::nullopt;
    const std::string& wanted = direction == DeviceDirection::Playback ? defaults.result->sink : defaults.result->source;
    if (wanted.empty()) return std::nullopt;

    Query<DeviceInfo> found{c.loop, {}};
    if (direction == DeviceDirection::Playback) {
        c.finish(pa_context_get_sink_info_by_name(
            c.context, wanted.c_str(),
            [](pa_context*, const pa_sink_info* info, int eol, void* data) {
                auto* q = static_cast<Query<DeviceInfo>*>(data);
                // The callback runs once with the sink and once more with eol set. Only the first
                // call fills the result, and both calls wake the wait. A sink without a monitor
                // source yields no device.
                if (eol == 0 && info && info->monitor_source_name)
                    q->result = DeviceInfo{info->monitor_source_name, info->description ? info->description : "",
                                           info->sample_spec};
                wake(q->loop);
            },
            &found));
    } else {
        c.finish(pa_context_get_source_info_by_name(
            c.context, wanted.c_str(),
            [](pa_context*, const pa_source_info* info, int eol, void* data) {
                auto* q = static_cast<Query<DeviceInfo>*>(data);
                if (eol == 0 && info && info->name)
                    q->result = DeviceInfo{info->name, info->description ? info->description : "", info->sample_spec};
                wake(q->loop);
            },
            &found));
    }
    return found.result;
}

class PulseStream final : public InputStream {
public:
    // `scratch_` is declared after `data_`, so it is built from the member that already holds the
    // callback, not from the moved-from argument.
    PulseStream(std::shared_ptr<Connection> c, DataCallback data, ErrorCallback error, std::uint16_t channels,
                CallbackWatch watch)
        : c_(std::move(c)),
          data_(std::move(data)),
          error_(std::move(error)),
          watch_(watch),
          scratch_(data_, channels) {}
    PulseStream(const PulseStream&) = delete;
    PulseStream& operator=(const PulseStream&) = delete;

    ~PulseStream() override {
        // Also runs after a failed open and releases whatever open got so far. Holding the lock
        // means no read, flush or state callback is running while the callbacks are detached, and
        // none runs after this returns.
        if (!stream_ && !flush_) return;
        LoopLock lock(c_->loop);
        if (flush_) api()->defer_free(flush_);
        if (!stream_) return;
        pa_stream_set_state_callback(stream_, nullptr, nullptr);
        pa_stream_set_read_callback(stream_, nullptr, nullptr);
        pa_stream_disconnect(stream_);
        pa_stream_unref(stream_);
    }

    Status open(const std::string& source, const StreamConfig& config) {
        LoopLock lock(c_->loop);
        pa_sample_spec spec{};
        // The alternative of the data callback picks the format, in native byte order; the server
        // converts the device's own format to it.
        spec.format = std::holds_alternative<F32Callback>(data_) ? PA_SAMPLE_FLOAT32NE : PA_SAMPLE_S16NE;
        spec.rate = config.sample_rate;
        spec.channels = static_cast<std::uint8_t>(config.channels);
        // The original channel count is tested, so the narrowing cast cannot slip through: 300
        // channels casts to 44 but is still refused.
        if (config.channels > PA_CHANNELS_MAX || !pa_sample_spec_valid(&spec)) return fail(pa_strerror(PA_ERR_INVALID));
        // Created disabled. on_read enables it and on_flush disables it again, so it fires once
        // per turn that saw reads.
        flush_ = api()->defer_new(api(), on_flush, this);
        if (!flush_) return fail(pa_strerror(PA_ERR_INTERNAL));
        api()->defer_enable(flush_, 0);
        stream_ = pa_stream_new(c_->context, "Mirevox capture", &spec, nullptr);
        if (!stream_) return fail(c_->error());
        pa_stream_set_state_callback(stream_, on_state, this);
        pa_stream_set_read_callback(stream_, on_read, this);
        // The layer's default buffer: fragments of one 100 ms chunk, so the thread wakes ten times a
        // second and a chunk still leaves within one chunk's time of its last sample.
        pa_buffer_attr attr;
        // Setting every field to (uint32_t)-1 keeps the server's defaults, except fragsize. For
        // example, at 48000 Hz with 2 float channels, 100 ms is 48000 × 0.1 × 2 × 4 = 38400 bytes.
        std::memset(&attr, 0xff, sizeof attr);
        attr.fragsize = static_cast<std::uint32_t>(pa_usec_to_bytes(100000, &spec));
        // A corked stream delivers nothing until start() uncorks it.
        const auto flags = static_cast<pa_stream_flags_t>(PA_STREAM_START_CORKED | PA_STREAM_ADJUST_LATENCY);
        if (pa_stream_connect_record(stream_, source.c_str(), &attr, flags) < 0) return fail(c_->error());
        for (;;) {
            const pa_stream_state_t state = pa_stream_get_state(stream_);
            if (state == PA_STREAM_READY) break;
            if (!PA_STREAM_IS_GOOD(state)) return fail(c_->error());
            pa_threaded_mainloop_wait(c_->loop);
        }
        // Set only now, so on_state reports the failures of a running stream, while failures
        // during open are returned instead.
        ready_ = true;
        return ok_status();
    }

    Status start() override {
        LoopLock lock(c_->loop);
        struct Done {
            pa_threaded_mainloop* loop;
            int success = 0;
        } done{c_->loop};
        // `done` lives in this frame, and finish waits until the operation has ended before the
        // frame can go.
        pa_operation* op = pa_stream_cork(
            stream_, 0,
            [](pa_stream*, int success, void* data) {
                auto* d = static_cast<Done*>(data);
                d->success = success;
                wake(d->loop);
            },
            &done);
        if (!op) return fail(c_->error());
        c_->finish(op);
        // A cancelled operation never runs the callback, so success stays 0 and counts as a
        // failure.
        if (!done.success) return fail(c_->error());
        return ok_status();
    }

private:
    static void on_state(pa_stream* s, void* data) {
        auto* self = static_cast<PulseStream*>(data);
        wake(self->c_->loop);
        // Exceptions are swallowed because this runs inside a C callback on the event thread.
        if (self->ready_ && !PA_STREAM_IS_GOOD(pa_stream_get_state(s)) && self->error_) {
            try {
                self->error_(self->c_->error());
            } catch (...) {
            }
        }
    }

    pa_mainloop_api* api() const { return pa_threaded_mainloop_get_api(c_->loop); }

    // A period comes as several blocks (the server's buffer wraps, its pieces are sent apart),
    // each read in a callback of its own; those that arrive together are read within one turn of
    // the loop. The blocks are gathered and handed on together by the loop's next turn, before it
    // waits for input again, so the callback, and the resampler it wakes, runs once for what
    // arrived together, not once a block.
    static void on_read(pa_stream* s, std::size_t, void* data) {
        auto* self = static_cast<PulseStream*>(data);
        const WatchedCallback watched(self->watch_);
        for (;;) {
            const void* bytes = nullptr;
            std::size_t size = 0;
            // A size of 0 means the buffer is empty. A null pointer with a nonzero size is a hole,
            // which must still be dropped to move past it.
            if (pa_stream_peek(s, &bytes, &size) < 0 || size == 0) break;
            if (bytes) self->scratch_.add(self->data_, bytes, size);  // null: a hole, nothing to deliver
            pa_stream_drop(s);
        }
        // on_flush then runs on the loop's deferred-event pass, after all the reads of this turn.
        self->api()->defer_enable(self->flush_, 1);
    }

    static void on_flush(pa_mainloop_api* api, pa_defer_event* event, void* data) {
        auto* self = static_cast<PulseStream*>(data);
        const WatchedCallback watched(self->watch_);
        // Disabled first, so it fires again only after a later read enables it.
        api->defer_enable(event, 0);
        self->scratch_.flush(self->data_);
    }

    std::shared_ptr<Connection> c_;
    DataCallback data_;
    ErrorCallback error_;
    CallbackWatch watch_;
    pa_stream* stream_ = nullptr;
    pa_defer_event* flush_ = nullptr;  // hands on what the reads of one turn gathered
    bool ready_ = false;
    SampleScratch scratch_;  // the copy the read callback hands on, made before the stream runs
};

class PulseDevice final : public Device {
public:
    PulseDevice(std::shared_ptr<Connection> c, DeviceDirection direction, DeviceInfo info, CallbackWatch watch)
        : c_(std::move(c)), direction_(direction), info_(std::move(info)), watch_(watch) {}

    DeviceDirection direction() const override { return direction_; }

    Result<std::string> name() const override {
        if (info_.description.empty()) return fail("no description");
        return info_.description;
    }

    // The server converts any sample type; the configuration names the nearest one the capture
    // takes as it is: 16-bit for narrow device formats, float for everything else.
    Result<StreamConfig> default_config() const override {
        // For example, an S16LE or U8 device yields I16, while an S32 or float device yields F32;
        // the channel count and rate pass through unchanged.
        SampleFormat format = SampleFormat::F32;
        switch (info_.spec.format) {
            case PA_SAMPLE_U8:
            case PA_SAMPLE_ALAW:
            case PA_SAMPLE_ULAW:
            case PA_SAMPLE_S16LE:
            case PA_SAMPLE_S16BE: format = SampleFormat::I16; break;
            default: break;
        }
        return StreamConfig{info_.spec.channels, info_.spec.rate, format};
    }

    Result<std::unique_ptr<InputStream>> build_input_stream(const StreamConfig& config, DataCallback data,
                                                            ErrorCallback error) override {
        auto stream = std::make_unique<PulseStream>(c_, std::move(data), std::move(error), config.channels, watch_);
        // A failed open drops the stream, and its destructor frees what open built.
        if (Status opened = stream->open(info_.record_from, config); !opened) return fail(opened.error());
        return std::unique_ptr<InputStream>(std::move(stream));
    }

private:
    std::shared_ptr<Connection> c_;
    DeviceDirection direction_;
    DeviceInfo info_;
    CallbackWatch watch_;
};

class PulseHost final : public AudioHost {
public:
    explicit PulseHost(CallbackWatch watch) : watch_(watch) {}
    std::unique_ptr<Device> default_input_device() override { return open(DeviceDirection::Capture); }
    std::unique_ptr<Device> default_output_device() override { return open(DeviceDirection::Playback); }

private:
    std::unique_ptr<Device> open(DeviceDirection direction) const {
        // Each device gets a fresh connection, which its streams share and keep alive.
        std::shared_ptr<Connection> c = connect();
        if (!c) return nullptr;
        std::optional<DeviceInfo> info;
        {
            LoopLock lock(c->loop);
            info = describe_default(*c, direction);
        }
        if (!info) return nullptr;
        return std::make_unique<PulseDevice>(std::move(c), direction, std::move(*info), watch_);
    }

    CallbackWatch watch_;
};

}  // namespace

std::shared_ptr<AudioHost> pulse_audio_host(CallbackWatch watch) { return std::make_shared<PulseHost>(watch); }

#ifndef _WIN32
// Builds other than Windows take PulseAudio as the platform's audio system.
std::shared_ptr<AudioHost> platform_audio_host() { return pulse_audio_host(); }
#endif

}  // namespace mirevox::audio
