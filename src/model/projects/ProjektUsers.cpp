#include "model/projects/ProjektUsers.h"

#include "model/base/ChangeChannel.h"
#include "model/base/ExecListOps.h"
#include "model/records/PlayListEntry.h"
#include "model/records/ProjectStore.h"
#include "model/records/ProjektInfo.h"
#include "model/records/SampleInfo.h"

bool IsSampleUsedInProjekt(ProjektInfo* zez, ProjektInfo* wave)
{
    if (!zez || !wave)
        return false;
    for (ListNode* t = GetHead(&zez->pi_Tracks); t; t = GetSucc(t))
        for (ListNode* o = GetHead(&static_cast<SampleInfo*>(t)->si_Objects); o; o = GetSucc(o))
        {
            const SampleInfo* source = static_cast<PlayListEntry*>(o)->ple_SI;
            if (source && source->si_Projekt == wave)
                return true;
        }
    return false;
}

bool IsProjektUsedInAnyZez(ProjektInfo* wave)
{
    if (!g_ProjectStore)
        return false;
    for (ListNode* n = GetHead(&g_ProjectStore->sb_PLProjekts.cl_List); n; n = GetSucc(n))
        if (IsSampleUsedInProjekt(static_cast<ProjektInfo*>(n), wave))
            return true;
    return false;
}

void RefreshZezsUsingSample(ProjektInfo* wave, int32_t countChange)
{
    if (!g_ProjectStore || !wave || wave->pi_Kind != PI_KIND_WAVE)
        return;
    for (ListNode* n = GetHead(&g_ProjectStore->sb_PLProjekts.cl_List); n; n = GetSucc(n))
    {
        auto* zez = static_cast<ProjektInfo*>(n);
        if (!IsSampleUsedInProjekt(zez, wave))
            continue;
        halmora::model::PostChange(halmora::model::Change::OfView(zez, halmora::model::kViewTracks, nullptr));
        if (countChange)
            ++zez->pi_Changes;
    }
}
