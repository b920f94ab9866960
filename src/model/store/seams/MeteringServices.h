// What the data model, the render engine and the file formats ask of the metering engine: the
// meter feeds and the loudness of a project for broadcast-wave headers. Installed at start-up
// (app/EngineWiring); pending stand-ins until then. Main thread, except the feeds.
#pragma once

#include "platform/base/ServiceTable.h"
#include "platform/base/WinTypes.h"

#include <cstdint>

struct ProjektInfo;
struct RecordUnit;

namespace halmora::seams
{
// The fields of an audio-out unit the metering feed reads, for one played block.
struct MeterPlayUnit
{
    const ProjektInfo* project = nullptr;
    int32_t projectKind = 0;           // 1 wave project
    int32_t channels = 2;
    int32_t blockFrames = 0;           // the unit's block size
    int64_t blockPosition = 0;         // position of the current block
    int32_t latencyOffset = 0;         // latency offset of the current block
    int64_t lastCompletedPosition = 0; // position of the last completed block (-1 or 0 at the start)
    int32_t sampleFormat = 16;         // 0, 4, 5, 16, or 17 the render engine's floats (full scale 32768)
    int32_t deviceIndex = -1;          // negative: the output has no device
    int32_t outputIndex = 0;
    int32_t masterOutput = 0;          // the output of the project's master channel
};

struct MeteringServices
{
    // The metering engine lets go of a project (deletion).
    void (*releaseMeteringProject)(ProjektInfo* projekt);
    // Playback prepares the project: it becomes the playback meters' source (its meter
    // selection applied). True when the source changed.
    bool (*bindMeteringProject)(ProjektInfo* projekt);
    // Output starts: the playback meters' next block may restart their ring.
    void (*armMeteringPlaybackStart)();
    // A project file was opened: the meters bind it and follow its shown track.
    void (*rebindMeteringTrack)(ProjektInfo* projekt, bool redrawAll);
    // A visualisation event.
    void (*meteringEvent)(int32_t event);
    // Render threads: a played block (track -1 for the unit's output; format -1: the render
    // format) to the playback engine's ring. Never waits or allocates; the frames written.
    int32_t (*feedPlayUnit)(const MeterPlayUnit* unit, const void* data, int32_t frames, int32_t track,
                            int32_t offset, int64_t position, int32_t format);
    // Device threads: a recorded block of a record unit, for the track the meters show (feeds: the
    // unit is the lead unit or unit 0). Real-time safe.
    void (*feedRecordMeters)(RecordUnit* unit, const uint8_t* data, int32_t bytes, bool feeds);
    // Driver thread: the mix of the metered output pair for one ASIO block. Real-time safe.
    void (*feedDeviceMeters)(int32_t pair, const float* mix, int32_t frames);
    // The output pair the meters show; -1 none. Any thread.
    int32_t (*meteredDevicePair)();
    // The loudness of a project into the five fields of a bext chunk (value, range, true peak,
    // momentary and short-term maximum, in the chunk's units): 0 measured, 1 cancelled by the
    // user, -1 failed.
    int32_t (*measureProjectLoudness)(ProjektInfo* projekt, SHORT fields[5]);
};

template <> ServiceTable<MeteringServices>& Storage<MeteringServices>();
inline const MeteringServices& Metering()
{
    return Storage<MeteringServices>().Get();
}
} // namespace halmora::seams
