// The pending stand-ins of SupportServices: each logs its name once and does nothing, until the
// application installs the window layer's functions.
#include "model/support/SupportServices.h"

#include "platform/base/Pending.h"

namespace halmora::seams
{
namespace
{
constinit ServiceTable<model::SupportServices> g_supportServices{model::SupportServices{
    .releaseMouseCapture = [] { HALMORA_PENDING("ReleaseCapture"); },
    .waitCursor = [](bool) { HALMORA_PENDING("CWaitCursor"); },
}};
const TableRegistration<model::SupportServices> g_supportRegistration{"SupportServices"};
} // namespace

template <> ServiceTable<model::SupportServices>& Storage<model::SupportServices>()
{
    return g_supportServices;
}
} // namespace halmora::seams
