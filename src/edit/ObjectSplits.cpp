// Deleting, splitting, trimming and healing the objects of a virtual project. A deleted object
// that playback still holds (its use lock) is unlinked at once and freed when the lock is free,
// so the user interface never waits for the audio thread.
#include "edit/ObjectEditing.h"
#include "edit/ObjectOps.h"
#include "edit/ObjectSupport.h"

#include "model/base/ChangeChannel.h"
#include "model/base/EngineLocks.h"
#include "model/base/ExecListOps.h"
#include "model/base/Prompts.h"
#include "model/base/SettingsTable.h"
#include "model/base/seams/PlaybackServices.h"
#include "model/program/CurrentProject.h"
#include "model/program/Notifications.h"
#include "model/projects/ProjektLists.h"
#include "model/projects/UndoProjekt.h"
#include "model/records/ExtensionBlocks.h"
#include "model/records/ObjectVolume.h"
#include "model/seams/ArrangerServices.h"
#include "model/store/SampleRecords.h"
#include "model/store/seams/RecordingServices.h"
#include "model/tempo/MusicalPositions.h"
#include "model/tracks/ObjectRecords.h"
#include "model/waveviews/WaveView.h"
#include "osal/ProgramText.h"
#include "projectio/ZezKeptChunks.h"
#include "model/tracks/ObjectCurveTrim.h"
#include "model/tempo/ObjectGeometry.h"
#include "arranger/model/ObjectLookup.h"
#include "arranger/model/Crossfades.h"
#include "arranger/model/TrackQueries.h"
#include "arranger/model/ArrangerState.h"

#include <vector>

namespace halmora::edit
{
namespace
{
constexpr UINT kSplitsBoxOk = 0;
constexpr UINT kSplitsBoxYesNo = 4;
constexpr int32_t kUseLockSpins = 2000; // a few microseconds: never a sleep on the main thread
constexpr uint32_t kRecalcPlainChanged = 0x20000;
constexpr int32_t kSplitsSettingRipple = 45;
constexpr int32_t kSplitsSettingNoSplitAlone = 62;
constexpr DWORD kSplitsEditModeRipple = 0x1A6;
constexpr int32_t kPropEndAndSoundingEnd = 0x8002;
constexpr int32_t kPropAllAfterTrim = 51;

std::vector<PlayListEntry*>& Deferred()
{
    static std::vector<PlayListEntry*> list;
    return list;
}
bool g_retryPosted = false;

// The caller holds the object's use lock; an object an undo step still shares lives on.
void FreeClaimedObject(PlayListEntry* object)
{
    const bool survives = object->ple_RefCount > 1;
    FreePlayListEntry(object, 0);
    if (survives)
        LeaveCounted(&object->ple_Access);
}

void PostDeferredRetry()
{
    if (g_retryPosted)
        return;
    g_retryPosted = true;
    PostDeferredCall(
        [] {
            g_retryPosted = false;
            if (FreeDeferredObjects() > 0)
                PostDeferredRetry();
        },
        10);
}

SampleInfo* TrackHolding(ProjektInfo* projekt, PlayListEntry* object)
{
    for (SampleInfo* t = FirstTrack(projekt); t; t = NextTrack(t))
        for (PlayListEntry* o = FirstObject(t); o; o = NextObject(o))
            if (o == object)
                return t;
    return nullptr;
}

int64_t TableFadeSamples(ProjektInfo* projekt, int32_t row, bool fadeIn)
{
    const FadePresetRow& r = FadePresetTable()[row];
    const int64_t ms = fadeIn ? r.fadeInMs : r.fadeOutMs;
    return ms * static_cast<int64_t>(projekt ? projekt->pi_SampleRate : 0) / 1000;
}

bool IsVideoSource(const PlayListEntry* o) { return o->ple_SI && (o->ple_SI->si_TrackFlags & SIT_VIDEO); }

// The sounding end of the previous object reaching into this one (0 when none).
int64_t StartOverlap(PlayListEntry* object)
{
    PlayListEntry* prev = PrevObject(object);
    if (!prev)
        return 0;
    const int64_t reach = prev->ple_SavedEnd > prev->ple_StartZeit ? prev->ple_SavedEnd : prev->ple_EndZeit;
    return reach > object->ple_StartZeit ? reach - object->ple_StartZeit : 0;
}

void ClampHotspot(PlayListEntry* o)
{
    if (o->ple_SnapOffset < 0 || o->ple_SnapOffset >= o->ple_EndZeit - o->ple_StartZeit)
        o->ple_SnapOffset = 0;
}

void ClampFades(PlayListEntry* o)
{
    const int64_t length = o->ple_EndZeit - o->ple_StartZeit;
    if (o->ple_FadeInLen > length)
        o->ple_FadeInLen = static_cast<LONG>(length);
    if (o->ple_FadeOutLen > length - o->ple_FadeInLen)
        o->ple_FadeOutLen = static_cast<LONG>(std::max<int64_t>(0, length - o->ple_FadeInLen));
}

void MakeLeftPart(ProjektInfo* projekt, PlayListEntry* o, int64_t position, DWORD flags)
{
    ::SetObjectEnd(o, position, projekt);
    o->ple_FadeOutLen = 0;
    if (flags & kSplitAlternateFade)
        o->ple_FadeOutCurve = 0;
    ClampFades(o);
    ClearObjectFlags(o->ple_Flags, kObjSelected | kObjSelected2 | kObjNew);
    ClampHotspot(o);
}

void MakeRightPart(PlayListEntry* o, int64_t position, DWORD flags)
{
    const int64_t d = position - o->ple_StartZeit;
    // The hotspot stays on its audio (the slip moves it).
    ::SlipObjectSource(o, d);
    // The curves stay with the audio they belong to: they lose the part before the split.
    halmora::tracks::ShiftObjectCurvesForResize(o, -d, 0, o->ple_EndZeit - o->ple_StartZeit);
    DWORD set = kObjNew;
    if ((flags & kSplitMarkRight) && !(IsObjectProtected(o, nullptr)))
        set |= kObjMarked;
    SetObjectFlags(o->ple_Flags, set);
    o->ple_FadeInLen = 0;
    if (flags & kSplitAlternateFade)
        o->ple_FadeInCurve = 0;
    ClampFades(o);
    ClampHotspot(o);
}

// The first (or last) selected object in time over all tracks.
PlayListEntry* SelectedByStart(ProjektInfo* projekt, bool last)
{
    PlayListEntry* best = nullptr;
    ForEachProjectObject(projekt, [&](SampleInfo*, PlayListEntry* o) {
        if (!(o->ple_Flags & kObjSelected))
            return;
        if (!best || (last ? o->ple_StartZeit >= best->ple_StartZeit : o->ple_StartZeit < best->ple_StartZeit))
            best = o;
    });
    return best;
}
} // namespace

bool WaitForObjectUnused(PlayListEntry* object)
{
    return object && TryEnterCounted(&object->ple_Access, kUseLockSpins, 0) != 0;
}

int32_t FreeDeferredObjects()
{
    auto& list = Deferred();
    for (size_t i = 0; i < list.size();)
    {
        PlayListEntry* o = list[i];
        if (TryEnterCounted(&o->ple_Access, 0, 0))
        {
            FreeClaimedObject(o);
            list[i] = list.back();
            list.pop_back();
        }
        else
            ++i;
    }
    return static_cast<int32_t>(list.size());
}

int32_t DeferredObjectCount() { return static_cast<int32_t>(Deferred().size()); }

int32_t DeleteObject(ProjektInfo* projekt, SampleInfo* track, PlayListEntry* object)
{
    if (!object)
        return 0;
    if (!track)
        track = TrackHolding(projekt, object);
    // What the project file kept for the object is keyed by its address.
    if (projekt)
        ForgetZezKeptRecord(projekt, object);
    // A record unit growing this object as its take forgets it.
    halmora::seams::Recording().releaseTakeObject(projekt, object);
    const bool claimed = WaitForObjectUnused(object);
    if (track)
        RemoveLocked(object, &track->si_ObjectCount, 0);
    NotifyPlayListEntryChanged(projekt, object, NotifyType::ObjectRemoved);
    if (object->ple_SI && IsOpenProjektTrack(object->ple_SI))
        UnLockSample(object->ple_SI);
    if (claimed)
        FreeClaimedObject(object);
    else
    {
        // Playback still reads it: it is out of the list now and goes when playback lets go.
        Deferred().push_back(object);
        PostDeferredRetry();
    }
    FreeDeferredObjects();
    if (IsVirtualProject(projekt) && !IsLinkedMultitrack(projekt))
        NotifyPlayListEntryChanged(projekt, nullptr, NotifyType::Removed);
    return 0;
}

PlayListEntry* SplitObjectAtPosition(ProjektInfo* projekt, SampleInfo* track, PlayListEntry* object, int64_t position,
                                     int32_t automaticFades, DWORD flags)
{
    if (!object)
        return nullptr;
    ClearSelectionLatch();
    if (!track)
        track = TrackHolding(projekt, object);
    PlayListEntry* next = track ? NextObject(object) : nullptr;
    PlayListEntry* prev = track ? PrevObject(object) : nullptr;
    const int32_t row = (flags & kSplitAlternateFade) ? 4 : 0;
    const bool autoFadesOn = automaticFades && projekt && projekt->pi_EditFade;
    const int64_t tableFadeIn = IsVideoSource(object) ? 0 : TableFadeSamples(projekt, row, true);
    const int64_t start = object->ple_StartZeit;
    const int64_t overlap = prev ? StartOverlap(object) : 0;
    const bool beforeNext = !next || position < next->ple_StartZeit;
    const bool keepRight = !(flags & kSplitNoRight);
    const bool outsideCrossfade = !prev || start + overlap <= position;
    const bool fadeFits = start + overlap <= position || !autoFadesOn || tableFadeIn < overlap;
    PlayListEntry* left = nullptr;
    PlayListEntry* right = nullptr;
    if (beforeNext && keepRight && outsideCrossfade && !(flags & kSplitNoLeft) && fadeFits)
    {
        right = CreatePlayListEntry("ObjectSplits", __LINE__, PLE_KIND_OBJECT);
        if (!right)
            return nullptr;
        AssignPlayListEntry(projekt, right, object, 0x20200005, projekt, nullptr, track);
        right->ple_Access = 0;
        right->ple_GroupNumber = object->ple_GroupNumber;
        right->ple_SavedGroupNumber = object->ple_SavedGroupNumber;
        if (object->ple_Extension)
            CopyObjectExtension(right, object);
        left = object;
    }
    else if (!beforeNext || !keepRight)
        left = object;
    else
        right = object; // inside the crossfade: the start moves, there is no left part

    if (left)
        MakeLeftPart(projekt, left, position, flags);
    if (right)
        MakeRightPart(right, position, flags);
    if (left && right)
    {
        right->ple_RecordPos = left->ple_RecordPos;
        right->ple_TakeNo = left->ple_TakeNo;
        if (right->ple_SI)
            IncrementUseCount(right->ple_SI);
        if (track)
            ::InsertObjectSorted(right, track);
    }
    if (autoFadesOn)
    {
        const int64_t fadeOut = IsVideoSource(object) ? 0 : TableFadeSamples(projekt, row, false);
        if (left)
            FadeOutObject(projekt, left, fadeOut, row);
        if (right)
            FadeInObject(projekt, right, tableFadeIn, row);
    }
    if (left)
        RecalcObjectProperty(projekt, left, kPropEndAndSoundingEnd, 0);
    if (projekt && HasTempoLockedObjects(projekt, object))
    {
        if (left)
            UpdateObjectBeatPositions(projekt, left, 0, nullptr, nullptr);
        if (right)
            UpdateObjectBeatPositions(projekt, right, 0, nullptr, nullptr);
    }
    return right;
}

void SplitTrackObjectsAt(ProjektInfo* projekt, SampleInfo* track, int64_t position, DWORD flags)
{
    for (PlayListEntry* o = FirstObject(track); o;)
    {
        PlayListEntry* next = NextObject(o);
        if (o->ple_StartZeit < position && position < o->ple_EndZeit)
            SplitObjectAtPosition(projekt, track, o, position, 0, flags);
        o = next;
    }
    ::UpdateTrackCrossfades(projekt, track);
}

int32_t SplitSelectedObjectsAt(ProjektInfo* projekt, int64_t position)
{
    int32_t ok = 1;
    for (SampleInfo* t = FirstTrack(projekt); t; t = NextTrack(t))
    {
        for (PlayListEntry* o = FirstObject(t); o;)
        {
            PlayListEntry* next = NextObject(o);
            if ((o->ple_Flags & kObjSelected) && o->ple_StartZeit < position && position < o->ple_EndZeit &&
                !SplitObjectAtPosition(projekt, t, o, position, 0, 0))
                ok = 0;
            o = next;
        }
        ::UpdateTrackCrossfades(projekt, t);
    }
    return ok;
}

void SplitSelectedObjectsAtCursor(ProjektInfo* projekt, int64_t left, int64_t right, int32_t recordUndo,
                                  int32_t alternateFade)
{
    if (!IsVirtualProject(projekt))
        return;
    const int32_t opcode = alternateFade ? kOpSplitAlternate : kOpSplit;
    const bool range = left != right;
    if (range)
        SelectObjectsInRange(projekt, 2, false, false);
    ApplyObjectOperationToAllTracks(projekt, left, 0, opcode);
    if (range)
    {
        SelectObjectsInRange(projekt, 2, false, false);
        RegroupNewObjects(projekt, left);
        ApplyObjectOperationToAllTracks(projekt, right, 0, opcode);
        SelectObjectsInRange(projekt, IsLinkedMultitrack(projekt) ? 0 : 2, false, false);
        NotifyPlayListEntryChanged(projekt, nullptr, NotifyType::ObjectsEdited);
    }
    RegroupNewObjects(projekt, right);
    ++projekt->pi_Changes;
    RepaintProject(projekt);
    if (recordUndo)
        CreateUndoProjekt(projekt, 552, 0, 0, nullptr);
}

void DeleteSelectedObjects(ProjektInfo* projekt, int32_t opcode)
{
    if (!IsVirtualProject(projekt))
        return;
    const int64_t left = projekt->pi_RangeInfo.ri_Left;
    const int64_t right = projekt->pi_RangeInfo.ri_Right;
    const DWORD mode = ::GetObjectEditMode(projekt);
    PlayListEntry* anySelected = SelectedByStart(projekt, false);
    int64_t candidate = -1;
    if (opcode == kOpDeleteSelectedMeasured && anySelected)
    {
        PlayListEntry* first = anySelected;
        seams::Arranger().applyRippleMode(projekt, first, 0x80);
        PlayListEntry* last = SelectedByStart(projekt, true);
        candidate = last && last != first ? last->ple_StartZeit - first->ple_StartZeit : -1;
        if ((mode & 0x180) || candidate < 0)
            candidate = -1;
    }
    if (candidate <= 0 && (opcode == kOpDeleteSelectedMeasured || (mode & 0x40)))
        ApplyObjectOperationToAllTracks(projekt, 0, 0, kOpClearMarks);
    const int64_t g = ApplyObjectOperationToAllTracks(projekt, left, right, opcode);
    int64_t shift = candidate;
    if (g >= 2)
        shift = (mode & 0x180) || candidate >= g - 1 ? g - 1 : candidate;
    if (opcode == kOpDeleteSelectedMeasured && shift > 0)
        seams::Arranger().finishObjectMove(projekt, nullptr, -shift);
    ++projekt->pi_Changes;
    RepaintProject(projekt);
    if (anySelected)
        CreateUndoProjekt(projekt, 546, 0, 0, nullptr);
}

int32_t DeleteCodeForEditMode(ProjektInfo* projekt)
{
    const bool ripple = GetFactorSetting(kSplitsSettingRipple) &&
                        (::GetObjectEditMode(projekt) & kSplitsEditModeRipple);
    return ripple ? kOpDeleteSelectedMeasured : kOpDeleteSelected;
}

int64_t PlayPositionOr(ProjektInfo* projekt, int64_t fallback)
{
    if (!projekt || seams::Playback().playProjekt(0) != projekt)
        return fallback;
    const int64_t position = seams::Playback().playPosition(projekt);
    return position >= 0 ? position : fallback;
}

void SelectObjectUnderCursor(ProjektInfo* projekt, int64_t position)
{
    bool selectedThere = false;
    ForEachProjectObject(projekt, [&](SampleInfo*, PlayListEntry* o) {
        selectedThere |= (o->ple_Flags & kObjSelected) && o->ple_StartZeit <= position && position < o->ple_EndZeit;
    });
    if (selectedThere)
        return;
    SampleInfo* current = TrackAt(projekt, ::GetCurrentTrackIndex(projekt));
    for (PlayListEntry* o = FirstObject(current); o; o = NextObject(o))
        if (o->ple_StartZeit <= position && position < o->ple_EndZeit)
        {
            SelectObject(projekt, o, true, false);
            return;
        }
}

bool DeleteSelectedObjectsAroundCursor(ProjektInfo* projekt, int32_t command)
{
    const bool after = command == kCmdDeleteAfterCursor;
    if (!IsVirtualProject(projekt) || (!after && command != kCmdDeleteBeforeCursor))
        return false;
    const RangeInfo& range = projekt->pi_RangeInfo;
    const int64_t position = PlayPositionOr(projekt, after ? range.ri_Right : range.ri_Left);
    if (range.ri_Left == range.ri_Right && !GetFactorSetting(kSplitsSettingNoSplitAlone))
        SelectObjectUnderCursor(projekt, position);
    const int32_t code = DeleteCodeForEditMode(projekt);
    if (after)
    {
        // A split leaves the right piece selected: that is the part that goes.
        PlayListEntry* first = SelectedByStart(projekt, false);
        SplitSelectedObjectsAtCursor(projekt, position, position, 1, 0);
        DeleteSelectedObjects(projekt, code);
        // The first object was kept as the left piece unless it lay wholly after the cursor; the
        // pointer is only compared until it is found on a track again.
        SampleInfo* holder = first ? TrackHolding(projekt, first) : nullptr;
        if (holder && !SelectedByStart(projekt, false))
            SelectObject(projekt, first, true, true);
        return true;
    }
    ApplyObjectOperationToAllTracks(projekt, position, 0, kOpSplitKeepLeft);
    RegroupNewObjects(projekt, position);
    DeleteSelectedObjects(projekt, code);
    RepaintProject(projekt);
    return true;
}

int32_t SetObjectsToRange(ProjektInfo* projekt)
{
    if (!IsVirtualProject(projekt))
        return 0;
    const int64_t left = projekt->pi_RangeInfo.ri_Left;
    const int64_t right = projekt->pi_RangeInfo.ri_Right;
    if (left == right)
    {
        MessageBoxText(GetProgramText(21266, "No range marked!"), kSplitsBoxOk);
        return 0;
    }
    for (SampleInfo* t = FirstTrack(projekt); t; t = NextTrack(t))
    {
        for (PlayListEntry* o = FirstObject(t); o; o = NextObject(o))
        {
            if (!(o->ple_Flags & kObjSelected) || o->ple_StartZeit > left || o->ple_EndZeit < right)
                continue;
            const int64_t head = left - o->ple_StartZeit;
            ::SetObjectEnd(o, right, projekt);
            if (head > 0)
            {
                // The hotspot stays on its audio (the slip moves it).
                ::SlipObjectSource(o, head);
                halmora::tracks::ShiftObjectCurvesForResize(o, -head, 0, right - left);
            }
            ClampFades(o);
            RecalcObjectProperty(projekt, o, kPropAllAfterTrim, 0);
        }
        ::UpdateTrackCrossfades(projekt, t);
    }
    ++projekt->pi_Changes;
    RepaintProject(projekt);
    CreateUndoProjekt(projekt, 560, 0, 0, nullptr);
    NotifyPlayListEntryChanged(projekt, nullptr, NotifyType::Objects);
    return 0;
}

int32_t UnsplitObjects(ProjektInfo* projekt, int32_t testOnly)
{
    if (!IsVirtualProject(projekt))
        return 0;
    int32_t most = 0;
    for (SampleInfo* t = FirstTrack(projekt); t; t = NextTrack(t))
    {
        int32_t count = 0;
        for (PlayListEntry* o = FirstObject(t); o; o = NextObject(o))
            count += (o->ple_Flags & kObjSelected) ? 1 : 0;
        most = std::max(most, count);
    }
    if (most == 0)
        return 0;
    bool healed = false;
    for (SampleInfo* t = FirstTrack(projekt); t; t = NextTrack(t))
    {
        PlayListEntry* prev = nullptr;
        for (PlayListEntry* o = FirstObject(t); o;)
        {
            PlayListEntry* next = NextObject(o);
            const bool pair = prev && (o->ple_Flags & kObjSelected) &&
                              ((prev->ple_Flags & kObjSelected) || most == 1) &&
                              prev->ple_SourceProjekt == o->ple_SourceProjekt && prev->ple_SI == o->ple_SI &&
                              prev->ple_EndZeit >= o->ple_StartZeit &&
                              o->ple_StartZeit + prev->ple_SourceStart == o->ple_SourceStart + prev->ple_StartZeit;
            if (!pair)
            {
                prev = o;
                o = next;
                continue;
            }
            if (testOnly)
                return 1;
            if (halmora::model::ObjectVolumeWord(*prev) != halmora::model::ObjectVolumeWord(*o) &&
                MessageBoxText(GetProgramText(1648, "Objects has different volume settings!\n\nContinue with "
                                                    "unsplit?\n(The second object will loose the volume setting)"),
                               kSplitsBoxYesNo) != IDYES_RESULT)
                return 0;
            prev->ple_SourceEnd = o->ple_SourceEnd;
            prev->ple_StretchedSourceEnd = o->ple_StretchedSourceEnd;
            prev->ple_FadeOutLen = o->ple_FadeOutLen;
            prev->ple_FadeOutCurve = o->ple_FadeOutCurve;
            prev->ple_FadeOutAnchor = o->ple_FadeOutAnchor;
            prev->ple_FadeOutAnchorRatio = o->ple_FadeOutAnchorRatio;
            prev->ple_EndZeit = o->ple_EndZeit;
            prev->ple_SavedEnd = o->ple_SavedEnd;
            prev->ple_SavedFadeOutLen = o->ple_SavedFadeOutLen;
            SetObjectFlags(prev->ple_Flags, kObjSelected);
            RecalcObjectProperty(projekt, prev, 34, 0);
            DeleteObject(projekt, t, o);
            healed = true;
            o = next; // the healed object stays the previous one
        }
        ::UpdateTrackCrossfades(projekt, t);
    }
    if (!healed)
        return 0;
    ++projekt->pi_Changes;
    RepaintProject(projekt);
    CreateUndoProjekt(projekt, 1132, 0, 0, nullptr);
    NotifyPlayListEntryChanged(projekt, nullptr, NotifyType::Objects);
    return 1;
}

void CopyObjectExtension(PlayListEntry* copy, PlayListEntry* source)
{
    ObjectExtension* from = source->ple_Extension;
    ObjectExtension* to = GetObjectExtension(copy, 1);
    if (!from || !to)
        return;
    // The list and the MIDI engines stay the copy's own.
    to->oe_Word = from->oe_Word;
    to->oe_StartQuarter = from->oe_StartQuarter;
    to->oe_EndQuarter = from->oe_EndQuarter;
    to->oe_StartFromOrigin = from->oe_StartFromOrigin;
    to->oe_EndFromOrigin = from->oe_EndFromOrigin;
    to->oe_OriginCorrection = from->oe_OriginCorrection;
    to->oe_SavedGroupNumber = from->oe_SavedGroupNumber;
    to->oe_SavedGroupNumber2 = from->oe_SavedGroupNumber2;
}

void RepaintProject(ProjektInfo* projekt)
{
    halmora::model::PostChange(
        halmora::model::Change::OfView(projekt, halmora::model::kViewWindow, nullptr, 1, 0));
}

void RecalcObjectProperty(ProjektInfo* projekt, PlayListEntry* object, int32_t property, uint32_t flags)
{
    // Without a mode the plain source values are the ones that changed.
    ::RecalcObjectProperty(object, static_cast<DWORD>(property), flags ? flags : kRecalcPlainChanged, nullptr,
                           projekt);
}
} // namespace halmora::edit
