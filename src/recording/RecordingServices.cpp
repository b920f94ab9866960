// The recording side of the device layer's recording table, and the table of this library's
// own neighbours.
#include "recording/AsioRecordInputs.h"
#include "recording/RecordInputs.h"

#include "devices/DeviceServices.h"
#include "model/program/ProgramStart.h"
#include "model/support/SupportServices.h"

namespace halmora
{
int64_t PendingFreeDiskSpace(const char*);
int32_t PendingRecordFrameBytes(ProjektInfo*);
int32_t PendingReadDeviceList(int32_t, RecordDeviceRecord*, int32_t);
ProjektInfo* PendingJamProject();
bool PendingTrackOutputLatency(ProjektInfo*, SampleInfo*, int32_t*);
RecordRange PendingEditRange(ProjektInfo*, int32_t);
int64_t PendingMarkerPosition(ProjektInfo*, uint32_t);
RecordRange PendingPlayRange();
int64_t PendingRecordCacheBytes();
SampleInfo* PendingParentFolder(ProjektInfo*, SampleInfo*);
void PendingPlaceRecordErrorMarkers(const LostBufferMark&);
void PendingResetTimecodeReader(int32_t);
bool PendingReadTimecode(const float*, int32_t, double*, int32_t*);
int32_t PendingReaderInput();
int64_t PendingOffsetSamples(double);

namespace
{
RecordQueryServices g_recordQueries;

const bool g_recordQueriesReady = [] {
    ResetRecordQueryServices();
    return true;
}();

bool RecordingRunsForDevices() { return GetRecordSession().recordRunning.load(); }
bool RecordingActiveForDevices()
{
    const RecordSessionState& s = GetRecordSession();
    return s.recordRunning.load() && s.recordingOpen.load() && !s.recordPaused.load();
}
int32_t TrackMonitoredForDevices(SampleInfo* track, int32_t mode) { return IsTrackInputMonitored(track, mode); }

void (*g_recordingPreviousInitUnits)() = nullptr;
void RecordingInitUnits()
{
    if (g_recordingPreviousInitUnits)
        g_recordingPreviousInitUnits();
    ClearRecordUnits();
}
} // namespace

const RecordQueryServices& RecordQueries() { return g_recordQueries; }

RecordQueryServices InstallRecordQueryServices(const RecordQueryServices& s)
{
    return InstallServiceTableKeeping(g_recordQueries, s);
}

void ResetRecordQueryServices()
{
    g_recordQueries = RecordQueryServices{&PendingFreeDiskSpace, &PendingRecordFrameBytes, &PendingReadDeviceList,
                                          &PendingJamProject,    &PendingTrackOutputLatency, &PendingEditRange,
                                          &PendingMarkerPosition, &PendingPlayRange,       &PendingRecordCacheBytes,
                                          &PendingParentFolder};
}

void InstallRecordingServices()
{
    DeviceRecordingServices s{};
    s.recordAsioInputs = &RecordAsioInputs;
    s.lostBufferMark = &RecordLostBufferMark;
    s.placeLostBufferMarkers = &PendingPlaceRecordErrorMarkers;
    s.mapRecordInput = &MapRecordInput;
    s.needsSoftwareMonitoring = &NeedsSoftwareMonitoring;
    s.isTrackInputMonitored = &TrackMonitoredForDevices;
    s.isAsioQuickPunchMonitoring = &IsAsioQuickPunchMonitoring;
    s.recordingRuns = &RecordingRunsForDevices;
    s.recordingActive = &RecordingActiveForDevices;
    s.resetAudioTimecodeReader = &PendingResetTimecodeReader;
    s.readAudioTimecode = &PendingReadTimecode;
    s.timecodeReaderInput = &PendingReaderInput;
    s.syncOffsetSamples = &PendingOffsetSamples;
    s.findUnitByDevice = &FindUnitByDevice;
    s.updateRecordPeaks = &UpdateRecordPeaks;
    InstallDeviceRecordingServices(s);

    halmora::model::SupportServices support = halmora::model::Support();
    support.recordUnits = &RecordUnitTableBase;
    halmora::model::InstallSupportServices(support);

    // Installing returns what was installed (and puts the defaults in place meanwhile).
    halmora::model::StartupServices start = halmora::model::InstallStartupServices(halmora::model::StartupServices{});
    if (start.initDeviceUnits != &RecordingInitUnits)
    {
        g_recordingPreviousInitUnits = start.initDeviceUnits;
        start.initDeviceUnits = &RecordingInitUnits;
    }
    halmora::model::InstallStartupServices(start);
}
} // namespace halmora
