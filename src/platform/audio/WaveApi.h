// The multimedia wave functions: output and input devices, blocks handed over in wave headers,
// completion by callback function, window or thread message or event, positions in samples,
// bytes or milliseconds, formats plain or extensible. Every device runs over the back-end core
// (core/AudioBackend.h); which devices exist is decided once (a JACK server that answers, the
// ALSA "default" device, else one simulated device) or set by SetWaveOutDevices /
// SetWaveInDevices.
//
// Threads: any thread. Completion callbacks run on the device's thread (or on the thread that
// resets the device), in the order the blocks finished; a callback may write the next block.
// The device's thread takes no lock: writing a prepared block (waveOutWrite, waveInAddBuffer),
// preparing one and reading the position neither lock nor allocate, so the "Play" thread
// calls them. A reset, pause or close is for other threads (a reset waits for a running
// period to end).
#pragma once

#include "platform/audio/core/AudioBackend.h"
#include "platform/base/WinTypes.h"
#include "platform/files/MmSystemErrors.h"

#include <string>
#include <vector>

constexpr MMRESULT MMSYSERR_BADDEVICEID = 2;
constexpr MMRESULT MMSYSERR_NOTENABLED = 3;
constexpr MMRESULT MMSYSERR_ALLOCATED = 4;
constexpr MMRESULT MMSYSERR_NODRIVER = 6;
constexpr MMRESULT MMSYSERR_NOTSUPPORTED = 8;
constexpr MMRESULT WAVERR_BADFORMAT = 32;
constexpr MMRESULT WAVERR_STILLPLAYING = 33;
constexpr MMRESULT WAVERR_UNPREPARED = 34;
constexpr MMRESULT WAVERR_SYNC = 35;

constexpr UINT WAVE_MAPPER = static_cast<UINT>(-1);
constexpr DWORD WAVE_FORMAT_QUERY = 0x0001;
constexpr DWORD WAVE_ALLOWSYNC = 0x0002;
constexpr DWORD WAVE_MAPPED = 0x0004;
constexpr DWORD WAVE_FORMAT_DIRECT = 0x0008;

constexpr DWORD CALLBACK_TYPEMASK = 0x00070000;
constexpr DWORD CALLBACK_NULL = 0x00000000;
constexpr DWORD CALLBACK_WINDOW = 0x00010000;
constexpr DWORD CALLBACK_TASK = 0x00020000;
constexpr DWORD CALLBACK_THREAD = CALLBACK_TASK;
constexpr DWORD CALLBACK_FUNCTION = 0x00030000;
constexpr DWORD CALLBACK_EVENT = 0x00050000;

constexpr UINT MM_WOM_OPEN = 0x3BB;
constexpr UINT MM_WOM_CLOSE = 0x3BC;
constexpr UINT MM_WOM_DONE = 0x3BD;
constexpr UINT MM_WIM_OPEN = 0x3BE;
constexpr UINT MM_WIM_CLOSE = 0x3BF;
constexpr UINT MM_WIM_DATA = 0x3C0;
constexpr UINT WOM_OPEN = MM_WOM_OPEN;
constexpr UINT WOM_CLOSE = MM_WOM_CLOSE;
constexpr UINT WOM_DONE = MM_WOM_DONE;
constexpr UINT WIM_OPEN = MM_WIM_OPEN;
constexpr UINT WIM_CLOSE = MM_WIM_CLOSE;
constexpr UINT WIM_DATA = MM_WIM_DATA;

constexpr DWORD WHDR_DONE = 0x01;
constexpr DWORD WHDR_PREPARED = 0x02;
constexpr DWORD WHDR_BEGINLOOP = 0x04;
constexpr DWORD WHDR_ENDLOOP = 0x08;
constexpr DWORD WHDR_INQUEUE = 0x10;

struct WAVEHDR
{
    LPSTR lpData;
    DWORD dwBufferLength;
    DWORD dwBytesRecorded;
    DWORD_PTR dwUser;
    DWORD dwFlags;
    DWORD dwLoops;
    WAVEHDR* lpNext;    // the device's own link while the block is queued
    DWORD_PTR reserved; // the device's offset into the block
};
using LPWAVEHDR = WAVEHDR*;
static_assert(sizeof(WAVEHDR) == 48);

using MMVERSION = UINT;
constexpr DWORD WAVECAPS_PITCH = 0x0001;
constexpr DWORD WAVECAPS_SAMPLEACCURATE = 0x0020;
constexpr DWORD WAVE_FORMAT_4S16 = 0x00000800;
constexpr DWORD WAVE_FORMAT_48S16 = 0x00008000;
constexpr DWORD WAVE_FORMAT_96S16 = 0x00080000;

struct WAVEOUTCAPSA
{
    WORD wMid;
    WORD wPid;
    MMVERSION vDriverVersion;
    CHAR szPname[32];
    DWORD dwFormats;
    WORD wChannels;
    WORD wReserved1;
    DWORD dwSupport;
};
struct WAVEINCAPSA
{
    WORD wMid;
    WORD wPid;
    MMVERSION vDriverVersion;
    CHAR szPname[32];
    DWORD dwFormats;
    WORD wChannels;
    WORD wReserved1;
};
using WAVEOUTCAPS = WAVEOUTCAPSA;
using WAVEINCAPS = WAVEINCAPSA;

constexpr UINT TIME_MS = 0x0001;
constexpr UINT TIME_SAMPLES = 0x0002;
constexpr UINT TIME_BYTES = 0x0004;
constexpr UINT TIME_SMPTE = 0x0008;
constexpr UINT TIME_MIDI = 0x0010;
constexpr UINT TIME_TICKS = 0x0020;

#pragma pack(push, 1)
struct MMTIME
{
    UINT wType;
    union
    {
        DWORD ms;
        DWORD sample;
        DWORD cb;
        DWORD ticks;
        struct
        {
            BYTE hour, min, sec, frame, fps, dummy, pad[2];
        } smpte;
        struct
        {
            DWORD songptrpos;
        } midi;
    } u;
};
#pragma pack(pop)
using LPMMTIME = MMTIME*;

// The form of a CALLBACK_FUNCTION callback of both directions.
using WAVECALLBACK = void (*)(HANDLE device, UINT message, DWORD_PTR instance, DWORD_PTR param1, DWORD_PTR param2);

UINT waveOutGetNumDevs();
MMRESULT waveOutGetDevCapsA(UINT_PTR uDeviceID, WAVEOUTCAPSA* pwoc, UINT cbwoc);
MMRESULT waveOutOpen(HWAVEOUT* phwo, UINT uDeviceID, const WAVEFORMATEX* pwfx, DWORD_PTR dwCallback,
                     DWORD_PTR dwInstance, DWORD fdwOpen);
// WAVERR_STILLPLAYING while blocks are queued.
MMRESULT waveOutClose(HWAVEOUT hwo);
MMRESULT waveOutPrepareHeader(HWAVEOUT hwo, LPWAVEHDR pwh, UINT cbwh);
MMRESULT waveOutUnprepareHeader(HWAVEOUT hwo, LPWAVEHDR pwh, UINT cbwh);
MMRESULT waveOutWrite(HWAVEOUT hwo, LPWAVEHDR pwh, UINT cbwh);
MMRESULT waveOutPause(HWAVEOUT hwo);
MMRESULT waveOutRestart(HWAVEOUT hwo);
// Returns every queued block as done (WOM_DONE in queue order, before it returns unless it is
// called from a callback) and sets the position to 0; a paused device stays paused.
MMRESULT waveOutReset(HWAVEOUT hwo);
MMRESULT waveOutGetPosition(HWAVEOUT hwo, LPMMTIME pmmt, UINT cbmmt);
// No device here changes its pitch: MMSYSERR_NOTSUPPORTED.
MMRESULT waveOutSetPitch(HWAVEOUT hwo, DWORD dwPitch);
// Driver messages: none is known here (MMSYSERR_NOTSUPPORTED).
MMRESULT waveOutMessage(HWAVEOUT hwo, UINT uMsg, DWORD_PTR dw1, DWORD_PTR dw2);

UINT waveInGetNumDevs();
MMRESULT waveInGetDevCapsA(UINT_PTR uDeviceID, WAVEINCAPSA* pwic, UINT cbwic);
MMRESULT waveInOpen(HWAVEIN* phwi, UINT uDeviceID, const WAVEFORMATEX* pwfx, DWORD_PTR dwCallback, DWORD_PTR dwInstance,
                    DWORD fdwOpen);
MMRESULT waveInClose(HWAVEIN hwi);
MMRESULT waveInPrepareHeader(HWAVEIN hwi, LPWAVEHDR pwh, UINT cbwh);
MMRESULT waveInUnprepareHeader(HWAVEIN hwi, LPWAVEHDR pwh, UINT cbwh);
MMRESULT waveInAddBuffer(HWAVEIN hwi, LPWAVEHDR pwh, UINT cbwh);
MMRESULT waveInStart(HWAVEIN hwi);
// Returns the block being filled (with what it holds); empty blocks stay queued.
MMRESULT waveInStop(HWAVEIN hwi);
MMRESULT waveInReset(HWAVEIN hwi);
MMRESULT waveInGetPosition(HWAVEIN hwi, LPMMTIME pmmt, UINT cbmmt);
MMRESULT waveInMessage(HWAVEIN hwi, UINT uMsg, DWORD_PTR dw1, DWORD_PTR dw2);

inline MMRESULT waveOutGetDevCaps(UINT_PTR id, WAVEOUTCAPSA* caps, UINT size) { return waveOutGetDevCapsA(id, caps, size); }
inline MMRESULT waveInGetDevCaps(UINT_PTR id, WAVEINCAPSA* caps, UINT size) { return waveInGetDevCapsA(id, caps, size); }

namespace halmora::audio
{
// One wave device: its name, the back-end kind and settings it runs on, the most channels
// it takes and whether it takes the extensible format (needed for more than two channels).
// Settings beyond those of the kind: "captureFile" (simulated outputs: the WAV file written
// when the device closes), "autoconnect" (jack: 1 connects to the physical ports), "bits"
// and "rates" (the sample widths and rates the device takes, as a list like "16 24"; without
// them every width and rate the wave formats allow).
struct WaveDeviceSpec
{
    std::string name;
    std::string kind = "simulated";
    int32_t channels = 2;
    bool extensible = true;
    BackendSettings settings;
};
// Main thread, while no device is open: the devices from now on (an empty list: none).
void SetWaveOutDevices(const std::vector<WaveDeviceSpec>& devices);
void SetWaveInDevices(const std::vector<WaveDeviceSpec>& devices);
// Forgets the lists, so that the next use looks for devices again.
void ResetWaveDevices();

// An open device on a simulated back-end with the manual clock: runs `count` periods;
// returns how many ran. What an output device played so far (frames, and one channel's
// samples in the format it was opened with, bytes copied).
// Frames the open output device plays per period (each period takes that many frames of the
// queued blocks at once); 0 for a handle that is not an open device.
int32_t WaveOutPeriodFrames(HWAVEOUT device);
int32_t RunWaveOutPeriods(HWAVEOUT device, int32_t count);
int32_t RunWaveInPeriods(HWAVEIN device, int32_t count);
int64_t CapturedWaveOutFrames(HWAVEOUT device);
int64_t ReadCapturedWaveOut(HWAVEOUT device, int32_t channel, int64_t firstFrame, int64_t frames, void* out);
// The driver messages a simulated input device answered (16446 input monitoring, 16439 speed
// factor), oldest first, and forgotten with the take.
struct WaveDriverMessage
{
    std::string device;
    UINT message;
    DWORD_PTR value;
};
std::vector<WaveDriverMessage> TakeWaveInDriverMessages();
} // namespace halmora::audio
