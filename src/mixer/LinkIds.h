// Link ids of mixer controls kept with the project: every rebuild of the mixer makes its controls
// anew, so their link ids, link flags and link references are captured into arrays before a
// rebuild or a save and put back afterwards. A track's array lives in its automation-curve block
// (120 entries per channel), the master's in the project's mixer records (300 entries); both
// travel in the project file as "nsml" entries. This file holds the arrays, their file chunks
// and the restore rules (channel addressing, rebasing of track-derived ids, the equaliser group
// repair of older projects); the controls they are applied to come with the control kit.
//
// Threads: main thread.
#pragma once

#include "model/base/seams/MixerServices.h"
#include "model/records/MixerGroupEntry.h"
#include "platform/base/WinTypes.h"

#include <cstddef>
#include <cstdint>
#include <vector>

struct ProjektInfo;
struct SampleInfo;

namespace halmora::mixer
{
constexpr int32_t kElementVolumeFader = 200;
constexpr int32_t kElementEqKnob = 203;
constexpr int32_t kElementEqButton = 274;
constexpr int32_t kTrackDerivedLinkIdMax = 64999;
constexpr int32_t kEqRepairVersionMax = 14135;

// Makes the track's array hold 120 x (extra channels + 1) entries: a smaller one is released and
// a new zeroed one made. False (and no array) when the memory is not there.
bool EnsureTrackGroupArray(ProjektInfo* projekt, SampleInfo* track);

// One control's link state to set: the control of `element` on channel `channel` of the track
// (0 the track itself), at `column`.
struct LinkAssignment
{
    int32_t element = 0;
    int32_t channel = 0;
    int32_t column = 0;
    int32_t linkId = 0;
    int32_t linkFlags = 0;
    int64_t linkReference = 0;
    bool refresh = false; // the control's display follows (a repaired equaliser control)

    bool operator==(const LinkAssignment&) const = default;
};

// What RestoreTrackGroups puts on the controls of the track at `trackIndex` from its array, for
// data of project format `version` (0 the current one), in order; a later assignment to the same
// control replaces an earlier one.
std::vector<LinkAssignment> TrackGroupRestorePlan(const MixerGroupEntry* entries, int32_t count, int32_t trackIndex,
                                                  int32_t version);

// The track's "nsml" chunk of a project file: entry `index` of its array (index 0 first makes the
// array afresh); indices beyond the array are ignored. 1 taken, -1 another chunk.
int32_t ReadTrackMixerChunk(ProjektInfo* projekt, SampleInfo* track, DWORD id, const BYTE* data, size_t size,
                            seams::MixerChunkLoad* load);
// Writes one "nsml" per entry of the track's array (its index as the first word). 1 written,
// 0 a failed write, -1 another id.
int32_t WriteTrackMixerChunks(ProjektInfo* projekt, SampleInfo* track, DWORD id, DWORD saveOptions,
                              seams::MixerChunkPut put, void* context);
} // namespace halmora::mixer
