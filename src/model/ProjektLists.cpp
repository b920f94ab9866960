#include "model/ProjektLists.h"

#include "model/EngineLocks.h"
#include "model/ProjectStore.h"
#include "model/ProjektInfo.h"
#include "model/SampleInfo.h"

namespace
{
// Walks at most `limit` nodes of a list (the list's counter guards against a damaged list).
template <typename F>
bool ProjektListAny(const ListHeader& list, int32_t limit, F&& test)
{
    const ListNode* node = list.lh_Head;
    for (int32_t i = 0; node && node->ln_Succ && i < limit; ++i, node = node->ln_Succ)
        if (test(node))
            return true;
    return false;
}

bool ProjektHasTrack(const ProjektInfo* projekt, const SampleInfo* track)
{
    return ProjektListAny(projekt->pi_Tracks, projekt->pi_Mode + 1,
                     [track](const ListNode* node) { return node == track; });
}

bool ListHasTrack(const CountedList& projekts, const SampleInfo* track, bool withChildren)
{
    return ProjektListAny(projekts.cl_List, projekts.cl_Count, [&](const ListNode* node) {
        const auto* projekt = static_cast<const ProjektInfo*>(node);
        if (ProjektHasTrack(projekt, track))
            return true;
        return withChildren && ProjektListAny(projekt->pi_Children, projekt->pi_ChildCount, [track](const ListNode* c) {
                   return ProjektHasTrack(static_cast<const ProjektInfo*>(c), track);
               });
    });
}
} // namespace

bool IsWaveProjektTrack(const SampleInfo* track)
{
    if (!track || !g_ProjectStore)
        return false;
    LockListAccess lock(true, 0);
    return ListHasTrack(g_ProjectStore->sb_Projekts, track, false);
}

bool IsOpenProjektTrack(const SampleInfo* track)
{
    if (!track || !g_ProjectStore)
        return false;
    LockListAccess lock(true, 0);
    return ListHasTrack(g_ProjectStore->sb_Projekts, track, true) ||
           ListHasTrack(g_ProjectStore->sb_PLProjekts, track, true);
}
