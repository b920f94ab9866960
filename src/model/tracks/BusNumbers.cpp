#include "model/tracks/BusNumbers.h"

#include "model/base/ExecListOps.h"
#include "model/records/ProjektInfo.h"
#include "model/records/SampleInfo.h"

namespace halmora::model
{
int32_t GetAuxBusNumber(ProjektInfo* projekt, SampleInfo* track)
{
    int32_t n = 1;
    for (ListNode* node = projekt ? GetHead(&projekt->pi_Tracks) : nullptr; node; node = GetSucc(node))
    {
        const SampleInfo* t = static_cast<SampleInfo*>(node);
        if (t != track && (t->si_TypeFlags & SITY_AUX_BUS))
            ++n;
    }
    return n;
}
} // namespace halmora::model
