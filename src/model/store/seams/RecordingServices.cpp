// The pending stand-ins of RecordingServices, the table of the record engine, synchronisation and transport:
// each logs its name once and answers what its callers rely on until the owner installs its function. The
// slots the block thread calls only note their name (HALMORA_PENDING_RT): the main thread reports it.
#include "model/store/seams/RecordingServices.h"

#include "platform/base/Pending.h"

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
    .postTrackRefresh = [](ProjektInfo*, SampleInfo*) { HALMORA_PENDING("PostTrackRefreshToRecording"); },
    .syncProjectStopped = [](ProjektInfo*) { HALMORA_PENDING("SyncPlaybackStopped"); },
    .syncLocate = [](ProjektInfo*, int64_t, int32_t) { HALMORA_PENDING("SyncLocate"); },
    .announceClosed = [](const char*) { HALMORA_PENDING("AnnounceFileClosed"); },
    .offerFilesToBurner = [](const std::vector<std::string>&) -> bool
    {
        HALMORA_PENDING("ProgramLinkMessages");
        return false;
    },
    .startInputMonitoring = [](ProjektInfo*, int32_t, int32_t) { HALMORA_PENDING("StartInputMonitoring"); },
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
