// What the device layer calls of the subsystems above it, one table per owner, each installed
// once at start-up by its owner (through the application). Until an owner is built its
// members are pending stand-ins that answer the neutral value (devices/pending.cpp).
//
// Threads: installed before the driver runs; read without a lock. Members marked "driver
// thread" are called on real-time threads and must neither allocate, block nor log.
#pragma once

#include "platform/audio/AsioDriver.h"
#include "platform/audio/WaveApi.h"
#include "platform/base/ServiceTable.h"
#include "platform/base/WinTypes.h"

#include <cstdint>

struct ProjektInfo;
struct SampleInfo;
struct RecordUnit;

namespace halmora
{
struct WaveOutUnit;

// One block of driver input for the record units (processing routine, record-input step).
struct AsioInputBlock
{
    int32_t blockLength;
    int32_t half;
    int32_t inputBuffers;                // buffers created for inputs
    const AsioBufferInfo* buffers;       // the engine's buffer infos, inputs first
    const AsioChannelInfo* channels;     // their channel infos (sample types)
    float* mixScratch;                   // the mix buffer
    float* workerScratch;                // worker buffer 0
    int32_t lostBufferCount;
    bool recordingRuns;                  // a recording runs (ASIO device mode)
    bool preRecordMode;                  // ASIO pre-record mode, not a dry pass
};

// A lost block while recording: where the record engine puts its "E%ld" markers. The
// driver's thread fills it; the main thread places the markers (see TakeLostBufferMark).
struct LostBufferMark
{
    int32_t unit = -1;        // record unit index
    int32_t errorNumber = 0;  // the "E%ld" number
    int64_t takeLength = 0;   // position in the take project
    int64_t projectPosition = -1; // position in the multitrack project, -1 none
};

// ---- the playback engine's entries the device layer calls ----------------------------------
// The engine sits below the device layer; this table holds its entries so that device tests can
// put their own in place (seams::Install, seams::ReplaceSlot). Every member's default is the
// engine's own function.
struct DeviceEngineServices
{
    // The completion entry of the playback engine: queues a finished block for the "Play"
    // worker (wakes it unless noWake). Any thread, real-time safe.
    void (*womDone)(HWAVEOUT device, WAVEHDR* header, int32_t noWake);
    // Renders the unit's next block into the header, prepares and writes it; bit 0: success.
    int32_t (*sendOneBuffer)(WaveOutUnit* unit, WAVEHDR* header, uint32_t flags);
    // Whether the project routes anything to an output device (1 without a project).
    int32_t (*isOutputDeviceUsedByProject)(ProjektInfo* project, int32_t output);
    // The render workers of the ASIO path: started when the driver loop starts (their count).
    int32_t (*startAsioRenderWorkers)();
    void (*stopAsioRenderWorkers)();
    int32_t (*asioRenderWorkerCount)();
    // Driver thread: wake the "Play" thread.
    void (*wakePlaybackThread)();
    // The disk cache's and the monitoring matrix's questions about tracks: not heard in
    // playback (mode -1 the renderer's test, 2 the monitoring mute); a track without audio
    // (video, folder, bus).
    int32_t (*isTrackSilent)(ProjektInfo* project, SampleInfo* track, int32_t mode);
    bool (*isNonAudioTrack)(const SampleInfo* track);
};

} // namespace halmora

template <> halmora::seams::ServiceTable<halmora::DeviceEngineServices>& halmora::seams::Storage<halmora::DeviceEngineServices>();

namespace halmora
{
inline const DeviceEngineServices& EngineServices() { return seams::Storage<DeviceEngineServices>().Get(); }
// The table back to the engine's own functions (tests).
void ResetDeviceServices();

// The driver's thread posts values, never texts in a shared buffer: message
// kDeviceStatusValueMessage goes to the main frame with the kind in wParam and the value in
// lParam; the main frame shows FormatDeviceStatusValue's text in status slot 2 (display
// parameter 0x90002, as status message 1144 has it).
constexpr UINT kDeviceStatusValueMessage = 0x8D01;
constexpr WPARAM kStatusLostAsioBuffer = 1; // "Lost ASIO Buffer: %ld"
constexpr WPARAM kStatusPing = 2;           // "Ping: %ld"
constexpr WPARAM kDeviceStatusDisplay = 0x90002;
void FormatDeviceStatusValue(WPARAM kind, LPARAM value, char* buffer, int32_t size);
// Lost blocks while recording: the driver's thread queues the marker positions and posts
// kLostBufferMarkMessage to the main frame, which calls PlaceQueuedLostBufferMarks (main
// thread: hands each queued mark to the record engine and then posts message 1145 (0, 1)).
constexpr UINT kLostBufferMarkMessage = 0x8D02;
bool QueueLostBufferMark(const LostBufferMark& mark); // driver thread; false when full
int32_t PlaceQueuedLostBufferMarks();

// Posts to the main frame (any thread; real-time threads through the deferred ring).
void PostToMainFrame(UINT message, WPARAM wParam, LPARAM lParam);
} // namespace halmora
