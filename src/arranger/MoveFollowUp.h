// What follows a move of objects (the move commands, the drag release and the edit paths share
// it): finishing the move (shifting linked material and clearing the marks), the crossfades
// between neighbours after a start or fade-in change, the group start, the marker-carrying
// track, the repaint marks of the tracks and the position snapshot taken before a move.
//
// Threads: main thread.
#pragma once

#include "platform/base/WinTypes.h"

#include <cstdint>

struct ProjektInfo;
struct SampleInfo;
struct PlayListEntry;

// Shifts the linked material by delta (negated when the edit mode links to the left), then
// clears the linked marks in the rippling modes. Returns the delta.
int64_t FinishObjectMove(ProjektInfo* projekt, PlayListEntry* reference, bool linkOnly, int64_t delta,
                         ProjektInfo* other);
void RippleAfterMove(ProjektInfo* projekt, bool flag);
// Option bit 0 limits the work to the selected track span; command 4100 takes right-side
// objects instead of selected ones.
DWORD UpdateCrossfadesAfterMove(ProjektInfo* projekt, DWORD options, PlayListEntry* reference, int32_t command);
// The smallest start of the object's group on tracks that can hold it (the object's own start
// without a group); *track receives that object's track.
int64_t GetGroupStart(ProjektInfo* projekt, PlayListEntry* object, SampleInfo** track);
// 1 for the track that carries the markers (track 0, or in the point-edit layout the first
// track of pane 0's part), 2 for the first track of pane 1's part, else 0.
int32_t IsMarkerRippleTrack(ProjektInfo* projekt, int32_t trackIndex);
void ResetTrackChangeMarks(ProjektInfo* projekt);
// Brings every track's crossfade lengths up to date before a move.
void SnapshotObjectPositions(ProjektInfo* projekt);
// Stores the beat positions of the selected or linked tempo-following objects again.
void StoreLinkedBeatPositions(ProjektInfo* projekt);
// Sorts marker list 0 by position (stable).
void SortMarkers(ProjektInfo* projekt);
