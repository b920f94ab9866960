// Marker search, edge snapping and the cursor jumps to markers and object borders.
#include "edit/MarkerSearch.h"

#include "edit/ObjectOps.h"
#include "edit/ObjectSupport.h"
#include "edit/ViewSections.h"

#include "model/program/Notifications.h"
#include "model/records/MarkerListEntry.h"
#include "model/tempo/ObjectGeometry.h"

#include <cstdlib>

namespace halmora::edit
{
namespace
{
constexpr int32_t kInnerIn = 16;
constexpr int32_t kInnerOut = 32;
constexpr int32_t kEndVariant = 0x8002;

MarkerListEntry* FirstMarker(ProjektInfo* p) { return static_cast<MarkerListEntry*>(GetHead(&p->pi_Markers[0])); }
MarkerListEntry* NextMarker(MarkerListEntry* m) { return static_cast<MarkerListEntry*>(GetSucc(m)); }

int64_t ObjectPoint(const PlayListEntry* o, int32_t point) { return ::GetObjectPoint(o, point, kCoordProject); }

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
