// The pending stand-ins of OfflineFxServices, the table of the offline effects: each logs its name once and
// answers what its callers rely on until the owner installs its function.
#include "model/seams/OfflineFxServices.h"

#include "platform/base/Pending.h"

namespace halmora::seams
{
namespace
{
constinit ServiceTable<OfflineFxServices> g_offlineFxServices{OfflineFxServices{
    .mixChannels = [](SampleInfo*, SampleInfo*, int64_t) -> int32_t
    {
        HALMORA_PENDING("MixChannels");
        return 0;
    },
    .applyObjectStretchFactor = [](PlayListEntry*, ProjektInfo*)
    { HALMORA_PENDING("ApplyObjectStretchFactor"); },
    .isDeclickerVisible = []() -> bool
    {
        HALMORA_PENDING("IsManualDeclickerVisible");
        return false;
    },
    .needsSpectralData = [](ProjektInfo*) -> bool
    {
        HALMORA_PENDING("HasSimilarityData");
        return false;
    },
    .freeTrackPeakBuffer = [](SampleInfo*) { HALMORA_PENDING("FreeTrackPeakBuffer"); },
}};
const TableRegistration<OfflineFxServices> g_offlineFxRegistration{"OfflineFxServices"};
} // namespace

template <> ServiceTable<OfflineFxServices>& Storage<OfflineFxServices>()
{
    return g_offlineFxServices;
}
} // namespace halmora::seams
