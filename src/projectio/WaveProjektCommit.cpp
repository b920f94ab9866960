#include "projectio/WaveProjektCommit.h"

#include "model/base/ExecListOps.h"
#include "model/records/ProjektInfo.h"
#include "model/records/SampleInfo.h"
#include "model/store/PagedMemory.h"

int32_t CommitWaveProjektEdit(ProjektInfo* projekt)
{
    if (!projekt || projekt->pi_Kind != PI_KIND_WAVE)
        return 0;
    for (ListNode* n = GetHead(&projekt->pi_Tracks); n; n = GetSucc(n))
    {
        auto* track = static_cast<SampleInfo*>(n);
        // Memory tracks have no file to write.
        if (track->si_Extension && !(track->si_Flags & SI_MEM_RAM))
            WriteAllPagesForSI(projekt, track, 1);
    }
    projekt->pi_Changes = 0;
    return 1;
}
