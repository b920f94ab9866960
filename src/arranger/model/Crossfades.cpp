#include "arranger/model/Crossfades.h"

#include "model/base/ExecListOps.h"
#include "model/records/PlayListEntry.h"
#include "model/records/ProjektInfo.h"
#include "model/records/SampleInfo.h"

#include <algorithm>
#include "model/seams/ObjectEditorServices.h"


namespace
{
constexpr DWORD kXfCrossfade = 0x100;          // ple_Flags: crossfades with the previous object
constexpr DWORD kXfAsymmetric = 0x80000000;     // ple_Flags: that crossfade is asymmetric
constexpr DWORD kXfAtStart = 0x400;             // ple_Handles
constexpr DWORD kXfAtEnd = 0x800;

// Differences of positions are narrowed to 32 bits when stored, as lengths are.
LONG XfNarrow(int64_t value) { return static_cast<LONG>(value); }
} // namespace

void UpdateTrackCrossfades(ProjektInfo*, SampleInfo* track)
{
    if (!track)
        return;
    PlayListEntry* p = static_cast<PlayListEntry*>(GetTail(&track->si_Objects));
    PlayListEntry* n = nullptr;
    PlayListEntry* m = nullptr;
    LONG index = track->si_ObjectCount;
    int32_t visited = 0;
    while (p && visited < track->si_ObjectCount)
    {
        const LONG oldIn = p->ple_SavedFadeInLen, oldOut = p->ple_SavedFadeOutLen;
        p->ple_SavedEnd = p->ple_EndZeit;
        p->ple_SavedFadeOutLen = p->ple_FadeOutLen;
        p->ple_ListIndex = --index;
        const int64_t fadeOutStart = p->ple_EndZeit - p->ple_FadeOutLen;
        if (!n)
            p->ple_Handles &= ~kXfAtEnd;
        else if (n->ple_StartZeit >= p->ple_EndZeit)
        {
            n->ple_Handles &= ~kXfAtStart;
            p->ple_Handles &= ~kXfAtEnd;
        }
        else if (!(n->ple_Flags & kXfCrossfade))
        {
            p->ple_SavedEnd = n->ple_StartZeit;
            p->ple_SavedFadeOutLen = n->ple_StartZeit > fadeOutStart ? XfNarrow(n->ple_StartZeit - fadeOutStart) : 0;
            n->ple_Handles &= ~kXfAtStart;
            p->ple_Handles &= ~kXfAtEnd;
        }
        else if (!(n->ple_Flags & kXfAsymmetric))
        {
            p->ple_SavedFadeOutLen = n->ple_SavedFadeInLen;
            p->ple_SavedEnd = n->ple_StartZeit + n->ple_SavedFadeInLen;
            n->ple_Handles |= kXfAtStart;
            p->ple_Handles |= kXfAtEnd;
        }
        else
        {
            int64_t end = std::min(p->ple_EndZeit, n->ple_SavedEnd - n->ple_SavedFadeOutLen);
            if (m)
                end = std::min(end, m->ple_StartZeit);
            p->ple_SavedEnd = end;
            p->ple_SavedFadeOutLen = end - fadeOutStart > 0 ? XfNarrow(end - fadeOutStart) : 0;
            n->ple_Handles |= kXfAtStart;
            p->ple_Handles |= kXfAtEnd;
        }
        p->ple_SavedFadeInLen = XfNarrow(std::min<int64_t>(
            p->ple_FadeInLen, p->ple_SavedEnd - p->ple_SavedFadeOutLen - p->ple_StartZeit));
        if (n && (n->ple_Flags & kXfAsymmetric) && p->ple_StartZeit + p->ple_SavedFadeInLen > n->ple_StartZeit)
            p->ple_SavedFadeInLen = XfNarrow(n->ple_StartZeit - p->ple_StartZeit);
        PlayListEntry* q = static_cast<PlayListEntry*>(GetPred(p));
        if ((p->ple_Flags & kXfCrossfade) && !(p->ple_Flags & kXfAsymmetric) && q && p->ple_StartZeit < q->ple_EndZeit)
            p->ple_SavedFadeInLen = XfNarrow(std::min<int64_t>(p->ple_SavedFadeInLen, q->ple_EndZeit - p->ple_StartZeit));
        if (p->ple_SavedFadeInLen != oldIn)
            halmora::seams::ObjectEditor().rebuildFadeCurve(p, 17);
        if (p->ple_SavedFadeOutLen != oldOut)
            halmora::seams::ObjectEditor().rebuildFadeCurve(p, 18);
        m = n;
        n = p;
        p = q;
        ++visited;
    }
}

void UpdateProjectCrossfades(ProjektInfo* projekt)
{
    if (!projekt)
        return;
    int32_t count = 0;
    for (ListNode* t = GetHead(&projekt->pi_Tracks); t && count < projekt->pi_Mode; t = GetSucc(t), ++count)
        UpdateTrackCrossfades(projekt, static_cast<SampleInfo*>(t));
}
