/*
 * Tests `capture_thread_main` against a `ScriptedHost` that stands in for the audio backend and
 * keeps a log of the streams it built, started and released. Each test starts the thread with a
 * stop channel, a report channel and two sinks. It reads the single `StartReport` the thread
 * sends, then checks the host's log and what reached the sinks. Failure cases are driven from a
 * table. The success cases feed scripted buffers and count the chunks that come out. The thread
 * ends either when a `Unit` is sent on the stop channel or when the stop sender is released, and
 * is then joined.
 */
#include "src/audio/capture.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>

#include "src/audio/scripted_host.h"

namespace mirevox::audio {
namespace {

using namespace std::chrono_literals;

// Polls `done` every 2 ms until it holds or `limit` has passed. Returning false on timeout lets
// the caller's EXPECT report a failure instead of hanging the test.
template <class Predicate>
bool eventually(Predicate done, std::chrono::milliseconds limit = 10s) {
    const auto until = std::chrono::steady_clock::now() + limit;
    while (!done()) {
        if (std::chrono::steady_clock::now() > until) return false;
        std::this_thread::sleep_for(2ms);
    }
    return true;
}

// The only device here with a name. The success test expects this name back as the report's value.
// `buffers` are the blocks the host delivers once the stream is started.
ScriptedDevice speaker(std::vector<ScriptedBuffer> buffers = {}) {
    ScriptedDevice d;
    d.direction = DeviceDirection::Playback;
    d.name = "Speakers (Scripted)";
    d.config = StreamConfig{2, 48000, SampleFormat::F32};
    d.buffers = std::move(buffers);
    return d;
}

// One capture thread with sinks that count what arrives; the sinks hold `alive`, so its expiry
// shows that the thread (or the resampler thread) has let go of them.
class Capture {
public:
    // Both sinks capture `token`, and `alive_` only watches it. Once the capture and resampler
    // threads have destroyed their sink copies, `alive_` expires.
    Capture(std::shared_ptr<ScriptedHost> host, bool microphone) : host_(std::move(host)) {
        auto [stop_tx, stop_rx] = blocking_channel<Unit>();
        auto [report_tx, report_rx] = blocking_channel<StartReport>();
        stop_ = std::move(stop_tx);
        report_ = std::move(report_rx);
        // This local copy is dropped when the constructor returns, so afterwards only the sinks
        // keep the token alive.
        auto token = std::make_shared<int>(0);
        alive_ = token;
        thread_ = std::thread(capture_thread_main, host_, std::move(stop_rx), std::move(report_tx),
                              [this, token](AudioChunk c) {
                                  EXPECT_EQ(c.bytes.size(), kChunkBytes);
                                  ++chunks;
                              },
                              [this, token](float) { ++levels; }, microphone);
    }
    // Releasing the sender, rather than sending, also ends the thread's wait. If `stop()` already
    // joined, `joinable()` is false and the join is skipped.
    ~Capture() {
        stop_.release();
        if (thread_.joinable()) thread_.join();
    }

    // After the one report has been taken, this comes back empty; the failure test relies on that
    // to check there was exactly one report.
    std::optional<StartReport> report() { return report_.receive(); }
    void stop() {
        stop_.send(Unit{});
        thread_.join();
    }
    bool sinks_released() const { return alive_.expired(); }

    // Atomic because the sinks run on the capture or resampler thread while the test reads these
    // counts.
    std::atomic<int> chunks{0};
    std::atomic<int> levels{0};

private:
    std::shared_ptr<ScriptedHost> host_;
    BlockingSender<Unit> stop_;
    BlockingReceiver<StartReport> report_;
    std::weak_ptr<int> alive_;
    std::thread thread_;
};

// An empty `input` or `output` means the host has no default device of that kind. `text` must
// match the report's error exactly.
struct FailureCase {
    const char* name;
    std::optional<ScriptedDevice> input;
    std::optional<ScriptedDevice> output;
    bool microphone;
    const char* text;
    bool before_resampler;  // the sinks are released before the report goes out
};

// Copies the device and applies `change` to the copy, so a table row can alter one field of a
// default device inline.
ScriptedDevice with(ScriptedDevice d, auto change) {
    change(d);
    return d;
}

class CaptureStartFailure : public testing::TestWithParam<FailureCase> {};

TEST_P(CaptureStartFailure, ReportsItsTextOnceAndReleasesEverything) {
    const FailureCase& c = GetParam();
    auto host = std::make_shared<ScriptedHost>(c.input, c.output);
    Capture capture(host, c.microphone);
    std::optional<StartReport> report = capture.report();
    ASSERT_TRUE(report.has_value());
    ASSERT_FALSE(report->ok());
    EXPECT_EQ(report->error(), c.text);
    // When the failure happens before the resampler thread exists, the sinks must already be gone
    // by the time the report arrives. Later failures release them from the resampler thread, so
    // the next check waits for that.
    if (c.before_resampler) {
        EXPECT_TRUE(capture.sinks_released());
    }
    EXPECT_TRUE(eventually([&] { return capture.sinks_released(); }));
    EXPECT_FALSE(capture.report().has_value()) << "exactly one report";
    const ScriptedLog log = host->log();
    // No failure case may leave a stream started. Every stream that was built, including one whose
    // start failed, must also have been released.
    EXPECT_EQ(log.started, 0);
    EXPECT_EQ(log.released, log.built);
}

INSTANTIATE_TEST_SUITE_P(
    Texts, CaptureStartFailure,
    testing::Values(
        FailureCase{"NoMicrophone", std::nullopt, speaker(), true, "마이크를 찾지 못했습니다", true},
        FailureCase{"NoSpeaker", ScriptedDevice{}, std::nullopt, false, "스피커 장치를 찾지 못했습니다", true},
        FailureCase{"InputIsNotCapture", speaker(), std::nullopt, true, "Device does not support input", true},
        FailureCase{"OutputIsNotPlayback", std::nullopt, ScriptedDevice{}, false, "Device does not support output",
                    true},
        FailureCase{"NoDefaultConfig", with(ScriptedDevice{}, [](auto& d) { d.config = fail("The device is gone"); }),
                    std::nullopt, true, "The device is gone", true},
        FailureCase{"SampleRateZero",
                    with(ScriptedDevice{}, [](auto& d) { d.config = StreamConfig{1, 0, SampleFormat::F32}; }),
                    std::nullopt, true, "지원하지 않는 샘플 레이트: 0", true},
        FailureCase{"NoChannels",
                    with(ScriptedDevice{}, [](auto& d) { d.config = StreamConfig{0, 48000, SampleFormat::I16}; }),
                    std::nullopt, true, "지원하지 않는 채널 수: 0", true},
        FailureCase{"TwentyFourBit",
                    with(ScriptedDevice{}, [](auto& d) { d.config = StreamConfig{2, 48000, SampleFormat::I24}; }),
                    std::nullopt, true, "지원하지 않는 소리 형식: I24", false},
        FailureCase{"DoubleFloat", std::nullopt,
                    with(speaker(), [](auto& d) { d.config = StreamConfig{2, 44100, SampleFormat::F64}; }), false,
                    "지원하지 않는 소리 형식: F64", false},
        FailureCase{"BuildFails", with(ScriptedDevice{}, [](auto& d) { d.build_error = "Device busy"; }),
                    std::nullopt, true, "Device busy", false},
        FailureCase{"StartFails", with(ScriptedDevice{}, [](auto& d) { d.start_fails = true; }), std::nullopt, true,
                    "Stream command channel closed", false}),
    [](const testing::TestParamInfo<FailureCase>& info) { return std::string(info.param.name); });

// The reported value is the device name. The log must show that only the output device was opened,
// with its own default config.
TEST(Capture, ComputerSoundCapturesTheOutputDeviceUntilStopped) {
    // 4800 stereo frames at 48 kHz are one 100 ms chunk.
    auto host = std::make_shared<ScriptedHost>(ScriptedDevice{}, speaker({silence(2400, 2), silence(2401, 2)}));
    Capture capture(host, false);
    std::optional<StartReport> report = capture.report();
    ASSERT_TRUE(report && report->ok());
    EXPECT_EQ(report->value(), "Speakers (Scripted)");
    // Waits for exactly one chunk.
    ASSERT_TRUE(eventually([&] { return capture.chunks == 1; }));

    const ScriptedLog log = host->log();
    EXPECT_EQ(log.outputs_opened, 1);
    EXPECT_EQ(log.inputs_opened, 0);
    EXPECT_EQ(log.last_config, (StreamConfig{2, 48000, SampleFormat::F32}));

    capture.stop();
    EXPECT_EQ(host->log().released, 1);
    // Once the stream is released, `deliver` finds no callback and returns false.
    EXPECT_FALSE(host->deliver(silence(9600, 2))) << "no callback after the stream is released";
    // The sinks expire only after the resampler thread has drained the ring and ended, so this
    // waits rather than checking once.
    EXPECT_TRUE(eventually([&] { return capture.sinks_released(); })) << "the resampler thread ends";
    EXPECT_EQ(capture.chunks, 1);
}

TEST(Capture, SixteenBitMicrophoneWithoutANameAndStreamErrorsGoOn) {
    ScriptedDevice mic;
    mic.name = std::nullopt;
    mic.config = StreamConfig{1, 24000, SampleFormat::I16};
    // 1200 + 1201 = 2401 mono samples at 24 kHz. At that rate the 2400th output sample waits for
    // one more input sample, so exactly one 2400-sample chunk results, with 1 sample left over.
    mic.buffers = {std::vector<std::int16_t>(1200, 1000), ScriptedError{"glitch"},
                   std::vector<std::int16_t>(1201, -1000)};
    auto host = std::make_shared<ScriptedHost>(mic, std::nullopt);
    // Stream errors are printed to stderr and do not stop capture, so stderr is captured to check
    // the exact line.
    testing::internal::CaptureStderr();
    Capture capture(host, true);
    std::optional<StartReport> report = capture.report();
    ASSERT_TRUE(report && report->ok());
    EXPECT_EQ(report->value(), "이름 없는 장치");
    // Waits until every scripted buffer has been played, so the error line has been written before
    // stderr is read.
    ASSERT_TRUE(host->wait_until([](const ScriptedLog& l) { return l.played; }));
    EXPECT_TRUE(eventually([&] { return capture.chunks == 1; }));
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "audio stream error: glitch\n");
    EXPECT_EQ(host->log().last_config, (StreamConfig{1, 24000, SampleFormat::I16}));

    // The stream keeps going after the error: one more chunk from the test's own buffer.
    EXPECT_TRUE(host->deliver(std::vector<std::int16_t>(2400, 0)));
    // The 1 sample left over plus these 2400 makes 2401 again, which is enough for a second chunk.
    EXPECT_TRUE(eventually([&] { return capture.chunks == 2; }));
    capture.stop();
}

// The report receiver is released before the thread starts. Failing to deliver the report must
// leave the stream running until a stop.
TEST(Capture, AGoneStartWaiterDoesNotStopTheCapture) {
    auto host = std::make_shared<ScriptedHost>(ScriptedDevice{}, std::nullopt);
    auto [stop_tx, stop_rx] = blocking_channel<Unit>();
    auto [report_tx, report_rx] = blocking_channel<StartReport>();
    report_rx.release();
    std::thread thread(capture_thread_main, host, std::move(stop_rx), std::move(report_tx), ChunkSink{},
                       LevelSink{}, true);
    // The stream still starts with no one waiting for the report.
    ASSERT_TRUE(host->wait_until([](const ScriptedLog& l) { return l.started == 1; }));
    // Nothing has been released yet, so the capture is still running.
    EXPECT_EQ(host->log().released, 0);
    stop_tx.release();  // the stop sender going away ends the wait too
    thread.join();
    // Releasing the stop sender was enough to tear the stream down.
    EXPECT_EQ(host->log().released, 1);
}

}  // namespace
}  // namespace mirevox::audio
