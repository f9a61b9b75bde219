// What the audio callback does on its own thread. Periods of growing sizes go from the scripted
// stream through the backends' scratch copy, the capture's mix-down and the sample ring to the
// resampler thread, and a sound played into a PulseAudio daemon of the test's own goes through the
// PulseAudio stream's read and flush callbacks the same way; while a callback runs, every
// allocation, release, mutex lock and sleep on its thread is counted. A program of its own: it
// replaces the global operator new and delete and puts its own pthread_mutex_lock and nanosleep in
// front of the C library's.
#include <dlfcn.h>
#include <pthread.h>
#include <time.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <memory>
#include <mutex>
#include <new>
#include <ostream>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "src/audio/capture.h"
#include "src/audio/pulse_host.h"
#include "src/audio/sample_scratch.h"
#include "src/audio/scripted_host.h"
#include "tests/support/block_on.h"
#include "tests/support/pulse_daemon_fixture.h"

namespace {

thread_local bool inside_callback = false;

struct Counters {
    std::atomic<int> allocations{0};
    std::atomic<int> releases{0};
    std::atomic<int> locks{0};
    std::atomic<int> sleeps{0};
};
Counters counters;

void count(std::atomic<int>& counter) {
    if (inside_callback) counter.fetch_add(1, std::memory_order_relaxed);
}

void* allocate(std::size_t size, std::size_t align) {
    count(counters.allocations);
    if (size == 0) size = 1;
    void* p = align <= alignof(std::max_align_t) ? std::malloc(size)
                                                  : std::aligned_alloc(align, (size + align - 1) / align * align);
    if (!p) throw std::bad_alloc();
    return p;
}

void release(void* p) noexcept {
    if (p) count(counters.releases);
    std::free(p);
}

}  // namespace

void* operator new(std::size_t size) { return allocate(size, 0); }
void* operator new(std::size_t size, std::align_val_t align) { return allocate(size, static_cast<std::size_t>(align)); }
void operator delete(void* p) noexcept { release(p); }
void operator delete(void* p, std::size_t) noexcept { release(p); }
void operator delete(void* p, std::align_val_t) noexcept { release(p); }
void operator delete(void* p, std::size_t, std::align_val_t) noexcept { release(p); }

// The C library's own entry points, the next ones after these.
template <class Function>
Function next_definition(const char* name) {
    return reinterpret_cast<Function>(dlsym(RTLD_NEXT, name));
}

extern "C" int pthread_mutex_lock(pthread_mutex_t* mutex) {
    static const auto real = next_definition<int (*)(pthread_mutex_t*)>("pthread_mutex_lock");
    count(counters.locks);
    return real(mutex);
}
extern "C" int nanosleep(const struct timespec* duration, struct timespec* rest) {
    static const auto real = next_definition<int (*)(const struct timespec*, struct timespec*)>("nanosleep");
    count(counters.sleeps);
    return real(duration, rest);
}

namespace mirevox::audio {
namespace {

using namespace std::chrono_literals;

struct Counted {
    int allocations = 0;
    int releases = 0;
    int locks = 0;
    int sleeps = 0;
    bool operator==(const Counted&) const = default;
    friend std::ostream& operator<<(std::ostream& out, const Counted& c) {
        return out << c.allocations << " allocations, " << c.releases << " releases, " << c.locks << " locks, "
                   << c.sleeps << " sleeps";
    }
};

std::atomic<int> callbacks{0};  // callbacks watched since the last reset

void reset() {
    callbacks = 0;
    counters.allocations = 0;
    counters.releases = 0;
    counters.locks = 0;
    counters.sleeps = 0;
}

Counted counted() {
    return {counters.allocations.load(), counters.releases.load(), counters.locks.load(), counters.sleeps.load()};
}

void watch(bool inside) {
    inside_callback = inside;
    if (inside) callbacks.fetch_add(1, std::memory_order_relaxed);
}

void* volatile kept = nullptr;  // keeps the compiler from dropping an allocation it could see through

struct Fault {
    const char* name;
    std::function<void()> act;
    Counted seen;
};

// The instruments first: each fault is seen inside the callback's span, and nothing outside it.
TEST(AudioCallbackWatch, SeesAnAllocationALockAndASleepOnlyInsideTheCallback) {
    std::mutex mutex;
    const std::vector<Fault> faults = {
        {"a growing vector",
         [] {
             std::vector<int> v;
             v.push_back(1);
             kept = v.data();
         },
         {1, 1, 0, 0}},
        {"a mutex", [&] { std::lock_guard lock(mutex); }, {0, 0, 1, 0}},
        {"a sleep", [] { std::this_thread::sleep_for(1us); }, {0, 0, 0, 1}},
    };
    for (const Fault& f : faults) {
        SCOPED_TRACE(f.name);
        reset();
        f.act();
        EXPECT_EQ(counted(), Counted{});
        watch(true);
        f.act();
        watch(false);
        EXPECT_EQ(counted(), f.seen);
    }
}

// `frames` frames of a small ramp in the sample type of the configuration.
ScriptedBuffer period(const StreamConfig& config, std::size_t frames) {
    const std::size_t n = frames * config.channels;
    if (config.sample_format == SampleFormat::I16) {
        std::vector<std::int16_t> v(n);
        for (std::size_t k = 0; k < n; ++k) v[k] = static_cast<std::int16_t>(k % 2000);
        return v;
    }
    std::vector<float> v(n);
    for (std::size_t k = 0; k < n; ++k) v[k] = static_cast<float>(k % 2000) / 4000.0f;
    return v;
}

TEST(AudioCallback, PeriodsOfGrowingSizesNeitherAllocateNorLockNorSleep) {
    // Up to far more than the scratch copy holds, and more than the ring takes at once after mixing.
    const std::vector<std::size_t> sizes = {1,          10, 480, 4800, kScratchFrames, kScratchFrames + 1,
                                            3 * kScratchFrames + 7, 100'000};
    std::size_t total_frames = 0;
    for (std::size_t frames : sizes) total_frames += frames;
    const std::vector<StreamConfig> configs = {
        {1, 48000, SampleFormat::F32}, {2, 48000, SampleFormat::F32}, {2, 44100, SampleFormat::I16}};
    for (const StreamConfig& config : configs) {
        SCOPED_TRACE(::testing::Message() << config.channels << " channels, "
                                          << sample_format_name(config.sample_format));
        std::vector<ScriptedBuffer> periods;
        for (std::size_t frames : sizes) periods.push_back(period(config, frames));

        ScriptedDevice mic;
        mic.config = config;
        mic.callback_watch = watch;
        auto host = std::make_shared<ScriptedHost>(mic, std::nullopt);
        auto chunks = std::make_shared<std::atomic<std::size_t>>(0);
        auto [stop_tx, stop_rx] = blocking_channel<Unit>();
        auto [report_tx, report_rx] = blocking_channel<StartReport>();
        std::thread capture(capture_thread_main, host, std::move(stop_rx), std::move(report_tx),
                            [chunks](AudioChunk) { ++*chunks; }, [](float) {}, true);
        auto report = report_rx.receive();
        ASSERT_TRUE(report && report->ok());

        reset();
        for (const ScriptedBuffer& p : periods) ASSERT_TRUE(host->deliver(p));
        EXPECT_EQ(counted(), Counted{});

        // Every period went the whole way: the chunks of all samples at 24 kHz reach the sink.
        const std::size_t expected = total_frames * kOutputRate / config.sample_rate / kChunkSamples;
        EXPECT_TRUE(testing::wait_until([&] { return chunks->load() + 1 >= expected; }))
            << chunks->load() << " of " << expected;
        stop_tx.send(Unit{});
        capture.join();
    }
}

// The capture of the computer's sound through a PulseAudio daemon of the test's own, a tone
// playing: every read and flush callback of the stream, from the server's blocks to the ring.
using PulseAudioCallback = mirevox::testing::PulseDaemonTest;

TEST_F(PulseAudioCallback, ReadsAndFlushesNeitherAllocateNorLockNorSleep) {
    mirevox::testing::Tone tone("speaker", 2);
    ASSERT_TRUE(tone.playing());
    auto chunks = std::make_shared<std::atomic<std::size_t>>(0);
    auto [stop_tx, stop_rx] = blocking_channel<Unit>();
    auto [report_tx, report_rx] = blocking_channel<StartReport>();
    std::thread capture(capture_thread_main, pulse_audio_host(watch), std::move(stop_rx), std::move(report_tx),
                        [chunks](AudioChunk) { ++*chunks; }, [](float) {}, false);
    auto report = report_rx.receive();
    ASSERT_TRUE(report && report->ok()) << (report ? report->error() : "no report");

    // A second and a half of sound after the start, counted from its first callback on.
    reset();
    const std::size_t first = chunks->load();
    EXPECT_TRUE(testing::wait_until([&] { return chunks->load() >= first + 15; }, 30s)) << chunks->load() - first;
    const Counted seen = counted();
    const int watched = callbacks.load();
    stop_tx.send(Unit{});
    capture.join();
    EXPECT_GE(watched, 15) << "the stream's callbacks were not watched";
    EXPECT_EQ(seen, Counted{});
}

}  // namespace
}  // namespace mirevox::audio
