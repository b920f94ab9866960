// One back-end core under both faces of the audio stand-in (the driver model of
// AsioDriver.h and the wave functions of WaveApi.h): a device that runs periods of a fixed
// number of frames on its own thread and hands each period's planar input and output buffers
// to a callback. Three kinds: "simulated" (a clock in this process: stepped by hand or paced
// in real time; inputs from WAV data, loop-back or silence; outputs kept for inspection),
// "jack" (a client of a JACK server) and "alsa" (an ALSA PCM pair).
//
// Threads: Open, Start, Stop and Close from one control thread; the callback runs on the
// device's thread. Stop returns only after the last callback has returned.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>

namespace halmora::audio
{
// Text settings by key (see AsioDriverClasses.h for the keys of each kind).
class BackendSettings
{
public:
    void Set(const std::string& key, const std::string& value) { values_[key] = value; }
    void Clear() { values_.clear(); }
    bool Has(const std::string& key) const { return values_.count(key) != 0; }
    std::string Text(const std::string& key, const std::string& fallback) const;
    int64_t Int(const std::string& key, int64_t fallback) const;
    double Real(const std::string& key, double fallback) const;
    const std::map<std::string, std::string>& Values() const { return values_; }

private:
    std::map<std::string, std::string> values_;
};

struct BackendFormat
{
    double rate = 48000.0;
    int32_t frames = 256; // the preferred period
    int32_t minFrames = 64, maxFrames = 4096, granularity = -1;
    int32_t inputs = 2, outputs = 2;
    int32_t inputType = 19, outputType = 19; // the driver model's sample types
    int32_t inputLatency = 256, outputLatency = 256;
};

struct BackendPeriod
{
    const uint8_t* const* inputs; // one buffer per input channel, `frames` samples each
    uint8_t* const* outputs;      // one per output channel; zeroed before the callback
    int32_t frames;
    int64_t samplePosition;       // frames run before this period
    int64_t systemTimeNs;         // monotonic clock at the period's start
};
using BackendPeriodFn = void (*)(void* user, const BackendPeriod& period);

// Something the device did by itself that its user should hear about.
enum class BackendEvent
{
    ResetNeeded,  // its period or rate changed
    Gone,         // the server or device went away
};
using BackendEventFn = void (*)(void* user, BackendEvent event);

class AudioBackend
{
public:
    virtual ~AudioBackend() = default;

    // Opens the device for the settings; false with a reason.
    virtual bool Open(const BackendSettings& settings, std::string* error) = 0;
    virtual const BackendFormat& Format() const = 0;
    // Starts periods of `frames` frames (the device may insist on its own period: then false).
    virtual bool Start(int32_t frames, BackendPeriodFn fn, void* user, std::string* error) = 0;
    virtual void Stop() = 0;
    virtual void Close() = 0;
    virtual bool Running() const = 0;
    // Frames run since the start, and the monotonic time of the last period's start.
    virtual int64_t SamplePosition() const = 0;
    virtual int64_t SystemTimeNs() const = 0;
    virtual std::string ChannelName(bool input, int32_t channel) const;
    // A new rate while stopped or running; false when the device cannot take it.
    virtual bool SetRate(double rate);
    void SetEventSink(BackendEventFn fn, void* user)
    {
        eventFn_ = fn;
        eventUser_ = user;
    }

    // The simulated kind only: run periods by hand; settings that change a running device;
    // what the outputs played.
    virtual int32_t RunPeriods(int32_t count);
    virtual void ApplyLiveSetting(const std::string& key, const std::string& value);
    virtual int64_t CapturedFrames() const;
    virtual int64_t ReadCaptured(int32_t channel, int64_t firstFrame, int64_t frames, void* out) const;

protected:
    void Notify(BackendEvent event)
    {
        if (eventFn_) eventFn_(eventUser_, event);
    }

private:
    BackendEventFn eventFn_ = nullptr;
    void* eventUser_ = nullptr;
};

// "simulated", "jack" or "alsa"; null for another name.
std::unique_ptr<AudioBackend> MakeAudioBackend(const std::string& kind);

// Whether a JACK server answers (the default server, or the one named) / an ALSA PCM opens.
bool JackServerAnswers(const std::string& server);
bool AlsaPcmOpens(const std::string& name, bool capture);
} // namespace halmora::audio
