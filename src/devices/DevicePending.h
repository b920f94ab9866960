// The pending stand-ins that the engine table of DeviceServices.h starts with, one per member:
// each logs its name once and answers the neutral value. Defined in pending.cpp.
#pragma once

#include "devices/DeviceServices.h"

namespace halmora
{
void PendingWomDone(HWAVEOUT device, WAVEHDR* header, int32_t noWake);
int32_t PendingSendOneBuffer(WaveOutUnit* unit, WAVEHDR* header, uint32_t flags);
int32_t PendingIsOutputDeviceUsedByProject(ProjektInfo* project, int32_t output);
int32_t PendingStartAsioRenderWorkers();
void PendingStopAsioRenderWorkers();
int32_t PendingAsioRenderWorkerCount();
void PendingWakePlaybackThread();
bool PendingIsTrackSilent(SampleInfo* track, int32_t mode);
bool PendingIsNonAudioTrack(SampleInfo* track);

} // namespace halmora
