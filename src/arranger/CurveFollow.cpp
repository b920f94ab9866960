// Curves that follow their objects (edit mode "Link curves to objects"): the track curve under
// each selected object is kept in the object as segments before a move, and written at the
// object's new place afterwards.
#include "arranger/model/ArrangerState.h"
#include "arranger/CurveIds.h"
#include "arranger/ObjectDrag.h"
#include "arranger/Ripple.h"
#include "arranger/model/TrackWalk.h"
#include "model/base/ExecListOps.h"
#include "model/records/AutomationCurve.h"
#include "model/records/CurveRecords.h"
#include "model/records/ExtensionBlocks.h"
#include "model/records/PlayListEntry.h"
#include "model/records/ProjektInfo.h"
#include "model/records/SampleInfo.h"
#include "model/tempo/MusicalPositions.h"

#include <vector>

using namespace halmora::arranger;

namespace
{
constexpr DWORD kCfRightSideHandle = 0x2;
constexpr float kCfNoValueBefore = -131072.0f; // -0x20000: the object starts at 0
constexpr DWORD kCfEditModeExcluded = 0x26;

// A stored segment is a curve record in the object's extension list; the index of the track it
// was taken from rides in the record's spare word.
int64_t& SegmentTrackIndex(AutomationCurve* segment)
{
    return segment->ac_Reserved1;
}

ListHeader* SegmentList(PlayListEntry* object, bool create)
{
    ObjectExtension* e = GetObjectExtension(object, create ? 1 : 0);
    return e ? &e->oe_List : nullptr;
}

bool TakesPart(ProjektInfo* projekt, const PlayListEntry* o)
{
    if (IsCrossfadeEditorProject(projekt))
        return (o->ple_Handles & kCfRightSideHandle) != 0;
    return (o->ple_Flags & PLE_F_SELECTED) != 0;
}

float CfValueAt(AutomationCurve* curve, int64_t position)
{
    return static_cast<float>(CurveValueAt(curve, position));
}

bool HasPointAt(const AutomationCurve* curve, int64_t position)
{
    for (RubberListEntry* p = FirstPoint(curve); p; p = NextPoint(p))
        if (p->rle_Position == position)
            return true;
    return false;
}

bool InsideSpan(const PlayListEntry* o, int64_t position)
{
    return o && position >= o->ple_StartZeit && position <= o->ple_SavedEnd;
}

void MarkTrackChanged(SampleInfo* track)
{
    if (TrackCurves* block = RippleTrackBlock(track))
    {
        ++block->tc_ChangeMarks[0];
        ++block->tc_ChangeCounter;
    }
}

SampleInfo* TrackAtIndex(ProjektInfo* projekt, int64_t index)
{
    SampleInfo* found = nullptr;
    ForEachTrack(projekt, [&](SampleInfo* t, int32_t i) {
        if (i == index)
            found = t;
    });
    return found;
}

// Every point of the curve from start to end (both included) goes.
void ClearPointsInRange(AutomationCurve* curve, int64_t start, int64_t end)
{
    for (RubberListEntry* p = FirstPoint(curve); p;)
    {
        RubberListEntry* next = NextPoint(p);
        if (p->rle_Position >= start && p->rle_Position <= end)
            RemovePoint(curve, p);
        p = next;
    }
}

void RemoveFlaggedPoints(SampleInfo* track)
{
    for (AutomationCurve* c = NextCurveInList(&track->si_CurvePoints, nullptr); c;
         c = NextCurveInList(&track->si_CurvePoints, c))
    {
        if (!IsTrackCurveActive(track, c->ac_Id))
            continue;
        for (RubberListEntry* p = FirstPoint(c); p;)
        {
            RubberListEntry* next = NextPoint(p);
            if (p->rle_Flags & kPointMarkedForRemoval)
                RemovePoint(c, p);
            p = next;
        }
    }
}

// Writes one stored segment at the object's place (pass 1 the boundary points, pass 2 the
// segment itself).
void ApplySegment(ProjektInfo* projekt, ProjektInfo* source, SampleInfo* track, int32_t trackIndex,
                  PlayListEntry* object, AutomationCurve* segment, int32_t pass)
{
    const int32_t id = segment->ac_Id;
    bool switchOff = false;
    if (source == projekt && SegmentTrackIndex(segment) == trackIndex)
    {
        if (!IsTrackCurveActive(track, id))
            return;
    }
    else
    {
        if (id != kCurveIdVolume && id != kCurveIdPan && id != 19)
            return;
        SampleInfo* from = TrackAtIndex(source, SegmentTrackIndex(segment));
        if (!from || !IsTrackCurveActive(from, id))
            return;
        if (!IsTrackCurveActive(track, id))
        {
            SetTrackCurveActive(track, id, 1);
            switchOff = true;
        }
    }
    AutomationCurve* target = FindTrackCurve(track, id, true);
    if (target)
    {
        // The segment's own length: the object's sounding end is worked out again only after
        // the move.
        const int64_t start = object->ple_StartZeit;
        const RubberListEntry* last = LastPoint(segment);
        const int64_t end = start + (last ? last->rle_Position : 0);
        const float before = start > 0 ? CfValueAt(target, start - 1) : kCfNoValueBefore;
        const float after = CfValueAt(target, end + 1);
        if (pass == 1)
        {
            // The curve outside the object keeps its shape.
            if (before != kCfNoValueBefore)
                InsertPointSorted(target, start - 1, before, 0, 0.0, 0, true);
            InsertPointSorted(target, end + 1, after, 0, 0.0, 0, true);
        }
        else
        {
            ClearPointsInRange(target, start, end);
            for (RubberListEntry* p = FirstPoint(segment); p; p = NextPoint(p))
            {
                RubberListEntry* q = InsertPointSorted(target, start + p->rle_Position, p->rle_Value,
                                                       p->rle_Flags & ~kPointMarkedForRemoval, p->rle_Relative,
                                                       p->rle_Extra[0], false);
                if (q)
                {
                    q->rle_Flags2 = p->rle_Flags2;
                    q->rle_Extra[1] = p->rle_Extra[1];
                }
            }
        }
    }
    if (switchOff)
        SetTrackCurveActive(track, id, 0);
    MarkTrackChanged(track);
}
} // namespace

void FreeObjectExtensionCurves(PlayListEntry* object)
{
    if (ListHeader* list = object && object->ple_Extension ? &object->ple_Extension->oe_List : nullptr)
        ClearCurveList(list, nullptr);
}

void TakeTrackCurvesIntoObjects(ProjektInfo* projekt, SampleInfo* track, int32_t curveId)
{
    if (!projekt || !track)
        return;
    int32_t trackIndex = -1;
    ForEachTrack(projekt, [&](SampleInfo* t, int32_t i) {
        if (t == track)
            trackIndex = i;
    });
    PlayListEntry* previous = nullptr;
    for (ListNode* n = GetHead(&track->si_Objects); n; n = GetSucc(n))
    {
        auto* o = static_cast<PlayListEntry*>(n);
        auto* next = static_cast<PlayListEntry*>(GetSucc(n));
        if (!TakesPart(projekt, o))
        {
            previous = o;
            continue;
        }
        FreeObjectExtensionCurves(o);
        ListHeader* list = nullptr;
        const int64_t start = o->ple_StartZeit;
        const int64_t end = o->ple_SavedEnd;
        for (AutomationCurve* c = NextCurveInList(&track->si_CurvePoints, nullptr); c;
             c = NextCurveInList(&track->si_CurvePoints, c))
        {
            if ((curveId != -1 && c->ac_Id != curveId) || !IsTrackCurveActive(track, c->ac_Id))
                continue;
            if (!list && !(list = SegmentList(o, true)))
                return;
            AutomationCurve* segment = CreateListCurve(list, nullptr, c->ac_Id, false);
            if (!segment)
                return;
            SegmentTrackIndex(segment) = trackIndex;
            const float atStart = CfValueAt(c, start);
            const float atEnd = CfValueAt(c, end);
            AppendPointToCurve(segment, 0, atStart, 0, 0.0, 0);
            for (RubberListEntry* p = FirstPoint(c); p; p = NextPoint(p))
            {
                if (p->rle_Position < start || p->rle_Position > end)
                    continue;
                // Points under a neighbour too stay where they are.
                if (!InsideSpan(previous, p->rle_Position) && !InsideSpan(next, p->rle_Position))
                    p->rle_Flags |= kPointMarkedForRemoval;
                if (p->rle_Position == start || p->rle_Position == end)
                    continue;
                if (RubberListEntry* q = AppendPointToCurve(segment, p->rle_Position - start, p->rle_Value,
                                                            p->rle_Flags & ~kPointMarkedForRemoval, p->rle_Relative,
                                                            p->rle_Extra[0]))
                {
                    q->rle_Flags2 = p->rle_Flags2;
                    q->rle_Extra[1] = p->rle_Extra[1];
                }
            }
            AppendPointToCurve(segment, end - start, atEnd, 0, 0.0, 0);
            // Inserted after the marking, so that the old place keeps these values when the
            // marked points go.
            if (!HasPointAt(c, start))
                InsertPointSorted(c, start, atStart, 0, 0.0, 0, false);
            if (previous && previous->ple_SavedEnd > start && previous->ple_SavedEnd < end &&
                !HasPointAt(c, previous->ple_SavedEnd))
                InsertPointSorted(c, previous->ple_SavedEnd, CfValueAt(c, previous->ple_SavedEnd), 0, 0.0, 0, false);
        }
        previous = o;
    }
}

void MoveCurvesWithObjects(ProjektInfo* projekt, ProjektInfo* source, bool keep)
{
    if (!projekt)
        return;
    const DWORD mode = GetObjectEditMode(projekt);
    if (!(mode & kEditModeCurvesWithObjects) || (mode & kCfEditModeExcluded))
        return;
    if (!source)
        source = projekt;
    for (int32_t pass = 1; pass <= 2; ++pass)
        ForEachTrack(projekt, [&](SampleInfo* t, int32_t index) {
            if (pass == 2)
                RemoveFlaggedPoints(t);
            for (ListNode* n = GetHead(&t->si_Objects); n; n = GetSucc(n))
            {
                auto* o = static_cast<PlayListEntry*>(n);
                ListHeader* list = o->ple_Extension ? &o->ple_Extension->oe_List : nullptr;
                if (!TakesPart(projekt, o) || !list)
                    continue;
                for (AutomationCurve* s = NextCurveInList(list, nullptr); s; s = NextCurveInList(list, s))
                    ApplySegment(projekt, source, t, index, o, s, pass);
                if (pass == 2 && !keep)
                    FreeObjectExtensionCurves(o);
            }
        });
}
