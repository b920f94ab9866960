// Original time positions of objects (where their material was first recorded), putting
// objects back there, and the time-insertion shift of every object after a position.
//
// Threads: main thread; re-positioning unlinks and re-inserts under the list-access lock.
#pragma once

#include <cstdint>

struct ProjektInfo;
struct SampleInfo;
struct PlayListEntry;

// The object's original position in project samples, or a negative code (-1: none).
int64_t GetObjectOriginalPosition(ProjektInfo* projekt, PlayListEntry* object);
// Stores every selected object's start (or, with ask, an entered time) as its original time.
void SetOriginalTimePositions(ProjektInfo* projekt, bool ask);
// start < 0: the object's original position. 1 when the object moved.
int32_t MoveObjectToPosition(ProjektInfo* projekt, SampleInfo* track, PlayListEntry* object, int64_t start);
void MoveObjectsToOriginalPosition(ProjektInfo* projekt);
// Shifts every object of the track starting at or after from; markers with it on the marker
// track. True when anything moved.
bool MoveObjectsFromPosition(ProjektInfo* projekt, SampleInfo* track, int64_t delta, int64_t from, bool markers);
