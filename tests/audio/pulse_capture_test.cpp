// Captures real audio through a PulseAudio daemon that the test starts for itself: a private
// runtime folder, a "speaker" null sink (the computer's sound is its monitor) and a "mic" source
// fed by a second null sink. A generated tone is played into a sink and must come back as chunks.
// The program puts its own poll, ppoll and pa_stream_peek in front of the libraries' to follow the
// turns of a stream's event loop.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pthread.h>
#include <pulse/stream.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <csignal>
#include <cstdio>
#include <fstream>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <numbers>
#include <string>
#include <thread>
#include <vector>

#include "src/audio/capture.h"
#include "src/audio/pulse_host.h"
#include "src/audio/sample_scratch.h"
#include "tests/support/pulse_daemon_fixture.h"

namespace mirevox::audio {
namespace {

using namespace std::chrono_literals;

// What the threads did, in order: waited for input, read a block of a stream, called a stream's
// data callback (the test's own callback records those).
struct LoopEvent {
    enum Kind : std::uint8_t { wait, block, call };
    Kind kind;
    std::size_t bytes;  // of a block or a call
    pthread_t thread;
};

class LoopLog {
public:
    void start() {
        std::lock_guard lock(mutex_);
        events_.clear();
        on_ = true;
    }
    void stop() { on_ = false; }
    void add(LoopEvent::Kind kind, std::size_t bytes) {
        if (!on_) return;
        std::lock_guard lock(mutex_);
        events_.push_back({kind, bytes, pthread_self()});
    }
    std::vector<LoopEvent> events() {
        std::lock_guard lock(mutex_);
        return events_;
    }

private:
    std::atomic<bool> on_{false};
    std::mutex mutex_;
    std::vector<LoopEvent> events_;
};
LoopLog loop_log;

struct LoopReport {
    std::size_t frames = 0;           // handed to the callback
    int turns_of_several_blocks = 0;  // the turns that read more than one block
    bool waits_seen = false;
    std::vector<std::string> faults;
};

// Follows the stream's loop thread (the one that reads the blocks) from one wait for input to the
// next: a turn's blocks are handed on whole before the next wait, in one call, or in more where
// they fill the copy (every call but the last one a full copy).
LoopReport check_turns(const std::vector<LoopEvent>& events, std::size_t frame_bytes) {
    LoopReport r;
    const auto first =
        std::find_if(events.begin(), events.end(), [](const LoopEvent& e) { return e.kind == LoopEvent::block; });
    if (first == events.end()) return r;
    const pthread_t loop = first->thread;
    const std::size_t full = kScratchFrames * frame_bytes;
    std::size_t pending = 0;  // bytes read and not handed on
    int blocks = 0, calls = 0;  // in this turn; calls that are not a full copy
    auto fault = [&](std::string what) {
        if (r.faults.size() < 5) r.faults.push_back(std::move(what));
    };
    for (const LoopEvent& e : events) {
        if (!pthread_equal(e.thread, loop)) continue;
        switch (e.kind) {
            case LoopEvent::wait:
                r.waits_seen = true;
                if (pending != 0)
                    fault("the loop waited for input with " + std::to_string(pending / frame_bytes) +
                          " frames not handed on");
                if (blocks > 1) ++r.turns_of_several_blocks;
                blocks = calls = 0;
                break;
            case LoopEvent::block:
                pending += e.bytes;
                ++blocks;
                break;
            case LoopEvent::call:
                r.frames += e.bytes / frame_bytes;
                if (e.bytes > pending)
                    fault("a call handed on " + std::to_string(e.bytes / frame_bytes) + " frames, more than were read");
                if (e.bytes != full && ++calls > 1)
                    fault("a turn of " + std::to_string(blocks) + " blocks reached the callback in " +
                          std::to_string(calls) + " calls");
                pending -= std::min(pending, e.bytes);
                break;
        }
    }
    return r;
}

}  // namespace
}  // namespace mirevox::audio

// The program's own poll, ppoll (an event loop waits for input in one of them) and pa_stream_peek
// (a stream reads a block) in front of the C library's and PulseAudio's, to see the turns of the
// stream's event loop.
template <class Function>
Function next_definition(const char* name) {
    return reinterpret_cast<Function>(dlsym(RTLD_NEXT, name));
}
extern "C" int poll(struct pollfd* fds, nfds_t n, int timeout) {
    static const auto real = next_definition<int (*)(struct pollfd*, nfds_t, int)>("poll");
    mirevox::audio::loop_log.add(mirevox::audio::LoopEvent::wait, 0);
    return real(fds, n, timeout);
}
extern "C" int ppoll(struct pollfd* fds, nfds_t n, const struct timespec* timeout, const sigset_t* mask) {
    static const auto real =
        next_definition<int (*)(struct pollfd*, nfds_t, const struct timespec*, const sigset_t*)>("ppoll");
    mirevox::audio::loop_log.add(mirevox::audio::LoopEvent::wait, 0);
    return real(fds, n, timeout, mask);
}
extern "C" int pa_stream_peek(pa_stream* stream, const void** data, size_t* bytes) {
    static const auto real = next_definition<int (*)(pa_stream*, const void**, size_t*)>("pa_stream_peek");
    const int status = real(stream, data, bytes);
    if (status == 0 && *bytes > 0) mirevox::audio::loop_log.add(mirevox::audio::LoopEvent::block, *bytes);
    return status;
}

namespace mirevox::audio {
namespace {

// A test program that starts a daemon and then ends without stopping it must not leave the daemon
// or its folder behind. Each case runs in a child process, which reports the daemon's pid and
// folder before it ends. (Defined first, so the fork happens before any capture thread exists.)
// Alive and not a zombie waiting for a parent that does not reap (a container's first process).
bool process_alive(long pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string text;
    if (!std::getline(stat, text)) return false;
    const auto close_paren = text.rfind(')');
    return close_paren != std::string::npos && close_paren + 2 < text.size() && text[close_paren + 2] != 'Z';
}

TEST(PulseDaemonLifetime, EndsWithItsTestProgramHoweverThatEnds) {
    struct Case {
        const char* how;
        void (*end)();
    };
    const Case cases[] = {
        {"killed", [] { raise(SIGKILL); }},
        {"quick_exit", [] { std::quick_exit(0); }},
        {"aborted", [] { std::abort(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.how);
        int report[2];
        ASSERT_EQ(pipe(report), 0);
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            close(report[0]);
            mirevox::testing::PulseDaemon daemon;
            std::string line = "0 -";
            if (daemon.start()) {
                const char* dir = std::getenv("XDG_RUNTIME_DIR");
                std::ifstream pid_file(std::string(dir) + "/pulse/pid");
                long pid = 0;
                pid_file >> pid;
                line = std::to_string(pid) + " " + dir;
            }
            line += "\n";
            (void)!write(report[1], line.data(), line.size());
            c.end();
            _exit(0);
        }
        close(report[1]);
        char buffer[512] = {};
        std::size_t got = 0;
        for (ssize_t n; got < sizeof buffer - 1 && (n = read(report[0], buffer + got, sizeof buffer - 1 - got)) > 0;)
            got += static_cast<std::size_t>(n);
        close(report[0]);
        int status = 0;
        waitpid(child, &status, 0);
        long pid = 0;
        char dir[400] = {};
        ASSERT_EQ(std::sscanf(buffer, "%ld %399s", &pid, dir), 2);
        if (pid == 0) GTEST_SKIP() << "PulseAudio cannot start here (pulseaudio -n with null sinks failed)";
        bool gone = false;
        for (int i = 0; i < 100 && !gone; ++i) {
            gone = !process_alive(pid) && !std::filesystem::exists(dir);
            if (!gone) std::this_thread::sleep_for(50ms);
        }
        EXPECT_TRUE(gone) << "daemon " << pid << " or " << dir << " is still there";
    }
}

using PulseDaemon = mirevox::testing::PulseDaemonTest;

using mirevox::testing::Tone;

struct Received {
    std::mutex mutex;
    int chunks = 0;
    int loud_chunks = 0;  // chunks whose peak shows the tone
    float level = 0;
};

void expect_tone_captured(bool microphone, const char* sink, std::uint8_t channels) {
    Tone tone(sink, channels);
    ASSERT_TRUE(tone.playing());

    auto received = std::make_shared<Received>();
    auto [stop_tx, stop_rx] = blocking_channel<Unit>();
    auto [report_tx, report_rx] = blocking_channel<StartReport>();
    std::thread capture(
        capture_thread_main, pulse_audio_host(), std::move(stop_rx), std::move(report_tx),
        [received](AudioChunk chunk) {
            ASSERT_EQ(chunk.bytes.size(), kChunkBytes);
            int peak = 0;
            for (std::size_t k = 0; k + 1 < chunk.bytes.size(); k += 2)
                peak = std::max(peak, std::abs(static_cast<std::int16_t>(chunk.bytes[k] | (chunk.bytes[k + 1] << 8))));
            std::lock_guard lock(received->mutex);
            ++received->chunks;
            if (peak > 8000) ++received->loud_chunks;
        },
        [received](float level) {
            std::lock_guard lock(received->mutex);
            received->level = std::max(received->level, level);
        },
        microphone);

    std::optional<StartReport> report = report_rx.receive();
    ASSERT_TRUE(report.has_value());
    ASSERT_TRUE(report->ok()) << report->error();
    EXPECT_FALSE(report->value().empty());

    // The first chunk takes a while to come: wait for content, with a bound.
    const auto until = std::chrono::steady_clock::now() + 30s;
    bool heard = false;
    while (!heard && std::chrono::steady_clock::now() < until) {
        {
            std::lock_guard lock(received->mutex);
            heard = received->loud_chunks >= 3 && received->level > 0.1f;
        }
        if (!heard) std::this_thread::sleep_for(20ms);
    }
    stop_tx.send(Unit{});
    capture.join();
    std::lock_guard lock(received->mutex);
    EXPECT_TRUE(heard) << "chunks " << received->chunks << ", with the tone " << received->loud_chunks << ", level "
                       << received->level;
}

TEST_F(PulseDaemon, ComputerSoundIsTheMonitorOfTheDefaultSink) { expect_tone_captured(false, "speaker", 2); }

TEST_F(PulseDaemon, MicrophoneIsTheDefaultSource) { expect_tone_captured(true, "mic_in", 1); }

// The server hands over each period of the stream in blocks (three a period here), which the
// stream's event loop reads in one turn when they arrive together and in turns of their own when
// they come apart. The callback gets what one turn read in one call, before the loop waits for
// input again: not a call per block, and not later, when the copy is full. The blocks of a turn
// that fill the copy reach it in more calls, each but the last one a full copy.
TEST_F(PulseDaemon, EachTurnsBlocksReachTheCallbackInOneCallBeforeTheLoopWaits) {
    Tone tone("speaker", 2);
    ASSERT_TRUE(tone.playing());
    auto device = pulse_audio_host()->default_output_device();
    ASSERT_TRUE(device);
    Result<StreamConfig> config = device->default_config();
    ASSERT_TRUE(config.ok());
    ASSERT_EQ(config->sample_format, SampleFormat::I16);
    const std::size_t frame_bytes = config->channels * sizeof(std::int16_t);
    DataCallback data =
        I16Callback([](std::span<const std::int16_t> s) { loop_log.add(LoopEvent::call, s.size_bytes()); });
    loop_log.start();
    auto stream = device->build_input_stream(*config, std::move(data), [](const std::string&) {});
    ASSERT_TRUE(stream.ok()) << stream.error();
    ASSERT_TRUE(stream.value()->start().ok());
    // Until a second and a half of sound has come and several turns read more than one block (only
    // those tell one call a turn from one call a block), with a bound.
    const std::size_t period = config->sample_rate / 10;  // the 100 ms the stream asks for
    const auto enough = [&](const LoopReport& r) { return r.frames >= 15 * period && r.turns_of_several_blocks >= 3; };
    LoopReport report;
    const auto until = std::chrono::steady_clock::now() + 60s;
    while (!enough(report = check_turns(loop_log.events(), frame_bytes)) && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(20ms);
    stream.value().reset();
    loop_log.stop();

    report = check_turns(loop_log.events(), frame_bytes);
    ASSERT_GE(report.frames, 15 * period) << "the stream hardly ran";
    EXPECT_GE(report.turns_of_several_blocks, 3) << "no turn read more than one block; nothing was checked";
    EXPECT_TRUE(report.waits_seen) << "the loop's waits for input were not seen";
    for (const std::string& fault : report.faults) ADD_FAILURE() << fault;
}

TEST_F(PulseDaemon, DeviceNamesAndConfigurationsComeFromTheServer) {
    auto host = pulse_audio_host();
    auto output = host->default_output_device();
    ASSERT_TRUE(output);
    EXPECT_EQ(output->direction(), DeviceDirection::Playback);
    Result<StreamConfig> config = output->default_config();
    ASSERT_TRUE(config.ok());
    EXPECT_EQ(config.value(), (StreamConfig{2, 48000, SampleFormat::I16}));
    auto input = host->default_input_device();
    ASSERT_TRUE(input);
    EXPECT_EQ(input->direction(), DeviceDirection::Capture);
    EXPECT_EQ(input->default_config()->channels, 1);
    EXPECT_TRUE(input->name().ok());
}

}  // namespace
}  // namespace mirevox::audio
