// The pending stand-ins of DiscServices, the table of the disc projects: each logs its name once and answers
// what its callers rely on until the owner installs its function.
#include "model/store/seams/DiscServices.h"

#include "model/records/ProjektInfo.h"

#include "platform/base/Pending.h"

namespace halmora::seams
{
namespace
{
constinit ServiceTable<DiscServices> g_discServices{DiscServices{
    .hasCdTrackMarkers = [](ProjektInfo*) -> bool
    {
        HALMORA_PENDING("CountCdTrackMarkers");
        return false;
    },
    .sortMarkersAndNumberCdTracks = [](ProjektInfo*) { HALMORA_PENDING("SortMarkersAndNumberCdTracks"); },
    .deleteMarkersInRange = [](ProjektInfo*, int64_t, int64_t) { HALMORA_PENDING("DeleteMarkersInRange"); },
    .bounceRangeIntoObject = [](ProjektInfo*, ProjektInfo*, const char*, int32_t, int32_t,
                                int32_t) -> PlayListEntry*
    {
        HALMORA_PENDING("BounceRangeIntoObject");
        return nullptr;
    },
    .isCdMode = [](ProjektInfo*) -> bool
    {
        HALMORA_PENDING("IsCdMode");
        return false;
    },
    .defaultPauseLength = [](ProjektInfo* zez) -> int64_t
    {
        HALMORA_PENDING("GetDefaultPauseLength");
        return zez ? int64_t{2} * zez->pi_SampleRate : 0;
    },
    .exportingTrackIsrc = []() -> const char*
    {
        HALMORA_PENDING("CD track ISRC of an export");
        return nullptr;
    },
}};
const TableRegistration<DiscServices> g_discRegistration{"DiscServices"};
} // namespace

template <> ServiceTable<DiscServices>& Storage<DiscServices>()
{
    return g_discServices;
}
} // namespace halmora::seams
