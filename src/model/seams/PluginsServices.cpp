// The pending stand-ins of PluginsServices, the table of the plug-in host: each logs its name once and
// answers what its callers rely on until the owner installs its function.
#include "model/seams/PluginsServices.h"

#include "platform/base/Pending.h"

namespace halmora::seams
{
namespace
{
constinit ServiceTable<PluginsServices> g_pluginsServices{PluginsServices{
    .deletePlugin = [](void*) { HALMORA_PENDING("VSTDeletePlugin"); },
    .removeObjectPlugins = [](PlayListEntry*, uint64_t) { HALMORA_PENDING("VSTArrayRemovePlugin"); },
    .removeRackPlugins = [](ProjektInfo*) { HALMORA_PENDING("VSTArrayRemovePlugin::Rack"); },
    .copyPluginArray = [](ProjektInfo*, PlayListEntry*, PlayListEntry*, DWORD, SampleInfo*, ProjektInfo*)
    { HALMORA_PENDING("CopyPluginArray"); },
    .releaseInstrumentState = [](PlayListEntry*) { HALMORA_PENDING("ReleaseInstrumentState"); },
    .continueInstrumentState = [](PlayListEntry*, PlayListEntry*)
    { HALMORA_PENDING("ContinueInstrumentState"); },
    .shareInstrumentState = [](PlayListEntry*, PlayListEntry*) { HALMORA_PENDING("ShareInstrumentState"); },
    .copyTrackParts = [](ProjektInfo*, SampleInfo*, DWORD, int32_t) { HALMORA_PENDING("CopyTrackParts"); },
    .refreshTrackPlugins = [](ProjektInfo*, SampleInfo*) { HALMORA_PENDING("RefreshTrackPluginArrays"); },
    .rebuildPluginArrayList = []() { HALMORA_PENDING("RebuildPluginArrayList"); },
    .freeAraDocument = [](ProjektInfo*) { HALMORA_PENDING("FreeAraDocument"); },
    .releaseTrackAraData = [](SampleInfo*) { HALMORA_PENDING("ReleaseTrackAraData"); },
    .notifyAraObjectChange = [](ProjektInfo*, PlayListEntry*, int32_t)
    { HALMORA_PENDING("NotifyAraObjectChange"); },
    .notifyAraTempoMap = [](ProjektInfo*) { HALMORA_PENDING("AraNotifyProjectChanged"); },
    .blockStarts = [](int64_t, int32_t, int32_t, bool) { HALMORA_PENDING_RT("PluginBlockStarts"); },
    .blockEnded = [](int32_t) { HALMORA_PENDING_RT("PluginBlockEnded"); },
    .hasPendingWork = []() -> bool
    {
        HALMORA_PENDING_RT("PluginHasPendingWork");
        return false;
    },
}};
const TableRegistration<PluginsServices> g_pluginsRegistration{"PluginsServices"};
} // namespace

template <> ServiceTable<PluginsServices>& Storage<PluginsServices>()
{
    return g_pluginsServices;
}
} // namespace halmora::seams
