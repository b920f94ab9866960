#include "devices/DeviceInstall.h"

#include "devices/AsioEngine.h"
#include "devices/DeviceOptions.h"
#include "devices/DiskCache.h"
#include "devices/OverviewBuilder.h"
#include "devices/WaveIn.h"
#include "devices/WaveOut.h"
#include "devices/EngineClient.h"
#include "model/program/ProgramStart.h"
#include "model/store/seams/DevicesServices.h"
#include "devices/LowLatencyMonitor.h"

namespace halmora
{
namespace
{
// What other owners installed before: start-up runs theirs first.
void DeviceInstallStartEngine()
{
    InitMultiChannelMMEPlayback();
    InitMultiChannelMMERecord();
    EngineClient().start();
    StartCacheThread(nullptr);
}

void DeviceInstallRequestOverview(ProjektInfo* project, SampleInfo* channel, int32_t)
{
    RequestOverviewRebuild(project, channel, 0, 0);
}
} // namespace

seams::DevicesServices ProvidedDevicesServices()
{
    seams::DevicesServices s{};
    s.isOverviewWorker = [] { return IsOverviewThread(); };
    s.requestCacheRefresh = &DeviceInstallRequestOverview;
    s.releaseSampleCache = &ReleaseSampleCache;
    s.buildSampleOverview = &BuildSampleOverview;
    s.waitForProjectDrawing = [](ProjektInfo* project) { WaitForProjectOverview(project); };
    s.countWaveDevices = &CountWaveDevices;
    s.initDeviceUnits = &InitDeviceUnits;
    s.startEngine = &DeviceInstallStartEngine;
    s.cacheMoveReadPosition = &LocateDiskCache;
    return s;
}

void InstallDeviceServices() { seams::Install(ProvidedDevicesServices()); }
} // namespace halmora
