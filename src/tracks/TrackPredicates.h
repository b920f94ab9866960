// Small questions about a project's tracks that many callers ask: the mono flag, a track by
// its identifier, the selected tracks and the next free track group number. A missing project
// or track answers false, null or 0.
//
// Threads: main thread.
#pragma once

#include "platform/base/WinTypes.h"

#include <cstdint>

struct ProjektInfo;
struct SampleInfo;

namespace halmora::tracks
{
// si_TrackFlags: the track records its input in mono.
constexpr DWORD kTrackMonoInput = 0x2;

bool IsSampleMono(const SampleInfo* track);
// The first track in track order with the identifier; null when there is none or when that
// first match is the excluded track.
SampleInfo* FindTrackById(ProjektInfo* projekt, int64_t identifier, const SampleInfo* excluded);
int32_t CountSelectedTracks(ProjektInfo* projekt);
// The largest group number of the project's tracks plus 1, at least 1.
int32_t NextTrackGroupNumber(ProjektInfo* projekt);
} // namespace halmora::tracks
