// A virtual project prepared for rendering: the one entry that the bounce and the device paths
// call to play a ProjektInfo through the engine. It turns the project's records into the
// engine's prepared project: every track with its mixer channel (si_MixerChannel: volume, pan,
// order string, main output mc_Output with the track's state bit SITY_OUTPUT_TO_BUS, the route
// table mc_Routes with the main-output level and the sends), its objects and a reader for every
// source track they play (ple_SI), the master channel and the master bus track.
//
// The sequence of a render:
//
//     PlaybackProject playback;
//     if (PreparePlaybackProject(project, settings, playback) == 1)      // main thread
//     {
//         StartPlaybackWorkers(playback, true);                          // the render workers
//         OpenBounceOutputUnits(&playback.Engine(), project, 0, 0, unitSettings);
//         while (...)                                                    // the block thread
//             RenderUnitBlock(GetAudioOutUnit(0), 0, true); // the block: aou_WorkBuffer
//         CloseBounceOutputUnits(&playback.Engine());
//     }
//     ReleasePlaybackProject(playback);                                  // main thread
//
// A device path opens its unit on the prepared engine instead (OpenAudioOutUnit) and renders
// it from its "Play" thread the same way.
//
// Main thread for preparing and releasing (both allocate, open and close files); nothing may
// render the project in between.
#pragma once

#include "playback/EngineProject.h"
#include "playback/LevelEvents.h"
#include "playback/SampleSourceReader.h"
#include "playback/WaveUnitSource.h"

#include <cstdint>
#include <memory>
#include <vector>

struct ProjektInfo;
struct SampleInfo;

namespace halmora
{
struct PlaybackSetupSettings
{
    int32_t maxFrames = 4096;  // the longest block the units will ask for (the studio buffer)
    int64_t rangeStart = 0;    // the play range (loop); empty: the whole project
    int64_t rangeEnd = 0;
    bool meters = true;        // level queues for the tracks and the units
    int32_t levelEvents = 512; // capacity of each level queue
};

class PlaybackProject
{
public:
    PlaybackProject();
    PlaybackProject(const PlaybackProject&) = delete;
    PlaybackProject& operator=(const PlaybackProject&) = delete;
    ~PlaybackProject();

    EngineProject& Engine() { return engine_; }
    ProjektInfo* Project() const { return project_; }
    int32_t TrackCount() const { return static_cast<int32_t>(tracks_.size()); }
    // The engine's view of track i (in the project's track order), or null.
    PlaybackTrack* Track(int32_t index);
    // The level queue of track i (null without meters): the position display drains it.
    LevelEventRing* TrackLevels(int32_t index);
    // The source readers opened for the project's objects.
    int32_t ReaderCount() const;

    struct TrackEntry; // what the preparation keeps for a track

private:
    friend int32_t PreparePlaybackProject(ProjektInfo*, const PlaybackSetupSettings&, PlaybackProject&);
    friend void ReleasePlaybackProject(PlaybackProject&);
    ProjektInfo* project_ = nullptr;
    std::vector<std::unique_ptr<TrackEntry>> tracks_;
    std::unique_ptr<LevelEventRing> unitLevels_;
    EngineProject engine_;
    int32_t pinnedPages_ = 0; // pages the readers pin, added to the page pool's limit
    std::unique_ptr<WaveUnitSource> wave_; // a wave project's channels
};

// Main thread. Prepares a virtual project (kind PI_KIND_ZEZ) for rendering into `playback`
// (released first). A wave project (PI_KIND_WAVE) gets an engine without tracks whose units
// read its channels (playback/WaveUnitSource.h); its play mode (reverse bit) is taken along. Every track gets its engine view, buffers for blocks of up to maxFrames, its
// objects in start order and a reader per source track; the channels get their engine memory;
// the page pool's limit grows by the pages the readers pin. Returns 1, or 0 without a project,
// for another kind of project or a wave project without a readable track, for a project without length, or when memory is short (nothing
// stays prepared then). A route the feedback check cut leaves its message in
// playback.Engine().message.
int32_t PreparePlaybackProject(ProjektInfo* project, const PlaybackSetupSettings& settings,
                               PlaybackProject& playback);
// Main thread, while nothing renders the project: stops the channels' processors, closes the
// readers and frees everything the preparation made; the page limit shrinks back. (The
// channels keep their engine memory until the project is deleted: FreeProjectChannels.)
void ReleasePlaybackProject(PlaybackProject& playback);

// Main thread. Starts the render workers the settings ask for this project ("EnablePlaybackMultiCPU",
// "MultiCpuMaxNumberForEconomyEngine", the processors the process may use). Returns the workers
// per job set.
int32_t StartPlaybackWorkers(const PlaybackProject& playback, bool bouncing);
} // namespace halmora
