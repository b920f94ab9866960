// The input-monitoring mode switch (hardware, software/economy, track effects, the two hybrid
// modes) and the start of a project's range.
//
// Main thread.
#pragma once

#include <cstdint>

struct ProjektInfo;

namespace halmora::bounce
{
// Mode values (the "Flags4" bits they stand for).
constexpr uint32_t kMonitoringOff = 0;
constexpr uint32_t kMonitoringHardware = 0x200000;
constexpr uint32_t kMonitoringSoftware = 0x40000;
constexpr uint32_t kMonitoringTrackFx = 0x80000000u;
constexpr uint32_t kMonitoringHardwareHybrid = 0x300000;
constexpr uint32_t kMonitoringMixerFxHybrid = 0x100000;

// A code (-1 to -5) as its mode value; other negative codes are "off"; values pass unchanged.
uint32_t ResolveMonitoringMode(int64_t modeOrCode);
// "Flags4" after switching to a mode (the three mode bits rewritten, the others kept).
uint32_t MonitoringFlags4After(uint32_t flags4, uint32_t mode);
// Switches the monitoring mode; restart (its low byte) restarts the low-latency engine.
void SetMonitoringMode(int64_t modeOrCode, uint32_t restart);
// The smaller of the project's two range positions, 0 without a project.
int64_t GetRangeStart(const ProjektInfo* project);
} // namespace halmora::bounce
