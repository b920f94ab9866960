// Adding an empty object (a region without source data yet) to a track of a virtual
// project: the record comes from the object pool with the program's default colours, fades
// and stretch set-up, is sorted into the track by its start and extends the project when it
// ends behind it.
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

namespace halmora::model
{
// What the object, crossfade, curve, stretch and arranger code contribute. Neutral defaults:
// no default colours (the placeholders stay), no automatic fades, nothing to initialise or
// redraw; the project length is set directly.
struct EmptyObjectDefaults
{
    DWORD colour1;          // the program's first default object colour
    DWORD colour2;          // the second
    bool alwaysDefaultColours; // option bit 13
    int32_t fadeInMs;       // crossfade settings: default fade lengths
    int32_t fadeOutMs;
    SHORT fadeInCurve;      // crossfade defaults of the fade curves
    SHORT fadeOutCurve;
    bool markObjectBit31;   // the program option that sets object flag bit 31
    bool displayBit7;       // the program option that sets display bit 7
    bool appState1;         // program state 1: display bit 4 instead of bit 5
};

struct EmptyObjectServices
{
    EmptyObjectDefaults (*defaults)();
    // The smallest group number no object of the project uses.
    SHORT (*findFreeGroupNumber)(ProjektInfo* projekt);
    // Fades, curves, beat markers and the default stretch effect of a new object.
    void (*initObject)(ProjektInfo* projekt, SampleInfo* track, PlayListEntry* object);
    void (*setProjectLength)(ProjektInfo* projekt, int64_t length);
    void (*refreshRangeViews)(ProjektInfo* projekt);
    void (*refreshArranger)(ProjektInfo* projekt);
    void (*redrawTrack)(ProjektInfo* projekt, SampleInfo* track);
};
EmptyObjectServices InstallEmptyObjectServices(const EmptyObjectServices& services);
EmptyObjectServices DefaultEmptyObjectServices();
} // namespace halmora::model
