#include "arranger/model/ObjectLookup.h"

#include "arranger/model/TrackWalk.h"
#include "model/base/EngineLocks.h"
#include "model/base/ExecListOps.h"
#include "model/records/PlayListEntry.h"
#include "model/records/ProjectStore.h"
#include "model/records/ProjektInfo.h"
#include "model/records/SampleInfo.h"

namespace
{
constexpr DWORD kLkSelected = 0x1;

bool LkPasses(const PlayListEntry* o, int32_t filter)
{
    if (filter == kFilterSelected)
        return (o->ple_Flags & kLkSelected) != 0;
    if (filter == kFilterUnselected)
        return !(o->ple_Flags & kLkSelected);
    return true;
}

template <typename F> void LkForTracks(ProjektInfo* projekt, F f) { halmora::arranger::ForEachTrack(projekt, f); }
template <typename F> void LkForObjects(SampleInfo* track, F f) { halmora::arranger::ForEachObject(track, f); }
} // namespace

SampleInfo* TrackAtIndex(ProjektInfo* projekt, int32_t index)
{
    SampleInfo* found = nullptr;
    if (index < 0)
        return nullptr;
    LkForTracks(projekt, [&](SampleInfo* t, int32_t i) {
        if (i == index)
            found = t;
        return i < index;
    });
    return found;
}

PlayListEntry* GetFirstSelectedObjectOfTrack(SampleInfo* track)
{
    PlayListEntry* found = nullptr;
    LkForObjects(track, [&](PlayListEntry* o) {
        if (o->ple_Flags & kLkSelected)
            found = o;
        return !found;
    });
    return found;
}

PlayListEntry* GetLastSelectedObjectOfTrack(SampleInfo* track)
{
    if (!track)
        return nullptr;
    int32_t count = 0;
    for (ListNode* n = GetTail(&track->si_Objects); n && count < track->si_ObjectCount; n = GetPred(n), ++count)
        if (static_cast<PlayListEntry*>(n)->ple_Flags & kLkSelected)
            return static_cast<PlayListEntry*>(n);
    return nullptr;
}

PlayListEntry* GetFirstSelectedObject(ProjektInfo* projekt)
{
    PlayListEntry* found = nullptr;
    LkForTracks(projekt, [&](SampleInfo* t, int32_t) {
        found = GetFirstSelectedObjectOfTrack(t);
        return !found;
    });
    return found;
}

PlayListEntry* GetEarliestSelectedObject(ProjektInfo* projekt)
{
    PlayListEntry* best = nullptr;
    LkForTracks(projekt, [&](SampleInfo* t, int32_t) {
        PlayListEntry* o = GetFirstSelectedObjectOfTrack(t);
        if (o && (!best || o->ple_StartZeit < best->ple_StartZeit))
            best = o;
        return true;
    });
    return best;
}

PlayListEntry* GetLastSelectedObject(ProjektInfo* projekt, bool all)
{
    PlayListEntry* best = nullptr;
    LkForTracks(projekt, [&](SampleInfo* t, int32_t) {
        PlayListEntry* o = GetLastSelectedObjectOfTrack(t);
        if (!all)
        {
            best = o;
            return !best;
        }
        if (o && (!best || o->ple_StartZeit > best->ple_StartZeit))
            best = o;
        return true;
    });
    return best;
}

PlayListEntry* GetLatestEndingSelectedObject(ProjektInfo* projekt)
{
    PlayListEntry* best = nullptr;
    LkForTracks(projekt, [&](SampleInfo* t, int32_t) {
        PlayListEntry* o = GetLastSelectedObjectOfTrack(t);
        if (o && (!best || o->ple_EndZeit > best->ple_EndZeit))
            best = o;
        return true;
    });
    return best;
}

PlayListEntry* FindObjectFromPosition(SampleInfo* track, int64_t position, int32_t filter)
{
    PlayListEntry* found = nullptr;
    LkForObjects(track, [&](PlayListEntry* o) {
        if (o->ple_StartZeit >= position && LkPasses(o, filter))
            found = o;
        return !found;
    });
    return found;
}

PlayListEntry* FindObjectBeforePosition(SampleInfo* track, int64_t position, int32_t filter)
{
    if (!track)
        return nullptr;
    int32_t count = 0;
    for (ListNode* n = GetTail(&track->si_Objects); n && count < track->si_ObjectCount; n = GetPred(n), ++count)
    {
        auto* o = static_cast<PlayListEntry*>(n);
        if (LkPasses(o, filter) && o->ple_SavedEnd <= position)
            return o;
    }
    return nullptr;
}

PlayListEntry* FindObjectAtPosition(SampleInfo* track, int64_t position)
{
    PlayListEntry* found = nullptr;
    LkForObjects(track, [&](PlayListEntry* o) {
        if (o->ple_EndZeit > position)
        {
            if (o->ple_StartZeit > position + 10)
                return false;
            found = o;
        }
        return true;
    });
    return found;
}

PlayListEntry* FindObjectAtTrackPosition(ProjektInfo* projekt, int32_t trackIndex, int64_t position)
{
    if (!projekt || trackIndex >= projekt->pi_Mode)
        return nullptr;
    if (trackIndex >= 0)
        return FindObjectAtPosition(TrackAtIndex(projekt, trackIndex), position);
    if (trackIndex != -1)
        return nullptr;
    PlayListEntry* found = nullptr;
    LkForTracks(projekt, [&](SampleInfo* t, int32_t) {
        found = FindObjectAtPosition(t, position);
        return !found;
    });
    return found;
}

PlayListEntry* FindObjectInRange(SampleInfo* track, int64_t from, int64_t to)
{
    PlayListEntry* found = nullptr;
    LkForObjects(track, [&](PlayListEntry* o) {
        if (o->ple_StartZeit < to && o->ple_EndZeit > from)
            found = o;
        return !found;
    });
    return found;
}

PlayListEntry* FindObjectInTrackRange(ProjektInfo* projekt, int32_t trackIndex, int64_t from, int64_t to)
{
    if (!projekt || trackIndex < 0 || trackIndex >= projekt->pi_Mode)
        return nullptr;
    return FindObjectInRange(TrackAtIndex(projekt, trackIndex), from, to);
}

PlayListEntry* FindObjectInTrack(SampleInfo* track, PlayListEntry* object)
{
    PlayListEntry* found = nullptr;
    if (!object)
        return nullptr;
    LkForObjects(track, [&](PlayListEntry* o) {
        if (o == object)
            found = o;
        return !found;
    });
    return found;
}

PlayListEntry* LocateObject(ProjektInfo* projekt, PlayListEntry* object, int32_t* trackIndex)
{
    PlayListEntry* found = nullptr;
    if (!object)
        return nullptr;
    LkForTracks(projekt, [&](SampleInfo* t, int32_t i) {
        found = FindObjectInTrack(t, object);
        if (found && trackIndex)
            *trackIndex = i;
        return !found;
    });
    return found;
}

PlayListEntry* FindObjectBySourceProject(ProjektInfo* source)
{
    if (!source || !g_ProjectStore)
        return nullptr;
    PlayListEntry* found = nullptr;
    CountedList* lists[2] = {&g_ProjectStore->sb_PLProjekts, &g_ProjectStore->sb_Projekts};
    for (CountedList* list : lists)
    {
        int32_t count = 0;
        for (ListNode* p = GetHead(&list->cl_List); p && !found && count < list->cl_Count; p = GetSucc(p), ++count)
            LkForTracks(static_cast<ProjektInfo*>(p), [&](SampleInfo* t, int32_t) {
                LkForObjects(t, [&](PlayListEntry* o) {
                    if (o->ple_SourceProjekt == source)
                        found = o;
                    return !found;
                });
                return !found;
            });
        if (found)
            break;
    }
    return found;
}

namespace
{
template <typename F> BlockEntry* LkFindBlock(SampleInfo* sample, F match)
{
    if (!sample)
        return nullptr;
    int32_t count = 0;
    for (ListNode* n = GetHead(&sample->si_BlockList); n && count < sample->si_Blocks; n = GetSucc(n), ++count)
        if (match(static_cast<BlockEntry*>(n)))
            return static_cast<BlockEntry*>(n);
    return nullptr;
}
} // namespace

BlockEntry* FindBlockAtPosition(SampleInfo* sample, int64_t position)
{
    return LkFindBlock(sample, [&](const BlockEntry* b) { return b->be_Start <= position && position < b->be_End; });
}

BlockEntry* FindBlockInRange(SampleInfo* sample, int64_t position, int64_t to)
{
    return LkFindBlock(sample, [&](const BlockEntry* b) {
        return (b->be_Start <= position && position < b->be_End) || (b->be_Start >= position && b->be_Start < to);
    });
}

void InsertObjectSorted(PlayListEntry* object, SampleInfo* track)
{
    if (!object || !track)
        return;
    // Moved objects mostly land near the end of their run: search from the tail for the last
    // object that does not start later (equal starts stay before the new one).
    ListNode* after = nullptr;
    for (ListNode* n = GetTail(&track->si_Objects); n; n = GetPred(n))
        if (static_cast<PlayListEntry*>(n)->ple_StartZeit <= object->ple_StartZeit)
        {
            after = n;
            break;
        }
    LockListAccess lock(true, 0);
    InsertNodeAfterLocked(&track->si_Objects, object, after, &track->si_ObjectCount, -2);
}
