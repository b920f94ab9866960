// The pending stand-ins of BatchServices, the table of the batch processing and broadcast-system links: each
// logs its name once and answers what its callers rely on until the owner installs its function.
#include "model/seams/BatchServices.h"

#include "platform/base/Pending.h"

namespace halmora::seams
{
namespace
{
constinit ServiceTable<BatchServices> g_batchServices{BatchServices{
    .dropBroadcastLink = [](ProjektInfo*) { HALMORA_PENDING("BroadcastLinkRecord::Free"); },
    .reserveAudioDevice = [](int32_t, bool) { HALMORA_PENDING("ReserveAudioDevice"); },
    .releaseAudioDevice = [](int32_t, bool) { HALMORA_PENDING("ReleaseAudioDevice"); },
    .databaseLinkPath = [](const ProjektInfo*, std::string&) -> bool
    {
        HALMORA_PENDING("BroadcastLinkRecord::DatabasePath");
        return false;
    },
    .writeProjectDescription = [](ProjektInfo*) { HALMORA_PENDING("WriteProjectDescription"); },
    .databaseProjectSaved = [](ProjektInfo*) { HALMORA_PENDING("NotifyDatabaseProjectSaved"); },
}};
const TableRegistration<BatchServices> g_batchRegistration{"BatchServices"};
} // namespace

template <> ServiceTable<BatchServices>& Storage<BatchServices>()
{
    return g_batchServices;
}
} // namespace halmora::seams
