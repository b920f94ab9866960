// The pending stand-ins of ModelServices, the table of the data model (what the platform layer asks of it):
// each logs its name once and answers what its callers rely on until the owner installs its function.
#include "osal/seams/ModelServices.h"

#include "platform/base/Pending.h"

namespace halmora::seams
{
namespace
{
constinit ServiceTable<ModelServices> g_modelServices{ModelServices{
    .projectFacts = [](ProjektInfo*, halmora::osal::ProjectPathFacts&) -> bool
    {
        HALMORA_PENDING("GetProjectPathFacts");
        return false;
    },
    .setProjectLength = [](ProjektInfo*, int64_t) { HALMORA_PENDING("SetProjectLength"); },
    .notifyProjectChanged = [](ProjektInfo*, int32_t) { HALMORA_PENDING("NotifyProjectChanged"); },
    .timestampRangePosition = [](ProjektInfo*, int64_t*) -> int64_t
    {
        HALMORA_PENDING("GetTimestampRangePosition");
        return -1;
    },
}};
const TableRegistration<ModelServices> g_modelRegistration{"ModelServices"};
} // namespace

template <> ServiceTable<ModelServices>& Storage<ModelServices>()
{
    return g_modelServices;
}
} // namespace halmora::seams
