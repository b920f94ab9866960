// Which tracks are heard: predicates over a track's user flags (mute, solo, record arm, folder),
// the engine state the block renderer keeps per track, the solo output and the punch window.
// They keep no state; any thread.
#pragma once

#include <cstdint>

namespace halmora
{
// The track fields the predicates read.
struct TrackSilenceView
{
    uint32_t userFlags = 0;   // bit 0 mute, 2 solo, 4 forced mute, 8 record armed, 0x400 no own audio
    uint32_t engineState = 0; // 0x100 listen selection, 0x400 excluded by the bounce, 0x8000000 never silenced
    uint32_t state2 = 0;      // bits 1 and 2 bus kinds, bit 18, bit 19 disabled
    int32_t folderSize = 0;   // tracks a folder track heads, 0 for an ordinary track
    int32_t number = 0;
    int32_t channels = 2;     // 1 for one half of a linked mono pair
    int32_t objectCount = 0;
    int32_t extraChannels = 0;
    const TrackSilenceView* linked = nullptr; // the partner of a linked pair half
};
enum : uint32_t
{
    TrackMute = 0x1,
    TrackSolo = 0x4,
    TrackForcedMute = 0x10,
    TrackRecordArmed = 0x100,
    TrackNoOwnAudio = 0x400,
    TrackStateListen = 0x100,
    TrackStateBounceExcluded = 0x400,
    TrackStateNeverSilenced = 0x8000000,
    TrackState2BusKinds = 0x6,
    TrackState2Bit18 = 0x40000,
    TrackState2Disabled = 0x80000,
};

// Process-wide values the predicates read, captured once per block by the caller.
struct SilencingState
{
    int32_t soloOutput = -1;         // -1: soloed tracks stay on their outputs
    uint32_t recordOptions = 0;      // bit 2 punch, bit 3 armed tracks play objects, bit 9 armed silent
    bool multitrackRecording = false;
    int32_t scrubbedTrack = -1;      // number of the track an active scrub control names, or -1
    bool bouncing = false;
    uint64_t bounceOptions = 0;      // 0x100000000: master mix
    bool projectRecordFlag16 = false;
};

// Mode -3: `view.userFlags` is an object's flag word. Modes -2 and -1: the block renderer;
// 0, 1 and above: other callers. 1 when the track must be silent.
int32_t IsTrackSilenced(const SilencingState& state, const TrackSilenceView& track, int32_t mode);
int32_t TrackHasNoOwnAudio(const TrackSilenceView& track);
int32_t TrackSkipsObjects(const SilencingState& state, const TrackSilenceView& track);
int32_t TrackHasPlayableContent(const SilencingState& state, const TrackSilenceView& track);

// The punch window of a recording in progress, as the recording engine reports it for the
// track's project; in < 0: no window.
struct PunchWindow
{
    int64_t in = -1;
    int64_t out = -1;
};
// Block [start, start + *frames): 0 when the track plays nothing in it; else 1, possibly with
// a shortened *frames and a frame *resume from which it plays again (-1 none).
int32_t LimitToPunchWindow(const SilencingState& state, const TrackSilenceView& track,
                           const PunchWindow& punch, int64_t start, int32_t* frames, int32_t* resume);
} // namespace halmora
