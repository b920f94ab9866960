// The library of the program's own drivers: one class per back-end kind, each a driver of the
// low-latency model over the back-end core. A driver keeps two halves per channel buffer;
// every device period it copies the inputs into the half that is due, lets the host process
// that half and hands the host's output half to the device.
#include "platform/audio/AsioDriverClasses.h"
#include "platform/audio/core/AudioBackend.h"
#include "platform/audio/core/SampleFormat.h"
#include "platform/audio/core/WavFile.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <stdexcept>
#include <vector>

namespace halmora::audio
{
namespace
{
constexpr int32_t kDroppedBufferSelector = 0x520001;

struct DriverClass;
class BuiltinAsioDriver;

// What a class keeps between driver objects: its settings and the object that runs now.
struct DriverClass
{
    CLSID clsid;
    const char* kind;
    const char* defaultName;
    std::mutex mutex;
    BackendSettings settings;
    BuiltinAsioDriver* live = nullptr;
    std::atomic<int32_t> instances{0};
    std::vector<AsioInputMonitor> inputMonitorCalls; // the host's direct-monitoring calls
};

// The direct-monitoring calls a class's drivers got, oldest first, handed out and forgotten.
int32_t TakeClassInputMonitorCalls(DriverClass& cls, AsioInputMonitor* out, int32_t capacity)
{
    std::lock_guard<std::mutex> lock(cls.mutex);
    const auto n = static_cast<int32_t>(std::min<size_t>(cls.inputMonitorCalls.size(), std::max(capacity, 0)));
    std::copy(cls.inputMonitorCalls.begin(), cls.inputMonitorCalls.begin() + n, out);
    cls.inputMonitorCalls.clear();
    return n;
}

DriverClass g_simulatedClass{CLSID_HalmoraSimulatedAsio, "simulated", "Halmora Simulated", {}, {}, nullptr, {}, {}};
DriverClass g_jackClass{CLSID_HalmoraJackAsio, "jack", "Halmora JACK", {}, {}, nullptr, {}, {}};
DriverClass g_alsaClass{CLSID_HalmoraAlsaAsio, "alsa", "Halmora ALSA", {}, {}, nullptr, {}, {}};

// The operations whose failure a setting can ask for.
enum DriverOperation : int32_t
{
    OpInit, OpStart, OpStop, OpGetChannels, OpGetLatencies, OpGetBufferSize, OpGetSampleRate, OpSetSampleRate,
    OpGetChannelInfo, OpCreateBuffers, OpDisposeBuffers, OpGetSamplePosition, OpOutputReady, OpFuture, OpCount
};
constexpr const char* kDriverOperationNames[OpCount] = {
    "init", "start", "stop", "getChannels", "getLatencies", "getBufferSize", "getSampleRate", "setSampleRate",
    "getChannelInfo", "createBuffers", "disposeBuffers", "getSamplePosition", "outputReady", "future"};

void CopyText(char* to, size_t size, const std::string& text)
{
    std::snprintf(to, size, "%s", text.c_str());
}

class BuiltinAsioDriver final : public IAsioDriver, public IAsioDriverControl
{
public:
    explicit BuiltinAsioDriver(DriverClass& cls) : class_(cls)
    {
        ++class_.instances;
        CopyText(error_, sizeof error_, "No error");
    }

    // ---- IUnknown ----------------------------------------------------------------------
    HRESULT QueryInterface(REFIID riid, void** ppv) override
    {
        if (!ppv) return E_POINTER;
        if (riid == IID_IUnknown || riid == class_.clsid)
            *ppv = static_cast<IAsioDriver*>(this);
        else if (riid == IID_IAsioDriverControl)
            *ppv = static_cast<IAsioDriverControl*>(this);
        else
        {
            *ppv = nullptr;
            return E_NOINTERFACE;
        }
        AddRef();
        return S_OK;
    }
    ULONG AddRef() override { return ++refs_; }
    ULONG Release() override
    {
        const ULONG left = --refs_;
        if (left == 0) delete this;
        return left;
    }

    // ---- IAsioDriver -------------------------------------------------------------------
    AsioBool init(void*) override
    {
        {
            std::lock_guard<std::mutex> lock(class_.mutex);
            settings_ = class_.settings;
        }
        // Everything the driver's thread reads is taken from the settings here, so that a
        // block neither allocates nor reads the settings while they change.
        for (int32_t op = 0; op < OpCount; ++op)
        {
            failures_[op] = static_cast<AsioError>(settings_.Int(std::string("fail.") + kDriverOperationNames[op], 0));
            throws_[op] = settings_.Int(std::string("throw.") + kDriverOperationNames[op], 0) != 0;
        }
        droppedBufferAnswer_ = static_cast<AsioError>(settings_.Int("droppedBufferAnswer", 0));
        timeCode_ = settings_.Int("timeCode", -1);
        controlPanel_ = settings_.Int("controlPanel", 1) != 0;
        outputReady_ = settings_.Int("outputReady", 1) != 0;
        if (backend_)
            backend_->Close();
        Check(OpInit);
        backend_ = MakeAudioBackend(class_.kind);
        std::string why;
        if (!backend_ || !backend_->Open(settings_, &why))
        {
            CopyText(error_, sizeof error_, why.empty() ? "the device does not open" : why);
            backend_.reset();
            return kAsioFalse;
        }
        backend_->SetEventSink(&BuiltinAsioDriver::OnBackendEvent, this);
        const BackendFormat& f = backend_->Format();
        // A change the device made behind the host's back stays after a restart.
        rate_.store(settings_.Real("rate.now", f.rate));
        preferred_.store(static_cast<int32_t>(settings_.Int("buffer.now", f.frames)));
        if (rate_.load() != f.rate)
            backend_->SetRate(rate_.load());
        CopyText(name_, sizeof name_, settings_.Text("name", class_.defaultName));
        CopyText(error_, sizeof error_, "No error");
        return kAsioTrue;
    }
    void getDriverName(char* name) override
    {
        if (name) CopyText(name, 32, name_);
    }
    int32_t getDriverVersion() override { return 1; }
    void getErrorMessage(char* text) override
    {
        if (text) CopyText(text, 124, error_);
    }

    AsioError start() override
    {
        if (AsioError e = Check(OpStart)) return e;
        if (!backend_ || buffers_.empty() || !callbacks_) return kAsioInvalidMode;
        if (backend_->Running()) return kAsioOk;
        nextHalf_ = 0;
        std::string why;
        if (!backend_->Start(bufferSize_, &BuiltinAsioDriver::OnPeriod, this, &why))
        {
            CopyText(error_, sizeof error_, why);
            return kAsioHwMalfunction;
        }
        std::lock_guard<std::mutex> lock(class_.mutex);
        class_.live = this;
        return kAsioOk;
    }
    AsioError stop() override
    {
        if (AsioError e = Check(OpStop)) return e;
        if (backend_) backend_->Stop();
        return kAsioOk;
    }
    AsioError getChannels(int32_t* inputs, int32_t* outputs) override
    {
        if (AsioError e = Check(OpGetChannels)) return e;
        if (!backend_) return kAsioNotPresent;
        if (inputs) *inputs = backend_->Format().inputs;
        if (outputs) *outputs = backend_->Format().outputs;
        return kAsioOk;
    }
    AsioError getLatencies(int32_t* input, int32_t* output) override
    {
        if (AsioError e = Check(OpGetLatencies)) return e;
        if (!backend_) return kAsioNotPresent;
        if (input) *input = backend_->Format().inputLatency;
        if (output) *output = backend_->Format().outputLatency;
        return kAsioOk;
    }
    AsioError getBufferSize(int32_t* minSize, int32_t* maxSize, int32_t* preferred, int32_t* granularity) override
    {
        if (AsioError e = Check(OpGetBufferSize)) return e;
        if (!backend_) return kAsioNotPresent;
        const BackendFormat& f = backend_->Format();
        if (minSize) *minSize = std::min(f.minFrames, preferred_.load());
        if (maxSize) *maxSize = std::max(f.maxFrames, preferred_.load());
        if (preferred) *preferred = preferred_.load();
        if (granularity) *granularity = f.granularity;
        return kAsioOk;
    }
    AsioError canSampleRate(double rate) override
    {
        if (!backend_) return kAsioNotPresent;
        if (rate == rate_.load()) return kAsioOk;
        return std::string(class_.kind) == "simulated" && rate >= 8000.0 && rate <= 768000.0 ? kAsioOk
                                                                                              : kAsioNoClock;
    }
    AsioError getSampleRate(double* rate) override
    {
        if (AsioError e = Check(OpGetSampleRate)) return e;
        if (!backend_) return kAsioNotPresent;
        if (rate) *rate = rate_.load();
        return kAsioOk;
    }
    AsioError setSampleRate(double rate) override
    {
        if (AsioError e = Check(OpSetSampleRate)) return e;
        if (!backend_) return kAsioNotPresent;
        if (canSampleRate(rate) != kAsioOk || (rate != rate_.load() && !backend_->SetRate(rate)))
            return kAsioNoClock;
        rate_.store(rate);
        return kAsioOk;
    }
    AsioError getClockSources(AsioClockSource* clocks, int32_t* count) override
    {
        if (!clocks || !count || *count < 1) return kAsioInvalidParameter;
        *clocks = AsioClockSource{0, -1, -1, kAsioTrue, {}};
        CopyText(clocks->name, sizeof clocks->name, "Internal");
        *count = 1;
        return kAsioOk;
    }
    AsioError setClockSource(int32_t reference) override { return reference == 0 ? kAsioOk : kAsioInvalidParameter; }
    AsioError getSamplePosition(AsioSamples* position, AsioTimeStamp* stamp) override
    {
        if (AsioError e = Check(OpGetSamplePosition)) return e;
        if (!backend_ || !backend_->Running()) return kAsioSpNotAdvancing;
        if (position) *position = AsioFromInt64(backend_->SamplePosition());
        if (stamp) *stamp = AsioFromInt64(backend_->SystemTimeNs());
        return kAsioOk;
    }
    AsioError getChannelInfo(AsioChannelInfo* info) override
    {
        if (AsioError e = Check(OpGetChannelInfo)) return e;
        if (!backend_) return kAsioNotPresent;
        if (!info) return kAsioInvalidParameter;
        const BackendFormat& f = backend_->Format();
        const int32_t count = info->isInput ? f.inputs : f.outputs;
        if (info->channel < 0 || info->channel >= count) return kAsioInvalidParameter;
        info->isActive = kAsioFalse;
        for (const Buffer& b : buffers_)
            if (b.input == (info->isInput != 0) && b.channel == info->channel)
                info->isActive = kAsioTrue;
        info->channelGroup = 0;
        info->type = info->isInput ? f.inputType : f.outputType;
        CopyText(info->name, sizeof info->name, backend_->ChannelName(info->isInput != 0, info->channel));
        return kAsioOk;
    }
    AsioError createBuffers(AsioBufferInfo* infos, int32_t count, int32_t size, AsioCallbacks* callbacks) override
    {
        if (AsioError e = Check(OpCreateBuffers)) return e;
        if (!backend_) return kAsioNotPresent;
        if (!infos || count <= 0 || !callbacks || size <= 0) return kAsioInvalidParameter;
        disposeBuffers();
        const BackendFormat& f = backend_->Format();
        std::vector<Buffer> made;
        for (int32_t i = 0; i < count; ++i)
        {
            const bool input = infos[i].isInput != 0;
            if (infos[i].channelNum < 0 || infos[i].channelNum >= (input ? f.inputs : f.outputs))
                return kAsioInvalidParameter;
            Buffer b;
            b.input = input;
            b.channel = infos[i].channelNum;
            b.bytes = SampleTypeBytes(input ? f.inputType : f.outputType);
            for (auto& half : b.halves)
                half.assign(static_cast<size_t>(size) * static_cast<size_t>(b.bytes), 0);
            made.push_back(std::move(b));
        }
        buffers_ = std::move(made);
        for (int32_t i = 0; i < count; ++i)
        {
            infos[i].buffers[0] = buffers_[static_cast<size_t>(i)].halves[0].data();
            infos[i].buffers[1] = buffers_[static_cast<size_t>(i)].halves[1].data();
        }
        bufferSize_ = size;
        callbacks_ = callbacks;
        timeInfo_ = callbacks->asioMessage &&
                    callbacks->asioMessage(kAsioSelectorSupported, kAsioSupportsTimeInfo, nullptr, nullptr) == 1 &&
                    callbacks->asioMessage(kAsioSupportsTimeInfo, 0, nullptr, nullptr) == 1;
        return kAsioOk;
    }
    AsioError disposeBuffers() override
    {
        if (AsioError e = Check(OpDisposeBuffers)) return e;
        if (backend_) backend_->Stop();
        {
            std::lock_guard<std::mutex> lock(class_.mutex);
            if (class_.live == this) class_.live = nullptr;
        }
        buffers_.clear();
        callbacks_ = nullptr;
        return kAsioOk;
    }
    AsioError controlPanel() override { return controlPanel_ ? kAsioOk : kAsioNotPresent; }
    AsioError future(int32_t selector, void* opt) override
    {
        if (AsioError e = Check(OpFuture)) return e;
        if (selector == kDroppedBufferSelector)
        {
            const AsioError answer = droppedBufferAnswer_;
            if (answer == 0) return kAsioInvalidParameter;
            if (opt)
            {
                const int32_t half = currentHalf_.load();
                std::memcpy(static_cast<uint8_t*>(opt) + 12, &half, 4);
            }
            return answer;
        }
        if (selector == kAsioSetInputMonitor)
        {
            if (!opt) return kAsioInvalidParameter;
            std::lock_guard<std::mutex> lock(class_.mutex);
            class_.inputMonitorCalls.push_back(*static_cast<const AsioInputMonitor*>(opt));
            return kAsioSuccess;
        }
        if (selector == kAsioCanInputMonitor || selector == kAsioEnableTimeCodeRead || selector == kAsioDisableTimeCodeRead ||
            selector == kAsioCanTimeInfo || selector == kAsioCanTimeCode)
            return kAsioSuccess;
        return kAsioInvalidParameter;
    }
    AsioError outputReady() override
    {
        if (AsioError e = Check(OpOutputReady)) return e;
        return outputReady_ ? kAsioOk : kAsioNotPresent;
    }

    // ---- IAsioDriverControl (the live object of the class) -----------------------------
    HRESULT SetSetting(const char* key, const char* value) override { return SetClassSetting(class_, key, value); }
    HRESULT ClearSettings() override
    {
        std::lock_guard<std::mutex> lock(class_.mutex);
        class_.settings.Clear();
        return S_OK;
    }
    int32_t RunPeriods(int32_t count) override { return backend_ ? backend_->RunPeriods(count) : 0; }
    int32_t SendHostMessage(int32_t selector, int32_t value) override
    {
        AsioCallbacks* host = callbacks_;
        return host && host->asioMessage ? host->asioMessage(selector, value, nullptr, nullptr) : 0;
    }
    int64_t CapturedFrames() override { return backend_ ? backend_->CapturedFrames() : 0; }
    int64_t ReadCaptured(int32_t channel, int64_t first, int64_t frames, void* out) override
    {
        return backend_ ? backend_->ReadCaptured(channel, first, frames, out) : 0;
    }
    HRESULT WriteCapturedWav(const char* path, int32_t firstChannel, int32_t channels) override
    {
        if (!backend_ || !path || channels <= 0) return E_INVALIDARG;
        const int32_t type = backend_->Format().outputType;
        const int32_t bytes = SampleTypeBytes(type);
        const int64_t frames = backend_->CapturedFrames();
        WavData wav;
        wav.channels = channels;
        wav.rate = static_cast<int32_t>(rate_.load());
        wav.sampleType = type;
        wav.frames.assign(static_cast<size_t>(frames * bytes * channels), 0);
        std::vector<uint8_t> one(static_cast<size_t>(frames * bytes));
        for (int32_t c = 0; c < channels; ++c)
        {
            if (backend_->ReadCaptured(firstChannel + c, 0, frames, one.data()) != frames * bytes) return E_INVALIDARG;
            for (int64_t f = 0; f < frames; ++f)
                std::memcpy(&wav.frames[static_cast<size_t>((f * channels + c) * bytes)], &one[static_cast<size_t>(f * bytes)],
                            static_cast<size_t>(bytes));
        }
        return WriteWavFile(path, wav) ? S_OK : E_FAIL;
    }
    int32_t LiveInstances() override { return class_.instances.load(); }
    int32_t TakeInputMonitorCalls(AsioInputMonitor* out, int32_t capacity) override
    {
        return TakeClassInputMonitorCalls(class_, out, capacity);
    }

    // Settings of the class, and those that change the running device at once.
    static HRESULT SetClassSetting(DriverClass& cls, const char* key, const char* value)
    {
        if (!key || !value) return E_INVALIDARG;
        std::lock_guard<std::mutex> lock(cls.mutex);
        cls.settings.Set(key, value);
        if (cls.live)
            cls.live->ApplyLiveSetting(key, value);
        return S_OK;
    }

private:
    struct Buffer
    {
        bool input = false;
        int32_t channel = 0;
        int32_t bytes = 0;
        std::vector<uint8_t> halves[2];
    };

    ~BuiltinAsioDriver()
    {
        disposeBuffers();
        if (backend_) backend_->Close();
        --class_.instances;
    }

    // The failure an operation was told to show: a thrown exception or an error code.
    AsioError Check(DriverOperation op)
    {
        if (throws_[op])
            throw std::runtime_error(std::string("simulated failure in ") + kDriverOperationNames[op]);
        return failures_[op];
    }

    // Only the settings that change a running device; the others wait for the next init.
    void ApplyLiveSetting(const std::string& key, const std::string& value)
    {
        if (key == "rate.now")
            rate_.store(std::strtod(value.c_str(), nullptr));
        else if (key == "buffer.now")
            preferred_.store(static_cast<int32_t>(std::strtol(value.c_str(), nullptr, 0)));
        else if (backend_)
            backend_->ApplyLiveSetting(key, value);
    }

    static void OnBackendEvent(void* user, BackendEvent event)
    {
        auto* self = static_cast<BuiltinAsioDriver*>(user);
        AsioCallbacks* host = self->callbacks_;
        if (event == BackendEvent::ResetNeeded && host && host->asioMessage)
            host->asioMessage(kAsioResetRequest, 0, nullptr, nullptr);
    }

    static void OnPeriod(void* user, const BackendPeriod& period)
    {
        static_cast<BuiltinAsioDriver*>(user)->Period(period);
    }

    void Period(const BackendPeriod& period)
    {
        const int32_t half = nextHalf_;
        currentHalf_.store(half);
        const int32_t frames = std::min(period.frames, bufferSize_);
        for (Buffer& b : buffers_)
            if (b.input)
                std::memcpy(b.halves[half].data(), period.inputs[b.channel], static_cast<size_t>(frames * b.bytes));
        AsioCallbacks* host = callbacks_;
        if (timeInfo_ && host->bufferSwitchTimeInfo)
        {
            std::memset(&time_, 0, sizeof time_);
            time_.timeInfo.speed = 1.0;
            time_.timeInfo.samplePosition = AsioFromInt64(period.samplePosition);
            time_.timeInfo.systemTime = AsioFromInt64(period.systemTimeNs);
            time_.timeInfo.sampleRate = rate_.load();
            time_.timeInfo.flags = kAsioSystemTimeValid | kAsioSamplePositionValid | kAsioSampleRateValid;
            if (timeCode_ >= 0)
            {
                time_.timeCode.speed = 1.0;
                time_.timeCode.timeCodeSamples = AsioFromInt64(timeCode_ + period.samplePosition);
                time_.timeCode.flags = kAsioTcValid | kAsioTcRunning;
            }
            host->bufferSwitchTimeInfo(&time_, half, kAsioFalse);
        }
        else if (host->bufferSwitch)
            host->bufferSwitch(half, kAsioFalse);
        for (Buffer& b : buffers_)
            if (!b.input)
                std::memcpy(period.outputs[b.channel], b.halves[half].data(), static_cast<size_t>(frames * b.bytes));
        nextHalf_ = half ^ 1;
    }

    DriverClass& class_;
    std::atomic<ULONG> refs_{1};
    BackendSettings settings_;
    std::unique_ptr<AudioBackend> backend_;
    char name_[32] = {};
    char error_[124] = {};
    std::atomic<double> rate_{0.0};
    std::atomic<int32_t> preferred_{0};
    std::vector<Buffer> buffers_;
    int32_t bufferSize_ = 0;
    AsioCallbacks* callbacks_ = nullptr;
    bool timeInfo_ = false;
    int32_t nextHalf_ = 0;
    std::atomic<int32_t> currentHalf_{0};
    AsioTime time_{};
    AsioError failures_[OpCount] = {};
    bool throws_[OpCount] = {};
    AsioError droppedBufferAnswer_ = 0;
    int64_t timeCode_ = -1;
    bool controlPanel_ = true;
    bool outputReady_ = true;
};

// The class object: makes drivers and holds the class's settings for the next ones.
class DriverFactory final : public IClassFactory, public IAsioDriverControl
{
public:
    explicit DriverFactory(DriverClass& cls) : class_(cls) {}

    HRESULT QueryInterface(REFIID riid, void** ppv) override
    {
        if (!ppv) return E_POINTER;
        if (riid == IID_IUnknown || riid == IID_IClassFactory)
            *ppv = static_cast<IClassFactory*>(this);
        else if (riid == IID_IAsioDriverControl)
            *ppv = static_cast<IAsioDriverControl*>(this);
        else
        {
            // The driver interface included: a class object is no driver.
            *ppv = nullptr;
            return E_NOINTERFACE;
        }
        return S_OK;
    }
    ULONG AddRef() override { return 2; }
    ULONG Release() override { return 1; }
    HRESULT CreateInstance(IUnknown* outer, REFIID riid, void** ppv) override
    {
        if (!ppv) return E_POINTER;
        *ppv = nullptr;
        if (outer) return CLASS_E_NOAGGREGATION;
        auto* driver = new BuiltinAsioDriver(class_);
        const HRESULT hr = driver->QueryInterface(riid, ppv);
        driver->Release();
        return hr;
    }
    HRESULT LockServer(BOOL) override { return S_OK; }

    HRESULT SetSetting(const char* key, const char* value) override
    {
        return BuiltinAsioDriver::SetClassSetting(class_, key, value);
    }
    HRESULT ClearSettings() override
    {
        std::lock_guard<std::mutex> lock(class_.mutex);
        class_.settings.Clear();
        return S_OK;
    }
    int32_t RunPeriods(int32_t count) override { return WithLive([&](IAsioDriverControl* d) { return d->RunPeriods(count); }); }
    int32_t SendHostMessage(int32_t selector, int32_t value) override
    {
        return WithLive([&](IAsioDriverControl* d) { return d->SendHostMessage(selector, value); });
    }
    int64_t CapturedFrames() override { return WithLive([&](IAsioDriverControl* d) { return d->CapturedFrames(); }); }
    int64_t ReadCaptured(int32_t channel, int64_t first, int64_t frames, void* out) override
    {
        return WithLive([&](IAsioDriverControl* d) { return d->ReadCaptured(channel, first, frames, out); });
    }
    HRESULT WriteCapturedWav(const char* path, int32_t first, int32_t channels) override
    {
        const HRESULT hr = WithLive([&](IAsioDriverControl* d) { return d->WriteCapturedWav(path, first, channels); });
        return hr == 0 && !HasLive() ? E_FAIL : hr;
    }
    int32_t LiveInstances() override { return class_.instances.load(); }
    int32_t TakeInputMonitorCalls(AsioInputMonitor* out, int32_t capacity) override
    {
        return TakeClassInputMonitorCalls(class_, out, capacity);
    }

private:
    bool HasLive()
    {
        std::lock_guard<std::mutex> lock(class_.mutex);
        return class_.live != nullptr;
    }
    // Runs fn on the running driver of the class, holding a reference so that it stays while
    // fn runs (the class lock is not held: fn may wait for the driver's thread).
    template <class Fn>
    auto WithLive(Fn fn) -> decltype(fn(nullptr))
    {
        BuiltinAsioDriver* live = nullptr;
        {
            std::lock_guard<std::mutex> lock(class_.mutex);
            live = class_.live;
            if (live) live->AddRef();
        }
        if (!live) return {};
        auto result = fn(static_cast<IAsioDriverControl*>(live));
        live->Release();
        return result;
    }

    DriverClass& class_;
};

DriverFactory g_simulatedFactory(g_simulatedClass);
DriverFactory g_jackFactory(g_jackClass);
DriverFactory g_alsaFactory(g_alsaClass);
} // namespace
} // namespace halmora::audio

extern "C" __attribute__((visibility("default"))) HRESULT DllGetClassObject(REFCLSID rclsid, REFIID riid, LPVOID* ppv)
{
    using namespace halmora::audio;
    if (!ppv) return E_POINTER;
    *ppv = nullptr;
    DriverFactory* factory = rclsid == CLSID_HalmoraSimulatedAsio ? &g_simulatedFactory
                             : rclsid == CLSID_HalmoraJackAsio    ? &g_jackFactory
                             : rclsid == CLSID_HalmoraAlsaAsio    ? &g_alsaFactory
                                                                  : nullptr;
    if (!factory) return CLASS_E_CLASSNOTAVAILABLE;
    return factory->QueryInterface(riid, ppv);
}
