// Objects through the virtual clip: copying one object into a track, copying or moving the
// objects of a range, cutting and copying the selection into "VirtClip", pasting it back, and
// the object forms of the range edits (close a gap, open a gap, keep only a range).
#include "edit/ObjectEditing.h"
#include "edit/ObjectOps.h"
#include "edit/ObjectSupport.h"
#include "model/projects/ViewRanges.h"
#include "edit/WaveRangeEdits.h"

#include "model/base/EngineLocks.h"
#include "model/base/Prompts.h"
#include "model/base/SettingsTable.h"
#include "model/program/Notifications.h"
#include "model/program/CurrentProject.h"
#include "model/program/TempFolder.h"
#include "model/projects/ProjektClose.h"
#include "model/projects/ProjektCreate.h"
#include "model/projects/ProjektLists.h"
#include "model/projects/UndoProjekt.h"
#include "model/records/NewProjekt.h"
#include "model/seams/ArrangerServices.h"
#include "model/tracks/TrackFolderQueries.h"
#include "model/tracks/ObjectRecords.h"
#include "model/waveviews/WaveView.h"
#include "osal/ProgramText.h"
#include "projectio/ProjectLookup.h"
#include "model/tempo/ObjectGeometry.h"
#include "arranger/model/ObjectLookup.h"
#include "arranger/model/Crossfades.h"
#include "arranger/model/TrackQueries.h"
#include "arranger/model/ArrangerState.h"

#include <cstdio>
#include <vector>

namespace halmora::edit
{
namespace
{
constexpr UINT kClipBoxOk = 0;
constexpr int32_t kSettingRippleForDelete = 45;
constexpr int32_t kSettingClipStoreRipple = 92;
constexpr int32_t kExcludedFromClip = 13; // track test kind: excluded from clipboard copies
constexpr int32_t kLockedForInsert = 8;    // track test kind: no clip content inserted
constexpr int32_t kInsertNoShift = 0x30000;
constexpr int32_t kFadesAtInsertStart = -3;
constexpr int32_t kFadesAtInsertEnd = -2;
constexpr DWORD kPasteCopyFlags = 0x200005;

bool ExcludedFromClip(SampleInfo* track) { return tracks::IsTrackExcluded(track, kExcludedFromClip) != 0; }

// Takes the object out of its track and appends it to another, both counts kept right.
void MoveObjectBetweenTracks(SampleInfo* from, SampleInfo* to, PlayListEntry* object)
{
    LockListAccess lock(true, 0);
    Remove_NoProtection(object, &from->si_ObjectCount, -1);
    AddTailLocked(&to->si_Objects, object, &to->si_ObjectCount, -1);
}
} // namespace

void RepositionObjectInTrack(SampleInfo* track, PlayListEntry* object)
{
    if (!track || !object)
        return;
    PlayListEntry* prev = PrevObject(object);
    PlayListEntry* next = NextObject(object);
    const bool inPlace = (!prev || prev->ple_StartZeit <= object->ple_StartZeit) &&
                         (!next || object->ple_StartZeit <= next->ple_StartZeit);
    if (inPlace)
        return;
    RemoveLocked(object, &track->si_ObjectCount, 0);
    ::InsertObjectSorted(object, track);
}

PlayListEntry* CopyObjectIntoTrack(ProjektInfo* projekt, SampleInfo* track, PlayListEntry* source,
                                   PlayListEntry* after, int64_t left, int64_t right, DWORD copyFlags,
                                   ProjektInfo* sourceProjekt, bool countUse)
{
    source = ResolveEntry(source);
    if (!track || !source)
        return nullptr;
    PlayListEntry* copy = CreatePlayListEntry("ObjectClip", __LINE__, PLE_KIND_OBJECT);
    if (!copy)
        return nullptr;
    AssignPlayListEntry(projekt, copy, source, copyFlags, sourceProjekt, nullptr, track);
    copy->ple_Access = 0;
    copy->ple_GroupNumber = source->ple_GroupNumber;
    copy->ple_SavedGroupNumber = source->ple_SavedGroupNumber;
    if (source->ple_Extension)
        CopyObjectExtension(copy, source);
    if (copy->ple_SI && countUse)
        IncrementUseCount(copy->ple_SI);
    InsertNodeAfterLocked(&track->si_Objects, copy, after, &track->si_ObjectCount, 0);
    if (left != 0)
    {
        copy->ple_StartZeit -= left;
        copy->ple_EndZeit -= left;
        copy->ple_SavedEnd -= left;
    }
    const bool headCut = copy->ple_StartZeit < 0;
    if (headCut)
        ::SlipObjectSource(copy, -copy->ple_StartZeit);
    const bool tailCut = right != INT64_MAX && copy->ple_EndZeit > right - left;
    if (tailCut)
        ::SetObjectEnd(copy, right - left, projekt);
    if (copyFlags & 0x100)
    {
        if (headCut)
            copy->ple_FadeInLen = 0;
        if (tailCut)
            copy->ple_FadeOutLen = 0;
    }
    const int64_t length = copy->ple_EndZeit - copy->ple_StartZeit;
    if (copy->ple_FadeInLen > length)
        copy->ple_FadeInLen = static_cast<LONG>(length);
    if (copy->ple_FadeOutLen > length - copy->ple_FadeInLen)
        copy->ple_FadeOutLen = static_cast<LONG>(length - copy->ple_FadeInLen);
    if (!(copyFlags & 0x1000))
        RepositionObjectInTrack(track, copy);
    return copy;
}

int32_t CopyObjectsInRangeToTrack(ProjektInfo* projekt, SampleInfo* sourceTrack, SampleInfo* track, int64_t left,
                                  int64_t right, DWORD copyFlags, ProjektInfo* sourceProjekt, bool countUse)
{
    auto* after = static_cast<PlayListEntry*>(GetTail(&track->si_Objects));
    const bool whole = left == INT64_MIN;
    for (PlayListEntry* e = FirstObject(sourceTrack); e; e = NextObject(e))
    {
        PlayListEntry* o = ResolveEntry(e);
        if (!o)
            return 0;
        if (!whole && !(o->ple_StartZeit < right && o->ple_EndZeit > left))
            continue;
        if (!whole && (copyFlags & 0x100))
        {
            // Material that reaches the range only through a crossfade with a neighbour stays out.
            PlayListEntry* next = NextObject(e);
            PlayListEntry* prev = PrevObject(e);
            const int64_t visibleEnd = EffectiveEnd(o);
            const int64_t endOverlap = o->ple_SavedFadeOutLen;
            if (visibleEnd < left || (visibleEnd - endOverlap < left && left < visibleEnd))
            {
                if (next && ResolveEntry(next)->ple_StartZeit <= left)
                    continue;
            }
            else if (o->ple_StartZeit + o->ple_SavedFadeInLen > right && prev && EffectiveEnd(ResolveEntry(prev)) >= right)
                continue;
        }
        PlayListEntry* copy = CopyObjectIntoTrack(projekt, track, o, after, whole ? 0 : left,
                                                  whole ? INT64_MAX : right, copyFlags, sourceProjekt, countUse);
        if (!copy)
            return 0;
        after = copy;
    }
    return 1;
}

void MoveObjectsInRangeToTrack(ProjektInfo* projekt, SampleInfo* sourceTrack, SampleInfo* clipTrack, int64_t left,
                               int64_t right, int32_t flags)
{
    if (flags & 4)
        SplitTrackObjectsAt(projekt, sourceTrack, left, 0);
    if (flags & 8)
        SplitTrackObjectsAt(projekt, sourceTrack, right, 0);
    for (PlayListEntry* o = FirstObject(sourceTrack); o;)
    {
        PlayListEntry* next = NextObject(o);
        if (o->ple_StartZeit >= left && o->ple_StartZeit < right)
        {
            MoveObjectBetweenTracks(sourceTrack, clipTrack, o);
            o->ple_StartZeit -= left;
            o->ple_EndZeit -= left;
            o->ple_SavedEnd -= left;
        }
        o = next;
    }
}

ProjektInfo* CreateVirtualClip(ProjektInfo* source, int64_t length, int32_t trackCount, int32_t clipKind)
{
    if (ProjektInfo* old = FindClipProjekt(PI_KIND_ZEZ, clipKind))
    {
        // A clip is never saved: nothing to ask about its changes.
        old->pi_Changes = 0;
        CloseProjekt(old, 0);
        if (FindClipProjekt(PI_KIND_ZEZ, clipKind) == old && IsPLProjekt(old))
        {
            MessageBoxText("Old clip can't be closed!", kClipBoxOk);
            return nullptr;
        }
    }
    char name[64];
    std::snprintf(name, sizeof name, "%s", VirtualClipName(clipKind));
    char folder[MAX_PATH];
    std::snprintf(folder, sizeof folder, "%s", GetTempFolder());
    NewProjekt request{};
    request.np_Kind = PI_KIND_ZEZ;
    request.np_Tracks = std::max(trackCount, 1);
    request.np_Length = length;
    request.np_SampleRate = source ? source->pi_SampleRate : 48000;
    request.np_Tempo = source ? source->pi_Tempo : 120.0;
    request.np_Bits = 32;
    request.np_Options = NPO_NEVER_REUSE | NPO_NO_OVERVIEW | NPO_NO_MASTER_TRACK | NPO_NO_SPACE_CHECK;
    request.np_Name = name;
    request.np_ProjektDir = folder;
    ProjektInfo* clip = CreateProjekt(&request);
    if (!clip)
        return nullptr;
    // Never saved as a project of the user's.
    clip->pi_DrawLock |= PI_DL_UNDO_STEP;
    clip->pi_RangeInfo = RangeInfo{};
    clip->pi_RangeInfo.ri_StartChannel = -1;
    clip->pi_Length = length;
    return clip;
}

int32_t CutRangeToVirtualClip(ProjektInfo* projekt, int32_t flags)
{
    const int64_t left = projekt->pi_RangeInfo.ri_Left;
    const int64_t right = projekt->pi_RangeInfo.ri_Right;
    if (left >= right)
    {
        MessageBoxText(GetProgramText(21266, "No range marked!"), kClipBoxOk);
        return 0;
    }
    if (IsClipProjekt(projekt))
    {
        MessageBoxText(GetProgramText(21245, "Can't cut Clip into Clip"), kClipBoxOk);
        return 0;
    }
    // Without a clip nothing is cut: deleting the range would lose what it holds.
    ProjektInfo* clip = CreateVirtualClip(projekt, right - left, projekt->pi_Mode, 0);
    if (!clip)
        return 1;
    for (SampleInfo *t = FirstTrack(projekt), *c = FirstTrack(clip); t && c; t = NextTrack(t), c = NextTrack(c))
        MoveObjectsInRangeToTrack(projekt, t, c, left, right, flags);
    SetProjectLength(clip, right - left);
    ++projekt->pi_Changes;
    // A range cut always closes the gap on every track.
    DeleteRange(projekt, 21380, flags & 3);
    return 1;
}

int32_t CopyRangeToVirtualClip(ProjektInfo* projekt)
{
    const int64_t left = projekt->pi_RangeInfo.ri_Left;
    const int64_t right = projekt->pi_RangeInfo.ri_Right;
    ProjektInfo* clip = CreateVirtualClip(projekt, right - left, projekt->pi_Mode, 0);
    if (!clip)
    {
        MessageBoxText(GetProgramText(21268, "No Clip !"), kClipBoxOk);
        return 0;
    }
    for (SampleInfo *t = FirstTrack(projekt), *c = FirstTrack(clip); t && c; t = NextTrack(t), c = NextTrack(c))
        if (!CopyObjectsInRangeToTrack(clip, t, c, left, right, 5, projekt))
            return 0;
    SetProjectLength(clip, right - left);
    return 1;
}

int32_t CopyRangeToClip(ProjektInfo* projekt, int32_t flags, PlayListEntry* object)
{
    if (!projekt)
        return 1;
    if (!IsVirtualProject(projekt))
        return 0;
    const bool cut = (flags & 0x800) != 0;
    if (IsClipProjekt(projekt))
    {
        MessageBoxText(cut ? GetProgramText(21245, "Can't cut Clip into Clip")
                           : GetProgramText(21244, "Can't copy Clip into Clip"),
                       kClipBoxOk);
        return 0;
    }
    int64_t s = INT64_MAX;
    int64_t e = INT64_MIN;
    int32_t firstIndex = -1;
    int32_t lastIndex = -1;
    int32_t index = 0;
    for (SampleInfo* t = FirstTrack(projekt); t; t = NextTrack(t), ++index)
        if (GetSelectedObjectsExtent(t, &s, &e, object) > 0)
        {
            if (firstIndex < 0)
                firstIndex = index;
            lastIndex = index;
        }
    if (firstIndex < 0)
        return 0;
    std::vector<SampleInfo*> span;
    for (int32_t i = firstIndex; i <= lastIndex; ++i)
    {
        SampleInfo* t = TrackAt(projekt, i);
        if (i == firstIndex || !ExcludedFromClip(t))
            span.push_back(t);
    }
    ProjektInfo* clip = CreateVirtualClip(projekt, e - s, static_cast<int32_t>(span.size()), 0);
    if (!clip)
    {
        MessageBoxText(GetProgramText(21268, "No Clip !"), kClipBoxOk);
        return 0;
    }
    const bool copyFirst = !cut || (flags & 0x30);
    SampleInfo* c = FirstTrack(clip);
    for (SampleInfo* t : span)
    {
        if (!c)
            break;
        auto* after = static_cast<PlayListEntry*>(GetTail(&c->si_Objects));
        for (PlayListEntry* o = FirstObject(t); o;)
        {
            PlayListEntry* next = NextObject(o);
            const bool take = object ? o == object : (o->ple_Flags & kObjSelected) != 0;
            if (take)
            {
                if (copyFirst)
                {
                    PlayListEntry* copy = CopyObjectIntoTrack(clip, c, o, after, s, e, 0x1000, projekt);
                    if (copy)
                        after = copy;
                }
                else
                {
                    MoveObjectBetweenTracks(t, c, o);
                    o->ple_StartZeit -= s;
                    o->ple_EndZeit -= s;
                    o->ple_SavedEnd -= s;
                    after = o;
                }
            }
            o = next;
        }
        ::UpdateTrackCrossfades(projekt, t);
        c = NextTrack(c);
    }
    if (flags & 0x30)
    {
        const bool forced = (flags & 0x10) && GetFactorSetting(kSettingRippleForDelete);
        DeleteSelectedObjects(projekt, forced ? kOpDeleteSelectedMeasured : (flags & 0x20) ? DeleteCodeForEditMode(projekt)
                                                                                           : kOpDeleteSelected);
    }
    clip->pi_RangeInfo.ri_Left = clip->pi_RangeInfo.ri_Right = 0;
    ++projekt->pi_Changes;
    if (!cut)
        return 1;
    if (flags & 0x1)
        RepaintProject(projekt);
    if (flags & 0x2)
        CreateUndoProjekt(projekt, 557, 0, 0, nullptr);
    NotifyPlayListEntryChanged(projekt, nullptr, NotifyType::Objects);
    return 1;
}

int32_t CutToClip(ProjektInfo* projekt, int32_t flags, PlayListEntry* object)
{
    return CopyRangeToClip(projekt, flags | 0x800, object);
}

void PasteObjectsFromClip(ProjektInfo* projekt, ProjektInfo* clip, int64_t position, bool warnMissingTracks,
                          DWORD flags, const char* name)
{
    if (!projekt)
        return;
    if (!clip || clip->pi_Kind != projekt->pi_Kind)
        clip = FindClipProjekt(projekt->pi_Kind, 0);
    if (!clip)
    {
        MessageBoxText(GetProgramText(21268, "No Clip !"), kClipBoxOk);
        return;
    }
    if (clip == projekt)
    {
        MessageBoxText(GetProgramText(21246, "Can't paste Clip into Clip"), kClipBoxOk);
        return;
    }
    if (position < 0)
        position = projekt->pi_RangeInfo.ri_Left;
    const int64_t clipLength = clip->pi_Length;
    const int64_t end = std::min(position + clipLength, std::max(projekt->pi_Length, position));
    SampleInfo* firstSource = nullptr;
    int32_t firstSourceIndex = 0;
    int32_t clipTracks = 0;
    for (SampleInfo* c = FirstTrack(clip); c; c = NextTrack(c), ++clipTracks)
        if (!firstSource && c->si_ObjectCount > 0)
        {
            firstSource = c;
            firstSourceIndex = clipTracks;
        }
    if (!firstSource || clipLength <= 0)
    {
        MessageBoxText(GetProgramText(21269, "Clip is empty!"), kClipBoxOk);
        return;
    }
    RenumberClipGroups(clip);
    ForEachProjectObject(projekt, [](SampleInfo*, PlayListEntry* o) {
        ClearObjectFlags(o->ple_Flags, kObjSelected | kObjSelected2);
    });
    int32_t target = projekt->pi_RangeInfo.ri_StartChannel;
    if (target < 0 || projekt->pi_RangeInfo.ri_Left == projekt->pi_RangeInfo.ri_Right)
        target = ::GetCurrentTrackIndex(projekt);
    target = std::clamp(target, 0, std::max(projekt->pi_Mode - 1, 0));
    const int32_t wanted = clipTracks - firstSourceIndex;
    if (warnMissingTracks && projekt->pi_Mode - target < wanted)
    {
        char text[256];
        std::snprintf(text, sizeof text,
                      GetProgramText(1631, "Not all tracks of the clip can be inserted. Please add %d empty tracks "
                                           "to your project."),
                      wanted - (projekt->pi_Mode - target));
        MessageBoxText(text, kClipBoxOk);
    }
    const int32_t setting = GetFactorSetting(kSettingClipStoreRipple);
    const DWORD mode = ::GetObjectEditMode(projekt);
    const bool rippleWanted = (flags & 0x10) || ((flags & 0x20) && (mode & 0x1A6));
    if (setting != 0 && rippleWanted)
    {
        ApplyObjectOperationToAllTracks(projekt, 0, 0, kOpClearMarks);
        // The ripple move opens the room from position on every track the paste reaches.
        for (SampleInfo *t = TrackAt(projekt, target), *c = firstSource; t && c; t = NextTrack(t), c = NextTrack(c))
            ShiftTrackForInsert(projekt, t, position, position + clipLength, 4);
    }
    const bool trackRipple = (mode & 0x1A6) != 0 || IsLinkedMultitrack(projekt);
    for (SampleInfo *t = TrackAt(projekt, target), *c = firstSource; t && c; t = NextTrack(t), c = NextTrack(c))
    {
        if (tracks::IsTrackExcluded(t, 8))
            continue;
        if (setting == 0)
        {
            SplitTrackObjectsAt(projekt, t, position, 0);
            if (trackRipple)
                ApplyObjectOperationToTrack(projekt, t, position, end - position, kOpShiftFrom);
            else
                DeleteObjectsInRange(projekt, t, position, end, 0, 0);
        }
        else if (!rippleWanted)
            DeleteObjectsInRange(projekt, t, position, end, 0, 0);
        for (PlayListEntry* o = FirstObject(c); o; o = NextObject(o))
        {
            PlayListEntry* copy = CopyObjectIntoTrack(projekt, t, o, nullptr, -position, INT64_MAX, 0x200005, clip);
            if (!copy)
                break;
            SetObjectFlags(copy->ple_Flags, kObjSelected);
            if (name)
                SetPlayListEntryName(copy, name);
        }
        ::UpdateTrackCrossfades(projekt, t);
        const int32_t index = TrackIndexOf(projekt, t);
        projekt->pi_RangeInfo.ri_StartChannel = projekt->pi_RangeInfo.ri_EndChannel = index;
        ApplyEditFadesOnTrack(projekt, t, position, -3);
        ApplyEditFadesOnTrack(projekt, t, position + clipLength, -2);
    }
    const int64_t contentEnd = GetContentEnd(projekt, 0);
    const int64_t oldLength = projekt->pi_Length;
    SetProjectLength(projekt, contentEnd > oldLength ? contentEnd + projekt->pi_SampleRate : oldLength);
    ++projekt->pi_Changes;
    projekt->pi_RangeInfo.ri_Right = projekt->pi_RangeInfo.ri_Left;
    projekt->pi_RangeInfo.ri_StartChannel = projekt->pi_RangeInfo.ri_EndChannel = -1;
    if (flags & 2)
    {
        CreateUndoProjekt(projekt, 500, 0, 0, nullptr);
        RepaintProject(projekt);
        NotifyPlayListEntryChanged(projekt, nullptr, NotifyType::Objects);
    }
}

// ---- the object forms of the range edits ----------------------------------------------------------
void ShiftTrackForInsert(ProjektInfo* projekt, SampleInfo* track, int64_t position, int64_t end, int32_t flags)
{
    if (flags & 4)
        SplitTrackObjectsAt(projekt, track, position, 0);
    if (!(flags & kInsertNoShift))
        ApplyObjectOperationToTrack(projekt, track, position, end - position, kOpShiftFrom);
    if (projekt && projekt->pi_EditFade)
    {
        ApplyEditFadesOnTrack(projekt, track, position, kFadesAtInsertStart);
        ApplyEditFadesOnTrack(projekt, track, end, kFadesAtInsertEnd);
    }
    NotifyPlayListEntryChanged(projekt, nullptr, NotifyType::Objects);
    NotifyPlayListEntryChanged(projekt, nullptr, NotifyType::Moved);
}

namespace
{
// Copies the objects of sourceTrack that start at or after from, moved so that from lies at
// position (the content of one clip repetition or an appended project).
void CopyTrackObjectsTo(ProjektInfo* projekt, SampleInfo* sourceTrack, SampleInfo* track, int64_t from,
                        int64_t position, ProjektInfo* sourceProjekt)
{
    for (PlayListEntry* e = FirstObject(sourceTrack); e; e = NextObject(e))
    {
        PlayListEntry* o = ResolveEntry(e);
        if (!o || o->ple_StartZeit < from)
            continue;
        if (!CopyObjectIntoTrack(projekt, track, o, nullptr, from - position, INT64_MAX, kPasteCopyFlags, sourceProjekt))
            break;
    }
    ::UpdateTrackCrossfades(projekt, track);
}

bool HasContent(ProjektInfo* projekt)
{
    if (projekt->pi_MarkerCount[0] > 0)
        return true;
    for (SampleInfo* t = FirstTrack(projekt); t; t = NextTrack(t))
        if (t->si_ObjectCount > 0)
            return true;
    return false;
}
} // namespace

int32_t InsertVirtualClip(ProjektInfo* projekt, int32_t repeats, int32_t flags)
{
    ProjektInfo* clip = projekt ? FindClipProjekt(projekt->pi_Kind, 0) : nullptr;
    if (!IsVirtualProject(projekt) || !clip || clip == projekt || clip->pi_Length <= 0)
        return 0;
    repeats = std::max(repeats, 1);
    const int64_t n = clip->pi_Length;
    const int64_t old = projekt->pi_Length;
    const int64_t position = std::clamp<int64_t>(projekt->pi_RangeInfo.ri_Left, 0, old);
    const int64_t end = position + n * repeats;
    for (SampleInfo* t = FirstTrack(projekt); t; t = NextTrack(t))
        ShiftTrackForInsert(projekt, t, position, end, flags);
    if (IsVirtualProject(clip))
        RenumberClipGroups(clip);
    for (SampleInfo *t = FirstTrack(projekt), *c = FirstTrack(clip); t && c; t = NextTrack(t), c = NextTrack(c))
    {
        if (tracks::IsTrackExcluded(t, kLockedForInsert))
            continue;
        for (int32_t r = 0; r < repeats; ++r)
            CopyTrackObjectsTo(projekt, c, t, 0, position + r * n, clip);
    }
    SetProjectLength(projekt, old + (end - position));
    projekt->pi_RangeInfo.ri_Right = end;
    model::UpdateViewRangesAfterEdit(projekt, old, position, end, model::kEditTypeInsert, 1.0, 0, 1);
    return 1;
}

int32_t AppendVirtualProject(ProjektInfo* target, ProjektInfo* source, int64_t* position, int64_t* length)
{
    if (!IsVirtualProject(target) || !source)
    {
        MessageBoxText(GetProgramText(21390, "This function is only available with virtual projects !"), kClipBoxOk);
        return 0;
    }
    const int64_t old = target->pi_Length;
    const int64_t p = HasContent(target) ? old : 0;
    const int64_t n = source->pi_Length;
    if (n <= 0)
    {
        MessageBoxText(GetProgramText(21269, "Clip is empty!"), kClipBoxOk);
        return 0;
    }
    if (p + n > kMaxProjectLength)
    {
        MessageBoxText(GetProgramText(183, "Project length is too large!"), kClipBoxOk);
        return 0;
    }
    for (SampleInfo* t = FirstTrack(target); t; t = NextTrack(t))
        ShiftTrackForInsert(target, t, p, p + n, 4);
    if (!IsVirtualProject(source))
    {
        // A wave project comes in as one object over its whole length (or its marked range).
        ProjektInfo* previous = GetInsertSourceProjekt();
        if (source->pi_RangeInfo.ri_Left == source->pi_RangeInfo.ri_Right)
        {
            source->pi_RangeInfo.ri_Left = 0;
            source->pi_RangeInfo.ri_Right = n;
        }
        SetInsertSourceProjekt(source);
        PlayListEntry* object = InsertObjectFromWaveProjekt(target, p, 0, kPlaceholderColourB, kPlaceholderColourA, 0,
                                                            nullptr, 0, nullptr, 0, 0, 0);
        SetInsertSourceProjekt(previous);
        if (!object)
            return 0;
    }
    else
    {
        RenumberClipGroups(source);
        for (SampleInfo *t = FirstTrack(target), *c = FirstTrack(source); t && c; t = NextTrack(t), c = NextTrack(c))
            if (!tracks::IsTrackExcluded(t, kLockedForInsert))
                CopyTrackObjectsTo(target, c, t, 0, p, source);
    }
    SetProjectLength(target, std::max(old, p + n));
    if (position)
        *position = p;
    if (length)
        *length = n;
    return 1;
}

void ExtractTrackObjects(ProjektInfo* projekt, SampleInfo* track, int64_t left, int64_t right)
{
    SplitTrackObjectsAt(projekt, track, left, 0);
    SplitTrackObjectsAt(projekt, track, right, 0);
    for (PlayListEntry* o = FirstObject(track); o;)
    {
        PlayListEntry* next = NextObject(o);
        if (o->ple_StartZeit < left || o->ple_StartZeit >= right)
            DeleteObject(projekt, track, o);
        o = next;
    }
    ApplyObjectOperationToTrack(projekt, track, left, -left, kOpShiftFrom);
}
} // namespace halmora::edit
