// Moving the play range on while playback runs: to the next object (object-by-object playback)
// or to the next disc track.
#include "edit/MarkerSearch.h"
#include "edit/ObjectOps.h"
#include "edit/ObjectSupport.h"

#include "model/base/SettingsTable.h"
#include "model/records/MarkerListEntry.h"
#include "model/records/PoolRecords.h"
#include "model/seams/ArrangerServices.h"

namespace halmora::edit
{
namespace
{
constexpr int32_t kPlaySettingBorderOnCrossfades = 172;
constexpr int32_t kRangeDisplayPlayRange = 4;

void SetPlayRange(ProjektInfo* projekt, int64_t from, int64_t to)
{
    RangeInfo next = projekt->pi_RangeInfo; // the track span stays
    next.ri_Left = from;
    next.ri_Right = to;
    seams::Arranger().updateRangeDisplay(projekt, &projekt->pi_RangeInfo, &next, kRangeDisplayPlayRange);
}

MarkerListEntry* NextDiscTrack(ProjektInfo* projekt, int64_t after)
{
    MarkerListEntry* best = nullptr;
    for (MarkerListEntry* m = GetFirstMarker(projekt, 0); m; m = static_cast<MarkerListEntry*>(GetSucc(m)))
        if ((m->mle_Flags & kMarkerDiscTrack) && m->mle_Position > after &&
            (!best || m->mle_Position < best->mle_Position))
            best = m;
    return best;
}
} // namespace

int64_t NextObjectPlayRange(ProjektInfo* projekt, int64_t position, bool useRangeEnd)
{
    if (!IsVirtualProject(projekt))
        return position;
    const RangeInfo& range = projekt->pi_RangeInfo;
    if (useRangeEnd && range.ri_Right > range.ri_Left && range.ri_Right >= position)
        position = range.ri_Right;
    const bool each = GetFactorSetting(kPlaySettingBorderOnCrossfades) != 0;
    int64_t chainStart = -1;
    for (PlayListEntry* o = FirstObject(TrackAt(projekt, FirstUsableTrackIndex(projekt))); o; o = NextObject(o))
    {
        int64_t testStart = o->ple_StartZeit;
        int64_t testEnd = EffectiveEnd(o);
        if (each)
        {
            testStart += o->ple_FadeInLen / 2 + 1;
            testEnd -= o->ple_FadeOutLen / 2;
        }
        if (testStart < position && (useRangeEnd || position >= testEnd))
            continue;
        if (position >= o->ple_StartZeit)
            chainStart = position;
        PlayListEntry* prev = PrevObject(o);
        PlayListEntry* next = NextObject(o);
        const bool enteredByOverlap = prev && prev->ple_EndZeit >= o->ple_StartZeit;
        if (!each)
        {
            // A chain of overlapping objects plays as one range.
            if (next && o->ple_EndZeit >= next->ple_StartZeit)
            {
                if (chainStart < 0 && !enteredByOverlap)
                    chainStart = o->ple_StartZeit;
                continue;
            }
            if (chainStart < 0 && enteredByOverlap)
                continue;
        }
        // The arranger keeps no lead-in for object playback: the range starts at the object.
        const int64_t from = std::max<int64_t>(0, chainStart >= 0 ? chainStart : o->ple_StartZeit);
        SetPlayRange(projekt, from, EffectiveEnd(o) - (each ? o->ple_FadeOutLen / 2 : 0));
        return o->ple_StartZeit;
    }
    return position;
}

int64_t NextDiscTrackPlayRange(ProjektInfo* projekt, int64_t position)
{
    MarkerListEntry* start = projekt ? NextDiscTrack(projekt, position) : nullptr;
    if (!start)
        return position;
    MarkerListEntry* end = NextDiscTrack(projekt, start->mle_Position);
    SetPlayRange(projekt, start->mle_Position, end ? end->mle_Position : projekt->pi_Length);
    return start->mle_Position;
}
} // namespace halmora::edit
