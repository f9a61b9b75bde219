// The WASAPI implementation of the audio input layer (Windows): the default capture endpoint is
// the microphone; the default render endpoint, opened in loopback, is the computer's sound.
// Streams run in shared mode with the endpoint's mix format; a thread of the stream polls the
// capture client every 100 ms and hands what it holds to the data callback in one call.
#ifdef _WIN32

#include <initguid.h>
#include <windows.h>

#include <audioclient.h>
#include <functiondiscoverykeys_devpkey.h>
#include <mmdeviceapi.h>
#include <mmreg.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <thread>
#include <utility>

#include "src/audio/audio_input.h"
#include "src/audio/sample_scratch.h"

namespace mirevox::audio {

namespace {

template <class T>
class ComPtr {
public:
    ComPtr() = default;
    ComPtr(const ComPtr&) = delete;
    ComPtr& operator=(const ComPtr&) = delete;
    ComPtr(ComPtr&& other) noexcept : p_(std::exchange(other.p_, nullptr)) {}
    ComPtr& operator=(ComPtr&& other) noexcept {
        if (this != &other) {
            reset();
            p_ = std::exchange(other.p_, nullptr);
        }
        return *this;
    }
    ~ComPtr() { reset(); }
    void reset() {
        if (p_) p_->Release();
        p_ = nullptr;
    }
    T* get() const { return p_; }
    T* operator->() const { return p_; }
    T** put() {
        reset();
        return &p_;
    }
    void** put_void() { return reinterpret_cast<void**>(put()); }
    explicit operator bool() const { return p_ != nullptr; }

private:
    T* p_ = nullptr;
};

// The two wave subformats, spelled out so that no kernel-streaming import library is needed.
constexpr GUID kSubtypePcm = {0x00000001, 0x0000, 0x0010, {0x80, 0x00, 0x00, 0xaa, 0x00, 0x38, 0x9b, 0x71}};
constexpr GUID kSubtypeFloat = {0x00000003, 0x0000, 0x0010, {0x80, 0x00, 0x00, 0xaa, 0x00, 0x38, 0x9b, 0x71}};

// The capture client is read once a chunk's time (100 ms), so its thread wakes ten times a second
// and a chunk still leaves within one chunk's time of its last sample. The packets of a round (a
// device period each, 10 ms) reach the data callback in one call, which wakes the resampler once.
// The endpoint's buffer holds several rounds, so a late wake-up loses nothing.
constexpr auto kPollInterval = std::chrono::milliseconds(100);
constexpr REFERENCE_TIME kBufferDuration = 5'000'000;  // 500 ms, in units of 100 ns

// Every thread that touches the devices joins the multi-threaded apartment; it stays joined for
// the thread's life (the capture threads are dedicated to it).
void join_apartment() { (void)CoInitializeEx(nullptr, COINIT_MULTITHREADED); }

std::string describe(HRESULT hr) {
    wchar_t* text = nullptr;
    const DWORD length = FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
        static_cast<DWORD>(hr), 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
    std::string out;
    if (length > 0 && text) {
        const int size = WideCharToMultiByte(CP_UTF8, 0, text, static_cast<int>(length), nullptr, 0, nullptr, nullptr);
        out.resize(static_cast<std::size_t>(size > 0 ? size : 0));
        if (size > 0) WideCharToMultiByte(CP_UTF8, 0, text, static_cast<int>(length), out.data(), size, nullptr, nullptr);
        while (!out.empty() && (out.back() == '\n' || out.back() == '\r' || out.back() == ' ')) out.pop_back();
    }
    if (text) LocalFree(text);
    if (out.empty()) {
        char code[32];
        std::snprintf(code, sizeof code, "audio error 0x%08lX", static_cast<unsigned long>(hr));
        out = code;
    }
    return out;
}

Result<ComPtr<IAudioClient>> activate(IMMDevice* device) {
    ComPtr<IAudioClient> client;
    const HRESULT hr = device->Activate(__uuidof(IAudioClient), CLSCTX_ALL, nullptr, client.put_void());
    if (FAILED(hr)) return fail(describe(hr));
    return client;
}

class WasapiStream final : public InputStream {
public:
    WasapiStream(ComPtr<IAudioClient> client, ComPtr<IAudioCaptureClient> capture, std::size_t block_align,
                 std::uint16_t channels, DataCallback data, ErrorCallback error)
        : client_(std::move(client)),
          capture_(std::move(capture)),
          block_align_(block_align),
          data_(std::move(data)),
          error_(std::move(error)),
          scratch_(data_, channels) {}
    WasapiStream(const WasapiStream&) = delete;
    WasapiStream& operator=(const WasapiStream&) = delete;

    ~WasapiStream() override {
        {
            std::lock_guard lock(stop_mutex_);
            stop_ = true;
        }
        stop_wake_.notify_all();
        if (poller_.joinable()) poller_.join();
        if (started_) client_->Stop();
    }

    Status start() override {
        const HRESULT hr = client_->Start();
        if (FAILED(hr)) return fail(describe(hr));
        started_ = true;
        try {
            poller_ = std::thread([this] { poll(); });
        } catch (...) {
            return fail("the capture thread cannot be started");
        }
        return ok_status();
    }

private:
    // Waits out the interval; false once the stream is being released.
    bool wait_for_round() {
        std::unique_lock lock(stop_mutex_);
        return !stop_wake_.wait_for(lock, kPollInterval, [this] { return stop_; });
    }

    void poll() {
        join_apartment();
        while (wait_for_round()) {
            UINT32 packet = 0;
            HRESULT hr = capture_->GetNextPacketSize(&packet);
            while (SUCCEEDED(hr) && packet > 0) {
                BYTE* bytes = nullptr;
                UINT32 frames = 0;
                DWORD flags = 0;
                hr = capture_->GetBuffer(&bytes, &frames, &flags, nullptr, nullptr);
                if (FAILED(hr)) break;
                const bool silent = (flags & AUDCLNT_BUFFERFLAGS_SILENT) != 0;
                scratch_.add(data_, silent ? nullptr : bytes, static_cast<std::size_t>(frames) * block_align_);
                hr = capture_->ReleaseBuffer(frames);
                if (SUCCEEDED(hr)) hr = capture_->GetNextPacketSize(&packet);
            }
            scratch_.flush(data_);
            if (FAILED(hr)) {
                // The endpoint is gone (unplugged, format changed): say so once and stop polling.
                if (error_) {
                    try {
                        error_(describe(hr));
                    } catch (...) {
                    }
                }
                return;
            }
        }
    }

    ComPtr<IAudioClient> client_;
    ComPtr<IAudioCaptureClient> capture_;
    std::size_t block_align_;  // bytes per frame
    DataCallback data_;
    ErrorCallback error_;
    std::mutex stop_mutex_;
    std::condition_variable stop_wake_;
    bool stop_ = false;  // under stop_mutex_
    bool started_ = false;
    std::thread poller_;
    SampleScratch scratch_;
};

class WasapiDevice final : public Device {
public:
    WasapiDevice(ComPtr<IMMDevice> device, DeviceDirection direction)
        : device_(std::move(device)), direction_(direction) {}

    DeviceDirection direction() const override { return direction_; }

    Result<std::string> name() const override {
        join_apartment();
        ComPtr<IPropertyStore> store;
        HRESULT hr = device_->OpenPropertyStore(STGM_READ, store.put());
        if (FAILED(hr)) return fail(describe(hr));
        PROPVARIANT value;
        PropVariantInit(&value);
        hr = store->GetValue(PKEY_Device_FriendlyName, &value);
        std::string out;
        if (SUCCEEDED(hr) && value.vt == VT_LPWSTR && value.pwszVal) {
            const int size = WideCharToMultiByte(CP_UTF8, 0, value.pwszVal, -1, nullptr, 0, nullptr, nullptr);
            if (size > 1) {
                out.resize(static_cast<std::size_t>(size));
                WideCharToMultiByte(CP_UTF8, 0, value.pwszVal, -1, out.data(), size, nullptr, nullptr);
                out.pop_back();  // the terminating zero
            }
        }
        PropVariantClear(&value);
        if (out.empty()) return fail(FAILED(hr) ? describe(hr) : "the device has no name");
        return out;
    }

    Result<StreamConfig> default_config() const override {
        join_apartment();
        Result<ComPtr<IAudioClient>> client = activate(device_.get());
        if (!client) return fail(client.error());
        WAVEFORMATEX* mix = nullptr;
        const HRESULT hr = client.value()->GetMixFormat(&mix);
        if (FAILED(hr) || !mix) return fail(describe(hr));
        bool is_float = mix->wFormatTag == WAVE_FORMAT_IEEE_FLOAT;
        bool is_pcm = mix->wFormatTag == WAVE_FORMAT_PCM;
        if (mix->wFormatTag == WAVE_FORMAT_EXTENSIBLE && mix->cbSize >= 22) {
            const auto* ext = reinterpret_cast<const WAVEFORMATEXTENSIBLE*>(mix);
            is_float = IsEqualGUID(ext->SubFormat, kSubtypeFloat);
            is_pcm = IsEqualGUID(ext->SubFormat, kSubtypePcm);
        }
        const WORD bits = mix->wBitsPerSample;
        StreamConfig config{mix->nChannels, static_cast<std::uint32_t>(mix->nSamplesPerSec), SampleFormat::F32};
        CoTaskMemFree(mix);
        if (is_float && bits == 32) config.sample_format = SampleFormat::F32;
        else if (is_float && bits == 64) config.sample_format = SampleFormat::F64;
        else if (is_pcm && bits == 8) config.sample_format = SampleFormat::U8;
        else if (is_pcm && bits == 16) config.sample_format = SampleFormat::I16;
        else if (is_pcm && bits == 24) config.sample_format = SampleFormat::I24;
        else if (is_pcm && bits == 32) config.sample_format = SampleFormat::I32;
        else if (is_pcm && bits == 64) config.sample_format = SampleFormat::I64;
        else return fail("The requested stream configuration is not supported by the device.");
        return config;
    }

    Result<std::unique_ptr<InputStream>> build_input_stream(const StreamConfig& config, DataCallback data,
                                                            ErrorCallback error) override {
        join_apartment();
        Result<ComPtr<IAudioClient>> client = activate(device_.get());
        if (!client) return fail(client.error());
        const bool is_float = std::holds_alternative<F32Callback>(data);
        WAVEFORMATEXTENSIBLE format{};
        format.Format.wFormatTag = WAVE_FORMAT_EXTENSIBLE;
        format.Format.nChannels = config.channels;
        format.Format.nSamplesPerSec = config.sample_rate;
        format.Format.wBitsPerSample = is_float ? 32 : 16;
        format.Format.nBlockAlign = static_cast<WORD>(config.channels * format.Format.wBitsPerSample / 8);
        format.Format.nAvgBytesPerSec = config.sample_rate * format.Format.nBlockAlign;
        format.Format.cbSize = sizeof(WAVEFORMATEXTENSIBLE) - sizeof(WAVEFORMATEX);
        format.Samples.wValidBitsPerSample = format.Format.wBitsPerSample;
        format.SubFormat = is_float ? kSubtypeFloat : kSubtypePcm;
        // Keep the speaker layout of the mix format when the channel count is the same.
        WAVEFORMATEX* mix = nullptr;
        if (SUCCEEDED(client.value()->GetMixFormat(&mix)) && mix) {
            if (mix->wFormatTag == WAVE_FORMAT_EXTENSIBLE && mix->cbSize >= 22 && mix->nChannels == config.channels)
                format.dwChannelMask = reinterpret_cast<const WAVEFORMATEXTENSIBLE*>(mix)->dwChannelMask;
            CoTaskMemFree(mix);
        }
        // An input stream on a render endpoint records what it plays.
        const DWORD flags = direction_ == DeviceDirection::Playback ? AUDCLNT_STREAMFLAGS_LOOPBACK : 0;
        HRESULT hr = client.value()->Initialize(AUDCLNT_SHAREMODE_SHARED, flags, kBufferDuration, 0,
                                                reinterpret_cast<WAVEFORMATEX*>(&format), nullptr);
        if (FAILED(hr)) return fail(describe(hr));
        ComPtr<IAudioCaptureClient> capture;
        hr = client.value()->GetService(__uuidof(IAudioCaptureClient), capture.put_void());
        if (FAILED(hr)) return fail(describe(hr));
        return std::unique_ptr<InputStream>(std::make_unique<WasapiStream>(
            std::move(client.value()), std::move(capture), format.Format.nBlockAlign, config.channels, std::move(data),
            std::move(error)));
    }

private:
    ComPtr<IMMDevice> device_;
    DeviceDirection direction_;
};

class WasapiHost final : public AudioHost {
public:
    std::unique_ptr<Device> default_input_device() override { return open(eCapture); }
    std::unique_ptr<Device> default_output_device() override { return open(eRender); }

private:
    static std::unique_ptr<Device> open(EDataFlow flow) {
        join_apartment();
        ComPtr<IMMDeviceEnumerator> enumerator;
        if (FAILED(CoCreateInstance(__uuidof(MMDeviceEnumerator), nullptr, CLSCTX_ALL, __uuidof(IMMDeviceEnumerator),
                                    enumerator.put_void())))
            return nullptr;
        ComPtr<IMMDevice> device;
        if (FAILED(enumerator->GetDefaultAudioEndpoint(flow, eConsole, device.put())) || !device) return nullptr;
        // The endpoint's own data flow, so a caller can check it is the kind it asked for.
        ComPtr<IMMEndpoint> endpoint;
        EDataFlow actual = flow;
        if (SUCCEEDED(device->QueryInterface(__uuidof(IMMEndpoint), endpoint.put_void())))
            (void)endpoint->GetDataFlow(&actual);
        return std::make_unique<WasapiDevice>(std::move(device),
                                              actual == eCapture ? DeviceDirection::Capture : DeviceDirection::Playback);
    }
};

}  // namespace

std::shared_ptr<AudioHost> platform_audio_host() { return std::make_shared<WasapiHost>(); }

}  // namespace mirevox::audio

#endif  // _WIN32
