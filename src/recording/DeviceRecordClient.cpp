// What a recording device asks of the record engine: the input blocks of the driver, the record
// state its processing reads, the record unit of a device and its peaks, the record cache's
// questions. Entries the engine has no function for yet keep the device layer's stand-ins.
#include "recording/DeviceRecordClient.h"

#include "recording/AsioRecordInputs.h"
#include "recording/RecordEngine.h"
#include "recording/RecordInputs.h"
#include "recording/RecordMultiUnits.h"
#include "recording/RecordPunch.h"

#include "devices/EngineClient.h"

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
} // namespace

void RegisterRecordingWithDevices()
{
    DeviceRecordClient c{};
    c.recordAsioInputs = &RecordAsioInputs;
    c.lostBufferMark = &RecordLostBufferMark;
    c.mapRecordInput = &MapRecordInput;
    c.isTrackInputMonitored = &TrackMonitoredForDevices;
    c.isAsioQuickPunchMonitoring = &IsAsioQuickPunchMonitoring;
    c.recordingRuns = &RecordingRunsForDevices;
    c.recordingActive = &RecordingActiveForDevices;
    c.findUnitByDevice = &FindUnitByDevice;
    c.updateRecordPeaks = &UpdateRecordPeaks;
    c.recordTransferSize = &RecordTransferBytesForDevices;
    c.recordsThroughExportWriter = &RecordsThroughExportWriter;
    c.syncOffsetSamples = &SyncOffsetSamples;
    RegisterRecordClient(c);
}
} // namespace halmora
