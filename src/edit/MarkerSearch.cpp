// Marker search, edge snapping and the cursor jumps to markers and object borders.
#include "edit/MarkerSearch.h"

#include "edit/ObjectOps.h"
#include "edit/ObjectSupport.h"
#include "edit/ViewSections.h"

#include "model/program/Notifications.h"
#include "model/records/MarkerListEntry.h"
#include "model/seams/TracksServices.h"
#include "arranger/model/ObjectGeometry.h"

#include <cstdlib>

namespace halmora::edit
{
namespace
{
constexpr int32_t kInnerIn = 16;
constexpr int32_t kInnerOut = 32;
constexpr int32_t kEndVariant = 0x8002;
constexpr int32_t kKindNoSnap = 11; // track test: excluded from snapping

MarkerListEntry* FirstMarker(ProjektInfo* p) { return static_cast<MarkerListEntry*>(GetHead(&p->pi_Markers[0])); }
MarkerListEntry* NextMarker(MarkerListEntry* m) { return static_cast<MarkerListEntry*>(GetSucc(m)); }

void Closer(int64_t candidate, int64_t* best)
{
    if (std::llabs(candidate) < std::llabs(*best))
        *best = candidate;
}

int64_t ObjectPoint(const PlayListEntry* o, int32_t point) { return ::GetObjectPoint(o, point, kCoordProject); }

constexpr DWORD kSnapObjLoops = 0x40;

// The nearest repetition boundary of a looped object's loop, as a delta from x (0 when the object
// has no usable loop).
bool LoopBoundaryDelta(const PlayListEntry* o, int64_t x, int64_t* delta)
{
    const int64_t cycle = o->ple_LoopEnd - o->ple_LoopStart;
    if (!(o->ple_Flags & kSnapObjLoops) || cycle <= 0)
        return false;
    int64_t phase = (o->ple_SourceStart + x - o->ple_StartZeit - o->ple_LoopStart) % cycle;
    if (phase < 0)
        phase += cycle;
    *delta = phase < cycle / 2 ? -phase : cycle - phase;
    return true;
}

template <typename F> void ForTracks(ProjektInfo* projekt, int32_t trackIndex, F f)
{
    int32_t index = 0;
    for (SampleInfo* t = FirstTrack(projekt); t; t = NextTrack(t), ++index)
        if (trackIndex < 0 || index == trackIndex)
            f(t);
}
} // namespace

int64_t FindPreviousMarker(ProjektInfo* projekt, int64_t position, bool discTracksOnly, MarkerListEntry** marker)
{
    int64_t best = -1;
    if (marker)
        *marker = nullptr;
    for (MarkerListEntry* m = projekt ? FirstMarker(projekt) : nullptr; m; m = NextMarker(m))
    {
        if (m->mle_Position >= position || m->mle_Position <= best)
            continue;
        if (discTracksOnly && !(m->mle_Flags & kMarkerDiscTrack))
            continue;
        best = m->mle_Position;
        if (marker)
            *marker = m;
    }
    return best;
}

int64_t FindNextMarker(ProjektInfo* projekt, int64_t position, DWORD flags, MarkerListEntry** marker)
{
    int64_t best = -1;
    if (marker)
        *marker = nullptr;
    for (MarkerListEntry* m = projekt ? FirstMarker(projekt) : nullptr; m; m = NextMarker(m))
    {
        if (m->mle_Position <= position || (best >= 0 && m->mle_Position >= best))
            continue;
        if ((flags & 1) && !(m->mle_Flags & kMarkerDiscTrack))
            continue;
        best = m->mle_Position;
        if (marker)
            *marker = m;
    }
    return best;
}

int64_t SnapToNearestEdge(ProjektInfo* projekt, int64_t position, DWORD excludeFlags, bool innerPoints,
                          bool rangeEdges, int64_t markerPosition, PlayListEntry* skipObject)
{
    if (!projekt)
        return 0;
    int64_t best = projekt->pi_Length;
    for (SampleInfo* t = FirstTrack(projekt); t; t = NextTrack(t))
    {
        if (seams::Tracks().trackHasCurveOfKind(t, kKindNoSnap))
            continue;
        for (PlayListEntry* o = FirstObject(t); o; o = NextObject(o))
        {
            if (o == skipObject)
                continue;
            // A loop's repetitions are edges even of an object the flags leave out.
            int64_t loop = 0;
            if (!rangeEdges && LoopBoundaryDelta(o, position, &loop))
                Closer(loop, &best);
            if (o->ple_Flags & excludeFlags)
                continue;
            Closer((innerPoints ? ObjectPoint(o, kInnerIn) : o->ple_StartZeit) - position, &best);
            Closer((innerPoints ? ObjectPoint(o, kInnerOut) : o->ple_EndZeit) - position, &best);
            if (o->ple_SnapOffset > 0)
                Closer(o->ple_StartZeit + o->ple_SnapOffset - position, &best);
        }
    }
    for (MarkerListEntry* m = FirstMarker(projekt); m; m = NextMarker(m))
        if (!(m->mle_Flags & kMarkerNoSnap))
            Closer(m->mle_Position - markerPosition, &best);
    Closer(-position, &best);
    if (rangeEdges)
    {
        Closer(projekt->pi_RangeInfo.ri_Left - position, &best);
        Closer(projekt->pi_RangeInfo.ri_Right - position, &best);
    }
    return best;
}

int64_t DistanceToPreviousObjectEdge(ProjektInfo* projekt, int64_t position, int32_t trackIndex)
{
    int64_t result = 0;
    ForTracks(projekt, trackIndex, [&](SampleInfo* t) {
        for (auto* o = static_cast<PlayListEntry*>(GetTail(&t->si_Objects)); o; o = PrevObject(o))
        {
            int64_t latest = -2;
            for (int64_t p : {ObjectPoint(o, kInnerIn), ObjectPoint(o, kInnerOut),
                              o->ple_SnapOffset > 0 ? o->ple_StartZeit + o->ple_SnapOffset : int64_t{-2}})
                if (p >= -1 && p < position)
                    latest = std::max(latest, p);
            if (latest < -1)
                continue;
            const int64_t d = position - latest;
            if (d > 0 && (result == 0 || d < result))
                result = d;
            break;
        }
    });
    return result;
}

int64_t DistanceToNextObjectEdge(ProjektInfo* projekt, int64_t position, int32_t trackIndex)
{
    int64_t result = 0;
    ForTracks(projekt, trackIndex, [&](SampleInfo* t) {
        for (PlayListEntry* o = FirstObject(t); o; o = NextObject(o))
        {
            const int64_t in = ObjectPoint(o, kInnerIn);
            const int64_t out = ObjectPoint(o, kInnerOut);
            const int64_t end = ObjectPoint(o, kEndVariant);
            int64_t earliest = INT64_MAX;
            for (int64_t p : {in, end > in && end < out ? end : out,
                              o->ple_SnapOffset > 0 ? o->ple_StartZeit + o->ple_SnapOffset : int64_t{-1}})
                if (p > position)
                    earliest = std::min(earliest, p);
            if (earliest == INT64_MAX)
                continue;
            const int64_t d = earliest - position;
            if (result == 0 || d < result)
                result = d;
            break;
        }
    });
    return result;
}

bool RunJumpCommand(ProjektInfo* projekt, int32_t command)
{
    if (!projekt)
        return false;
    RangeInfo& range = projekt->pi_RangeInfo;
    const bool right = command == kCmdObjectBorderRight || command == kCmdMarkerRight ||
                       command == kCmdRangeEndToRightBorder || command == kCmdRangeEndToRightMarker;
    const bool extend = command == kCmdRangeStartToLeftBorder || command == kCmdRangeEndToRightBorder ||
                        command == kCmdRangeStartToLeftMarker || command == kCmdRangeEndToRightMarker;
    const bool marker = command == kCmdMarkerLeft || command == kCmdMarkerRight ||
                        command == kCmdRangeStartToLeftMarker || command == kCmdRangeEndToRightMarker;
    const bool known = marker || command == kCmdObjectBorderLeft || command == kCmdObjectBorderRight ||
                       command == kCmdRangeStartToLeftBorder || command == kCmdRangeEndToRightBorder;
    if (!known)
        return false;
    int64_t start = right ? (range.ri_Right > range.ri_Left ? range.ri_Right - 1 : range.ri_Right) : range.ri_Left;
    // While the project plays, a cursor jump goes on from what is heard.
    if (!extend)
        start = PlayPositionOr(projekt, start);
    int64_t target = -1;
    if (marker)
        target = right ? FindNextMarker(projekt, start, 0, nullptr) : FindPreviousMarker(projekt, start, false, nullptr);
    else
    {
        const int64_t d = right ? DistanceToNextObjectEdge(projekt, start, -1)
                                : DistanceToPreviousObjectEdge(projekt, start, -1);
        target = d > 0 ? (right ? start + d : start - d) : -1;
    }
    if (target < 0)
        return false;
    CenterViewOnPosition(projekt, nullptr, target, true, true);
    if (!extend)
        range.ri_Left = range.ri_Right = target;
    else if (right)
        range.ri_Right = std::max(target, range.ri_Left);
    else
        range.ri_Left = std::min(target, range.ri_Right);
    NotifyCursorMoved(projekt, range.ri_Left, 0);
    return true;
}
} // namespace halmora::edit
