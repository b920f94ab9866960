// Whether live input monitoring runs through the low-latency driver path: the device type and the
// monitoring options, a running bounce, the project's and the track's own exclusions and the
// driver's buffer against the engine block decide it.
//
// Threads: any thread, the driver's and the "Play" thread among them (atomic words only).
#pragma once

#include <cstdint>

struct ProjektInfo;
struct SampleInfo;

namespace halmora
{
// Options bit 22: the track's own monitoring exclusion counts (with option word 4 bit 21);
// bit 18: the driver's buffer must fit the engine block. Answers 0 (not), 1 (low-latency
// monitoring) or 2 (a low-latency bounce runs).
constexpr uint32_t kLowLatencyOptionTrackExclusion = 0x400000;
constexpr uint32_t kLowLatencyOptionBufferFits = 0x40000;
int32_t GetLowLatencyMonitorMode(const ProjektInfo* project, const SampleInfo* track = nullptr, uint32_t options = 0);
} // namespace halmora
