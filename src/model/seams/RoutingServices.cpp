// The pending stand-ins of RoutingServices, the table of the routing and the mixer channel records of tracks:
// each logs its name once and answers what its callers rely on until the owner installs its function.
#include "model/seams/RoutingServices.h"

#include "model/records/ProjektInfo.h"
#include "model/records/SampleInfo.h"
#include "platform/base/Pending.h"

namespace halmora::seams
{
namespace
{
constinit ServiceTable<RoutingServices> g_routingServices{RoutingServices{
    .setUpDefaultRouting = [](ProjektInfo*, bool) { HALMORA_PENDING("SetupDefaultRouting"); },
    .makeMasterChannel = [](ProjektInfo*, SampleInfo*) -> void*
    {
        HALMORA_PENDING("MakeMasterChannel");
        return nullptr;
    },
    .isMasterChannel = [](ProjektInfo* projekt, SampleInfo* track) -> bool
    {
        HALMORA_PENDING("IsMasterChannel");
        return projekt && track &&
               static_cast<void*>(projekt->pi_MasterChannel) == static_cast<void*>(track->si_MixerChannel);
    },
    .setTrackPan = [](SampleInfo*, int32_t) { HALMORA_PENDING("LayoutTrackPan"); },
    .releaseTrackChannel = [](ProjektInfo*, SampleInfo*) { HALMORA_PENDING("FreeTrackRouteTable"); },
    .resetProjectRouting = [](ProjektInfo*) { HALMORA_PENDING("ResetProjectRouting"); },
    .takeOverChannels = [](ProjektInfo*) { HALMORA_PENDING("TakeOverTrackChannels"); },
    .handBackChannels = [](ProjektInfo*) { HALMORA_PENDING("HandBackTrackChannels"); },
    .busNumber = [](SampleInfo* track) -> int32_t
    {
        HALMORA_PENDING("GetBusNumber");
        return track ? track->si_Number + 1 : 1;
    },
    .testTrackRecordState = [](SampleInfo*, DWORD, int32_t) -> bool
    {
        HALMORA_PENDING("TestTrackRecordState");
        return false;
    },
    .surroundMasterTrack = [](ProjektInfo*) { HALMORA_PENDING("GetSurroundMasterTrack"); },
    .linkedTracks = [](ProjektInfo*, SampleInfo*, SampleInfo**, int32_t) -> int32_t
    {
        HALMORA_PENDING("TrackRoutesTo");
        return 0;
    },
    .monitoringRoutes = [](ProjektInfo*, SampleInfo*, MonitoringRoute*, int32_t) -> int32_t
    {
        HALMORA_PENDING("MonitoringTrackRoutes");
        return 0;
    },
    .setTrackRoute = [](ProjektInfo*, SampleInfo*, int32_t, int32_t, int32_t) { HALMORA_PENDING("SetTrackRoute"); },
    .trackRoutingState = [](ProjektInfo*, SampleInfo*, int32_t, int32_t) -> int32_t
    {
        HALMORA_PENDING("GetTrackRoutingState");
        return 0;
    },
    .checkRoutingAgainstDevices = []() { HALMORA_PENDING("CheckRoutingAgainstDevices"); },
    .trackOutputLatency = [](ProjektInfo*, SampleInfo*, int32_t*) -> bool
    {
        HALMORA_PENDING("TrackOutputUnitLatency");
        return false;
    },
    .setTrackAutomationMode = [](ProjektInfo*, SampleInfo*, int32_t) -> int32_t
    {
        HALMORA_PENDING("SetTrackAutomationMode");
        return -1;
    },
    .setVisibleCurve = [](ProjektInfo*, SampleInfo*, int32_t, PlayListEntry*, DWORD)
    { HALMORA_PENDING("SetVisibleCurve"); },
    .syncEffectPluginIds = [](ProjektInfo*, SampleInfo*, PlayListEntry*)
    { HALMORA_PENDING("SyncObjectEffectPluginIds"); },
    .resyncEffectCurves = [](ProjektInfo*, SampleInfo*, PlayListEntry*) { HALMORA_PENDING("ResyncEffectCurves"); },
    .masterEffect = [](ProjektInfo*, int32_t, bool, int32_t) -> void*
    {
        HALMORA_PENDING("GetTrackEffect");
        return nullptr;
    },
    .masterSectionHasData = [](ProjektInfo*, int32_t, int32_t) -> bool
    {
        HALMORA_PENDING("TrackSectionHasData");
        return false;
    },
}};
const TableRegistration<RoutingServices> g_routingRegistration{"RoutingServices"};
} // namespace

template <> ServiceTable<RoutingServices>& Storage<RoutingServices>()
{
    return g_routingServices;
}
} // namespace halmora::seams
