#include "arranger/LockConflicts.h"

#include "arranger/model/ArrangerState.h"
#include "arranger/model/ObjectLookup.h"
#include "arranger/Ripple.h"
#include "arranger/model/TrackWalk.h"
#include "model/projects/ProjektNames.h"
#include "model/support/FourButtonRequest.h"
#include "osal/ProgramText.h"

#include <vector>

using halmora::arranger::ForEachObject;
using halmora::arranger::ForEachTrack;

namespace
{
constexpr DWORD kLcSourceTrackKind = 0x80; // si_Flags of a source sample and of a track
constexpr int32_t kLcMaxTracks = 1024;
bool g_shiftRefused = false;

StretchDragSnapshot g_stretchSnapshot;
} // namespace

int32_t FindLockedObjectAfter(ProjektInfo* projekt, SampleInfo* track, int64_t position, int64_t* edge, DWORD options)
{
    if (edge)
        *edge = -1;
    const bool silence = (GetObjectEditMode(projekt) & kEditModeUntilSilence) != 0;
    int32_t result = 0;
    const PlayListEntry* prev = nullptr;
    ForEachObject(track, [&](PlayListEntry* o) {
        if (o->ple_StartZeit >= position)
        {
            if (IsObjectMoveLocked(o))
            {
                if (edge)
                    *edge = o->ple_StartZeit;
                result = 1;
                return false;
            }
            if (silence && prev && prev->ple_EndZeit < o->ple_StartZeit)
            {
                if (edge)
                    *edge = o->ple_StartZeit;
                return false;
            }
        }
        else if ((options & kConflictSpanning) && o->ple_EndZeit >= position && IsObjectMoveLocked(o))
        {
            if (edge)
                *edge = o->ple_EndZeit;
            result = 1;
            return false;
        }
        prev = o;
        return true;
    });
    return result;
}

int32_t CheckLockedObjectConflict(ProjektInfo* projekt, int32_t firstTrack, int32_t lastTrack, int64_t position,
                                  DWORD options)
{
    bool conflict = false;
    ForEachTrack(projekt, [&](SampleInfo* t, int32_t index) {
        if (index < firstTrack || index > lastTrack)
            return true;
        if ((options & kConflictSkipLocked) && (t->si_TrackFlags & kTrackLocked))
            return true;
        conflict = FindLockedObjectAfter(projekt, t, position, nullptr, options) != 0;
        return !conflict;
    });
    if (!conflict)
        return 0;
    if (GetObjectLockDefinitions() & kLockNoRipple)
        return 6;
    const int16_t answer =
        ShowFourButtonRequest(GetProgramText(21440, "Conflict while Moving locked objects."), 21441, 21455, 21442, 21368, 0);
    // The request answers 1, 2, 5, 6 for its buttons from left to right (closing it counts as
    // the fourth); the question's own codes are 1, 6, 5 and 2.
    switch (answer)
    {
    case 1: return 1;
    case 2:
        SetObjectLockDefinitions(GetObjectLockDefinitions() | kLockNoRipple);
        return 6;
    case 5:
        SetObjectLockDefinitions(GetObjectLockDefinitions() & ~kLockNoRipple);
        return 5;
    default: return 2;
    }
}

StretchDragSnapshot& GetStretchDragSnapshot() { return g_stretchSnapshot; }

int64_t AdjustStretchDragDelta(ProjektInfo* projekt, PlayListEntry* object, int64_t delta, double tolerance,
                               double neutral)
{
    if (!object || !object->ple_SourceProjekt || !(GetProjektFlags(projekt) & kMouseStretch))
        return delta;
    StretchDragSnapshot& s = g_stretchSnapshot;
    const double length = static_cast<double>(object->ple_EndZeit + delta - s.start);
    if (!(length > 0.0))
        return delta;
    const double f = static_cast<double>(s.end - s.start) * s.factor / length;
    s.current = f;
    if (f > neutral - tolerance && f < neutral + tolerance && !IsAltKeyDown())
    {
        s.current = neutral;
        return static_cast<int64_t>(static_cast<double>(s.end - s.start) * (s.factor / neutral) -
                                    static_cast<double>(object->ple_EndZeit - s.start));
    }
    return delta;
}

int32_t CheckTrackShiftTargets(ProjektInfo* target, ProjektInfo* source, int32_t trackDelta)
{
    std::vector<int8_t> kind(kLcMaxTracks, -1);
    ForEachTrack(target, [&](SampleInfo* t, int32_t) {
        if (t->si_Number >= 0 && t->si_Number < kLcMaxTracks)
            kind[static_cast<size_t>(t->si_Number)] = (t->si_Flags & kLcSourceTrackKind) ? 1 : 0;
    });
    bool refused = false;
    ForEachTrack(source, [&](SampleInfo* t, int32_t) {
        const int32_t to = t->si_Number + trackDelta;
        if (to < 0 || to >= kLcMaxTracks)
            return true;
        ForEachObject(t, [&](PlayListEntry* o) {
            if ((o->ple_Flags & 0x1) && o->ple_SI && (o->ple_SI->si_Flags & kLcSourceTrackKind) &&
                kind[static_cast<size_t>(to)] == 0)
                refused = true;
            return !refused;
        });
        return !refused;
    });
    g_shiftRefused = refused;
    return refused ? 0 : 1;
}

bool TakeTrackShiftRefused()
{
    const bool refused = g_shiftRefused;
    g_shiftRefused = false;
    return refused;
}
