// What the device layer asks the playback engine about a project's tracks and outputs outside
// a block render: whether a track is heard, whether it has audio at all, and whether the
// project plays anything on an output. They read the records as the renderer does and keep no
// state; real-time safe (no allocation, no lock).
#pragma once

#include "playback/TrackSilencing.h"

#include <cstdint>

struct ProjektInfo;
struct SampleInfo;

namespace halmora
{
// The silencing fields of a track record as the renderer sees them (engine state 0).
TrackSilenceView TrackSilenceViewOf(const SampleInfo& record, int32_t index);

// 1 when the track is not heard in playback: mode -1 the renderer's test (muted and not
// soloed, silenced by a solo elsewhere, no own audio, excluded by a bounce), mode 2 the
// monitoring mute test. The project may be null.
int32_t IsTrackSilent(ProjektInfo* project, SampleInfo* track, int32_t mode);

// Tracks the engine does not render as audio: video tracks, folders and disabled tracks
// without audio of their own, and bus tracks.
bool IsNonAudioTrack(const SampleInfo* track);

// Non-zero when the project sends a track, a bus or the master to output `output` (its main
// output or an output route); 1 without a project.
int32_t IsOutputDeviceUsedByProject(ProjektInfo* project, int32_t output);
} // namespace halmora
