// The pending stand-ins of DxPluginsServices, the table of the DirectX plug-ins: each logs its name once and
// answers what its callers rely on until the owner installs its function.
#include "model/seams/DxPluginsServices.h"

#include "platform/base/Pending.h"

namespace halmora::seams
{
namespace
{
constinit ServiceTable<DxPluginsServices> g_dxPluginsServices{DxPluginsServices{
    .removeDxGraph = [](PlayListEntry*, int32_t, bool) { HALMORA_PENDING("DxFilterGraph::RemoveFilter"); },
    .copyDxGraph = [](PlayListEntry*, const PlayListEntry*, int32_t)
    { HALMORA_PENDING("CopyDxFilterGraph"); },
    .closeDirectXGraphs = [](ProjektInfo*) { HALMORA_PENDING("CloseDirectXGraphs"); },
}};
const TableRegistration<DxPluginsServices> g_dxPluginsRegistration{"DxPluginsServices"};
} // namespace

template <> ServiceTable<DxPluginsServices>& Storage<DxPluginsServices>()
{
    return g_dxPluginsServices;
}
} // namespace halmora::seams
