// Renumbering groups, the extents the commands measure, the search for a free track, duplication
// of the selection, and the selection and object state commands.
#include "edit/ObjectOps.h"
#include "edit/ObjectSupport.h"
#include "edit/ViewSections.h"
#include "edit/WaveRangeEdits.h"

#include "model/base/ChangeChannel.h"
#include "model/program/CurrentProject.h"
#include "model/program/Notifications.h"
#include "model/projects/UndoProjekt.h"
#include "model/records/ExtensionBlocks.h"
#include "model/records/ProjectStore.h"
#include "arranger/model/Snapping.h"
#include "model/tracks/TrackFolderQueries.h"
#include "model/tempo/MusicalPositions.h"
#include "platform/kernel/Time.h"
#include "arranger/model/TrackQueries.h"

#include <vector>

namespace halmora::edit
{
namespace
{
uint32_t g_lastDuplicationMs = 0;
bool g_duplicatedBefore = false;

int64_t CurrentPosition(ProjektInfo* projekt, int64_t* left, int64_t* right)
{
    *left = projekt->pi_RangeInfo.ri_Left;
    *right = projekt->pi_RangeInfo.ri_Right;
    return *left;
}

void FinishSelectionChange(ProjektInfo* projekt)
{
    RepaintProject(projekt);
    NotifyPlayListEntryChanged(projekt, nullptr, NotifyType::Positions);
}
} // namespace

void RegroupNewObjects(ProjektInfo* projekt, int64_t position)
{
    std::vector<int32_t> fresh;
    auto isFresh = [&](int32_t g) { return std::find(fresh.begin(), fresh.end(), g) != fresh.end(); };
    ForEachProjectObject(projekt, [&](SampleInfo*, PlayListEntry* o) {
        const int32_t group = static_cast<uint16_t>(o->ple_GroupNumber);
        if (!(o->ple_Flags & kObjNew) || group == 0 || isFresh(group))
            return;
        const int32_t number = FindNextFreeGroupNumber(0);
        if (number == 0)
            return;
        fresh.push_back(number);
        ForEachProjectObject(projekt, [&](SampleInfo*, PlayListEntry* x) {
            if (static_cast<uint16_t>(x->ple_GroupNumber) != group)
            {
                if ((x->ple_Flags & kObjNew) && position < 0 && static_cast<uint16_t>(x->ple_SavedGroupNumber) == group)
                    x->ple_SavedGroupNumber = static_cast<SHORT>(number);
                return;
            }
            if (x->ple_Flags & kObjNew)
            {
                x->ple_GroupNumber = static_cast<SHORT>(number);
                if (position < 0 && static_cast<uint16_t>(x->ple_SavedGroupNumber) == group)
                    x->ple_SavedGroupNumber = static_cast<SHORT>(number);
            }
            else if (position >= 0 && x->ple_StartZeit >= position)
            {
                // The rest of a split group behind the split joins the new pieces.
                x->ple_GroupNumber = static_cast<SHORT>(number);
                SetObjectFlags(x->ple_Flags, kObjNew);
            }
            else if (position < 0)
                ClearObjectFlags(x->ple_Flags, kObjSelected | kObjSelected2);
        });
    });
    ClearNewMarks(projekt);
}

void RenumberClipGroups(ProjektInfo* clip)
{
    std::vector<std::pair<int32_t, int32_t>> done;
    ForEachProjectObject(clip, [&](SampleInfo*, PlayListEntry* o) {
        for (SHORT* field : {&o->ple_GroupNumber, &o->ple_SavedGroupNumber})
        {
            const int32_t g = static_cast<uint16_t>(*field);
            if (g == 0)
                continue;
            bool seen = false;
            for (const auto& [old, now] : done)
                seen = seen || old == g || now == g;
            if (seen || !IsGroupNumberUsedElsewhere(clip, g))
                continue;
            const int32_t number = FindNextFreeGroupNumber(0);
            if (number == 0)
                return;
            done.emplace_back(g, number);
            ReplaceGroupNumber(clip, g, number);
        }
    });
}

void ReplaceGroupNumber(ProjektInfo* projekt, int32_t oldNumber, int32_t newNumber)
{
    ForEachProjectObject(projekt, [&](SampleInfo*, PlayListEntry* o) {
        if (static_cast<uint16_t>(o->ple_GroupNumber) == oldNumber)
            o->ple_GroupNumber = static_cast<SHORT>(newNumber);
        if (static_cast<uint16_t>(o->ple_SavedGroupNumber) == oldNumber)
            o->ple_SavedGroupNumber = static_cast<SHORT>(newNumber);
    });
}

// ---- extents ------------------------------------------------------------------------------------------
int32_t GetSelectedObjectsExtent(SampleInfo* track, int64_t* start, int64_t* end, PlayListEntry* object)
{
    int32_t taken = 0;
    for (PlayListEntry* o = FirstObject(track); o; o = NextObject(o))
    {
        if (object ? o != object : !(o->ple_Flags & kObjSelected))
            continue;
        *start = std::min(*start, o->ple_StartZeit);
        *end = std::max(*end, o->ple_EndZeit);
        ++taken;
    }
    return taken;
}

int64_t GetContentEnd(ProjektInfo* projekt, DWORD flags)
{
    int64_t end = 0;
    const int32_t current = ::GetCurrentTrackIndex(projekt);
    int32_t index = 0;
    for (SampleInfo* t = FirstTrack(projekt); t; t = NextTrack(t), ++index)
    {
        if ((flags & 0x40) && index != current)
            continue;
        if ((flags & 0x10) && ((t->si_TypeFlags & 0x11) || (t->si_TrackFlags2 & 0x400)))
            continue;
        auto* last = static_cast<PlayListEntry*>(GetTail(&t->si_Objects));
        if (last && !((flags & 0x80) && last->ple_SourceProjekt && (last->ple_SourceProjekt->pi_Flags & 0x2010)))
            end = std::max(end, last->ple_EndZeit);
        if (flags & 0x20)
            break;
    }
    return end;
}

int64_t GetEarliestObjectStart(ProjektInfo* projekt, int32_t)
{
    int64_t earliest = projekt ? projekt->pi_Length : 0;
    for (SampleInfo* t = FirstTrack(projekt); t; t = NextTrack(t))
        if (PlayListEntry* o = FirstObject(t))
            earliest = std::min(earliest, o->ple_StartZeit);
    return earliest;
}

int64_t GetEarliestSelectedStart(ProjektInfo* projekt)
{
    int64_t earliest = projekt ? projekt->pi_Length : 0;
    ForEachProjectObject(projekt, [&](SampleInfo*, PlayListEntry* o) {
        if (o->ple_Flags & kObjSelected)
            earliest = std::min(earliest, o->ple_StartZeit);
    });
    return earliest;
}

SampleInfo* FirstTrackOrNull(ProjektInfo* projekt) { return FirstTrack(projekt); }

int32_t FindTrackForRange(ProjektInfo* projekt, int64_t start, int64_t end, SampleInfo** track)
{
    if (track)
        *track = nullptr;
    const int32_t current = ::GetCurrentTrackIndex(projekt);
    SampleInfo* found = nullptr;
    if (IsTrackFreeForRange(projekt, current, start, end - start, &found, false) && found)
    {
        if (track)
            *track = found;
        return current;
    }
    for (int32_t i = projekt ? projekt->pi_Mode - 1 : -1; i >= 0; --i)
    {
        SampleInfo* t = TrackAt(projekt, i);
        if (!t || TrackRefusesObjects(t) || IsTrackFreeForRange(projekt, i, start, end - start, nullptr, false))
            continue;
        return i + 1;
    }
    return 0;
}

// ---- duplicating ------------------------------------------------------------------------------------
void DuplicateObjects(ProjektInfo* projekt, int32_t behind, int32_t recordUndo)
{
    if (!IsVirtualProject(projekt))
        return;
    int64_t s = INT64_MAX;
    int64_t e = INT64_MIN;
    int32_t found = 0;
    PlayListEntry* firstSelected = nullptr;
    if (behind)
    {
        for (SampleInfo* t = FirstTrack(projekt); t; t = NextTrack(t))
        {
            found += GetSelectedObjectsExtent(t, &s, &e, nullptr);
            for (PlayListEntry* o = FirstObject(t); o && !firstSelected; o = NextObject(o))
                if (o->ple_Flags & kObjSelected)
                    firstSelected = o;
        }
        if (firstSelected && (HasTempoLockedObjects(projekt, firstSelected) || IsTempoFollowingSource(firstSelected)))
            ApplyObjectOperationToAllTracks(projekt, 0, 0, kOpUpdateBeats);
        if (found && (IsGridSnapActive(projekt) || IsFrameSnapActive(projekt)))
        {
            s = SnapPosition(projekt, nullptr, s, 0);
            e = SnapPosition(projekt, nullptr, e, 0);
            if (s == e || (firstSelected && firstSelected->ple_StartZeit >= e))
                e = SnapPosition(projekt, nullptr, e, 1);
        }
    }
    // 64-bit: a selection longer than 2^31 samples duplicates behind itself as well.
    const bool moved = behind && found && s < e;
    ApplyObjectOperationToAllTracks(projekt, moved ? s : 0, moved ? e : 0, kOpDuplicate);
    RegroupNewObjects(projekt, -1);
    RepaintProject(projekt);
    ++projekt->pi_Changes;
    int32_t merge = 0;
    if (behind)
    {
        if (GetContentEnd(projekt, 0) > projekt->pi_Length)
            SetProjectLength(projekt, GetContentEnd(projekt, 0));
        const uint32_t now = timeGetTime();
        merge = g_duplicatedBefore && now - g_lastDuplicationMs < 2000 ? 6 : -6;
        g_lastDuplicationMs = now;
        g_duplicatedBefore = true;
    }
    if (recordUndo)
        CreateUndoProjekt(projekt, 548, 0, merge, nullptr);
    if (moved)
    {
        CenterViewOnPosition(projekt, nullptr, e, true, true);
        RepaintProject(projekt);
    }
    NotifyPlayListEntryChanged(projekt, nullptr, NotifyType::Objects);
}

// ---- selection and object state ----------------------------------------------------------------------
void SelectObjectsInRange(ProjektInfo* projekt, int32_t mode, bool currentTrackOnly, bool extend)
{
    if (!IsVirtualProject(projekt))
        return;
    ClearSelectionLatch();
    int64_t left = 0;
    int64_t right = 0;
    CurrentPosition(projekt, &left, &right);
    const bool range = left != right;
    const int32_t firstTrack = projekt->pi_RangeInfo.ri_StartChannel;
    const int32_t lastTrack = projekt->pi_RangeInfo.ri_EndChannel;
    const int32_t current = ::GetCurrentTrackIndex(projekt);
    const bool linked = IsLinkedMultitrack(projekt) && mode == 0;
    int32_t index = 0;
    for (SampleInfo* t = FirstTrack(projekt); t; t = NextTrack(t), ++index)
    {
        const bool skipTrack = !currentTrackOnly && tracks::IsTrackExcluded(t, 11) != 0;
        bool firstTaken = false;
        for (PlayListEntry* o = FirstObject(t); o; o = NextObject(o))
        {
            if (!extend)
                ClearObjectFlags(o->ple_Flags, kObjSelected | kObjSelected2);
            if (skipTrack)
                continue;
            bool take = false;
            if (mode == 1)
                take = true;
            else if (currentTrackOnly)
                take = index == current;
            else if (!range)
                take = o->ple_StartZeit <= left && left < EffectiveEnd(o);
            else
            {
                const bool inTracks = firstTrack < 0 || (index >= firstTrack && index <= lastTrack);
                take = inTracks && o->ple_StartZeit <= right && left < EffectiveEnd(o);
                if (take && linked)
                {
                    take = !firstTaken && EffectiveEnd(o) - o->ple_SavedFadeOutLen >= left;
                    firstTaken = firstTaken || take;
                }
            }
            if (take)
                SetObjectFlags(o->ple_Flags, kObjSelected);
        }
    }
    FinishSelectionChange(projekt);
}

void DeselectObjectsInRange(ProjektInfo* projekt, int64_t from, int64_t to, bool notify)
{
    if (!IsVirtualProject(projekt))
        return;
    bool changed = false;
    for (SampleInfo* t = FirstTrack(projekt); t; t = NextTrack(t))
    {
        if (ApplyObjectOperationToTrack(projekt, t, from, to, kOpDeselectInRange) || changed)
        {
            changed = true;
            halmora::model::PostChange(
                halmora::model::Change::OfView(projekt, halmora::model::kViewTracks, t));
        }
    }
    if (notify && changed) NotifyPlayListEntryChanged(projekt, nullptr, NotifyType::Positions);
}

void SelectObject(ProjektInfo* projekt, PlayListEntry* object, bool select, bool withGroup)
{
    if (!object)
        return;
    ClearSelectionLatch();
    if (select)
        SetObjectFlags(object->ple_Flags, kObjSelected);
    else
        ClearObjectFlags(object->ple_Flags, kObjSelected);
    const int32_t group = static_cast<uint16_t>(object->ple_GroupNumber);
    if (group && withGroup)
        ApplyObjectOperationToAllTracks(projekt, group, group, select ? kOpSelectGroup : kOpDeselectGroup);
    RepaintProject(projekt);
    NotifyPlayListEntryChanged(projekt, object, NotifyType::Positions);
}

void SelectObjectsForProcessing(ProjektInfo* projekt, int64_t from, int64_t to, int32_t firstTrack, int32_t lastTrack,
                                bool redraw)
{
    if (!IsVirtualProject(projekt))
        return;
    ClearSelectionLatch();
    int32_t index = 0;
    for (SampleInfo* t = FirstTrack(projekt); t; t = NextTrack(t), ++index)
        for (PlayListEntry* o = FirstObject(t); o; o = NextObject(o))
        {
            ClearObjectFlags(o->ple_Flags, kObjSelected | kObjSelected2);
            const bool take = from != to ? index >= firstTrack && index <= lastTrack &&
                                               o->ple_StartZeit + o->ple_FadeInLen < to &&
                                               EffectiveEnd(o) - o->ple_SavedFadeOutLen > from
                                         : o->ple_StartZeit < to && from < EffectiveEnd(o);
            if (take)
                SetObjectFlags(o->ple_Flags, kObjSelected);
        }
    if (redraw)
        RepaintProject(projekt);
}

void ExcludeObjectFromGroup(ProjektInfo* projekt, PlayListEntry* object, bool restore, bool recordUndo)
{
    if (!object)
        return;
    ObjectExtension* extension = GetObjectExtension(object, 1);
    if (!extension)
        return;
    if (!restore)
    {
        extension->oe_SavedGroupNumber = object->ple_SavedGroupNumber;
        ClearObjectFlags(object->ple_Flags, kObjSelected | kObjSelected2);
        object->ple_SavedGroupNumber = object->ple_GroupNumber;
        object->ple_GroupNumber = 0;
    }
    else
    {
        object->ple_GroupNumber = object->ple_SavedGroupNumber;
        object->ple_SavedGroupNumber = extension->oe_SavedGroupNumber;
        extension->oe_SavedGroupNumber = 0;
    }
    if (!recordUndo || !projekt)
        return;
    ++projekt->pi_Changes;
    RepaintProject(projekt);
    CreateUndoProjekt(projekt, 555, 0, 0, nullptr);
    NotifyPlayListEntryChanged(projekt, object, NotifyType::Objects);
}

void RestoreObjectGroups(ProjektInfo* projekt)
{
    if (!IsVirtualProject(projekt))
        return;
    DeselectObjectsInRange(projekt, INT64_MIN, INT64_MAX, true);
    // Only an object taken out of its group has no group but a saved one (ungrouping clears both).
    ForEachProjectObject(projekt, [&](SampleInfo*, PlayListEntry* o) {
        if (o->ple_GroupNumber == 0 && o->ple_SavedGroupNumber != 0 && o->ple_Extension)
            ExcludeObjectFromGroup(projekt, o, true, false);
    });
    RepaintProject(projekt);
}

void LockSelectedObjects(ProjektInfo* projekt)
{
    if (!IsVirtualProject(projekt))
        return;
    ApplyObjectOperationToAllTracks(projekt, 0, 0, kOpLock);
    RepaintProject(projekt);
    ++projekt->pi_Changes;
    CreateUndoProjekt(projekt, 547, 0, 0, nullptr);
}

void UnlockSelectedObjects(ProjektInfo* projekt)
{
    if (!IsVirtualProject(projekt))
        return;
    ApplyObjectOperationToAllTracks(projekt, 0, 0, kOpUnlock);
    RepaintProject(projekt);
    CreateUndoProjekt(projekt, 549, UNDO_KEEP_CHANGES, 0, nullptr);
}

void UngroupSelectedObjects(ProjektInfo* projekt, bool allLevels)
{
    if (!IsVirtualProject(projekt))
        return;
    ApplyObjectOperationToAllTracks(projekt, 0, allLevels ? 1 : 0, kOpUngroup);
    NotifyProjectChanged(projekt, nullptr, NotifyType::Objects, 0);
    ++projekt->pi_Changes;
    RepaintProject(projekt);
    CreateUndoProjekt(projekt, 555, 0, 0, nullptr);
    NotifyPlayListEntryChanged(projekt, nullptr, NotifyType::Objects);
}

int32_t MuteSelectedObjects(ProjektInfo* projekt, int32_t mode)
{
    int32_t selected = 0;
    int32_t muted = 0;
    int32_t any = 0;
    bool changed = false;
    ForEachProjectObject(projekt, [&](SampleInfo*, PlayListEntry* o) {
        if (!(o->ple_Flags & kObjSelected))
            return;
        ++selected;
        const DWORD bits = o->ple_Flags & (kObjMutedA | kObjMutedB);
        muted += bits == (kObjMutedA | kObjMutedB) ? 1 : 0;
        any += bits ? 1 : 0;
        if (mode == 1 && bits != (kObjMutedA | kObjMutedB))
        {
            SetObjectFlags(o->ple_Flags, kObjMutedA | kObjMutedB);
            changed = true;
        }
        else if (mode == 0 && bits)
        {
            ClearObjectFlags(o->ple_Flags, kObjMutedA | kObjMutedB);
            changed = true;
        }
    });
    if (changed)
    {
        NotifyPlayListEntryChanged(projekt, nullptr, NotifyType::Objects);
        CreateUndoProjekt(projekt, UNDO_LABEL_MENU | 33676, 0, 0, nullptr);
        RepaintProject(projekt);
    }
    return any == 0 ? 0 : muted == selected ? 1 : 2;
}

void SetHotspot(ProjektInfo* projekt, bool clear)
{
    if (!IsVirtualProject(projekt))
        return;
    int64_t changed = 0;
    if (clear)
        ForEachProjectObject(projekt, [&](SampleInfo*, PlayListEntry* o) {
            if ((o->ple_Flags & kObjSelected) && o->ple_SnapOffset != 0)
            {
                o->ple_SnapOffset = 0;
                ++changed;
            }
        });
    else if (projekt->pi_RangeInfo.ri_Left == projekt->pi_RangeInfo.ri_Right)
        changed = ApplyObjectOperationToAllTracks(projekt, projekt->pi_RangeInfo.ri_Left, 0, kOpSetHotspot);
    if (!changed)
        return;
    ++projekt->pi_Changes;
    RepaintProject(projekt);
    CreateUndoProjekt(projekt, 556, 0, 0, nullptr);
}

PlayListEntry* FindObjectById(SampleInfo* track, const PlayListEntry* object, PlayListEntry* cached)
{
    if (!object)
        return nullptr;
    const LONG id = ResolveEntry(const_cast<PlayListEntry*>(object))->ple_Number;
    if (cached && cached->ln_Succ && ResolveEntry(cached)->ple_Number == id)
        return cached;
    for (PlayListEntry* o = FirstObject(track); o; o = NextObject(o))
        if (ResolveEntry(o)->ple_Number == id)
            return o;
    return nullptr;
}
} // namespace halmora::edit
