// What the data model, the signal-processing layer and the effect host ask of the playback
// engine: whether it plays, stopping it, the play project, its resolution and block size, bringing
// effect chains made during playback into it, the mixer channel records and their engine
// data, the object equaliser and dynamics blocks and the audio-out units. The engine
// installs its functions at start-up (app/EngineWiring); until then each slot is a pending stand-in.
// Main thread unless a slot says otherwise.
#pragma once

#include "platform/base/ServiceTable.h"
#include "platform/base/WinTypes.h"

#include <cstddef>
#include <cstdint>

class IAudioEffect;
struct EffectFormat;
struct ProjektInfo;
struct SampleInfo;
struct PlayListEntry;

namespace halmora::seams
{
struct PlaybackServices
{
    // ---- play state -----------------------------------------------------------------------------
    // Playback runs (read without a lock; any thread).
    bool (*isPlaying)();
    // Frames of an engine block.
    int32_t (*blockFrames)();
    // Waits up to polls x 10 ms for a render in progress to end; true when the engine is idle.
    bool (*waitForEngineIdle)(int32_t polls);
    // Brings a track chain made during playback into the running engine; 0 or an effect error code.
    int32_t (*attachChainToEngine)(IAudioEffect* chain, EffectFormat* format, int32_t flags);
    // Starts an object's chain made during playback (chains of class 2 only); 1 started.
    int32_t (*startObjectChain)(IAudioEffect* chain, EffectFormat* format, int32_t index, PlayListEntry* object);
    // Stops playback and recording output (reason 17).
    void (*stopOutput)(int32_t reason);
    // The project the engine plays or records (flag bit 0: else the current project); null when nothing
    // plays.
    ProjektInfo* (*playProjekt)(uint32_t flags);
    // Starts or stops playback of the project.
    void (*togglePlayback)(ProjektInfo* projekt, int32_t flagA, int32_t flagB);
    // Clears the play project and the audio-out units' references when they are this project (deletion).
    void (*releaseOutputReferences)(ProjektInfo* projekt);
    // The array of 128 audio-out units and the size of one; null: none.
    const void* (*audioOutUnits)(size_t* unitSize);
    // Refreshes the project's mixer in the engine.
    void (*refreshMixer)(ProjektInfo* projekt);

    // ---- mixer channel records ------------------------------------------------------------------
    // The master channel record of a virtual project (a record of its own when the project has no master
    // track), made on first use; null for other projects.
    void* (*getMasterChannel)(ProjektInfo* projekt, int32_t bus, bool force);
    // Releases a track channel's engine data.
    void (*freeChannelEngineData)(SampleInfo* track, DWORD flags);
    // Frees the engine data of the project's channels and a master record of its own (deletion, after the
    // mixer windows and the master chain).
    void (*freeProjectChannels)(ProjektInfo* projekt);
    // The flags of the track's first mixer channel record; 0 none.
    DWORD (*firstChannelFlags)(SampleInfo* track);
    // Writes the flags of the track's first channel record.
    void (*setFirstChannelFlags)(SampleInfo* track, DWORD flags);
    // Resets a track's channel record to its defaults.
    void (*resetTrackChannel)(ProjektInfo* projekt, SampleInfo* track);
    // Resets the master channel record to its defaults.
    void (*resetMasterChannel)(ProjektInfo* projekt);
    // Resets the effects of the master's chain.
    void (*resetMasterEffects)(ProjektInfo* projekt);
    // Clears flags of the master channel record.
    void (*clearMasterChannelBits)(ProjektInfo* projekt, DWORD bits);
    // Copies another project's master channel settings into the project's master.
    void (*copyMasterChannelSettings)(ProjektInfo* projekt, ProjektInfo* from);

    // ---- object sections ------------------------------------------------------------------------
    // Frees the object's equaliser block.
    void (*freeEqBlock)(PlayListEntry* object);
    // Releases the processing state of the object's dynamics block.
    void (*releaseDynamics)(PlayListEntry* object);
    // Copies the object's equaliser block.
    bool (*copyEqBlock)(PlayListEntry* target, const PlayListEntry* source);
    // Copies the object's dynamics block (mode 2 keeps links).
    bool (*copyDynamicsBlock)(PlayListEntry* target, const PlayListEntry* source, int32_t mode);
    // Where the project plays now (its range start when it does not play). Main thread. Stand-in: -1,
    // unknown.
    int64_t (*playPosition)(const ProjektInfo* projekt);
    // The engine's current play start and end; false when unknown.
    bool (*playRange)(int64_t* start, int64_t* end);
    // Whether scrubbing moves the play position now (the disk cache's read-ahead). Any thread.
    bool (*scrubbingActive)();
    // ---- the arranger's transport calls --------------------------------------------------------
    // Restarts playback of the project it plays from a new position.
    void (*relocatePlayback)(ProjektInfo* projekt, int64_t position);
};

template <> ServiceTable<PlaybackServices>& Storage<PlaybackServices>();
inline const PlaybackServices& Playback()
{
    return Storage<PlaybackServices>().Get();
}
} // namespace halmora::seams
