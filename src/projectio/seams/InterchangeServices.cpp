// The pending stand-ins of InterchangeServices, the table of the interchange formats: each logs its name once
// and answers what its callers rely on until the owner installs its function.
#include "projectio/seams/InterchangeServices.h"

#include "platform/base/Pending.h"

namespace halmora::seams
{
namespace
{
constinit ServiceTable<InterchangeServices> g_interchangeServices{InterchangeServices{
    .mxfImportActive = []() -> bool
    {
        HALMORA_PENDING("MxfImportActive");
        return false;
    },
}};
const TableRegistration<InterchangeServices> g_interchangeRegistration{"InterchangeServices"};
} // namespace

template <> ServiceTable<InterchangeServices>& Storage<InterchangeServices>()
{
    return g_interchangeServices;
}
} // namespace halmora::seams
