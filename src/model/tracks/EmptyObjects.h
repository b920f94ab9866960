// Adding an empty object (a region without source data yet) to a track of a virtual
// project: the record comes from the object pool with the program's default colours, fades
// and stretch set-up, is sorted into the track by its start and extends the project when it
// ends behind it. The colours, fades and display bits come from the program's and the crossfade
// editor's tables; the group number, the object's fades, curves, beat markers and stretch set-up,
// the project length and the redraws from their owners' tables.
//
// Threads: the user-interface thread.
#pragma once

#include "platform/base/WinTypes.h"

#include <cstdint>

struct ProjektInfo;
struct SampleInfo;
struct PlayListEntry;

// Placeholders a caller passes for "the default object colour".
constexpr DWORD kObjectColour1Placeholder = 0x804000;
constexpr DWORD kObjectColour2Placeholder = 0xC0C0C0;
constexpr int32_t kEmptyObjectFadeNone = 1;
constexpr int32_t kEmptyObjectFadeOutEqualsIn = 2;

// Creates the object on track `trackIndex` of a virtual project and returns it; null for
// another project (with message 21390 when showMessage is non-zero), a track index out of
// range or a failed allocation. colour1 and colour2 go to the object's colour and background
// colour. extend: also refresh the arranger when the project grows (else redraw the track).
// *outTrack (may be null) is set to null first and to the track on success.
PlayListEntry* AddEmptyObjectToTrack(ProjektInfo* zez, int64_t start, int32_t trackIndex, DWORD colour2,
                                     DWORD colour1, DWORD objectFlags, const char* name, int32_t extend,
                                     SampleInfo** outTrack, int32_t fadeMode, int32_t showMessage, int32_t length);
