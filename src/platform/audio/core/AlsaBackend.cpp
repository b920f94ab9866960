// An ALSA PCM pair: capture and playback opened by name (either may be absent), interleaved
// 16- or 32-bit integer samples, blocking transfers on one thread: read a period, hand it to
// the callback, write the result. The device paces the thread; a PCM that does not (the
// "null" plugin) runs as fast as the thread can.
#include "platform/audio/core/AudioBackend.h"

#include "platform/audio/AsioDriver.h"
#include "platform/base/Realtime.h"
#include "platform/audio/core/SampleFormat.h"

#include <alsa/asoundlib.h>

#include <atomic>
#include <cstring>
#include <thread>
#include <time.h>
#include <vector>

namespace halmora::audio
{
namespace
{
// ALSA writes its complaints to stderr; a probe or a failed open reports through its result.
void AlsaQuietErrors(const char*, int, const char*, int, const char*, ...) {}

bool AlsaConfigure(snd_pcm_t* pcm, snd_pcm_format_t format, int32_t channels, double* rate, int32_t* frames,
                   std::string* error)
{
    snd_pcm_hw_params_t* hw = nullptr;
    snd_pcm_hw_params_alloca(&hw);
    unsigned int r = static_cast<unsigned int>(*rate);
    snd_pcm_uframes_t period = static_cast<snd_pcm_uframes_t>(*frames);
    snd_pcm_uframes_t buffer = period * 4;
    int dir = 0;
    if (snd_pcm_hw_params_any(pcm, hw) < 0 ||
        snd_pcm_hw_params_set_access(pcm, hw, SND_PCM_ACCESS_RW_INTERLEAVED) < 0 ||
        snd_pcm_hw_params_set_format(pcm, hw, format) < 0 ||
        snd_pcm_hw_params_set_channels(pcm, hw, static_cast<unsigned int>(channels)) < 0 ||
        snd_pcm_hw_params_set_rate_near(pcm, hw, &r, &dir) < 0 ||
        snd_pcm_hw_params_set_period_size_near(pcm, hw, &period, &dir) < 0 ||
        snd_pcm_hw_params_set_buffer_size_near(pcm, hw, &buffer) < 0 || snd_pcm_hw_params(pcm, hw) < 0)
    {
        if (error) *error = std::string("the ALSA device refuses the format: ") + snd_pcm_name(pcm);
        return false;
    }
    *rate = r;
    *frames = static_cast<int32_t>(period);
    return true;
}

class AlsaBackend final : public AudioBackend
{
public:
    ~AlsaBackend() override { Close(); }

    bool Open(const BackendSettings& s, std::string* error) override
    {
        Close();
        snd_lib_error_set_handler(&AlsaQuietErrors);
        format_ = BackendFormat{};
        format_.inputs = static_cast<int32_t>(s.Int("inputs", 2));
        format_.outputs = static_cast<int32_t>(s.Int("outputs", 2));
        format_.rate = s.Real("rate", 48000.0);
        format_.frames = static_cast<int32_t>(s.Int("buffer", 256));
        const bool wide = s.Text("format", "S32_LE") != "S16_LE";
        format_.inputType = format_.outputType = wide ? kAsioInt32Lsb : kAsioInt16Lsb;
        alsaFormat_ = wide ? SND_PCM_FORMAT_S32_LE : SND_PCM_FORMAT_S16_LE;
        const std::string playback = s.Text("playback", "default");
        const std::string capture = s.Text("capture", "default");
        if (format_.outputs > 0 && snd_pcm_open(&playback_, playback.c_str(), SND_PCM_STREAM_PLAYBACK, 0) < 0)
        {
            playback_ = nullptr;
            if (error) *error = "the ALSA playback device does not open: " + playback;
            return false;
        }
        if (format_.inputs > 0 && snd_pcm_open(&capture_, capture.c_str(), SND_PCM_STREAM_CAPTURE, 0) < 0)
        {
            capture_ = nullptr;
            Close();
            if (error) *error = "the ALSA capture device does not open: " + capture;
            return false;
        }
        int32_t frames = format_.frames;
        if ((playback_ && !AlsaConfigure(playback_, alsaFormat_, format_.outputs, &format_.rate, &frames, error)) ||
            (capture_ && !AlsaConfigure(capture_, alsaFormat_, format_.inputs, &format_.rate, &frames, error)))
        {
            Close();
            return false;
        }
        format_.frames = format_.minFrames = format_.maxFrames = frames;
        format_.granularity = 0;
        format_.inputLatency = format_.outputLatency = frames;
        return true;
    }

    const BackendFormat& Format() const override { return format_; }

    bool Start(int32_t frames, BackendPeriodFn fn, void* user, std::string* error) override
    {
        Stop();
        if (frames != format_.frames)
        {
            if (error) *error = "the ALSA device runs another period";
            return false;
        }
        const int32_t bytes = SampleTypeBytes(format_.inputType);
        inputs_.assign(static_cast<size_t>(format_.inputs), std::vector<uint8_t>(static_cast<size_t>(frames * bytes)));
        outputs_.assign(static_cast<size_t>(format_.outputs), std::vector<uint8_t>(static_cast<size_t>(frames * bytes)));
        inPtrs_.clear();
        outPtrs_.clear();
        for (auto& b : inputs_) inPtrs_.push_back(b.data());
        for (auto& b : outputs_) outPtrs_.push_back(b.data());
        interleavedIn_.assign(static_cast<size_t>(frames * bytes * format_.inputs), 0);
        interleavedOut_.assign(static_cast<size_t>(frames * bytes * format_.outputs), 0);
        fn_ = fn;
        user_ = user;
        position_.store(0);
        stop_.store(false);
        if (playback_) snd_pcm_prepare(playback_);
        if (capture_) snd_pcm_prepare(capture_);
        running_.store(true);
        thread_ = std::thread([this] { Run(); });
        return true;
    }

    void Stop() override
    {
        stop_.store(true);
        if (thread_.joinable())
            thread_.join();
        running_.store(false);
        if (playback_) snd_pcm_drop(playback_);
        if (capture_) snd_pcm_drop(capture_);
    }

    void Close() override
    {
        Stop();
        if (playback_) snd_pcm_close(playback_);
        if (capture_) snd_pcm_close(capture_);
        playback_ = capture_ = nullptr;
    }

    bool Running() const override { return running_.load(); }
    int64_t SamplePosition() const override { return position_.load(); }
    int64_t SystemTimeNs() const override { return periodTime_.load(); }

private:
    void Run()
    {
        const int32_t frames = format_.frames;
        const int32_t bytes = SampleTypeBytes(format_.inputType);
        while (!stop_.load())
        {
            if (capture_ && !Transfer(capture_, interleavedIn_.data(), frames, false))
                break;
            for (int32_t c = 0; c < format_.inputs; ++c)
                for (int32_t f = 0; f < frames; ++f)
                    std::memcpy(inputs_[static_cast<size_t>(c)].data() + f * bytes,
                                interleavedIn_.data() + (f * format_.inputs + c) * bytes, static_cast<size_t>(bytes));
            for (auto& b : outputs_)
                std::memset(b.data(), 0, b.size());
            timespec ts{};
            clock_gettime(CLOCK_MONOTONIC, &ts);
            periodTime_.store(static_cast<int64_t>(ts.tv_sec) * 1000000000 + ts.tv_nsec);
            const int64_t pos = position_.load();
            const BackendPeriod period{inPtrs_.data(), outPtrs_.data(), frames, pos, periodTime_.load()};
            {
                const rt::RealtimeSection section;
                fn_(user_, period);
            }
            for (int32_t c = 0; c < format_.outputs; ++c)
                for (int32_t f = 0; f < frames; ++f)
                    std::memcpy(interleavedOut_.data() + (f * format_.outputs + c) * bytes,
                                outputs_[static_cast<size_t>(c)].data() + f * bytes, static_cast<size_t>(bytes));
            if (playback_ && !Transfer(playback_, interleavedOut_.data(), frames, true))
                break;
            position_.store(pos + frames);
        }
        running_.store(false);
    }

    // Moves a whole period, recovering from over- and underruns; false when the device
    // failed or has nothing more to give.
    bool Transfer(snd_pcm_t* pcm, uint8_t* data, int32_t frames, bool write)
    {
        const int32_t frameBytes = SampleTypeBytes(format_.inputType) * (write ? format_.outputs : format_.inputs);
        int32_t done = 0;
        while (done < frames && !stop_.load())
        {
            const snd_pcm_sframes_t n =
                write ? snd_pcm_writei(pcm, data + done * frameBytes, static_cast<snd_pcm_uframes_t>(frames - done))
                      : snd_pcm_readi(pcm, data + done * frameBytes, static_cast<snd_pcm_uframes_t>(frames - done));
            if (n > 0)
                done += static_cast<int32_t>(n);
            else if (n == 0 || snd_pcm_recover(pcm, static_cast<int>(n), 1) < 0)
                return false;
        }
        return done == frames;
    }

    BackendFormat format_;
    snd_pcm_format_t alsaFormat_ = SND_PCM_FORMAT_S32_LE;
    snd_pcm_t* playback_ = nullptr;
    snd_pcm_t* capture_ = nullptr;
    std::vector<std::vector<uint8_t>> inputs_, outputs_;
    std::vector<const uint8_t*> inPtrs_;
    std::vector<uint8_t*> outPtrs_;
    std::vector<uint8_t> interleavedIn_, interleavedOut_;
    BackendPeriodFn fn_ = nullptr;
    void* user_ = nullptr;
    std::thread thread_;
    std::atomic<bool> stop_{false}, running_{false};
    std::atomic<int64_t> position_{0}, periodTime_{0};
};
} // namespace

std::unique_ptr<AudioBackend> MakeAlsaBackend() { return std::make_unique<AlsaBackend>(); }

bool AlsaPcmOpens(const std::string& name, bool capture)
{
    snd_lib_error_set_handler(&AlsaQuietErrors);
    snd_pcm_t* pcm = nullptr;
    if (snd_pcm_open(&pcm, name.c_str(), capture ? SND_PCM_STREAM_CAPTURE : SND_PCM_STREAM_PLAYBACK,
                     SND_PCM_NONBLOCK) < 0)
        return false;
    snd_pcm_close(pcm);
    return true;
}
} // namespace halmora::audio
