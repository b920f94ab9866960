#include "devices/DeviceInstall.h"

#include "devices/WaveOut.h"
#include "model/program/ProgramStart.h"

namespace halmora
{
namespace
{
// What other owners installed before: start-up runs theirs first.
void (*g_previousInitUnits)() = nullptr;
void (*g_previousStartEngine)() = nullptr;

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
}
} // namespace halmora
