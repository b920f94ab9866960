#include "bounce/MonitoringMode.h"

#include "devices/DeviceOptions.h"
#include "devices/MonitoringMatrix.h"
#include "model/records/ProjektInfo.h"
#include "recording/RecordEngine.h"

#include <algorithm>

namespace halmora::bounce
{
namespace
{
constexpr uint32_t kFlags4Asio = 0x20000;
constexpr uint32_t kFlags4Matrix = 0x40000;
constexpr uint32_t kFlags2HardwareMonitoring = 0x4;
} // namespace

uint32_t ResolveMonitoringMode(int64_t modeOrCode)
{
    switch (modeOrCode)
    {
    case -1: return kMonitoringHardware;
    case -2: return kMonitoringSoftware;
    case -3: return kMonitoringTrackFx;
    case -4: return kMonitoringHardwareHybrid;
    case -5: return kMonitoringMixerFxHybrid;
    default: return modeOrCode < 0 ? kMonitoringOff : static_cast<uint32_t>(modeOrCode);
    }
}

uint32_t MonitoringFlags4After(uint32_t flags4, uint32_t mode)
{
    switch (mode)
    {
    case kMonitoringTrackFx: return (flags4 & ~0x300000u) | 0x80000000u;
    case kMonitoringMixerFxHybrid: return (flags4 & ~0x200000u) | 0x80100000u;
    case kMonitoringHardware: return (flags4 & ~0x80100000u) | 0x200000u;
    case kMonitoringHardwareHybrid: return flags4 | 0x80300000u;
    case kMonitoringSoftware: return flags4 & ~0x80300000u;
    default: return flags4;
    }
}

void SetMonitoringMode(int64_t modeOrCode, uint32_t restart)
{
    const uint32_t mode = ResolveMonitoringMode(modeOrCode);
    if (!OptionBit(4, kFlags4Asio))
    {
        if (mode == kMonitoringHardware)
            SetOptionBits(2, kFlags2HardwareMonitoring, true);
        else
        {
            SetAllUnitsMonitoring(0, 1);
            SetOptionBits(2, kFlags2HardwareMonitoring, false);
        }
        return;
    }
    if (mode == kMonitoringOff)
    {
        ToggleLowLatencyMonitoring(false);
        return;
    }
    ProjektInfo* project = GetMonitoredProject();
    ToggleLowLatencyMonitoring(false);
    if (OptionBit(4, kFlags4Matrix) && project)
        UpdateMonitoringMatrixGains(project, false);
    SetOptionWord(4, MonitoringFlags4After(GetOptionWord(4), mode));
    if ((restart & 0xFF) || !OptionBit(4, kFlags4Matrix))
        ToggleLowLatencyMonitoring(true);
    else if (project)
        UpdateMonitoringMatrix(project, 1);
}

int64_t GetRangeStart(const ProjektInfo* project)
{
    return project ? std::min(project->pi_RangeInfo.ri_Left, project->pi_RangeInfo.ri_Right) : 0;
}
} // namespace halmora::bounce
