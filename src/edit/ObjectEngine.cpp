// The object-operation engine: one opcode applied to every object of a track or of every track,
// the single-object duplication it uses, the deletion of a range's objects built on it, and the
// small commands that are one engine call with an undo step.
#include "edit/ObjectOps.h"
#include "edit/ObjectSupport.h"

#include "arranger/model/Crossfades.h"
#include "model/tempo/ObjectGeometry.h"
#include "arranger/model/ObjectLookup.h"
#include "model/base/EngineLocks.h"
#include "model/base/ExecListOps.h"
#include "model/base/Settings.h"
#include "model/base/SettingsTable.h"
#include "model/effectchains/EffectDataFiles.h"
#include "model/program/Notifications.h"
#include "model/projects/UndoProjekt.h"
#include "model/records/ExtensionBlocks.h"
#include "model/records/PlayListEntry.h"
#include "model/records/ProjektInfo.h"
#include "model/records/SampleInfo.h"
#include "model/seams/ArrangerServices.h"
#include "model/seams/MidiServices.h"
#include "model/seams/TracksServices.h"
#include "model/tracks/TrackFolderQueries.h"
#include "model/tempo/MusicalPositions.h"
#include "model/tracks/ObjectRecords.h"
#include "model/tracks/TrackObjectBlocks.h"
#include "model/waveviews/WaveView.h"

#include <algorithm>
#include <cstring>

namespace halmora::edit
{
namespace
{
std::atomic<int32_t> g_selectionLatch{0};
ObjectEditOptions g_options;

constexpr int32_t kSettingMidiSoftSplit = 184;
constexpr int32_t kOpFirst = 0x10001;
constexpr int32_t kOpLast = 0x1002A;

// Playback reads the flag word without a lock; read it as the writers write it.
bool Sel(const PlayListEntry* o)
{
    return (std::atomic_ref<DWORD>(const_cast<DWORD&>(o->ple_Flags)).load(std::memory_order_relaxed) & kObjSelected) != 0;
}
bool Marked(const PlayListEntry* o) { return (o->ple_Flags & kObjMarked) != 0; }

// What one walk over a track carries from object to object.
struct Walk
{
    ProjektInfo* projekt;
    SampleInfo* track;
    int64_t a;
    int64_t b;
    int32_t opcode;
    int64_t count = 0;
    bool changed = false;
    int32_t splitGroup = 0;
    // measured deletion
    bool runOpen = false;
    bool runEnded = false;
    bool previousDeleted = false;
    int64_t runStart = 0;
    // chain marking
    bool chain = false;
};

void SplitOne(Walk& w, PlayListEntry* o)
{
    if (o->ple_StartZeit < w.a && w.a < o->ple_EndZeit)
    {
        ClearSelectionLatch();
        w.changed = true;
        if (!Sel(o))
            return;
        DWORD flags = GetFactorSetting(kSettingMidiSoftSplit) ? kSplitMidiSoft : 0;
        if (w.opcode == kOpSplitAlternate)
            flags |= kSplitAlternateFade;
        PlayListEntry* right = SplitObjectAtPosition(w.projekt, w.track, o, w.a, 1, flags);
        if (w.opcode == kOpSplitMarkLeft)
            SetObjectFlags(o->ple_Flags3, kObj3SplitHere);
        if (w.opcode == kOpSplitKeepLeft && right && right != o)
        {
            ClearObjectFlags(right->ple_Flags, kObjSelected | kObjSelected2);
            SetObjectFlags(o->ple_Flags, kObjSelected);
        }
        if (right && o->ple_GroupNumber)
            w.splitGroup = static_cast<uint16_t>(o->ple_GroupNumber);
        NotifyPlayListEntryChanged(w.projekt, o, NotifyType::ObjectsEdited);
        if (right)
            AddEffectFileRefs(w.projekt, nullptr, o, nullptr);
        return;
    }
    if (w.splitGroup && static_cast<uint16_t>(o->ple_GroupNumber) == w.splitGroup)
        SetObjectFlags(o->ple_Flags, kObjNew);
    else if (EffectiveEnd(o) < w.a && Sel(o))
        ClearObjectFlags(o->ple_Flags, kObjSelected | kObjSelected2);
}

void DeleteMeasured(Walk& w, PlayListEntry* o, PlayListEntry* next)
{
    const bool take = Sel(o) && !IsObjectProtected(o, w.track);
    if (!take)
    {
        if (w.runOpen)
            w.runEnded = true;
        w.previousDeleted = false;
        return;
    }
    if (!w.runOpen)
    {
        w.runOpen = true;
        w.runStart = o->ple_StartZeit;
    }
    if (!w.runEnded)
    {
        const int64_t visibleEnd = o->ple_SavedEnd;
        const int64_t until = next && next->ple_StartZeit < visibleEnd ? next->ple_StartZeit : visibleEnd;
        w.count = until - w.runStart + 1;
    }
    w.previousDeleted = true;
    ClearSelectionLatch();
    DeleteObject(w.projekt, w.track, o);
    w.changed = true;
}

void MarkChain(Walk& w, PlayListEntry* o)
{
    const int32_t group = static_cast<uint16_t>(o->ple_GroupNumber);
    if (group == w.a && !Sel(o) && !Marked(o))
    {
        SetObjectFlags(o->ple_Flags, kObjMarked);
        RaiseCurveUpdateCount(w.track);
    }
    // A member just marked starts the chain as well.
    if (Marked(o) || Sel(o))
    {
        w.chain = true;
        return;
    }
    if (!w.chain)
        return;
    const bool moveLocked = g_options.protectMoveLocked &&
                            ((o->ple_Flags & kObjLocked) || (w.track->si_TrackFlags & SIT_LOCKED));
    if (moveLocked)
    {
        w.chain = false;
        return;
    }
    if (group != 0 && group != w.a)
    {
        if (w.b < 3)
            ApplyObjectOperationToAllTracks(w.projekt, group, w.b + 1, kOpMarkChain);
        else
            ApplyObjectOperationToAllTracks(w.projekt, group, 0, kOpMarkGroupUnselected);
        return;
    }
    SetObjectFlags(o->ple_Flags, kObjMarked);
    RaiseCurveUpdateCount(w.track);
}

void MoveGroupMember(Walk& w, PlayListEntry* o)
{
    if (static_cast<uint16_t>(o->ple_GroupNumber) != w.a || !Marked(o))
        return;
    const int64_t oldEnd = o->ple_EndZeit;
    ::ShiftObject(o, w.b, 0, w.projekt);
    const int64_t moved = o->ple_EndZeit - oldEnd;
    // A clamped shift moves the following members by what this one really moved.
    if (moved != w.b)
        w.b = moved;
    {
        LockListAccess lock(true, 0);
        Remove_NoProtection(o, &w.track->si_ObjectCount, -1);
        AddTailLocked(&w.track->si_MovedList, o, &w.track->si_MovedCount, -1);
    }
    w.changed = true;
}

void ColourFromChooser(Walk& w, PlayListEntry* o)
{
    const bool take = w.b == 0 ? Sel(o) : static_cast<uint16_t>(o->ple_GroupNumber) == w.b;
    if (!take)
        return;
    const int32_t chosen = seams::Tracks().chooserColour();
    if (w.opcode == kOpColourForeground)
    {
        o->ple_Colour = chosen >= 0 ? static_cast<DWORD>(chosen) : kDefaultForegroundColour;
        return;
    }
    o->ple_BackColour = chosen >= 0 ? static_cast<DWORD>(chosen) : kDefaultBackgroundColour;
    if (g_options.autoTitleColours && w.opcode != kOpColourBackgroundOnly)
        o->ple_Colour = TitleColourFor(o->ple_BackColour);
}

void ApplyOne(Walk& w, PlayListEntry* o, PlayListEntry* next)
{
    const int32_t group = static_cast<uint16_t>(o->ple_GroupNumber);
    switch (w.opcode)
    {
    case kOpDeleteSelected:
        ClearSelectionLatch();
        if (Sel(o) && !IsObjectProtected(o, w.track))
        {
            DeleteObject(w.projekt, w.track, o);
            w.changed = true;
        }
        break;
    case kOpSelectInRange:
        ClearSelectionLatch();
        if (o->ple_StartZeit < w.b && w.a < o->ple_EndZeit)
            SetObjectFlags(o->ple_Flags, kObjSelected);
        break;
    case kOpDeselectInRange:
        ClearSelectionLatch();
        if (o->ple_StartZeit < w.b && w.a < o->ple_EndZeit)
        {
            if (Sel(o))
                w.count = 1;
            ClearObjectFlags(o->ple_Flags, kObjSelected);
        }
        break;
    case kOpToggleSelection:
    {
        ClearSelectionLatch();
        std::atomic_ref<DWORD> flags(o->ple_Flags);
        flags.store(flags.load(std::memory_order_relaxed) ^ kObjSelected, std::memory_order_relaxed);
        break;
    }
    case kOpLock:
        if (Sel(o) || (w.a != 0 && group == w.a))
            SetObjectFlags(o->ple_Flags, kObjLocked);
        break;
    case kOpUnlock:
        if (Sel(o) || (w.a != 0 && group == w.a))
            ClearObjectFlags(o->ple_Flags, kObjLocked);
        break;
    case kOpSplit:
    case kOpSplitAlternate:
    case kOpSplitMarkLeft:
    case kOpSplitKeepLeft: SplitOne(w, o); break;
    case kOpSetHotspot:
        if (Sel(o))
        {
            int64_t hotspot = w.a < 0 ? 0 : w.a - o->ple_StartZeit;
            if (hotspot < 0 || hotspot >= o->ple_EndZeit - o->ple_StartZeit)
                hotspot = 0;
            if (o->ple_SnapOffset != static_cast<LONG>(hotspot))
            {
                o->ple_SnapOffset = static_cast<LONG>(hotspot);
                ++w.count;
            }
        }
        break;
    case kOpDeleteUnselected:
        if (!Sel(o))
        {
            DeleteObject(w.projekt, w.track, o);
            w.changed = true;
        }
        break;
    case kOpDuplicate:
        if (Sel(o) && !(o->ple_Flags3 & kObj3Copied))
        {
            if (DuplicateObject(w.projekt, w.track, o, w.b - w.a))
            {
                AddEffectFileRefs(w.projekt, nullptr, o, nullptr);
                ClearSelectionLatch();
                w.changed = true;
            }
        }
        break;
    case kOpGroup:
        if (Sel(o))
        {
            o->ple_SavedGroupNumber = o->ple_GroupNumber;
            o->ple_GroupNumber = static_cast<SHORT>(w.a);
            ClearSelectionLatch();
        }
        break;
    case kOpUngroup:
        if (Sel(o))
        {
            o->ple_GroupNumber = w.b != 0 ? SHORT{0} : o->ple_SavedGroupNumber;
            o->ple_SavedGroupNumber = 0;
            ClearObjectFlags(o->ple_Flags, kObjSelected | kObjSelected2);
            ClearSelectionLatch();
        }
        break;
    case kOpSelectGroup:
        ClearSelectionLatch();
        if (group == w.a)
            SetObjectFlags(o->ple_Flags, kObjSelected);
        break;
    case kOpBackgroundColour:
        if (Sel(o))
            o->ple_BackColour = static_cast<DWORD>(w.a);
        break;
    case kOpName:
        if (Sel(o))
            SetPlayListEntryName(o, reinterpret_cast<const char*>(static_cast<intptr_t>(w.a)));
        break;
    case kOpForegroundColour:
        if (Sel(o))
            o->ple_Colour = static_cast<DWORD>(w.a);
        break;
    case kOpMarkGroupUnselected:
        if (group == w.a && !Sel(o))
            SetObjectFlags(o->ple_Flags, kObjMarked);
        break;
    case kOpMarkChain: MarkChain(w, o); break;
    case kOpMarkGroup:
        if (group == w.a)
            SetObjectFlags(o->ple_Flags, kObjMarked);
        break;
    case kOpDeleteSelectedMeasured: DeleteMeasured(w, o, next); break;
    case kOpMoveGroup: MoveGroupMember(w, o); break;
    case kOpClearMarks: ClearObjectFlags(o->ple_Flags, kObjMarked); break;
    case kOpShiftFrom:
        if (o->ple_StartZeit >= w.a)
        {
            ::ShiftObject(o, w.b, 0, w.projekt);
            w.changed = true;
        }
        break;
    case kOpShiftMarked:
        if (Marked(o))
        {
            ::ShiftObject(o, w.b, 0, w.projekt);
            if (w.b >= 0)
            {
                LockListAccess lock(true, 0);
                Remove_NoProtection(o, &w.track->si_ObjectCount, -1);
                AddTailLocked(&w.track->si_MovedList, o, &w.track->si_MovedCount, -1);
            }
            else
                RepositionObjectInTrack(w.track, o);
            w.changed = true;
        }
        break;
    case kOpUpdateBeats:
        if (Sel(o) || Marked(o))
        {
            const bool linked = HasTempoLockedObjects(w.projekt, o);
            if (linked || IsTempoFollowingSource(o))
            {
                UpdateObjectBeatPositions(w.projekt, o, static_cast<DWORD>(seams::Arranger().beatMode(w.projekt)),
                                          nullptr, nullptr);
                if (linked)
                    ClearObjectFlags(o->ple_Flags3, kObj3BeatsPending);
            }
        }
        break;
    case kOpFitToTempo:
        if (Sel(o) && IsTempoFollowingSource(o))
            AdjustObjectsToTempo(w.projekt, w.track, o, ADJ_CALLER_MOVED, 0.0);
        break;
    case kOpDeselectGroup:
        ClearSelectionLatch();
        if (group == w.a)
            ClearObjectFlags(o->ple_Flags, kObjSelected | kObjSelected2);
        break;
    case kOpColourBackground:
    case kOpColourForeground:
    case kOpColourBackgroundOnly: ColourFromChooser(w, o); break;
    default: break; // reserved numbers: accepted, nothing to do
    }
}
} // namespace

ObjectEditOptions& GetObjectEditOptions() { return g_options; }

void LoadObjectEditOptions()
{
    const int32_t flags = model::ReadSettingsInt("", "Factors", "Flags", 0);
    const uint32_t lockFlags = model::Settings().objectLockFlags();
    g_options.protectLocked = (flags & 0x20) != 0;
    g_options.protectMoveLocked = (lockFlags & 0x80) != 0;
    g_options.autoTitleColours = (model::ReadSettingsInt("", "Factors", "Flags3", 0) & 0x400) != 0;
}

void ClearSelectionLatch() { g_selectionLatch.store(0, std::memory_order_relaxed); }
void SetSelectionLatch() { g_selectionLatch.store(1, std::memory_order_relaxed); }
bool SelectionLatch() { return g_selectionLatch.load(std::memory_order_relaxed) != 0; }

bool IsObjectProtected(const PlayListEntry* object, const SampleInfo* track)
{
    return g_options.protectLocked &&
           ((object->ple_Flags & kObjLocked) || (track && (track->si_TrackFlags & SIT_LOCKED)));
}

int64_t ApplyObjectOperationToTrack(ProjektInfo* projekt, SampleInfo* track, int64_t a, int64_t b, int32_t opcode)
{
    if (!track || opcode < kOpFirst || opcode > kOpLast)
        return 0;
    Walk w{projekt, track, a, b, opcode};
    // Only the duplication reads the copied-in-this-pass mark; other walks spare the extra pass
    // over every object (the project's objects do not fit in the caches).
    if (opcode == kOpDuplicate)
        for (ListNode* n = GetHead(&track->si_Objects); n; n = GetSucc(n))
            ClearObjectFlags(static_cast<PlayListEntry*>(n)->ple_Flags3, kObj3Copied);
    // The successor is taken first: the current object may go away or move.
    ListNode* n = GetHead(&track->si_Objects);
    while (n)
    {
        ListNode* next = GetSucc(n);
        // The next record's flag words lie on another cache line than its links.
        if (next)
            __builtin_prefetch(&static_cast<PlayListEntry*>(next)->ple_Flags);
        ApplyOne(w, static_cast<PlayListEntry*>(n), static_cast<PlayListEntry*>(next));
        n = next;
    }
    if (w.changed)
        ::UpdateTrackCrossfades(projekt, track);
    return w.count;
}

int64_t ApplyObjectOperationToAllTracks(ProjektInfo* projekt, int64_t a, int64_t b, int32_t opcode)
{
    if (!IsVirtualProject(projekt))
        return 0;
    int64_t result = 0;
    bool anyPositive = false;
    for (ListNode* t = GetHead(&projekt->pi_Tracks); t; t = GetSucc(t))
    {
        auto* track = static_cast<SampleInfo*>(t);
        if (tracks::IsTrackExcluded(track, opcode))
            continue;
        const int64_t r = ApplyObjectOperationToTrack(projekt, track, a, b, opcode);
        if (opcode == kOpDeleteSelectedMeasured)
        {
            if (r > 0 && (!anyPositive || r < result))
            {
                result = r;
                anyPositive = true;
            }
        }
        else if (opcode == kOpSetHotspot)
            result += r;
        else
            result = r;
    }
    return result;
}

void ApplyObjectOperationToProject(ProjektInfo* projekt, int64_t value, int32_t opcode)
{
    if (projekt)
        ApplyObjectOperationToAllTracks(projekt, value, value, opcode);
}

PlayListEntry* DuplicateObject(ProjektInfo* projekt, SampleInfo* track, PlayListEntry* object, int64_t offset)
{
    if (!track || !object)
        return nullptr;
    PlayListEntry* copy = CreatePlayListEntry("ObjectEngine", __LINE__, PLE_KIND_OBJECT);
    if (!copy)
        return nullptr;
    AssignPlayListEntry(projekt, copy, object, 0x200005, projekt, nullptr, track);
    copy->ple_Access = 0;
    copy->ple_GroupNumber = object->ple_GroupNumber;
    copy->ple_SavedGroupNumber = object->ple_SavedGroupNumber;
    ClearObjectFlags(object->ple_Flags, kObjSelected | kObjSelected2);
    ClearSelectionLatch();
    if (object->ple_Extension)
        CopyObjectExtension(copy, object);
    copy->ple_Flags3 |= kObj3Copied;
    copy->ple_Flags |= kObjNew;
    copy->ple_Flags &= ~kObjLocked;
    if (offset != 0)
    {
        ::ShiftObject(copy, offset, 0, projekt);
        ::InsertObjectSorted(copy, track);
    }
    else
        InsertNodeAfterLocked(&track->si_Objects, copy, object, &track->si_ObjectCount, 0);
    if (copy->ple_SI)
        IncrementUseCount(copy->ple_SI);
    if (IsTempoFollowingSource(object) && object->ple_MidiProjekt)
        seams::Midi().copyMidiProject(projekt, copy, object->ple_MidiProjekt);
    return copy;
}

void DeleteObjectsInRange(ProjektInfo* projekt, SampleInfo* track, int64_t left, int64_t right, int32_t closeGap,
                          int32_t flags)
{
    if (!track)
        return;
    if (flags & 4)
    {
        SplitTrackObjectsAt(projekt, track, left, kSplitMidiSoft);
        SplitTrackObjectsAt(projekt, track, right, kSplitMidiSoft);
    }
    if (!(flags & 0x20000))
    {
        ListNode* n = GetHead(&track->si_Objects);
        while (n)
        {
            ListNode* next = GetSucc(n);
            auto* o = static_cast<PlayListEntry*>(n);
            if (o->ple_StartZeit >= left && o->ple_StartZeit < right)
                DeleteObject(projekt, track, o);
            n = next;
        }
        ::UpdateTrackCrossfades(projekt, track);
    }
    if (closeGap && !(flags & (0x10000 | 0x20000)))
        ApplyObjectOperationToTrack(projekt, track, right, left - right, kOpShiftFrom);
}

int32_t GroupSelectedObjects(ProjektInfo* projekt)
{
    if (!IsVirtualProject(projekt))
        return 0;
    const int32_t group = FindFreeGroupNumber();
    if (group == 0)
        return 0;
    ApplyObjectOperationToAllTracks(projekt, group, group, kOpGroup);
    ++projekt->pi_Changes;
    RepaintProject(projekt);
    NotifyProjectChanged(projekt, nullptr, NotifyType::Objects, 0);
    CreateUndoProjekt(projekt, 554, 0, 0, nullptr);
    return 1;
}

int32_t SwitchObjectSelection(ProjektInfo* projekt)
{
    if (!IsVirtualProject(projekt))
        return 0;
    ClearSelectionLatch();
    ApplyObjectOperationToAllTracks(projekt, 0, 0, kOpToggleSelection);
    ++projekt->pi_Changes;
    RepaintProject(projekt);
    NotifyPlayListEntryChanged(projekt, nullptr, NotifyType::Positions);
    CreateUndoProjekt(projekt, 551, 0, 0, nullptr);
    return 1;
}

int32_t SetObjectForegroundColour(ProjektInfo* projekt, int64_t colour)
{
    if (!IsVirtualProject(projekt) || colour < 0)
        return 0;
    ApplyObjectOperationToAllTracks(projekt, colour, colour, kOpForegroundColour);
    ++projekt->pi_Changes;
    RepaintProject(projekt);
    CreateUndoProjekt(projekt, 559, 0, 0, nullptr);
    return 1;
}

int32_t SetObjectBackgroundColour(ProjektInfo* projekt, int64_t colour)
{
    if (!IsVirtualProject(projekt) || colour < 0)
        return 0;
    ApplyObjectOperationToAllTracks(projekt, colour, colour, kOpBackgroundColour);
    ++projekt->pi_Changes;
    RepaintProject(projekt);
    CreateUndoProjekt(projekt, 553, 0, 0, nullptr);
    return 1;
}

void ClearNewMarks(ProjektInfo* projekt)
{
    ForEachProjectObject(projekt, [](SampleInfo*, PlayListEntry* o) { ClearObjectFlags(o->ple_Flags, kObjNew); });
}

void ClearThirdFlagBits(ProjektInfo* projekt, DWORD mask)
{
    ForEachProjectObject(projekt, [mask](SampleInfo*, PlayListEntry* o) { ClearObjectFlags(o->ple_Flags3, mask); });
}
} // namespace halmora::edit
