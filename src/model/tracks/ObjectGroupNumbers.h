// Group numbers of objects, unique across the open virtual projects, and whether a track's range
// is free of objects: what placing new objects asks (inserting wave projects, recording, empty
// objects, the edit commands). Threads: the user-interface thread.
#pragma once

#include <cstdint>

struct ProjektInfo;
struct SampleInfo;

namespace halmora::model
{
// An object of the project has the number as its group or saved group.
bool IsGroupNumberUsed(ProjektInfo* projekt, int32_t number);
// An object of another open virtual project has the number.
bool IsGroupNumberUsedElsewhere(ProjektInfo* projekt, int32_t number);
int32_t HighestGroupNumber(ProjektInfo* projekt);
// The smallest group number no object of an open virtual project uses; 0 when all are taken.
int32_t FindFreeGroupNumber();
// The first free number from start on (0: from where the last search ended); 0 when none is left.
int32_t FindNextFreeGroupNumber(int32_t start);
// 1 when track trackIndex (the last track for a larger index) takes objects and none of its objects
// overlaps [start, start + length) (ignoreMarkedFree: objects marked free for the range do not count);
// *track (may be null) gets the track.
int32_t IsTrackFreeForRange(ProjektInfo* projekt, int32_t trackIndex, int64_t start, int64_t length,
                            SampleInfo** track, bool ignoreMarkedFree);
// A track that refuses new objects (locked against them, or not usable).
bool TrackRefusesObjects(SampleInfo* track);
} // namespace halmora::model
