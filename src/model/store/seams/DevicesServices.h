// What the data model and the playback engine ask of the audio device layer and its disk cache:
// the cache's reading of samples, the busy count, the overview worker, the device counts and
// initialisers of start-up, and the low-latency monitoring. The device layer installs its functions at
// start-up (app/EngineWiring); until then each slot is a pending stand-in.
#pragma once

#include "platform/base/ServiceTable.h"
#include "platform/base/WinTypes.h"

#include <cstdint>

struct ProjektInfo;
struct SampleInfo;
class CacheWriter;

namespace halmora::seams
{
struct DevicesServices
{
    // ---- start-up -------------------------------------------------------------------------------
    // The numbers of wave input and output devices.
    void (*countWaveDevices)(LONG* inputs, LONG* outputs);
    // Clears and numbers the audio-out unit records.
    void (*initDeviceUnits)();
    // The engine's start: multichannel playback and recording of the multimedia devices, the
    // output port lists, the "Play" thread and the "Cache" thread.
    void (*startEngine)();

    // ---- disk cache -----------------------------------------------------------------------------
    // The calling thread is the overview worker (never cancelled). Any thread.
    bool (*isOverviewWorker)();
    // Marks a sample for re-reading by the disk cache (mode 1 builds comparison data).
    void (*requestCacheRefresh)(ProjektInfo* projekt, SampleInfo* track, int32_t mode);
    // Removes the sample's blocks from the streaming cache.
    void (*releaseSampleReadAhead)(SampleInfo* sample);
    // A track or channel that goes: its cached segments, its unbuffered handle and what the
    // record cache holds of it (before its file record goes).
    void (*releaseSampleCache)(SampleInfo* sample);
    // Computes a channel's overview over `length` level-1 entries (the overview builder).
    void (*buildSampleOverview)(ProjektInfo* projekt, SampleInfo* channel, int64_t length);
    // Raises or lowers the program-wide busy count.
    void (*changeBusyCount)(int32_t delta);
    // Moves the cache's read position.
    void (*cacheMoveReadPosition)(ProjektInfo* projekt, int64_t position);
    // Re-initialises the read cache of a wave project's tracks.
    void (*cacheReinitProjectTracks)(ProjektInfo* projekt);
    // Waits while the overview builder is inside the project (it leaves between its steps);
    // before a project changes or is deleted. Not on the overview builder's thread.
    void (*waitForProjectDrawing)(ProjektInfo* projekt);
    // Queues bytes of a file writer for a position of the file it stands for (the file formats'
    // writers while recording or bouncing); the bytes queued, -1 when they could not be.
    int64_t (*recordCacheWrite)(CacheWriter* writer, const void* data, int32_t size, int64_t position);

    // ---- monitoring -----------------------------------------------------------------------------
    // Rebuilds the low-latency monitoring matrix.
    void (*updateMonitoringMatrix)(ProjektInfo* projekt, int32_t reason);
};

template <> ServiceTable<DevicesServices>& Storage<DevicesServices>();
inline const DevicesServices& Devices()
{
    return Storage<DevicesServices>().Get();
}
} // namespace halmora::seams
