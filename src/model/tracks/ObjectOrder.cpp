#include "model/tracks/ObjectOrder.h"

#include "model/base/EngineLocks.h"
#include "model/base/ExecListOps.h"
#include "model/records/PlayListEntry.h"
#include "model/records/ProjektInfo.h"
#include "model/records/SampleInfo.h"

#include <algorithm>
#include <vector>

namespace
{
// The objects of a track, at most its count.
std::vector<PlayListEntry*> TrackObjects(SampleInfo* track)
{
    std::vector<PlayListEntry*> objects;
    for (ListNode* n = GetHead(&track->si_Objects);
         n && static_cast<int32_t>(objects.size()) < track->si_ObjectCount; n = GetSucc(n))
        objects.push_back(static_cast<PlayListEntry*>(n));
    return objects;
}
} // namespace

PlayListEntry* FindObjectByNumber(ProjektInfo* p, int32_t number)
{
    if (!p)
        return nullptr;
    int32_t index = 0;
    for (ListNode* t = GetHead(&p->pi_Tracks); t && index < p->pi_Mode; t = GetSucc(t), ++index)
    {
        auto* track = static_cast<SampleInfo*>(t);
        int32_t count = 0;
        for (ListNode* n = GetHead(&track->si_Objects); n && count < track->si_ObjectCount; n = GetSucc(n), ++count)
            if (static_cast<PlayListEntry*>(n)->ple_Number == number)
                return static_cast<PlayListEntry*>(n);
    }
    return nullptr;
}

void SortTrackObjects(SampleInfo* track)
{
    if (!track)
        return;
    std::vector<PlayListEntry*> objects = TrackObjects(track);
    const auto byStart = [](const PlayListEntry* a, const PlayListEntry* b) {
        return a->ple_StartZeit < b->ple_StartZeit;
    };
    if (std::is_sorted(objects.begin(), objects.end(), byStart))
        return;
    std::stable_sort(objects.begin(), objects.end(), byStart);
    LockListAccess lock(true, 0);
    for (PlayListEntry* o : objects)
        Remove_NoProtection(o, &track->si_ObjectCount, -2);
    for (PlayListEntry* o : objects)
        AddTailLocked(&track->si_Objects, o, &track->si_ObjectCount, -2);
}
