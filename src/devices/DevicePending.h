// The pending stand-ins that the service tables of DeviceServices.h start with, one per
// member: each logs its name once and answers the neutral value. Defined in pending.cpp.
#pragma once

#include "devices/DeviceServices.h"

namespace halmora
{
HWND PendingSystemOptionsWindow();
bool PendingIsFeatureEnabled(int32_t feature);
void PendingClearSettingsChangedWarning();
void PendingCheckRoutingAgainstDevices();
void PendingReserveAudioDevice(int32_t device, bool output);
void PendingReleaseAudioDevice(int32_t device, bool output);
void PendingProgressBegin(const char* text, int64_t total);
void PendingProgressStep(int64_t done);
void PendingProgressEnd();
void PendingStatusText(int32_t pane, const char* text, uint32_t flags);
bool PendingExportRunning();
bool PendingNeedsSampleColourData(SampleInfo* sample);
void PendingBuildSampleColourData(ProjektInfo* project, SampleInfo* sample);
void PendingSaveOverviewFile(ProjektInfo* project, SampleInfo* track);
void PendingStoreVideoCaptureDelay(ProjektInfo* project, SampleInfo* track);


void PendingWomDone(HWAVEOUT device, WAVEHDR* header, int32_t noWake);
int32_t PendingSendOneBuffer(WaveOutUnit* unit, WAVEHDR* header, uint32_t flags);
int32_t PendingIsOutputDeviceUsedByProject(ProjektInfo* project, int32_t output);
int32_t PendingStartAsioRenderWorkers();
void PendingStopAsioRenderWorkers();
int32_t PendingAsioRenderWorkerCount();
void PendingWakePlaybackThread();
int32_t PendingLowLatencyMonitorMode(ProjektInfo* project);
bool PendingIsTrackSilent(SampleInfo* track, int32_t mode);
bool PendingIsNonAudioTrack(SampleInfo* track);
void PendingStopOutput(int32_t reason);

} // namespace halmora
