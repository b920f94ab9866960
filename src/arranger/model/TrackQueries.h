// Small queries around the arranger: the current track, the track a range operation starts on,
// the n-th flagged track, the drawable height of a lane, and the time tests of gestures and
// repeated actions.
//
// Threads: main thread (GetCurrentTrackIndex from any thread: one read, never fails).
#pragma once

#include "platform/base/WinTypes.h"

#include <cstdint>

struct ProjektInfo;

// The stored current track when it lies in 0 .. track count - 1, else 0.
int32_t GetCurrentTrackIndex(const ProjektInfo* projekt);
// The range's start track, or the current track when that is negative or the range is empty.
int32_t GetRangeTrack(const ProjektInfo* projekt);
// The n-th track (from 0) whose state word has bit 0x2 (and, with flags 0x40, an output).
int32_t FindNthFlaggedTrack(ProjektInfo* projekt, int32_t n, DWORD flags);
// The drawable pixels of a lane; alternate: the draw mode's alternate display.
int32_t GetLaneInnerHeight(bool alternate, int32_t laneHeight);
// Notes a tablet gesture query now (milliseconds of the system clock).
void NoteGestureQuery(uint32_t now);
bool IsWithinGestureWindow(uint32_t milliseconds, uint32_t now);
// False when *last is set, now is not before it and at most interval has passed; otherwise
// *last becomes now and the result is true.
bool TimeElapsedSince(int64_t* last, int64_t interval, int64_t now);
// 0 when one kind is 1 and the other 2, else 1.
int32_t InputKindsCompatible(int32_t trackKind, int32_t deviceKind);
// An audio track's record input moved from oldInput to newInput: the other armed audio tracks
// recording from oldInput whose input kind suits the device kind follow it.
void RetargetTrackInputs(ProjektInfo* projekt, int32_t oldInput, int32_t newInput, int32_t trackIndex,
                         int32_t deviceKind);
