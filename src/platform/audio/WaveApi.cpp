// The wave functions over the back-end core. A stream is one open device: its queue of
// headers (linked through lpNext, so queueing allocates nothing), the list of finished
// headers waiting for their callback, and the back-end whose period moves samples between the
// headers and the device.
#include "platform/audio/WaveApi.h"

#include "platform/audio/AsioDriver.h"
#include "platform/audio/core/SampleFormat.h"
#include "platform/audio/core/WavFile.h"
#include "platform/kernel/Sync.h"
#include "platform/kernel/Threads.h"
#include "platform/msg/MessageQueue.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <sstream>
#include <thread>
#include <type_traits>
#include <utility>
#include <vector>

namespace halmora::audio
{
namespace
{
struct WaveDeviceLists
{
    std::mutex mutex;
    bool outKnown = false, inKnown = false;
    std::vector<WaveDeviceSpec> out, in;
};
WaveDeviceLists& WaveLists()
{
    static WaveDeviceLists lists;
    return lists;
}

// What a machine offers when nobody said otherwise: a JACK server, else the ALSA default
// device, else one simulated device paced in real time.
std::vector<WaveDeviceSpec> DetectWaveDevices(bool capture)
{
    std::vector<WaveDeviceSpec> found;
    if (JackServerAnswers(""))
    {
        WaveDeviceSpec jack{"JACK", "jack", 2, true, {}};
        jack.settings.Set("autoconnect", "1");
        found.push_back(jack);
    }
    else if (AlsaPcmOpens("default", capture))
    {
        WaveDeviceSpec alsa{"ALSA default", "alsa", 2, true, {}};
        alsa.settings.Set(capture ? "capture" : "playback", "default");
        found.push_back(alsa);
    }
    if (found.empty())
    {
        WaveDeviceSpec simulated{"Simulated", "simulated", 8, true, {}};
        simulated.settings.Set("clock", "paced");
        found.push_back(simulated);
    }
    return found;
}

const std::vector<WaveDeviceSpec>& WaveDeviceList(bool capture)
{
    WaveDeviceLists& lists = WaveLists();
    std::lock_guard<std::mutex> lock(lists.mutex);
    bool& known = capture ? lists.inKnown : lists.outKnown;
    std::vector<WaveDeviceSpec>& list = capture ? lists.in : lists.out;
    if (!known)
    {
        list = DetectWaveDevices(capture);
        known = true;
    }
    return list;
}

// The driver model's type of a wave format's samples; -1 for a format no device here plays.
int32_t WaveSampleType(const WAVEFORMATEX& f)
{
    WORD tag = f.wFormatTag;
    if (tag == WAVE_FORMAT_EXTENSIBLE)
    {
        if (f.cbSize < 22) return -1;
        const auto& x = reinterpret_cast<const WAVEFORMATEXTENSIBLE&>(f);
        if (x.Samples.wValidBitsPerSample > f.wBitsPerSample) return -1;
        tag = x.SubFormat == KSDATAFORMAT_SUBTYPE_PCM          ? WAVE_FORMAT_PCM
              : x.SubFormat == KSDATAFORMAT_SUBTYPE_IEEE_FLOAT ? WAVE_FORMAT_IEEE_FLOAT
                                                               : WAVE_FORMAT_UNKNOWN;
    }
    if (tag == WAVE_FORMAT_PCM)
        return f.wBitsPerSample == 16   ? kAsioInt16Lsb
               : f.wBitsPerSample == 24 ? kAsioInt24Lsb
               : f.wBitsPerSample == 32 ? kAsioInt32Lsb
                                        : -1;
    if (tag == WAVE_FORMAT_IEEE_FLOAT) return f.wBitsPerSample == 32 ? kAsioFloat32Lsb : -1;
    return -1;
}

// Whether the device's list `key` (numbers apart by spaces) holds `value`; no list takes all.
bool ListTakes(const BackendSettings& settings, const char* key, uint32_t value)
{
    if (!settings.Has(key))
        return true;
    std::istringstream list(settings.Text(key, ""));
    for (uint32_t v = 0; list >> v;)
        if (v == value)
            return true;
    return false;
}

MMRESULT CheckWaveFormat(const WaveDeviceSpec& spec, const WAVEFORMATEX* f)
{
    if (!f) return MMSYSERR_INVALPARAM;
    const int32_t type = WaveSampleType(*f);
    if (type < 0 || f->nChannels < 1 || f->nChannels > spec.channels ||
        (f->nChannels > 2 && f->wFormatTag != WAVE_FORMAT_EXTENSIBLE) ||
        (f->wFormatTag == WAVE_FORMAT_EXTENSIBLE && !spec.extensible) ||
        f->nBlockAlign != f->nChannels * f->wBitsPerSample / 8 || f->nSamplesPerSec < 8000 ||
        f->nSamplesPerSec > 384000)
        return WAVERR_BADFORMAT;
    if (!ListTakes(spec.settings, "bits", f->wBitsPerSample) || !ListTakes(spec.settings, "rates", f->nSamplesPerSec))
        return WAVERR_BADFORMAT;
    return MMSYSERR_NOERROR;
}

class WaveStream;

// The open streams, found by handle without a lock: the "Play" thread writes blocks and reads
// positions by handle while other threads open and close devices. Slots are claimed with a
// compare-and-swap; a handle is valid while its slot holds it.
constexpr int32_t kMaxWaveStreams = 256;
std::atomic<WaveStream*> g_waveStreams[kMaxWaveStreams];
std::atomic<int32_t> g_waveStreamSlotsUsed{0}; // high-water mark of claimed slots

bool RegisterWaveStream(WaveStream* stream)
{
    for (int32_t i = 0; i < kMaxWaveStreams; ++i)
    {
        WaveStream* empty = nullptr;
        if (g_waveStreams[i].compare_exchange_strong(empty, stream, std::memory_order_acq_rel))
        {
            int32_t used = g_waveStreamSlotsUsed.load(std::memory_order_relaxed);
            while (used < i + 1 &&
                   !g_waveStreamSlotsUsed.compare_exchange_weak(used, i + 1, std::memory_order_acq_rel))
            {
            }
            return true;
        }
    }
    return false;
}

void UnregisterWaveStream(WaveStream* stream)
{
    for (int32_t i = 0; i < kMaxWaveStreams; ++i)
    {
        WaveStream* expected = stream;
        if (g_waveStreams[i].compare_exchange_strong(expected, nullptr, std::memory_order_acq_rel))
            return;
    }
}

// The device's thread does not wait for the threads that feed it: blocks come in through a
// lock-free stack (any thread pushes, the period takes all), and the queue of blocks being
// played belongs to the period. A thread that must change the queue itself (a reset) holds the
// device: it raises `held_`, waits until no period runs, and the periods skip their work (the
// device plays silence) until it lets go. A period costs microseconds, so the wait is short;
// the device's thread never waits at all.
class WaveStream
{
public:
    WaveStream(bool capture, const WaveDeviceSpec& spec, const WAVEFORMATEX& format, DWORD_PTR callback,
               DWORD_PTR instance, DWORD flags)
        : capture_(capture), spec_(spec), format_(format), type_(WaveSampleType(format)), callback_(callback),
          instance_(instance), callbackKind_(flags & CALLBACK_TYPEMASK)
    {
    }

    MMRESULT Open()
    {
        BackendSettings settings = spec_.settings;
        settings.Set(capture_ ? "inputs" : "outputs", std::to_string(format_.nChannels));
        settings.Set(capture_ ? "outputs" : "inputs", "0");
        settings.Set("rate", std::to_string(format_.nSamplesPerSec));
        settings.Set("sampleType", std::to_string(type_));
        if (!capture_ && !settings.Has("captureFrames") && settings.Has("captureFile"))
            settings.Set("captureFrames", std::to_string(static_cast<int64_t>(format_.nSamplesPerSec) * 60));
        backend_ = MakeAudioBackend(spec_.kind);
        std::string why;
        if (!backend_ || !backend_->Open(settings, &why))
        {
            std::fprintf(stderr, "audio: %s: %s\n", spec_.name.c_str(), why.c_str());
            return MMSYSERR_NODRIVER;
        }
        const BackendFormat& bf = backend_->Format();
        if (static_cast<DWORD>(bf.rate) != format_.nSamplesPerSec) return WAVERR_BADFORMAT;
        deviceType_ = capture_ ? bf.inputType : bf.outputType;
        if (!backend_->Start(bf.frames, &WaveStream::OnPeriod, this, &why))
        {
            std::fprintf(stderr, "audio: %s: %s\n", spec_.name.c_str(), why.c_str());
            return MMSYSERR_NODRIVER;
        }
        Signal(capture_ ? WIM_OPEN : WOM_OPEN, 0);
        return MMSYSERR_NOERROR;
    }

    MMRESULT Close()
    {
        if (pending_.load(std::memory_order_acquire) > 0) return WAVERR_STILLPLAYING;
        backend_->Stop();
        const std::string file = spec_.settings.Text("captureFile", "");
        if (!capture_ && !file.empty()) WriteCapture(file);
        backend_->Close();
        Signal(capture_ ? WIM_CLOSE : WOM_CLOSE, 0);
        return MMSYSERR_NOERROR;
    }

    // A header that is not queued belongs to its caller: no lock is needed to mark it.
    MMRESULT Prepare(LPWAVEHDR h, UINT size)
    {
        if (!h || size < sizeof(WAVEHDR) || !h->lpData) return MMSYSERR_INVALPARAM;
        StoreFlags(h, LoadFlags(h) | WHDR_PREPARED);
        return MMSYSERR_NOERROR;
    }

    MMRESULT Unprepare(LPWAVEHDR h, UINT size)
    {
        if (!h || size < sizeof(WAVEHDR)) return MMSYSERR_INVALPARAM;
        const DWORD flags = LoadFlags(h);
        if (flags & WHDR_INQUEUE) return WAVERR_STILLPLAYING;
        StoreFlags(h, flags & ~WHDR_PREPARED);
        return MMSYSERR_NOERROR;
    }

    // Any thread, the "Play" thread too: no lock, no allocation.
    MMRESULT Queue(LPWAVEHDR h, UINT size)
    {
        if (!h || size < sizeof(WAVEHDR)) return MMSYSERR_INVALPARAM;
        const DWORD flags = LoadFlags(h);
        if (!(flags & WHDR_PREPARED)) return WAVERR_UNPREPARED;
        if (flags & WHDR_INQUEUE) return WAVERR_STILLPLAYING;
        StoreFlags(h, (flags & ~WHDR_DONE) | WHDR_INQUEUE);
        h->reserved = 0;
        if (capture_) h->dwBytesRecorded = 0;
        pending_.fetch_add(1, std::memory_order_acq_rel);
        LPWAVEHDR top = incoming_.load(std::memory_order_relaxed);
        do
            h->lpNext = top;
        while (!incoming_.compare_exchange_weak(top, h, std::memory_order_release, std::memory_order_relaxed));
        return MMSYSERR_NOERROR;
    }

    void SetPaused(bool paused) { paused_.store(paused, std::memory_order_release); }

    // Output: every queued block is done. Input: stop, and with all the blocks too. The
    // callbacks of the finished blocks have run when it returns.
    MMRESULT Reset(bool all)
    {
        if (capture_) paused_.store(true, std::memory_order_release);
        const bool nested = Hold();
        TakeIncoming();
        while (queueHead_)
        {
            LPWAVEHDR h = queueHead_;
            if (!all && capture_ && h->dwBytesRecorded == 0) break;
            queueHead_ = h->lpNext;
            Finish(h);
            if (!all) break;
        }
        if (!queueHead_) queueTail_ = nullptr;
        if (all) position_.store(0, std::memory_order_release);
        if (nested)
            return MMSYSERR_NOERROR; // the period or reset this one runs in calls the blocks back
        // Called back while the device is held, so that no period calls later blocks back
        // before these; a callback may write the next block or reset again (nested).
        SignalFinished();
        LetGo();
        return MMSYSERR_NOERROR;
    }

    MMRESULT Position(LPMMTIME t, UINT size)
    {
        if (!t || size < sizeof(MMTIME)) return MMSYSERR_INVALPARAM;
        const int64_t frames = position_.load(std::memory_order_acquire);
        switch (t->wType)
        {
        case TIME_SAMPLES:
            t->u.sample = static_cast<DWORD>(frames);
            break;
        case TIME_MS:
            t->u.ms = static_cast<DWORD>(frames * 1000 / format_.nSamplesPerSec);
            break;
        default:
            t->wType = TIME_BYTES;
            t->u.cb = static_cast<DWORD>(frames * format_.nBlockAlign);
            break;
        }
        return MMSYSERR_NOERROR;
    }

    AudioBackend* Backend() { return backend_.get(); }
    HANDLE Handle() { return reinterpret_cast<HANDLE>(this); }

private:
    // Flags of a header the device's thread may be finishing while another thread looks.
    static DWORD LoadFlags(LPWAVEHDR h) { return std::atomic_ref<DWORD>(h->dwFlags).load(std::memory_order_acquire); }
    static void StoreFlags(LPWAVEHDR h, DWORD v) { std::atomic_ref<DWORD>(h->dwFlags).store(v, std::memory_order_release); }

    static void OnPeriod(void* user, const BackendPeriod& period)
    {
        static_cast<WaveStream*>(user)->Period(period);
    }

    // Control threads: takes the queue from the device's thread. Called from a callback of
    // this stream's own period, or of a reset that holds it, the queue is the caller's already
    // (nested: true).
    bool Hold()
    {
        if (t_periodOf == this || t_holding == this) return true;
        control_.lock();
        held_.store(true, std::memory_order_seq_cst);
        while (inPeriod_.load(std::memory_order_seq_cst))
            std::this_thread::sleep_for(std::chrono::microseconds(50));
        t_holding = this;
        return false;
    }
    void LetGo()
    {
        t_holding = nullptr;
        held_.store(false, std::memory_order_release);
        control_.unlock();
    }

    // The owner of the queue: the blocks written since, oldest first, go to its end.
    void TakeIncoming()
    {
        LPWAVEHDR stack = incoming_.exchange(nullptr, std::memory_order_acquire);
        LPWAVEHDR ordered = nullptr;
        while (stack)
        {
            LPWAVEHDR next = stack->lpNext;
            stack->lpNext = ordered;
            ordered = stack;
            stack = next;
        }
        if (!ordered) return;
        (queueHead_ ? queueTail_->lpNext : queueHead_) = ordered;
        for (queueTail_ = ordered; queueTail_->lpNext;)
            queueTail_ = queueTail_->lpNext;
    }

    void Period(const BackendPeriod& period)
    {
        // The handshake with Hold: each side raises its word, then reads the other's.
        inPeriod_.store(true, std::memory_order_seq_cst);
        if (held_.load(std::memory_order_seq_cst))
        {
            inPeriod_.store(false, std::memory_order_release);
            return;
        }
        t_periodOf = this;
        TakeIncoming();
        int32_t frame = 0;
        int64_t position = position_.load(std::memory_order_relaxed);
        while (!paused_.load(std::memory_order_acquire) && queueHead_ && frame < period.frames)
        {
            LPWAVEHDR h = queueHead_;
            const DWORD used = capture_ ? h->dwBytesRecorded : static_cast<DWORD>(h->reserved);
            const int32_t n = std::min<int32_t>(period.frames - frame,
                                                static_cast<int32_t>((h->dwBufferLength - used) / format_.nBlockAlign));
            Move(period, frame, reinterpret_cast<uint8_t*>(h->lpData) + used, n);
            frame += n;
            position += n;
            if (capture_)
                h->dwBytesRecorded += static_cast<DWORD>(n) * format_.nBlockAlign;
            else
                h->reserved += static_cast<DWORD_PTR>(n) * format_.nBlockAlign;
            const DWORD now = capture_ ? h->dwBytesRecorded : static_cast<DWORD>(h->reserved);
            if (h->dwBufferLength - now < format_.nBlockAlign)
            {
                queueHead_ = h->lpNext;
                if (!queueHead_) queueTail_ = nullptr;
                Finish(h);
            }
        }
        position_.store(position, std::memory_order_release);
        SignalFinished();
        t_periodOf = nullptr;
        inPeriod_.store(false, std::memory_order_release);
    }

    // Moves n frames between a block (interleaved, the opened format) and the device's channels.
    void Move(const BackendPeriod& period, int32_t frame, uint8_t* block, int32_t n)
    {
        const int32_t bytes = SampleTypeBytes(type_);
        const int32_t deviceBytes = SampleTypeBytes(deviceType_);
        for (int32_t c = 0; c < format_.nChannels; ++c)
        {
            if (capture_)
                ConvertSamples(deviceType_, period.inputs[c] + static_cast<size_t>(frame) * deviceBytes,
                               deviceBytes, type_, block + c * bytes, format_.nBlockAlign, n);
            else
                ConvertSamples(type_, block + c * bytes, format_.nBlockAlign, deviceType_,
                               period.outputs[c] + static_cast<size_t>(frame) * deviceBytes, deviceBytes, n);
        }
    }

    // By the owner of the queue: the block is done and waits for its callback.
    void Finish(LPWAVEHDR h)
    {
        StoreFlags(h, (LoadFlags(h) & ~WHDR_INQUEUE) | WHDR_DONE);
        h->lpNext = nullptr;
        (doneHead_ ? doneTail_->lpNext : doneHead_) = h;
        doneTail_ = h;
        pending_.fetch_sub(1, std::memory_order_acq_rel);
    }

    // By the owner of the queue: blocks are called back in the order they finished; a
    // callback that resets this stream adds its blocks to the end of the list being called back.
    void SignalFinished()
    {
        while (doneHead_)
        {
            LPWAVEHDR h = doneHead_;
            doneHead_ = h->lpNext;
            if (!doneHead_) doneTail_ = nullptr;
            h->lpNext = nullptr;
            Signal(capture_ ? WIM_DATA : WOM_DONE, reinterpret_cast<DWORD_PTR>(h));
        }
    }

    void Signal(UINT message, DWORD_PTR param)
    {
        switch (callbackKind_)
        {
        case CALLBACK_FUNCTION:
            if (callback_) reinterpret_cast<WAVECALLBACK>(callback_)(Handle(), message, instance_, param, 0);
            break;
        case CALLBACK_WINDOW:
            PostMessageA(reinterpret_cast<HWND>(callback_), message, reinterpret_cast<WPARAM>(Handle()),
                         static_cast<LPARAM>(param));
            break;
        case CALLBACK_THREAD:
            PostThreadMessageA(static_cast<DWORD>(callback_), message, reinterpret_cast<WPARAM>(Handle()),
                               static_cast<LPARAM>(param));
            break;
        case CALLBACK_EVENT:
            SetEvent(reinterpret_cast<HANDLE>(callback_));
            break;
        default:
            break;
        }
    }

    void WriteCapture(const std::string& path)
    {
        const int64_t frames = backend_->CapturedFrames();
        const int32_t bytes = SampleTypeBytes(deviceType_);
        WavData wav;
        wav.channels = format_.nChannels;
        wav.rate = static_cast<int32_t>(format_.nSamplesPerSec);
        wav.sampleType = deviceType_;
        wav.frames.assign(static_cast<size_t>(frames * bytes * wav.channels), 0);
        std::vector<uint8_t> one(static_cast<size_t>(frames * bytes));
        for (int32_t c = 0; c < wav.channels; ++c)
        {
            backend_->ReadCaptured(c, 0, frames, one.data());
            for (int64_t f = 0; f < frames; ++f)
                std::memcpy(&wav.frames[static_cast<size_t>((f * wav.channels + c) * bytes)],
                            &one[static_cast<size_t>(f * bytes)], static_cast<size_t>(bytes));
        }
        if (!WriteWavFile(path, wav))
            std::fprintf(stderr, "audio: %s: cannot write %s\n", spec_.name.c_str(), path.c_str());
    }

    const bool capture_;
    const WaveDeviceSpec spec_;

public:
    const std::string& Kind() const { return spec_.kind; }
    const std::string& Name() const { return spec_.name; }

private:
    const WAVEFORMATEX format_;
    const int32_t type_;
    int32_t deviceType_ = 0;
    const DWORD_PTR callback_;
    const DWORD_PTR instance_;
    const DWORD callbackKind_;
    std::unique_ptr<AudioBackend> backend_;

    static thread_local WaveStream* t_periodOf; // the stream whose period the thread runs
    static thread_local WaveStream* t_holding;  // the stream the thread holds (Hold)
    std::atomic<LPWAVEHDR> incoming_{nullptr};
    std::atomic<bool> paused_{false};
    std::atomic<int64_t> position_{0};
    std::atomic<int32_t> pending_{0}; // written and not finished yet
    std::atomic<bool> held_{false}, inPeriod_{false};
    std::mutex control_; // between holding threads; the device's thread never takes it
    // The queue's owner's (see Hold).
    LPWAVEHDR queueHead_ = nullptr, queueTail_ = nullptr;
    LPWAVEHDR doneHead_ = nullptr, doneTail_ = nullptr;
};
thread_local WaveStream* WaveStream::t_periodOf = nullptr;
thread_local WaveStream* WaveStream::t_holding = nullptr;

WaveStream* FindWaveStream(HANDLE handle)
{
    auto* stream = reinterpret_cast<WaveStream*>(handle);
    if (!stream) return nullptr;
    const int32_t used = g_waveStreamSlotsUsed.load(std::memory_order_acquire);
    for (int32_t i = 0; i < used; ++i)
        if (g_waveStreams[i].load(std::memory_order_acquire) == stream)
            return stream;
    return nullptr;
}

MMRESULT OpenWaveStream(bool capture, HANDLE* handle, UINT id, const WAVEFORMATEX* format, DWORD_PTR callback,
                        DWORD_PTR instance, DWORD flags)
{
    const std::vector<WaveDeviceSpec>& list = WaveDeviceList(capture);
    if (id == WAVE_MAPPER) id = 0;
    if (id >= list.size()) return list.empty() ? MMSYSERR_NODRIVER : MMSYSERR_BADDEVICEID;
    const DWORD kind = flags & CALLBACK_TYPEMASK;
    if (kind != CALLBACK_NULL && kind != CALLBACK_FUNCTION && kind != CALLBACK_WINDOW &&
        kind != CALLBACK_THREAD && kind != CALLBACK_EVENT)
        return MMSYSERR_INVALFLAG;
    const MMRESULT check = CheckWaveFormat(list[id], format);
    if (check != MMSYSERR_NOERROR || (flags & WAVE_FORMAT_QUERY)) return check;
    if (!handle) return MMSYSERR_INVALPARAM;
    auto stream = std::make_unique<WaveStream>(capture, list[id], *format, callback, instance, flags);
    if (!RegisterWaveStream(stream.get())) return MMSYSERR_NOMEM;
    const MMRESULT opened = stream->Open();
    if (opened != MMSYSERR_NOERROR)
    {
        UnregisterWaveStream(stream.get());
        return opened;
    }
    *handle = stream.release()->Handle();
    return MMSYSERR_NOERROR;
}

MMRESULT CloseWaveStream(HANDLE handle)
{
    WaveStream* stream = FindWaveStream(handle);
    if (!stream) return MMSYSERR_INVALHANDLE;
    const MMRESULT closed = stream->Close();
    if (closed != MMSYSERR_NOERROR) return closed;
    UnregisterWaveStream(stream);
    delete stream;
    return MMSYSERR_NOERROR;
}

template <class Fn> MMRESULT WithWaveStream(HANDLE handle, Fn fn)
{
    WaveStream* stream = FindWaveStream(handle);
    return stream ? fn(*stream) : MMSYSERR_INVALHANDLE;
}

void CopyDeviceName(CHAR* to, const std::string& name)
{
    std::snprintf(to, 32, "%s", name.c_str());
}

void LogUnsupportedOnce(std::atomic<bool>& logged, const char* what)
{
    if (!logged.exchange(true))
        std::fprintf(stderr, "audio: %s is not supported by the devices here\n", what);
}
} // namespace

void SetWaveOutDevices(const std::vector<WaveDeviceSpec>& devices)
{
    WaveDeviceLists& lists = WaveLists();
    std::lock_guard<std::mutex> lock(lists.mutex);
    lists.out = devices;
    lists.outKnown = true;
}

void SetWaveInDevices(const std::vector<WaveDeviceSpec>& devices)
{
    WaveDeviceLists& lists = WaveLists();
    std::lock_guard<std::mutex> lock(lists.mutex);
    lists.in = devices;
    lists.inKnown = true;
}

void ResetWaveDevices()
{
    WaveDeviceLists& lists = WaveLists();
    std::lock_guard<std::mutex> lock(lists.mutex);
    lists.out.clear();
    lists.in.clear();
    lists.outKnown = lists.inKnown = false;
}

int32_t RunWaveOutPeriods(HWAVEOUT device, int32_t count)
{
    WaveStream* stream = FindWaveStream(reinterpret_cast<HANDLE>(device));
    return stream ? stream->Backend()->RunPeriods(count) : 0;
}

namespace
{
std::mutex g_driverMessagesMutex;
std::vector<WaveDriverMessage> g_driverMessages;
} // namespace

void NoteWaveInDriverMessage(const std::string& device, UINT message, DWORD_PTR value)
{
    std::lock_guard<std::mutex> lock(g_driverMessagesMutex);
    g_driverMessages.push_back(WaveDriverMessage{device, message, value});
}

std::vector<WaveDriverMessage> TakeWaveInDriverMessages()
{
    std::lock_guard<std::mutex> lock(g_driverMessagesMutex);
    return std::exchange(g_driverMessages, {});
}

int32_t RunWaveInPeriods(HWAVEIN device, int32_t count)
{
    WaveStream* stream = FindWaveStream(reinterpret_cast<HANDLE>(device));
    return stream ? stream->Backend()->RunPeriods(count) : 0;
}

int32_t WaveOutPeriodFrames(HWAVEOUT device)
{
    WaveStream* stream = FindWaveStream(reinterpret_cast<HANDLE>(device));
    return stream && stream->Backend() ? stream->Backend()->Format().frames : 0;
}

int64_t CapturedWaveOutFrames(HWAVEOUT device)
{
    WaveStream* stream = FindWaveStream(reinterpret_cast<HANDLE>(device));
    return stream ? stream->Backend()->CapturedFrames() : 0;
}

int64_t ReadCapturedWaveOut(HWAVEOUT device, int32_t channel, int64_t firstFrame, int64_t frames, void* out)
{
    WaveStream* stream = FindWaveStream(reinterpret_cast<HANDLE>(device));
    return stream ? stream->Backend()->ReadCaptured(channel, firstFrame, frames, out) : 0;
}
} // namespace halmora::audio

using halmora::audio::WaveStream;

UINT waveOutGetNumDevs()
{
    return static_cast<UINT>(halmora::audio::WaveDeviceList(false).size());
}
UINT waveInGetNumDevs()
{
    return static_cast<UINT>(halmora::audio::WaveDeviceList(true).size());
}

namespace
{
template <typename Caps> MMRESULT FillWaveCaps(bool input, UINT_PTR id, Caps* caps, UINT size)
{
    const auto& list = halmora::audio::WaveDeviceList(input);
    if (!caps || size < sizeof(Caps)) return MMSYSERR_INVALPARAM;
    if (id == WAVE_MAPPER || id == static_cast<UINT_PTR>(-1)) id = 0;
    if (id >= list.size()) return MMSYSERR_BADDEVICEID;
    *caps = Caps{};
    caps->wMid = 0xFFFF;
    caps->vDriverVersion = 0x0100;
    halmora::audio::CopyDeviceName(caps->szPname, list[id].name);
    caps->dwFormats = WAVE_FORMAT_4S16 | WAVE_FORMAT_48S16 | WAVE_FORMAT_96S16;
    caps->wChannels = static_cast<WORD>(list[id].channels);
    if constexpr (std::is_same_v<Caps, WAVEOUTCAPSA>) caps->dwSupport = WAVECAPS_SAMPLEACCURATE;
    return MMSYSERR_NOERROR;
}
} // namespace

MMRESULT waveOutGetDevCapsA(UINT_PTR id, WAVEOUTCAPSA* caps, UINT size)
{
    return FillWaveCaps(false, id, caps, size);
}
MMRESULT waveInGetDevCapsA(UINT_PTR id, WAVEINCAPSA* caps, UINT size)
{
    return FillWaveCaps(true, id, caps, size);
}

MMRESULT waveOutOpen(HWAVEOUT* phwo, UINT id, const WAVEFORMATEX* pwfx, DWORD_PTR callback,
                     DWORD_PTR instance, DWORD flags)
{
    HANDLE handle = nullptr;
    const MMRESULT r =
        halmora::audio::OpenWaveStream(false, phwo ? &handle : nullptr, id, pwfx, callback, instance, flags);
    if (r == MMSYSERR_NOERROR && phwo && !(flags & WAVE_FORMAT_QUERY))
        *phwo = reinterpret_cast<HWAVEOUT>(handle);
    return r;
}

MMRESULT waveInOpen(HWAVEIN* phwi, UINT id, const WAVEFORMATEX* pwfx, DWORD_PTR callback, DWORD_PTR instance,
                    DWORD flags)
{
    HANDLE handle = nullptr;
    const MMRESULT r =
        halmora::audio::OpenWaveStream(true, phwi ? &handle : nullptr, id, pwfx, callback, instance, flags);
    if (r == MMSYSERR_NOERROR && phwi && !(flags & WAVE_FORMAT_QUERY))
    {
        *phwi = reinterpret_cast<HWAVEIN>(handle);
        // An input device records only after waveInStart.
        halmora::audio::WithWaveStream(handle,
                                       [](WaveStream& s)
                                       {
                                           s.SetPaused(true);
                                           return MMSYSERR_NOERROR;
                                       });
    }
    return r;
}

#define HALMORA_WAVE_CALL(handle, body)                                                                      \
    halmora::audio::WithWaveStream(reinterpret_cast<HANDLE>(handle), [&](WaveStream& s) -> MMRESULT { body; })

MMRESULT waveOutClose(HWAVEOUT hwo)
{
    return halmora::audio::CloseWaveStream(reinterpret_cast<HANDLE>(hwo));
}
MMRESULT waveInClose(HWAVEIN hwi)
{
    return halmora::audio::CloseWaveStream(reinterpret_cast<HANDLE>(hwi));
}
MMRESULT waveOutPrepareHeader(HWAVEOUT hwo, LPWAVEHDR pwh, UINT cbwh)
{
    return HALMORA_WAVE_CALL(hwo, return s.Prepare(pwh, cbwh));
}
MMRESULT waveOutUnprepareHeader(HWAVEOUT hwo, LPWAVEHDR pwh, UINT cbwh)
{
    return HALMORA_WAVE_CALL(hwo, return s.Unprepare(pwh, cbwh));
}
MMRESULT waveOutWrite(HWAVEOUT hwo, LPWAVEHDR pwh, UINT cbwh)
{
    return HALMORA_WAVE_CALL(hwo, return s.Queue(pwh, cbwh));
}
MMRESULT waveOutPause(HWAVEOUT hwo)
{
    return HALMORA_WAVE_CALL(hwo, s.SetPaused(true); return MMSYSERR_NOERROR);
}
MMRESULT waveOutRestart(HWAVEOUT hwo)
{
    return HALMORA_WAVE_CALL(hwo, s.SetPaused(false); return MMSYSERR_NOERROR);
}
MMRESULT waveOutReset(HWAVEOUT hwo)
{
    return HALMORA_WAVE_CALL(hwo, return s.Reset(true));
}
MMRESULT waveOutGetPosition(HWAVEOUT hwo, LPMMTIME pmmt, UINT cbmmt)
{
    return HALMORA_WAVE_CALL(hwo, return s.Position(pmmt, cbmmt));
}
MMRESULT waveInPrepareHeader(HWAVEIN hwi, LPWAVEHDR pwh, UINT cbwh)
{
    return HALMORA_WAVE_CALL(hwi, return s.Prepare(pwh, cbwh));
}
MMRESULT waveInUnprepareHeader(HWAVEIN hwi, LPWAVEHDR pwh, UINT cbwh)
{
    return HALMORA_WAVE_CALL(hwi, return s.Unprepare(pwh, cbwh));
}
MMRESULT waveInAddBuffer(HWAVEIN hwi, LPWAVEHDR pwh, UINT cbwh)
{
    return HALMORA_WAVE_CALL(hwi, return s.Queue(pwh, cbwh));
}
MMRESULT waveInStart(HWAVEIN hwi)
{
    return HALMORA_WAVE_CALL(hwi, s.SetPaused(false); return MMSYSERR_NOERROR);
}
MMRESULT waveInStop(HWAVEIN hwi)
{
    return HALMORA_WAVE_CALL(hwi, return s.Reset(false));
}
MMRESULT waveInReset(HWAVEIN hwi)
{
    return HALMORA_WAVE_CALL(hwi, return s.Reset(true));
}
MMRESULT waveInGetPosition(HWAVEIN hwi, LPMMTIME pmmt, UINT cbmmt)
{
    return HALMORA_WAVE_CALL(hwi, return s.Position(pmmt, cbmmt));
}

MMRESULT waveOutSetPitch(HWAVEOUT hwo, DWORD)
{
    static std::atomic<bool> logged{false};
    return HALMORA_WAVE_CALL(hwo, (void)s; halmora::audio::LogUnsupportedOnce(logged, "waveOutSetPitch");
                             return MMSYSERR_NOTSUPPORTED);
}
MMRESULT waveOutMessage(HWAVEOUT hwo, UINT, DWORD_PTR, DWORD_PTR)
{
    static std::atomic<bool> logged{false};
    return HALMORA_WAVE_CALL(hwo, (void)s; halmora::audio::LogUnsupportedOnce(logged, "waveOutMessage");
                             return MMSYSERR_NOTSUPPORTED);
}
MMRESULT waveInMessage(HWAVEIN hwi, UINT message, DWORD_PTR value, DWORD_PTR)
{
    static std::atomic<bool> logged{false};
    return HALMORA_WAVE_CALL(hwi,
                             // A simulated input answers input monitoring and the speed factor.
                             if (s.Kind() == "simulated" && (message == 16446 || message == 16439))
                             {
                                 halmora::audio::NoteWaveInDriverMessage(s.Name(), message, value);
                                 return MMSYSERR_NOERROR;
                             } halmora::audio::LogUnsupportedOnce(logged, "waveInMessage");
                             return MMSYSERR_NOTSUPPORTED);
}
#undef HALMORA_WAVE_CALL
