#include "model/projects/ProjektLists.h"

#include "model/base/EngineLocks.h"
#include "model/base/seams/PlaybackServices.h"
#include "model/projects/ProjektNames.h"
#include "model/records/PlayListEntry.h"
#include "model/records/ProjectStore.h"
#include "model/records/ProjektInfo.h"
#include "model/records/SampleInfo.h"
#include "model/store/seams/RecordingServices.h"
#include "platform/files/FileApi.h"

namespace
{
// Walks at most `limit` nodes of a list (the list's counter guards against a damaged list).
template <typename F>
bool ProjektListAny(const ListHeader& list, int32_t limit, F&& test)
{
    const ListNode* node = list.lh_Head;
    for (int32_t i = 0; node && node->ln_Succ && i < limit; ++i, node = node->ln_Succ)
        if (test(node))
            return true;
    return false;
}

bool ProjektHasTrack(const ProjektInfo* projekt, const SampleInfo* track)
{
    return ProjektListAny(projekt->pi_Tracks, projekt->pi_Mode + 1,
                     [track](const ListNode* node) { return node == track; });
}

bool ListHasTrack(const CountedList& projekts, const SampleInfo* track, bool withChildren)
{
    return ProjektListAny(projekts.cl_List, projekts.cl_Count, [&](const ListNode* node) {
        const auto* projekt = static_cast<const ProjektInfo*>(node);
        if (ProjektHasTrack(projekt, track))
            return true;
        return withChildren && ProjektListAny(projekt->pi_Children, projekt->pi_ChildCount, [track](const ListNode* c) {
                   return ProjektHasTrack(static_cast<const ProjektInfo*>(c), track);
               });
    });
}
} // namespace

bool IsWaveProjektTrack(const SampleInfo* track)
{
    if (!track || !g_ProjectStore)
        return false;
    LockListAccess lock(true, 0);
    return ListHasTrack(g_ProjectStore->sb_Projekts, track, false);
}

bool IsOpenProjektTrack(const SampleInfo* track)
{
    if (!track || !g_ProjectStore)
        return false;
    LockListAccess lock(true, 0);
    return ListHasTrack(g_ProjectStore->sb_Projekts, track, true) ||
           ListHasTrack(g_ProjectStore->sb_PLProjekts, track, true);
}

// ---- identity ----------------------------------------------------------------------------

namespace
{
// Visits at most `limit` entries; a node without a successor is the list's end.
template <typename F>
bool IdentityWalk(const ListHeader& list, int32_t limit, F&& test)
{
    const ListNode* node = list.lh_Head;
    for (int32_t i = 0; node && node->ln_Succ && i < limit; ++i, node = node->ln_Succ)
        if (test(node))
            return true;
    return false;
}

bool IdentityInList(const ListHeader& list, int32_t limit, const void* pointer)
{
    return IdentityWalk(list, limit, [pointer](const ListNode* node) { return node == pointer; });
}

bool IdentityIsZez(const ProjektInfo* projekt) { return projekt->pi_Kind == PI_KIND_ZEZ; }

bool IdentityInUnits(const void* pointer, const void* (*units)(size_t*), int32_t count, bool wholeLast)
{
    size_t unitSize = 0;
    const auto* base = static_cast<const BYTE*>(units(&unitSize));
    if (!base || !unitSize || !pointer)
        return false;
    const auto* p = static_cast<const BYTE*>(pointer);
    const BYTE* last = base + unitSize * static_cast<size_t>(count - 1);
    return p >= base && (wholeLast ? p < last + unitSize : p <= last);
}
} // namespace

bool IsListedWaveProjekt(const ProjektInfo* projekt)
{
    if (!projekt || !g_ProjectStore)
        return false;
    const CountedList& list = g_ProjectStore->sb_Projekts;
    return IdentityInList(list.cl_List, list.cl_Count, projekt);
}

bool IsPLProjekt(const ProjektInfo* projekt)
{
    if (!projekt || !g_ProjectStore)
        return false;
    const CountedList& list = g_ProjectStore->sb_PLProjekts;
    return IdentityInList(list.cl_List, list.cl_Count, projekt);
}

bool IsChildProjekt(const ProjektInfo* zez, const ProjektInfo* projekt)
{
    if (!zez || !projekt)
        return false;
    return IdentityInList(zez->pi_Children, zez->pi_ChildCount, projekt);
}

bool IsProjekt(const ProjektInfo* projekt)
{
    if (!projekt || !g_ProjectStore)
        return false;
    if (IsListedWaveProjekt(projekt))
        return true;
    const CountedList& zezs = g_ProjectStore->sb_PLProjekts;
    return IdentityWalk(zezs.cl_List, zezs.cl_Count, [projekt](const ListNode* node) {
        return IsChildProjekt(static_cast<const ProjektInfo*>(node), projekt);
    });
}

bool IsProjektOrPLProjekt(const ProjektInfo* projekt) { return IsPLProjekt(projekt) || IsProjekt(projekt); }

bool IsProjektTrack(const ProjektInfo* projekt, const SampleInfo* track)
{
    if (!projekt || !track)
        return false;
    return IdentityInList(projekt->pi_Tracks, projekt->pi_Mode, track);
}

bool IsProjektPaneView(const ProjektInfo* projekt, const PaneViewState* view)
{
    if (!projekt || !view)
        return false;
    const int32_t panes = projekt->pi_Displays < PANE_COUNT ? projekt->pi_Displays : PANE_COUNT;
    return IdentityWalk(projekt->pi_Tracks, projekt->pi_Mode, [view, panes](const ListNode* node) {
        const auto* track = static_cast<const SampleInfo*>(node);
        for (int32_t pane = 0; pane < panes; ++pane)
            if (&track->si_Panes[pane] == view)
                return true;
        return false;
    });
}

bool IsProjektMarker(const ProjektInfo* projekt, const MarkerListEntry* marker)
{
    if (!projekt || !marker)
        return false;
    return IdentityInList(projekt->pi_Markers[0], projekt->pi_MarkerCount[0], marker);
}

bool IsProjektBlock(const ProjektInfo* projekt, const void* entry)
{
    if (!projekt || !entry)
        return false;
    return IdentityInList(projekt->pi_BlockList, projekt->pi_BlockCount, entry);
}

bool IsProjektObject(const ProjektInfo* zez, const PlayListEntry* object, const SampleInfo* track)
{
    if (!zez || !object || !IdentityIsZez(zez))
        return false;
    if (track)
        return IsProjektTrack(zez, track) && IdentityInList(track->si_Objects, track->si_ObjectCount, object);
    return IdentityWalk(zez->pi_Tracks, zez->pi_Mode, [object](const ListNode* node) {
        const auto* t = static_cast<const SampleInfo*>(node);
        return IdentityInList(t->si_Objects, t->si_ObjectCount, object);
    });
}

bool IsAudioOutUnit(const void* pointer)
{
    return IdentityInUnits(pointer, halmora::seams::Playback().audioOutUnits, kAudioOutUnitCount, true);
}

bool IsRecordUnit(const void* pointer)
{
    return IdentityInUnits(pointer, halmora::seams::Recording().recordUnits, kRecordUnitCount, false);
}

bool IsProjektWriteProtected(const ProjektInfo* projekt)
{
    if (!projekt)
        return false;
    if (projekt->pi_Flags & PI_F_WAVE_VIEW)
    {
        const DWORD attributes = GetFileAttributesA(GetProjektFileName(const_cast<ProjektInfo*>(projekt), 0, 0));
        return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY);
    }
    return (projekt->pi_Flags & PI_F_READ_ONLY) != 0;
}
