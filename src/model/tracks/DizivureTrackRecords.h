// The record of a track's dizivure versions (si_StoredVersions): the version on the track (id,
// creation time, number shown as a ".NN" name suffix) and the stored entries. Switching between
// versions is tracks/DizivureTracks.h; the record goes with the track.
//
// Threads: main thread.
#pragma once

#include "platform/base/WinTypes.h"

#include <cstdint>
#include <vector>

struct SampleInfo;

namespace halmora::tracks
{
struct DizivureTrackEntry
{
    int32_t id = 0;
    int64_t time = 0;
    int32_t number = 0;
    char path[MAX_PATH] = {}; // empty until first saved
};

struct DizivureTrackInfo
{
    int32_t currentId = 0; // 0: none yet
    int64_t time = 0;      // seconds since 1970
    int32_t number = 0;
    std::vector<DizivureTrackEntry> entries;
};

DizivureTrackInfo* GetDizivureTrackInfo(SampleInfo* track, bool create);
void FreeDizivureTrackInfo(SampleInfo* track);
} // namespace halmora::tracks
