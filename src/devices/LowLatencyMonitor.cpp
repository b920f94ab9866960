#include "devices/LowLatencyMonitor.h"

#include "devices/AsioEngine.h"
#include "devices/DeviceOptions.h"
#include "model/records/ProjektInfo.h"
#include "model/records/SampleInfo.h"
#include "devices/EngineClient.h"

namespace halmora
{
namespace
{
constexpr uint32_t kFlags4LowLatencyPath = 0x100000;  // bit 20: monitoring through the driver path
constexpr uint32_t kFlags4TrackExclusions = 0x200000; // bit 21
constexpr uint32_t kFlags8NoBufferCheck = 0x800000;   // bit 23: never by the buffer rule
constexpr uint64_t kBounceLowLatency = 0x40;          // bit 6 of the bounce option word
constexpr DWORD kProjectNoLowLatency = 1u << 26;
constexpr DWORD kEngineNoLowLatency = 1u << 10;
constexpr DWORD kTrackBusStates = 0x6;
} // namespace

int32_t GetLowLatencyMonitorMode(const ProjektInfo* project, const SampleInfo* track, uint32_t options)
{
    const uint32_t flags4 = GetOptionWord(4);
    if ((flags4 & (kFlags4AsioDevice | kFlags4LowLatencyMonitor)) != (kFlags4AsioDevice | kFlags4LowLatencyMonitor))
        return 0;
    uint64_t bounce = 0;
    const bool bouncing = EngineClient().bouncing(&bounce);
    if ((bouncing && !(bounce & kBounceLowLatency)) || !(flags4 & kFlags4LowLatencyPath))
        return 0;
    if (project)
    {
        if (project->pi_Kind != PI_KIND_ZEZ || (project->pi_Flags & kProjectNoLowLatency) ||
            (project->pi_EngineState & kEngineNoLowLatency))
            return 0;
        if ((options & kLowLatencyOptionTrackExclusion) && (flags4 & kFlags4TrackExclusions))
            return 0;
        if (track && (track->si_TrackFlags & SIT_ECONOMY) && !(track->si_State & kTrackBusStates))
            return 0;
    }
    if (bounce & kBounceLowLatency)
        return 2;
    if (!(options & kLowLatencyOptionBufferFits))
        return 1;
    if (GetOptionWord(8) & kFlags8NoBufferCheck)
        return 0;
    const int32_t buffer = GetAsioBufferSize(0);
    return buffer > 0 && buffer <= EngineClient().blockFrames() ? 1 : 0;
}
} // namespace halmora
