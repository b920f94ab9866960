#include "tracks/TrackPredicates.h"

#include "model/base/ExecListOps.h"
#include "model/records/ProjektInfo.h"
#include "model/records/SampleInfo.h"

#include <algorithm>

namespace halmora::tracks
{
namespace
{
template <typename F> void PredicatesForEach(ProjektInfo* projekt, F&& f)
{
    if (!projekt)
        return;
    for (ListNode* n = GetHead(&projekt->pi_Tracks); n; n = GetSucc(n))
        if (!f(static_cast<SampleInfo*>(n)))
            return;
}
} // namespace

bool IsSampleMono(const SampleInfo* track) { return track && (track->si_TrackFlags & kTrackMonoInput); }

SampleInfo* FindTrackById(ProjektInfo* projekt, int64_t identifier, const SampleInfo* excluded)
{
    SampleInfo* found = nullptr;
    PredicatesForEach(projekt, [&](SampleInfo* t) {
        if (t->si_Identifier != identifier)
            return true;
        found = t == excluded ? nullptr : t;
        return false;
    });
    return found;
}

int32_t CountSelectedTracks(ProjektInfo* projekt)
{
    int32_t count = 0;
    PredicatesForEach(projekt, [&](SampleInfo* t) {
        count += (t->si_TrackFlags & SIT_SELECTED) ? 1 : 0;
        return true;
    });
    return count;
}

int32_t NextTrackGroupNumber(ProjektInfo* projekt)
{
    int32_t largest = 0;
    PredicatesForEach(projekt, [&](SampleInfo* t) {
        largest = std::max<int32_t>(largest, t->si_GroupNumber);
        return true;
    });
    return largest + 1;
}
} // namespace halmora::tracks
