// Finding objects of a multitrack project: the selected ones, the one under a position, the one
// that still exists after a dialog, the one that plays a given source; the ordered insertion
// that keeps a track's object list sorted by start; two lookups over a sample's blocks. Walks
// end at the list's end or after the list's count, whichever comes first.
//
// Threads: main thread; lookups take no lock, InsertObjectSorted takes the list-access lock.
#pragma once

#include <cstdint>

struct ProjektInfo;
struct SampleInfo;
struct PlayListEntry;
struct BlockEntry;

// Filters of the position lookups.
constexpr int32_t kFilterAny = 0;
constexpr int32_t kFilterSelected = 1;
constexpr int32_t kFilterUnselected = 2;

PlayListEntry* GetFirstSelectedObject(ProjektInfo* projekt);
PlayListEntry* GetFirstSelectedObjectOfTrack(SampleInfo* track);
PlayListEntry* GetLastSelectedObjectOfTrack(SampleInfo* track);
PlayListEntry* GetEarliestSelectedObject(ProjektInfo* projekt);
PlayListEntry* GetLastSelectedObject(ProjektInfo* projekt, bool all);
PlayListEntry* GetLatestEndingSelectedObject(ProjektInfo* projekt);
PlayListEntry* FindObjectFromPosition(SampleInfo* track, int64_t position, int32_t filter);
PlayListEntry* FindObjectBeforePosition(SampleInfo* track, int64_t position, int32_t filter);
// The last object whose end is after the position and whose start is at most 10 samples after it.
PlayListEntry* FindObjectAtPosition(SampleInfo* track, int64_t position);
// trackIndex -1 searches every track in order.
PlayListEntry* FindObjectAtTrackPosition(ProjektInfo* projekt, int32_t trackIndex, int64_t position);
PlayListEntry* FindObjectInRange(SampleInfo* track, int64_t from, int64_t to);
PlayListEntry* FindObjectInTrackRange(ProjektInfo* projekt, int32_t trackIndex, int64_t from, int64_t to);
// The object itself when it is still in one of the project's tracks (its track index written).
PlayListEntry* LocateObject(ProjektInfo* projekt, PlayListEntry* object, int32_t* trackIndex);
PlayListEntry* FindObjectInTrack(SampleInfo* track, PlayListEntry* object);
PlayListEntry* FindObjectBySourceProject(ProjektInfo* source);
BlockEntry* FindBlockAtPosition(SampleInfo* sample, int64_t position);
BlockEntry* FindBlockInRange(SampleInfo* sample, int64_t position, int64_t to);
// Links the object in before the first object that starts later (after objects of equal
// start) and counts it, under the list-access lock.
void InsertObjectSorted(PlayListEntry* object, SampleInfo* track);
// The track with that 0-based index, walking the list (null outside it).
SampleInfo* TrackAtIndex(ProjektInfo* projekt, int32_t index);
