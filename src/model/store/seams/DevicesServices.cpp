// The pending stand-ins of DevicesServices, the table of the audio device layer and disk cache: each logs its
// name once and answers what its callers rely on until the owner installs its function.
#include "model/store/seams/DevicesServices.h"

#include "platform/base/Pending.h"

namespace halmora::seams
{
namespace
{
constinit ServiceTable<DevicesServices> g_devicesServices{DevicesServices{
    .countWaveDevices =
        [](LONG* inputs, LONG* outputs)
    {
        HALMORA_PENDING("WaveDeviceCounts");
        *inputs = 0;
        *outputs = 0;
    },
    .initDeviceUnits = []() { HALMORA_PENDING("InitDeviceUnits"); },
    .startEngine = []() { HALMORA_PENDING("the device layer's engine start"); },
    .isOverviewWorker = []() -> bool
    {
        HALMORA_PENDING("StartOverviewThread");
        return false;
    },
    .requestCacheRefresh = [](ProjektInfo*, SampleInfo*, int32_t) { HALMORA_PENDING("RequestCacheRefresh"); },
    .releaseSampleReadAhead = [](SampleInfo*) { HALMORA_PENDING("ReleaseSampleReadAhead"); },
    .releaseSampleCache = [](SampleInfo*) { HALMORA_PENDING("ReleaseSampleCache"); },
    .buildSampleOverview = [](ProjektInfo*, SampleInfo*, int64_t) { HALMORA_PENDING("BuildSampleOverview"); },
    .changeBusyCount = [](int32_t) { HALMORA_PENDING("BusyCount"); },
    .cacheMoveReadPosition = [](ProjektInfo*, int64_t) { HALMORA_PENDING("CacheMoveReadPosition"); },
    .cacheReinitProjectTracks = [](ProjektInfo*) { HALMORA_PENDING("CacheReinitProjectTracks"); },
    .waitForProjectDrawing = [](ProjektInfo*) { HALMORA_PENDING("WaitForProjectDrawing"); },
    .recordCacheWrite = [](CacheWriter*, const void*, int32_t, int64_t) -> int64_t
    {
        HALMORA_PENDING("RecordCacheWrite");
        return -1;
    },
    .updateMonitoringMatrix = [](ProjektInfo*, int32_t) { HALMORA_PENDING("UpdateMonitoringMatrix"); },
}};
const TableRegistration<DevicesServices> g_devicesRegistration{"DevicesServices"};
} // namespace

template <> ServiceTable<DevicesServices>& Storage<DevicesServices>()
{
    return g_devicesServices;
}
} // namespace halmora::seams
