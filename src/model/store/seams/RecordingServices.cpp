// The pending stand-ins of RecordingServices, the table of the record engine, synchronisation and transport:
// each logs its name once and answers what its callers rely on until the owner installs its function. The
// slots the block thread calls only note their name (HALMORA_PENDING_RT): the main thread reports it.
#include "model/store/seams/RecordingServices.h"

#include "model/records/ProjektInfo.h"
#include "model/records/SampleInfo.h"
#include "platform/base/Pending.h"

#include <cstring>

namespace halmora::seams
{
namespace
{
constinit ServiceTable<RecordingServices> g_recordingServices{RecordingServices{
    .recordingState = [](const ProjektInfo*) -> int32_t
    {
        HALMORA_PENDING_RT("RecordingState");
        return 0;
    },
    .projectGrown = [](ProjektInfo*, int64_t, int64_t, int32_t)
    { HALMORA_PENDING_RT("RecordExtendProjectGrown"); },
    .playRangeStart = [](const ProjektInfo* project, uint32_t) -> int64_t
    {
        HALMORA_PENDING("GetPlayRangeStart");
        if (!project) return 0;
        return project->pi_RangeInfo.ri_Left < project->pi_RangeInfo.ri_Right
                   ? project->pi_RangeInfo.ri_Left
                   : project->pi_RangeInfo.ri_Right;
    },
    .reportPlayedSpan = [](halmora::AudioOutUnit*, int64_t, int64_t) { HALMORA_PENDING_RT("ReportPlayedSpan"); },
    .recordUnits = [](size_t* unitSize) -> const void*
    {
        HALMORA_PENDING("RecordUnits");
        if (unitSize) *unitSize = 0;
        return nullptr;
    },
    .initRecordUnits = []() { HALMORA_PENDING("InitRecordUnits"); },
    .openInputMonitoringUnits = [](ProjektInfo*) { HALMORA_PENDING("OpenInputMonitoringUnits"); },
    .remarkMonitoredObjects = [](ProjektInfo*) { HALMORA_PENDING("RemarkMonitoredObjects"); },
    .cancelRecordDialogFor = [](ProjektInfo*) { HALMORA_PENDING("CancelRecordDialogFor"); },
    .releaseTakeObject = [](ProjektInfo*, PlayListEntry*) { HALMORA_PENDING("ReleaseTakeObject"); },
    .startArmedRecording = [](ProjektInfo*, uint64_t, uint32_t) -> bool
    {
        HALMORA_PENDING("StartArmedRecording");
        return false;
    },
    .copySyncSettings = [](SyncSettings*) { HALMORA_PENDING("CopySyncSettings"); },
    .buildTrackRecordName = [](ProjektInfo*, SampleInfo*) { HALMORA_PENDING("BuildTrackRecordName"); },
    .setTrackRecordName =
        [](SampleInfo* track, const char* name)
    {
        HALMORA_PENDING("SetTrackRecordName");
        if (!track || !name) return;
        std::strncpy(track->si_RecordName, name, sizeof(track->si_RecordName) - 1);
        track->si_RecordName[sizeof(track->si_RecordName) - 1] = '\0';
    },
    .trackDisplayName = [](ProjektInfo*, SampleInfo* track) -> std::string
    {
        HALMORA_PENDING("GetTrackDisplayName");
        return track ? std::string(track->si_Name) : std::string();
    },
    .postTrackRefresh = [](ProjektInfo*, SampleInfo*) { HALMORA_PENDING("PostTrackRefreshToRecording"); },
    .syncProjectStopped = [](ProjektInfo*) { HALMORA_PENDING("SyncPlaybackStopped"); },
    .syncLocate = [](ProjektInfo*, int64_t, int32_t) { HALMORA_PENDING("SyncLocate"); },
    .announceClosed = [](const char*) { HALMORA_PENDING("AnnounceFileClosed"); },
    .offerFilesToBurner = [](const std::vector<std::string>&) -> bool
    {
        HALMORA_PENDING("ProgramLinkMessages");
        return false;
    },
    .recordAsioInputs = [](const halmora::AsioInputBlock&) -> bool
    {
        HALMORA_PENDING_RT("RecordAsioInputs");
        return false;
    },
    .lostBufferMark = [](halmora::LostBufferMark*) -> bool
    {
        HALMORA_PENDING_RT("LostBufferMark");
        return false;
    },
    .placeLostBufferMarkers = [](const halmora::LostBufferMark&) { HALMORA_PENDING("PlaceLostBufferMarkers"); },
    .mapRecordInput = [](int32_t logical) -> int32_t
    {
        HALMORA_PENDING_RT("MapRecordInput");
        return logical;
    },
    .needsSoftwareMonitoring = []() -> int32_t
    {
        HALMORA_PENDING_RT("NeedsSoftwareMonitoring");
        return 1;
    },
    .isTrackInputMonitored = [](SampleInfo*, int32_t) -> int32_t
    {
        HALMORA_PENDING_RT("IsTrackInputMonitored");
        return 0;
    },
    .isAsioQuickPunchMonitoring = []() -> int32_t
    {
        HALMORA_PENDING_RT("IsAsioQuickPunchMonitoring");
        return 0;
    },
    .recordingRuns = []() -> bool
    {
        HALMORA_PENDING_RT("RecordingRuns");
        return false;
    },
    .recordingActive = []() -> bool
    {
        HALMORA_PENDING_RT("RecordingActive");
        return false;
    },
    .resetAudioTimecodeReader = [](int32_t) { HALMORA_PENDING("ResetAudioTimecodeReader"); },
    .readAudioTimecode = [](const float*, int32_t, double*, int32_t*) -> bool
    {
        HALMORA_PENDING_RT("ReadAudioTimecode");
        return false;
    },
    .timecodeReaderInput = []() -> int32_t
    {
        HALMORA_PENDING_RT("TimecodeReaderInput");
        return -1;
    },
    .syncOffsetSamples = [](double) -> int64_t
    {
        HALMORA_PENDING_RT("SyncOffsetSamples");
        return 0;
    },
    .findUnitByDevice = [](int32_t) -> RecordUnit*
    {
        HALMORA_PENDING("FindUnitByDevice");
        return nullptr;
    },
    .updateRecordPeaks = [](RecordUnit*, const uint8_t*, int32_t) { HALMORA_PENDING_RT("UpdateRecordPeaks"); },
    .recordTransferSize = []() -> int32_t
    {
        HALMORA_PENDING_RT("GetRecordTransferSize");
        return 0;
    },
    .recordsThroughExportWriter = []() -> bool
    {
        HALMORA_PENDING_RT("RecordsThroughExportWriter");
        return false;
    },
    .jamRecordersExist = []() -> bool
    {
        HALMORA_PENDING_RT("JamTrackRecordersExist");
        return false;
    },
    .flushJamRecorders = []() { HALMORA_PENDING("FlushJamTrackRecorders"); },
    .startInputMonitoring = [](ProjektInfo*, int32_t, int32_t) { HALMORA_PENDING("StartInputMonitoring"); },
    .confirmPunchStop = [](ProjektInfo*) -> int32_t
    {
        HALMORA_PENDING("ConfirmPunchStop");
        return -1;
    },
    .activeRecordPosition = []() -> int64_t
    {
        HALMORA_PENDING("GetRecordPosition");
        return -1;
    },
    .refreshRecordInput = [](ProjektInfo*, SampleInfo*) { HALMORA_PENDING("UpdateTrackRecordInputState"); },
    .disarmSharingInput = [](ProjektInfo*, int32_t, int32_t, int32_t) { HALMORA_PENDING("DisarmTracksSharingInput"); },
    .reopenTrackInput = [](ProjektInfo*, SampleInfo*) { HALMORA_PENDING("ReopenTrackInput"); },
}};
const TableRegistration<RecordingServices> g_recordingRegistration{"RecordingServices"};
} // namespace

template <> ServiceTable<RecordingServices>& Storage<RecordingServices>()
{
    return g_recordingServices;
}
} // namespace halmora::seams
