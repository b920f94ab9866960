// The program's own drivers of the low-latency model, one class each, all served by the
// library kAsioDriverModuleName in the program's module folder: a simulated device (the
// default on a machine without sound hardware), a client of a JACK server and an ALSA device.
// Beside the driver interface their objects speak IAsioDriverControl, through which the
// settings of a class are given and tests drive the simulated clock.
#pragma once

#include "platform/audio/AsioDriver.h"

#include <cstdint>

constexpr CLSID CLSID_HalmoraSimulatedAsio = {0x3b8f02d1, 0x6c4e, 0x4f0a, {0x91, 0x7d, 0x2e, 0x55, 0x0c, 0x41, 0xa1, 0x01}};
constexpr CLSID CLSID_HalmoraJackAsio = {0x3b8f02d1, 0x6c4e, 0x4f0a, {0x91, 0x7d, 0x2e, 0x55, 0x0c, 0x41, 0xa1, 0x02}};
constexpr CLSID CLSID_HalmoraAlsaAsio = {0x3b8f02d1, 0x6c4e, 0x4f0a, {0x91, 0x7d, 0x2e, 0x55, 0x0c, 0x41, 0xa1, 0x03}};
constexpr IID IID_IAsioDriverControl = {0x3b8f02d1, 0x6c4e, 0x4f0a, {0x91, 0x7d, 0x2e, 0x55, 0x0c, 0x41, 0xa1, 0x10}};

constexpr const char* kAsioDriverModuleName = "halmora_asio.so";

// Settings (keys and text values); a class keeps them for every driver object it makes, and
// a running driver reads those marked "now" at once:
//   all       inputs, outputs (channel counts), buffer (preferred size in frames), rate,
//             name (the name the driver reports)
//   simulated minBuffer, maxBuffer, granularity, sampleType (both directions), inputType,
//             outputType, inputLatency, outputLatency, clock ("manual" or "paced"),
//             inputFile (a WAV file whose channels feed the inputs in order), loopbackDelay
//             (frames; outputs come back on the inputs of the same number after this delay
//             plus inputLatency and outputLatency, -1 off),
//             captureFrames (frames of every output kept for ReadCaptured), timeCode (first
//             time-code sample reported with every block, -1 none), droppedBufferAnswer (the
//             answer to future selector 0x520001, 0 none), controlPanel (0 none),
//             fail.<operation> (the error an operation returns), throw.<operation> (1: it
//             throws), rate.now and buffer.now (the device changes behind the host's back),
//             stallMs.now (the next period starts that much later)
//   jack      server (server name), client (client name)
//   alsa      playback, capture (PCM names), format ("S16_LE" or "S32_LE")
// Operation names: init, start, stop, getChannels, getLatencies, getBufferSize,
// getSampleRate, setSampleRate, getChannelInfo, createBuffers, disposeBuffers,
// getSamplePosition, outputReady, future.
struct IAsioDriverControl : IUnknown
{
    virtual HRESULT SetSetting(const char* key, const char* value) = 0;
    // Back to the built-in settings.
    virtual HRESULT ClearSettings() = 0;
    // Manual clock: the running driver runs `count` periods on its own thread; returns how
    // many ran before it stopped.
    virtual int32_t RunPeriods(int32_t count) = 0;
    // Calls the host's message callback of the running driver (on the calling thread) and
    // returns its answer; 0 without a running host.
    virtual int32_t SendHostMessage(int32_t selector, int32_t value) = 0;
    // What the outputs of the simulated device played, in the output sample type: frames
    // kept, and a copy of one channel's frames (returns the bytes copied).
    virtual int64_t CapturedFrames() = 0;
    virtual int64_t ReadCaptured(int32_t channel, int64_t firstFrame, int64_t frames, void* out) = 0;
    // Writes the captured outputs firstChannel .. firstChannel + channels - 1 as a WAV file.
    virtual HRESULT WriteCapturedWav(const char* path, int32_t firstChannel, int32_t channels) = 0;
    // Driver objects of the class alive now.
    virtual int32_t LiveInstances() = 0;
    // The host's direct-monitoring calls (future selector kAsioSetInputMonitor) since the last
    // take, oldest first; returns how many were copied, and forgets them all.
    virtual int32_t TakeInputMonitorCalls(AsioInputMonitor* out, int32_t capacity) = 0;

protected:
    ~IAsioDriverControl() = default;
};
