// Locked objects in the way of a ripple edit, and the checks of drags: snapping a stretch drag
// to the neutral factor and refusing a move to tracks that cannot take the object.
//
// Threads: main thread.
#pragma once

#include "platform/base/WinTypes.h"

#include <cstdint>

struct ProjektInfo;
struct SampleInfo;
struct PlayListEntry;

// Option bits.
constexpr DWORD kConflictSpanning = 0x2000;   // an object spanning the position counts
constexpr DWORD kConflictSkipLocked = 0x4000; // locked tracks take no part
// 1 when a locked object that may not move lies in the way (*edge its start, or its end for a
// spanning one); 0 otherwise (in "Link until silence" the first gap ends the search).
int32_t FindLockedObjectAfter(ProjektInfo* projekt, SampleInfo* track, int64_t position, int64_t* edge, DWORD options);
// 0 no conflict; else the answer: 1 edit without ripple, 6 ripple up to the locked objects,
// 5 ripple everything (the lock switch is cleared), 2 cancel.
int32_t CheckLockedObjectConflict(ProjektInfo* projekt, int32_t firstTrack, int32_t lastTrack, int64_t position,
                                  DWORD options);

// The snapshot of a stretch drag: start, end and factor of the grabbed object at the press.
struct StretchDragSnapshot
{
    int64_t start = 0;
    int64_t end = 0;
    double factor = 1.0;
    double current = 1.0; // the factor the drag gives now
};
StretchDragSnapshot& GetStretchDragSnapshot();
// tolerance: the factor change that 8 pixels represent (0.01 without a pane). neutral: the
// neutral factor of the object (1, or the rate ratio for rate-following stretch).
int64_t AdjustStretchDragDelta(ProjektInfo* projekt, PlayListEntry* object, int64_t delta, double tolerance,
                               double neutral);
// 1 allowed, 0 refused (a selected object whose source needs the track kind 0x80 would land on a
// track without it); the refusal mark follows.
int32_t CheckTrackShiftTargets(ProjektInfo* target, ProjektInfo* source, int32_t trackDelta);
bool TakeTrackShiftRefused();
