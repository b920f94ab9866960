// Neighbours of the device layer that are not built yet: the defaults of the service tables
// (owners above this library) and the device Parts still to come (monitoring matrix, MIDI
// ports, position sync, time-code input). Each logs its name
// once and answers the neutral value its callers rely on.
#include "devices/DevicePending.h"
#include "devices/SyncPorts.h"

#include "platform/base/Pending.h"

namespace halmora
{
// ---- the application --------------------------------------------------------------------

// ---- the recording engine ---------------------------------------------------------------

// ---- the playback engine (completion entry, block sends, render workers) ------------------
void PendingWomDone(HWAVEOUT, WAVEHDR*, int32_t) { HALMORA_PENDING("WomDone_Corvi35Callback"); }
int32_t PendingSendOneBuffer(WaveOutUnit*, WAVEHDR*, uint32_t)
{
    HALMORA_PENDING("SendOneBuffer");
    return 0;
}
int32_t PendingIsOutputDeviceUsedByProject(ProjektInfo*, int32_t)
{
    HALMORA_PENDING("IsOutputDeviceUsedByProject");
    return 1;
}
int32_t PendingStartAsioRenderWorkers()
{
    HALMORA_PENDING("StartAsioMultiCpuThreads");
    return 0;
}
void PendingStopAsioRenderWorkers() { HALMORA_PENDING("StopAsioRenderWorkers"); }
int32_t PendingAsioRenderWorkerCount()
{
    HALMORA_PENDING("GetAsioRenderWorkerCount");
    return 0;
}
void PendingWakePlaybackThread() { HALMORA_PENDING("WakePlaybackThread"); }
bool PendingIsTrackSilent(SampleInfo*, int32_t)
{
    HALMORA_PENDING("IsTrackSilent");
    return false;
}
bool PendingIsNonAudioTrack(SampleInfo*)
{
    HALMORA_PENDING("IsNonAudioTrack");
    return false;
}

// ---- plug-in host, metering, MIDI ---------------------------------------------------------

// ---- device Parts still to come -------------------------------------------------------------

void StartSyncForRecordUnit(RecordUnit*, int32_t, uint32_t) { HALMORA_PENDING("StartSyncForRecordUnit"); }
void SyncWaveInPosition(RecordUnit*) { HALMORA_PENDING("SyncWaveInPosition"); }
void ClearSyncFlags(uint32_t) { HALMORA_PENDING("ClearSyncFlags"); }

bool BuildMidiInPorts()
{
    HALMORA_PENDING("BuildMidiInPorts");
    return true;
}
void ZeroMidiTimecodeCounters() { HALMORA_PENDING("ZeroMidiTimecodeCounters"); }
void StartSyncOutputForUnit(WaveOutUnit*) { HALMORA_PENDING("StartSyncOutputForUnit"); }
void StartTimecodeTriggeredRecord() { HALMORA_PENDING("StartTimecodeTriggeredRecord"); }
void StartTimecodeTriggeredPlayback() { HALMORA_PENDING("StartTimecodeTriggeredPlayback"); }
void RunAsioPositionSync(WaveOutUnit*, int32_t) { HALMORA_PENDING("RunAsioPositionSync"); }
void CheckAsioTimecode(double, int64_t, uint32_t, double, int32_t) { HALMORA_PENDING("CheckAsioTimecode"); }
} // namespace halmora
