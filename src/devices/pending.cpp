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
bool PendingRecordAsioInputs(const AsioInputBlock&)
{
    HALMORA_PENDING("RecordAsioInputs");
    return false;
}
bool PendingLostBufferMark(LostBufferMark*)
{
    HALMORA_PENDING("LostBufferMark");
    return false;
}
void PendingPlaceLostBufferMarkers(const LostBufferMark&) { HALMORA_PENDING("PlaceLostBufferMarkers"); }
int32_t PendingMapRecordInput(int32_t logical)
{
    HALMORA_PENDING("MapRecordInput");
    return logical;
}
int32_t PendingNeedsSoftwareMonitoring()
{
    HALMORA_PENDING("NeedsSoftwareMonitoring");
    return 1;
}
int32_t PendingIsTrackInputMonitored(SampleInfo*, int32_t)
{
    HALMORA_PENDING("IsTrackInputMonitored");
    return 0;
}
int32_t PendingIsAsioQuickPunchMonitoring()
{
    HALMORA_PENDING("IsAsioQuickPunchMonitoring");
    return 0;
}
bool PendingRecordingRuns()
{
    HALMORA_PENDING("RecordingRuns");
    return false;
}
bool PendingRecordingActive()
{
    HALMORA_PENDING("RecordingActive");
    return false;
}
void PendingResetAudioTimecodeReader(int32_t) { HALMORA_PENDING("ResetAudioTimecodeReader"); }
bool PendingReadAudioTimecode(const float*, int32_t, double*, int32_t*)
{
    HALMORA_PENDING("ReadAudioTimecode");
    return false;
}
int32_t PendingTimecodeReaderInput()
{
    HALMORA_PENDING("TimecodeReaderInput");
    return -1;
}
int64_t PendingSyncOffsetSamples(double)
{
    HALMORA_PENDING("SyncOffsetSamples");
    return 0;
}
RecordUnit* PendingFindUnitByDevice(int32_t)
{
    HALMORA_PENDING("FindUnitByDevice");
    return nullptr;
}
void PendingUpdateRecordPeaks(RecordUnit*, const uint8_t*, int32_t) { HALMORA_PENDING("UpdateRecordPeaks"); }
int32_t PendingRecordTransferSize()
{
    HALMORA_PENDING("GetRecordTransferSize");
    return 0;
}
bool PendingRecordsThroughExportWriter()
{
    HALMORA_PENDING("RecordsThroughExportWriter");
    return false;
}
bool PendingJamRecordersExist()
{
    HALMORA_PENDING("JamTrackRecordersExist");
    return false;
}
void PendingFlushJamRecorders() { HALMORA_PENDING("FlushJamTrackRecorders"); }
bool PendingScrubbingActive()
{
    HALMORA_PENDING("IsScrubbingActive");
    return false;
}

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
int32_t PendingLowLatencyMonitorMode(ProjektInfo*)
{
    HALMORA_PENDING("GetLowLatencyMonitorMode");
    return 0;
}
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
void PendingStopOutput(int32_t) { HALMORA_PENDING("StopOutput"); }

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
