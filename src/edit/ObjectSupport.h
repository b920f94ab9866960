// Small helpers the object edits share: walks over a project's objects, the effective end, the
// project tests and the repaint. Main thread.
#pragma once

#include "model/base/ExecListOps.h"
#include "model/records/PlayListEntry.h"
#include "model/records/ProjektInfo.h"
#include "model/records/SampleInfo.h"

#include <algorithm>
#include <cstdint>

namespace halmora::edit
{
constexpr DWORD kDefaultForegroundColour = 0x000000;
constexpr DWORD kDefaultBackgroundColour = 0xC0C0C0;
constexpr DWORD kSourceTempoFollowing = 0x8; // si_Flags of the source: MIDI-like data

inline bool IsVirtualProject(const ProjektInfo* projekt) { return projekt && projekt->pi_Kind == PI_KIND_ZEZ; }

// The smaller of end and sounding end (the sounding end is 0 before the crossfades were laid).
inline int64_t EffectiveEnd(const PlayListEntry* o)
{
    return o->ple_SavedEnd > o->ple_StartZeit ? std::min(o->ple_EndZeit, o->ple_SavedEnd) : o->ple_EndZeit;
}

inline bool IsTempoFollowingSource(const PlayListEntry* o)
{
    return o->ple_SI && (o->ple_SI->si_Flags & kSourceTempoFollowing) != 0;
}

inline SampleInfo* FirstTrack(ProjektInfo* p) { return p ? static_cast<SampleInfo*>(GetHead(&p->pi_Tracks)) : nullptr; }
inline SampleInfo* NextTrack(SampleInfo* t) { return static_cast<SampleInfo*>(GetSucc(t)); }
inline PlayListEntry* FirstObject(SampleInfo* t)
{
    return t ? static_cast<PlayListEntry*>(GetHead(&t->si_Objects)) : nullptr;
}
inline PlayListEntry* NextObject(PlayListEntry* o) { return static_cast<PlayListEntry*>(GetSucc(o)); }
inline PlayListEntry* PrevObject(PlayListEntry* o) { return static_cast<PlayListEntry*>(GetPred(o)); }

// Visits every object of every track; the successor is taken before the visit.
template <typename F> void ForEachProjectObject(ProjektInfo* projekt, F f)
{
    for (SampleInfo* t = FirstTrack(projekt); t; t = NextTrack(t))
        for (PlayListEntry* o = FirstObject(t); o;)
        {
            PlayListEntry* next = NextObject(o);
            f(t, o);
            o = next;
        }
}

inline int32_t TrackIndexOf(ProjektInfo* projekt, const SampleInfo* track)
{
    int32_t i = 0;
    for (SampleInfo* t = FirstTrack(projekt); t; t = NextTrack(t), ++i)
        if (t == track)
            return i;
    return -1;
}

inline SampleInfo* TrackAt(ProjektInfo* projekt, int32_t index)
{
    int32_t i = 0;
    for (SampleInfo* t = FirstTrack(projekt); t; t = NextTrack(t), ++i)
        if (i == index)
            return t;
    return nullptr;
}

// A readable title colour on the body colour.
inline DWORD TitleColourFor(DWORD background)
{
    const uint32_t r = background & 0xFF, g = (background >> 8) & 0xFF, b = (background >> 16) & 0xFF;
    return r * 299 + g * 587 + b * 114 > 128000 ? 0x000000 : 0xFFFFFF;
}

// The play position while this project plays, else fallback.
int64_t PlayPositionOr(ProjektInfo* projekt, int64_t fallback);
// Gives the copy its own extension with the source's values and an empty list.
void CopyObjectExtension(PlayListEntry* copy, PlayListEntry* source);
// Redraws the project's arrangement.
void RepaintProject(ProjektInfo* projekt);
} // namespace halmora::edit
