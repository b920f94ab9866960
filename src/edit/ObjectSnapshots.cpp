// The objects of undo snapshots of virtual projects. A snapshot shares every object that did not
// change since the next older snapshot: it holds a counted reference entry to that snapshot's
// copy instead of a copy of its own, and the copy goes with its last reference. A restore keeps
// the live objects that still equal their snapshot entries and replaces only the others.
#include "edit/ObjectOps.h"
#include "edit/ObjectSupport.h"

#include "model/base/EngineLocks.h"
#include "model/records/AutomationCurve.h"
#include "model/records/ExtensionBlocks.h"
#include "model/records/ObjectVolume.h"
#include "model/records/PoolRecords.h"
#include "model/records/RubberListEntry.h"
#include "model/tracks/ObjectRecords.h"
#include "arranger/model/Crossfades.h"

#include <cstring>
#include <type_traits>
#include <vector>

namespace halmora::edit
{
namespace
{
// The handle bits an object's copy keeps; the others are drawing state of the live object.
constexpr DWORD kKeptHandles = PLE_H_BIT23;

const AutomationCurve* PointsOf(const AutomationCurve* c)
{
    // A curve that stands for another has no points of its own.
    for (int32_t hops = 0; c && (c->ac_Flags & kCurveKeepPoints) && c->ac_Shared && hops < 8; ++hops)
        c = c->ac_Shared;
    return c;
}

bool CurvesDiffer(const PlayListEntry* a, const PlayListEntry* b)
{
    if (a->ple_CurveCount != b->ple_CurveCount)
        return true;
    const ListNode* x = GetHead(&a->ple_Curves);
    const ListNode* y = GetHead(&b->ple_Curves);
    for (; x && y; x = GetSucc(x), y = GetSucc(y))
    {
        const auto* ca = PointsOf(reinterpret_cast<const AutomationCurve*>(x));
        const auto* cb = PointsOf(reinterpret_cast<const AutomationCurve*>(y));
        if (ca == cb)
            continue;
        if (!ca || !cb || ca->ac_Id != cb->ac_Id || ca->ac_PointCount != cb->ac_PointCount ||
            ca->ac_Flags != cb->ac_Flags || std::strncmp(ca->ac_Name, cb->ac_Name, sizeof ca->ac_Name) != 0)
            return true;
        const ListNode* p = GetHead(&ca->ac_Points);
        const ListNode* q = GetHead(&cb->ac_Points);
        for (; p && q; p = GetSucc(p), q = GetSucc(q))
        {
            const auto* pa = reinterpret_cast<const RubberListEntry*>(p);
            const auto* pb = reinterpret_cast<const RubberListEntry*>(q);
            if (pa->rle_Position != pb->rle_Position || pa->rle_Value != pb->rle_Value ||
                pa->rle_Flags != pb->rle_Flags || pa->rle_Flags2 != pb->rle_Flags2 ||
                pa->rle_Relative != pb->rle_Relative)
                return true;
        }
        if (p || q)
            return true;
    }
    return x || y;
}

template <typename T> bool BlocksDiffer(const T* a, const T* b)
{
    if (!a || !b)
        return a != b;
    if constexpr (std::has_unique_object_representations_v<T>)
        return std::memcmp(a, b, sizeof(T)) != 0;
    else
        return a != b;
}

bool OpaqueDiffer(const void* a, const void* b) { return a != b; }

bool ExtensionsDiffer(const ObjectExtension* a, const ObjectExtension* b)
{
    if (!a || !b)
        return a != b;
    return a->oe_Word != b->oe_Word || a->oe_StartQuarter != b->oe_StartQuarter ||
           a->oe_EndQuarter != b->oe_EndQuarter || a->oe_StartFromOrigin != b->oe_StartFromOrigin ||
           a->oe_EndFromOrigin != b->oe_EndFromOrigin || a->oe_OriginCorrection != b->oe_OriginCorrection ||
           a->oe_SavedGroupNumber != b->oe_SavedGroupNumber || a->oe_SavedGroupNumber2 != b->oe_SavedGroupNumber2;
}

const char* NameOf(const PlayListEntry* o) { return o->ple_Name ? o->ple_Name : o->ple_NameBuffer; }

bool Overlaps(const PlayListEntry* o, int64_t left, int64_t right)
{
    // Inclusive: an object that starts at the project's end is kept as well.
    return !(o->ple_EndZeit < left || o->ple_StartZeit > right);
}
} // namespace

int32_t ObjectsDiffer(const PlayListEntry* a, const PlayListEntry* b)
{
    if (!a || !b)
        return a != b;
    // Every saved value, field by field (never raw bytes: the record holds padding and pointers).
    const bool placement = a->ple_StartZeit != b->ple_StartZeit || a->ple_EndZeit != b->ple_EndZeit ||
                           a->ple_SavedEnd != b->ple_SavedEnd;
    const bool settings =
        a->ple_SI != b->ple_SI || a->ple_MidiProjekt != b->ple_MidiProjekt ||
        a->ple_LowerLimit != b->ple_LowerLimit || a->ple_UpperLimit != b->ple_UpperLimit ||
        std::strcmp(NameOf(a), NameOf(b)) != 0 || a->ple_Colour != b->ple_Colour ||
        a->ple_Flags != b->ple_Flags || a->ple_Flags2 != b->ple_Flags2 || a->ple_Flags3 != b->ple_Flags3 ||
        a->ple_GroupNumber != b->ple_GroupNumber || a->ple_SavedGroupNumber != b->ple_SavedGroupNumber ||
        halmora::model::ObjectVolumeWord(*a) != halmora::model::ObjectVolumeWord(*b) ||
        a->ple_Gain != b->ple_Gain || a->ple_RecordTrack != b->ple_RecordTrack ||
        a->ple_SourceTempo != b->ple_SourceTempo || a->ple_PanMode != b->ple_PanMode ||
        a->ple_Pan != b->ple_Pan || a->ple_Pan2 != b->ple_Pan2 || a->ple_PanSpare != b->ple_PanSpare ||
        a->ple_PanCompanion != b->ple_PanCompanion || a->ple_SourceStart != b->ple_SourceStart ||
        a->ple_SourceEnd != b->ple_SourceEnd || a->ple_StretchFactor != b->ple_StretchFactor ||
        ((a->ple_Handles ^ b->ple_Handles) & kKeptHandles) || a->ple_SourceId != b->ple_SourceId ||
        a->ple_ShortSetting != b->ple_ShortSetting || a->ple_playbackRegionRef != b->ple_playbackRegionRef ||
        a->ple_audioModificationRef != b->ple_audioModificationRef ||
        a->ple_audioModificationID != b->ple_audioModificationID || a->ple_Description != b->ple_Description;
    const bool placement2 =
        a->ple_SourceProjekt != b->ple_SourceProjekt || a->ple_StretchedSourceStart != b->ple_StretchedSourceStart ||
        a->ple_StretchedSourceEnd != b->ple_StretchedSourceEnd || a->ple_LoopStart != b->ple_LoopStart ||
        a->ple_LoopEnd != b->ple_LoopEnd || a->ple_StretchedLoopStart != b->ple_StretchedLoopStart ||
        a->ple_StretchedLoopEnd != b->ple_StretchedLoopEnd || a->ple_FadeInAnchor != b->ple_FadeInAnchor ||
        a->ple_FadeOutAnchor != b->ple_FadeOutAnchor || a->ple_ReverseOrigin != b->ple_ReverseOrigin ||
        a->ple_FadeInAnchorRatio != b->ple_FadeInAnchorRatio || a->ple_FadeOutAnchorRatio != b->ple_FadeOutAnchorRatio ||
        a->ple_FadeInLen != b->ple_FadeInLen || a->ple_FadeOutLen != b->ple_FadeOutLen ||
        a->ple_SavedFadeInLen != b->ple_SavedFadeInLen || a->ple_SavedFadeOutLen != b->ple_SavedFadeOutLen ||
        a->ple_FadeInCurve != b->ple_FadeInCurve || a->ple_FadeOutCurve != b->ple_FadeOutCurve ||
        a->ple_SnapOffset != b->ple_SnapOffset || a->ple_OriginalTime != b->ple_OriginalTime ||
        a->ple_OriginalTrack != b->ple_OriginalTrack || a->ple_Mode != b->ple_Mode ||
        a->ple_TakeNo != b->ple_TakeNo || a->ple_RecordPos != b->ple_RecordPos ||
        a->ple_RecordTime != b->ple_RecordTime || a->ple_DrawFlags != b->ple_DrawFlags ||
        a->ple_SampleColour != b->ple_SampleColour || a->ple_BackColour != b->ple_BackColour ||
        a->ple_StretchFlags != b->ple_StretchFlags || a->ple_TimeStretch != b->ple_TimeStretch ||
        a->ple_PitchFactor != b->ple_PitchFactor || a->ple_StretchSwitches != b->ple_StretchSwitches ||
        a->ple_StretchOption != b->ple_StretchOption || a->ple_Formant != b->ple_Formant ||
        std::memcmp(a->ple_PanePositions, b->ple_PanePositions, sizeof a->ple_PanePositions) != 0 ||
        a->ple_TransientThreshold != b->ple_TransientThreshold || a->ple_MissingMedia != b->ple_MissingMedia ||
        a->ple_AlignmentWord != b->ple_AlignmentWord || a->ple_DisplayWord != b->ple_DisplayWord ||
        a->ple_Velocity != b->ple_Velocity || a->ple_InitialSourceStart != b->ple_InitialSourceStart ||
        a->ple_InitialSourceEnd != b->ple_InitialSourceEnd ||
        std::memcmp(a->ple_RangeCopy, b->ple_RangeCopy, sizeof a->ple_RangeCopy) != 0 ||
        a->ple_SourceLink != b->ple_SourceLink;
    // Attached data: values where the block is plain data, otherwise the same block or none.
    const bool attached =
        BlocksDiffer(a->ple_FadeBlock, b->ple_FadeBlock) || ExtensionsDiffer(a->ple_Extension, b->ple_Extension) ||
        OpaqueDiffer(a->ple_EqBlock, b->ple_EqBlock) || OpaqueDiffer(a->ple_DynamicsBlock, b->ple_DynamicsBlock) ||
        OpaqueDiffer(a->ple_PluginArray, b->ple_PluginArray) || a->ple_EffectCount != b->ple_EffectCount ||
        OpaqueDiffer(a->ple_EffectChain, b->ple_EffectChain) || OpaqueDiffer(a->ple_RouteTable, b->ple_RouteTable) ||
        OpaqueDiffer(a->ple_SurroundPan, b->ple_SurroundPan) || OpaqueDiffer(a->ple_StereoPan, b->ple_StereoPan) ||
        OpaqueDiffer(a->ple_DxGraphs[0], b->ple_DxGraphs[0]) || OpaqueDiffer(a->ple_DxGraphs[1], b->ple_DxGraphs[1]);
    return placement || settings || placement2 || attached || CurvesDiffer(a, b) ? 1 : 0;
}

PlayListEntry* AddReferenceEntry(ProjektInfo*, SampleInfo* snapshotTrack, PlayListEntry* shared, PlayListEntry* after)
{
    if (!snapshotTrack || !shared)
        return nullptr;
    UndoPlayListEntry* entry = CreateUndoPlayListEntry();
    if (!entry)
        return nullptr;
    entry->uple_Kind = PLE_KIND_PROXY;
    entry->uple_PLE = shared;
    ++shared->ple_RefCount;
    // The snapshot track is still private to the step being made: no other thread walks it.
    InsertNodeAfterLocked(&snapshotTrack->si_Objects, entry, after, &snapshotTrack->si_ObjectCount, 0);
    return reinterpret_cast<PlayListEntry*>(entry);
}

int32_t CopyTrackObjectsForSnapshot(ProjektInfo* snapshot, SampleInfo* liveTrack, SampleInfo* snapshotTrack,
                                    SampleInfo* previousSnapshotTrack, int64_t left, int64_t right, DWORD copyFlags,
                                    ProjektInfo* sourceProjekt)
{
    if (!previousSnapshotTrack)
        return CopyObjectsInRangeToTrack(snapshot, liveTrack, snapshotTrack, INT64_MIN, INT64_MAX, copyFlags | 0x1000,
                                         sourceProjekt, false);
    auto* after = static_cast<PlayListEntry*>(GetTail(&snapshotTrack->si_Objects));
    PlayListEntry* cursor = nullptr;
    for (PlayListEntry* o = FirstObject(liveTrack); o; o = NextObject(o))
    {
        PlayListEntry* live = ResolveEntry(o);
        if (!live)
            return 0;
        if (!Overlaps(live, left, right))
            continue;
        PlayListEntry* match = FindObjectById(previousSnapshotTrack, live, cursor);
        PlayListEntry* shared = ResolveEntry(match);
        PlayListEntry* entry = nullptr;
        if (shared && !ObjectsDiffer(live, shared))
            entry = AddReferenceEntry(snapshot, snapshotTrack, shared, after);
        else
            entry = CopyObjectIntoTrack(snapshot, snapshotTrack, live, after, 0, INT64_MAX, copyFlags | 0x1000,
                                        sourceProjekt, false);
        if (!entry)
            return 0;
        after = entry;
        if (match)
            cursor = NextObject(match);
    }
    return 1;
}

void RestoreTrackObjectsFromSnapshot(ProjektInfo* projekt, SampleInfo* stepTrack, SampleInfo* track, int64_t start,
                                     int64_t end, DWORD selector)
{
    if (!stepTrack || !track)
        return;
    std::vector<PlayListEntry*> entries;
    for (PlayListEntry* e = FirstObject(stepTrack); e; e = NextObject(e))
        if (PlayListEntry* o = ResolveEntry(e); o && Overlaps(o, start, end))
            entries.push_back(o);
    std::vector<bool> kept(entries.size(), false);
    size_t cursor = 0;
    for (PlayListEntry* o = FirstObject(track); o;)
    {
        PlayListEntry* next = NextObject(o);
        if (Overlaps(o, start, end))
        {
            // Entries come in the same order as the live objects, so the search resumes behind the last match.
            size_t found = entries.size();
            for (size_t k = 0; k < entries.size(); ++k)
            {
                const size_t i = (cursor + k) % entries.size();
                if (!kept[i] && entries[i]->ple_Number == o->ple_Number)
                {
                    found = i;
                    break;
                }
            }
            if (found < entries.size() && !ObjectsDiffer(o, entries[found]))
            {
                kept[found] = true;
                cursor = found + 1;
            }
            else
                DeleteObject(projekt, track, o);
        }
        o = next;
    }
    bool inserted = false;
    for (size_t i = 0; i < entries.size(); ++i)
    {
        if (kept[i])
            continue;
        if (!CopyObjectIntoTrack(projekt, track, entries[i], nullptr, 0, INT64_MAX, selector, stepTrack->si_Projekt))
            return;
        inserted = true;
    }
    if (inserted)
        ::UpdateTrackCrossfades(projekt, track);
}
} // namespace halmora::edit
