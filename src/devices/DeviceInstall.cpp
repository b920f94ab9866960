#include "devices/DeviceInstall.h"

#include "devices/DiskCache.h"
#include "devices/OverviewBuilder.h"
#include "devices/WaveIn.h"
#include "devices/WaveOut.h"
#include "model/tracks/ModelNeighbours.h"
#include "model/program/Notifications.h"
#include "model/program/ProgramStart.h"
#include "model/projects/ProjectLifeServices.h"
#include "model/store/SampleStoreSeams.h"

namespace halmora
{
namespace
{
// What other owners installed before: start-up runs theirs first.
void (*g_previousInitUnits)() = nullptr;
void (*g_previousStartEngine)() = nullptr;
void (*g_previousReleaseTrack)(ProjektInfo*, SampleInfo*) = nullptr;

void DeviceInstallInitUnits()
{
    if (g_previousInitUnits)
        g_previousInitUnits();
    InitDeviceUnits();
}

void DeviceInstallStartEngine()
{
    if (g_previousStartEngine)
        g_previousStartEngine();
    InitMultiChannelMMEPlayback();
    InitMultiChannelMMERecord();
    StartCacheThread(nullptr);
}

// A track or channel that goes: its cached segments, its unbuffered handle and what the record
// cache holds of it go before its file record does.
void DeviceInstallReleaseTrack(ProjektInfo* project, SampleInfo* track)
{
    ReleaseSampleCache(track);
    if (g_previousReleaseTrack)
        g_previousReleaseTrack(project, track);
}

void DeviceInstallRequestOverview(ProjektInfo* project, SampleInfo* channel)
{
    RequestOverviewRebuild(project, channel, 0, 0);
}

} // namespace

void InstallDeviceServices()
{
    // Installing returns what was installed (and puts the defaults in place meanwhile).
    halmora::model::StartupServices s = halmora::model::InstallStartupServices(halmora::model::StartupServices{});
    if (s.initDeviceUnits == &DeviceInstallInitUnits)
    {
        halmora::model::InstallStartupServices(s);
        return;
    }
    g_previousInitUnits = s.initDeviceUnits;
    g_previousStartEngine = s.startEngine;
    s.countWaveDevices = &CountWaveDevices;
    s.initDeviceUnits = &DeviceInstallInitUnits;
    s.startEngine = &DeviceInstallStartEngine;
    halmora::model::InstallStartupServices(s);

    halmora::model::ModelNeighbours n = halmora::model::Neighbours();
    g_previousReleaseTrack = n.releaseTrackRecords;
    halmora::model::ModelNeighbours mine{};
    mine.releaseTrackRecords = &DeviceInstallReleaseTrack;
    halmora::model::InstallNeighbours(mine);

    halmora::model::NotifyServices notify = halmora::model::InstallNotifyServices(halmora::model::NotifyServices{});
    notify.diskCacheReadPosition = &LocateDiskCache;
    halmora::model::InstallNotifyServices(notify);

    InstallDiskCacheRenderSeam();
    halmora::model::Seams().isOverviewWorker = [] { return IsOverviewThread() ? TRUE : FALSE; };

    halmora::model::ProjectLifeServices life = halmora::model::InstallLifeServices(halmora::model::ProjectLifeServices{});
    life.buildSampleOverview = &BuildSampleOverview;
    life.requestCacheRefresh = &DeviceInstallRequestOverview;
    halmora::model::InstallLifeServices(life);
}
} // namespace halmora
