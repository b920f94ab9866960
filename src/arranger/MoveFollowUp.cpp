#include "arranger/MoveFollowUp.h"

#include "arranger/model/ArrangerState.h"
#include "arranger/model/Crossfades.h"
#include "arranger/ObjectDrag.h"
#include "model/tempo/ObjectGeometry.h"
#include "arranger/Ripple.h"
#include "arranger/model/TrackWalk.h"
#include "model/base/ChangeChannel.h"
#include "model/base/EngineLocks.h"
#include "model/records/MarkerListEntry.h"
#include "model/tempo/MusicalPositions.h"
#include "model/tempo/TempoObjects.h"
#include "model/tracks/TrackObjectBlocks.h"

#include <algorithm>
#include <limits>
#include <vector>
#include "model/records/CurveRecords.h"
#include "model/seams/ArrangerServices.h"
#include "model/seams/ObjectEditorServices.h"
#include "model/seams/TracksServices.h"

using halmora::arranger::ForEachObject;
using halmora::arranger::ForEachTrack;
using halmora::arranger::NextObject;

namespace
{
constexpr DWORD kFuSelected = 0x1;
constexpr DWORD kFuRightSide = 0x2;
constexpr DWORD kFuCrossfade = 0x100;
constexpr DWORD kFuAsymmetric = 0x80000000;

// Clears flags of every curve point of the project's tracks and objects.
void ClearCurvePointFlags(ProjektInfo* projekt, DWORD flags)
{
    auto clear = [flags](ListHeader* curves) {
        for (AutomationCurve* c = NextCurveInList(curves, nullptr); c; c = NextCurveInList(curves, c))
            for (RubberListEntry* p = FirstPoint(c); p; p = NextPoint(p))
                p->rle_Flags &= ~flags;
    };
    for (ListNode* n = projekt ? GetHead(&projekt->pi_Tracks) : nullptr; n; n = GetSucc(n))
    {
        auto* track = static_cast<SampleInfo*>(n);
        clear(&track->si_CurvePoints);
        for (ListNode* o = GetHead(&track->si_Objects); o; o = GetSucc(o))
            clear(&static_cast<PlayListEntry*>(o)->ple_Curves);
    }
}
} // namespace

int64_t FinishObjectMove(ProjektInfo* projekt, PlayListEntry*, bool linkOnly, int64_t delta, ProjektInfo*)
{
    if (!projekt)
        return 0;
    const DWORD mode = GetObjectEditMode(projekt);
    if (mode & (kEditModeLinkOneLeft | kEditModeLinkAllLeft))
        delta = -delta;
    if (delta != 0)
    {
        ForEachTrack(projekt, [&](SampleInfo* t, int32_t) {
            if (t->si_MovedCount > 0)
                MergeMovedObjectsOfTrack(projekt, t);
            ForEachObject(t, [&](PlayListEntry* o) {
                if (!(o->ple_Flags & PLE_F_LINKED))
                    return;
                ShiftObject(o, delta, 0, projekt);
                MoveObjectToMovedList(t, o);
            });
        });
        MergeMovedObjects(projekt, true);
        halmora::seams::Tracks().shiftCurvesWithObjects(projekt, -delta);
        ShiftLinkedMarkers(projekt, delta, false, std::numeric_limits<int64_t>::min());
        SortMarkers(projekt);
    }
    if (linkOnly)
        return 0;
    DWORD used = mode;
    if (!(mode & 0x36) && delta != 0)
        used = kEditModeLinkOneRight;
    if (!(used & kEditModeLinking))
    {
        if (used & kEditModeCurvesWithObjects)
            MoveCurvesWithObjects(projekt, projekt, false);
        return delta;
    }
    if (!IsCrossfadeEditorProject(projekt))
    {
        ForEachTrack(projekt, [](SampleInfo* t, int32_t) {
            ForEachObject(t, [](PlayListEntry* o) {
                o->ple_Flags &= ~PLE_F_LINKED;
                if (!(o->ple_Flags & kFuSelected))
                    o->ple_Flags &= ~PLE_F_SELECTION_SHOWN;
            });
        });
        ClearCurvePointFlags(projekt, PLE_F_LINKED);
        MarkRippleMarkers(projekt, -1, -1, nullptr, 0, 0);
        halmora::model::PostChange(halmora::model::Change::OfView(projekt, halmora::model::kViewTimeRulers));
    }
    return delta;
}

void RippleAfterMove(ProjektInfo* projekt, bool) { MoveCurvesWithObjects(projekt, projekt, false); }

DWORD UpdateCrossfadesAfterMove(ProjektInfo* projekt, DWORD options, PlayListEntry* reference, int32_t command)
{
    const SelectedTrackSpan span = GetSelectedTrackSpan();
    ForEachTrack(projekt, [&](SampleInfo* t, int32_t index) {
        if ((options & 0x1) && (index < span.first || index > span.last))
            return;
        PlayListEntry* q = nullptr;
        ForEachObject(t, [&](PlayListEntry* r) {
            const bool chosen = command == 4100 ? (r->ple_Handles & kFuRightSide) != 0 : (r->ple_Flags & kFuSelected) != 0;
            if (q && chosen && r->ple_StartZeit < q->ple_EndZeit)
            {
                r->ple_Flags |= kFuCrossfade;
                q->ple_Handles |= PLE_H_XFADE_END;
                r->ple_Handles |= PLE_H_XFADE_START;
                if (!(r->ple_Flags & kFuAsymmetric) && (!reference || reference == r || reference == q))
                    halmora::seams::ObjectEditor().recomputeCrossfade(projekt, r);
            }
            q = r;
        });
    });
    return options;
}

int64_t GetGroupStart(ProjektInfo* projekt, PlayListEntry* object, SampleInfo** track)
{
    if (track)
        *track = nullptr;
    if (!object)
        return -1;
    if (object->ple_GroupNumber == 0)
        return object->ple_StartZeit;
    int64_t best = std::numeric_limits<int64_t>::max();
    ForEachTrack(projekt, [&](SampleInfo* t, int32_t) {
        if (IsTrackExemptFromGroups(t))
            return;
        ForEachObject(t, [&](PlayListEntry* o) {
            if (o->ple_GroupNumber == object->ple_GroupNumber && o->ple_StartZeit < best)
            {
                best = o->ple_StartZeit;
                if (track)
                    *track = t;
            }
        });
    });
    return best == std::numeric_limits<int64_t>::max() ? object->ple_StartZeit : best;
}

int32_t IsMarkerRippleTrack(ProjektInfo* projekt, int32_t trackIndex)
{
    if (!projekt)
        return 0;
    if (projekt->pi_Flags & PI_F_CUT_MODE)
    {
        int32_t firstPane0 = -1, firstPane1 = -1;
        ForEachTrack(projekt, [&](SampleInfo* t, int32_t index) {
            if ((t->si_MarkWord & 0x2) && firstPane0 < 0)
                firstPane0 = index;
            if ((t->si_MarkWord & 0x1) && firstPane1 < 0)
                firstPane1 = index;
        });
        if (firstPane0 >= 0 || firstPane1 >= 0)
            return trackIndex == firstPane0 ? 1 : trackIndex == firstPane1 ? 2 : 0;
    }
    return trackIndex == 0 ? 1 : 0;
}

void ResetTrackChangeMarks(ProjektInfo* projekt)
{
    ForEachTrack(projekt, [](SampleInfo* t, int32_t) {
        if (TrackCurves* block = GetTrackCurves(t, 0))
            block->tc_ChangeMarks[0] = block->tc_ChangeMarks[1] = 0;
    });
}

void SnapshotObjectPositions(ProjektInfo* projekt) { UpdateProjectCrossfades(projekt); }

void StoreLinkedBeatPositions(ProjektInfo* projekt)
{
    ForEachTrack(projekt, [&](SampleInfo* t, int32_t) {
        ForEachObject(t, [&](PlayListEntry* o) {
            if ((o->ple_Flags & (kFuSelected | PLE_F_LINKED)) && IsTempoFollowingObject(projekt, o, false))
                UpdateObjectBeatPositions(projekt, o, 0, nullptr, nullptr);
        });
    });
}

void SortMarkers(ProjektInfo* projekt)
{
    if (!projekt)
        return;
    ListHeader* list = &projekt->pi_Markers[0];
    bool sorted = true;
    int64_t last = std::numeric_limits<int64_t>::min();
    for (ListNode* n = GetHead(list); n && sorted; n = GetSucc(n))
    {
        sorted = static_cast<MarkerListEntry*>(n)->mle_Position >= last;
        last = static_cast<MarkerListEntry*>(n)->mle_Position;
    }
    if (sorted)
        return;
    std::vector<MarkerListEntry*> markers;
    for (ListNode* n = GetHead(list); n; n = GetSucc(n))
        markers.push_back(static_cast<MarkerListEntry*>(n));
    std::stable_sort(markers.begin(), markers.end(),
                     [](const MarkerListEntry* a, const MarkerListEntry* b) { return a->mle_Position < b->mle_Position; });
    LockListAccess lock(true, 0);
    for (MarkerListEntry* m : markers)
        Remove_NoProtection(m, &projekt->pi_MarkerCount[0], -2);
    for (MarkerListEntry* m : markers)
        AddTailLocked(list, m, &projekt->pi_MarkerCount[0], -2);
}
