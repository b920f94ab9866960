// What the record engine fills of its table: the record units, names, state and the device
// layer's questions while it records.
#include "recording/AsioRecordInputs.h"
#include "recording/RecordBlockInternal.h"
#include "recording/RecordFinish.h"
#include "recording/RecordInputs.h"
#include "recording/RecordMultiUnits.h"
#include "recording/RecordNames.h"
#include "recording/RecordPunch.h"

#include "devices/RecordCache.h"

#include "devices/DeviceOptions.h"
#include "devices/DeviceServices.h"
#include "model/program/ProgramStart.h"

namespace halmora
{

namespace
{
bool RecordingRunsForDevices() { return GetRecordSession().recordRunning.load(); }
bool RecordingActiveForDevices()
{
    const RecordSessionState& s = GetRecordSession();
    return s.recordRunning.load() && s.recordingOpen.load() && !s.recordPaused.load();
}
int32_t TrackMonitoredForDevices(SampleInfo* track, int32_t mode) { return IsTrackInputMonitored(track, mode); }
// The bytes of one recorded block of a side at most: transfer frames of stereo floats.
int32_t RecordTransferBytesForDevices() { return GetRecordTransferSize(GetRecordSession().recordedProject.load()) * 8; }

// A punched-in take is stopped through the record-stop question only when that question is
// on ("Flags11" bit 1, not switched off by "Flags7" bit 2); otherwise the track punches out
// (-1). 1: stop all output, 0: keep recording.
constexpr uint32_t kFlags11StopRequest = 0x2; // the record-stop question is on
constexpr uint32_t kFlags7NoDialog = 0x4;      // no dialog after recording (overrides it)

int32_t ConfirmPunchStop(ProjektInfo*)
{
    if (!OptionBit(11, kFlags11StopRequest) || OptionBit(7, kFlags7NoDialog))
        return -1;
    return ConfirmRecordStop() != 0 ? 1 : 0;
}

// 1 while a recording of the project (null: any) runs. Any thread: atomics only.
int32_t RecordingStateOf(const ProjektInfo* project)
{
    const RecordSessionState& s = GetRecordSession();
    if (!s.recordRunning.load(std::memory_order_acquire))
        return 0;
    return !project || s.recordedProject.load(std::memory_order_acquire) == project ? 1 : 0;
}
} // namespace

seams::RecordingServices ProvidedRecordingServices()
{
    seams::RecordingServices s{};
    s.recordUnits = &RecordUnitTableBase;
    s.trackDisplayName = &GetTrackDisplayName;
    s.initRecordUnits = &ClearRecordUnits;
    s.releaseTakeObject = &ReleaseTakeObject;
    s.recordingState = &RecordingStateOf;
    s.startArmedRecording = &StartArmedRecording;
    s.setTrackRecordName = &SetTrackRecordName;
    // What the device layer asks while it records.
    s.recordAsioInputs = &RecordAsioInputs;
    s.lostBufferMark = &RecordLostBufferMark;
    s.mapRecordInput = &MapRecordInput;
    s.needsSoftwareMonitoring = &NeedsSoftwareMonitoring;
    s.isTrackInputMonitored = &TrackMonitoredForDevices;
    s.isAsioQuickPunchMonitoring = &IsAsioQuickPunchMonitoring;
    s.recordingRuns = &RecordingRunsForDevices;
    s.recordingActive = &RecordingActiveForDevices;
    s.findUnitByDevice = &FindUnitByDevice;
    s.updateRecordPeaks = &UpdateRecordPeaks;
    s.recordTransferSize = &RecordTransferBytesForDevices;
    s.confirmPunchStop = &ConfirmPunchStop;
    return s;
}
} // namespace halmora
