#include "model/projects/ProjectLifeServices.h"

#include "model/projects/ProjektClose.h"
#include "model/projects/ProjektCreate.h"
#include "model/projects/ProjektNames.h"
#include "model/records/NewProjekt.h"
#include "model/records/ProjektInfo.h"
#include "model/records/SampleInfo.h"
#include "model/store/SampleRecords.h"
#include "model/store/SampleStoreSeams.h"

#include <filesystem>

namespace halmora::model
{
namespace
{
ProjectLifeServices g_projectLifeServices = DefaultLifeServices();

int32_t LifeDefaultDiskSpace(const NewProjekt* request)
{
    if (!request || !request->np_ProjektDir)
        return 1;
    const int64_t free = Seams().freeDiskSpace(request->np_ProjektDir);
    if (free < 0)
        return 1;
    const int64_t channels = request->np_Tracks > 0 ? request->np_Tracks : 1;
    const int64_t valueSize = request->np_Bits <= 8 ? 1 : request->np_Bits <= 16 ? 2 : 4;
    const int64_t needed = request->np_Length * channels * valueSize;
    return needed > free ? 2 : 1;
}
} // namespace

ProjectLifeServices DefaultLifeServices()
{
    ProjectLifeServices s{};
    s.runNewProjectCommand = [](NewProjekt* request) { return CreateProjekt(request); };
    s.postProjectCreated = [](ProjektInfo*) {};
    s.checkDiskSpaceForLength = LifeDefaultDiskSpace;
    s.saveProjekt = [](ProjektInfo*, int32_t) {};
    s.defaultTimeUnit = [] { return 7; }; // CD time, the unit when no display flag chooses one
    s.copySyncSettings = [](SyncSettings*) {};
    s.resetSurroundSpeakers = [](ProjektInfo*) {};
    s.createProjectManagers = [](ProjektInfo*) {};
    s.deriveDrawModesFourAndFive = [] {};
    s.initTrackDisplay = [](ProjektInfo*, SampleInfo*) {};
    s.readerIsReadOnly = [](AudioReader*) { return true; };
    s.setTrackPan = [](SampleInfo*, int32_t) {};
    s.makeMasterChannel = [](ProjektInfo*, SampleInfo*) -> void* { return nullptr; };
    s.makeSeparateMasterChannel = [](ProjektInfo*) -> void* { return nullptr; };
    s.isMasterChannel = [](ProjektInfo* projekt, SampleInfo* track) {
        return projekt && track && static_cast<void*>(projekt->pi_MasterChannel) == static_cast<void*>(track->si_MixerChannel);
    };
    s.buildTrackRecordName = [](ProjektInfo*, SampleInfo*) {};
    s.busNumber = [](SampleInfo* track) -> int32_t { return track ? track->si_Number + 1 : 1; };
    s.auxNumber = [](SampleInfo* track) -> int32_t { return track ? track->si_Number + 1 : 1; };
    s.surroundBusName = [](ProjektInfo*, SampleInfo*, int32_t, char*) { return false; };
    s.primaryLanguage = [] { return 9; };
    s.setUpVideoObjects = [](ProjektInfo*) {};
    s.buildBextCodingHistory = [](ProjektInfo*) {};
    s.initCrossfadeDefaults = [] {};
    s.setUpDefaultRouting = [](ProjektInfo*, bool) {};
    s.copyTemplateMaster = [](ProjektInfo*) {};
    s.setUpProjectMixer = [](ProjektInfo*, int32_t) {};
    s.ensureEffectDataFiles = [](ProjektInfo*) {};
    s.surroundFollowRange = [](ProjektInfo*) {};
    s.setProjectLength = [](ProjektInfo* projekt, int64_t length) {
        if (projekt)
            projekt->pi_Length = length < 0 ? 0 : length > MAX_PROJEKT_LENGTH ? MAX_PROJEKT_LENGTH : length;
    };
    s.loadOverviewFromFile = [](SampleInfo*, const char*) { return 0; };
    s.buildSampleOverview = [](ProjektInfo*, SampleInfo*, int64_t) {};
    s.requestCacheRefresh = [](ProjektInfo*, SampleInfo*) {};
    s.overviewBuildingDeferred = [] { return false; };
    s.loadingProjectFile = [] { return false; };
    s.dockedWindowOf = [](ProjektInfo*) -> void* { return nullptr; };
    s.dockedWindowExists = [](void*) { return false; };
    s.dropDockedWindow = [](void*) {};
    s.closeDocument = [](ProjektInfo*) { return true; };
    s.showFolder = [](const char*) {};
    s.deleteDirectoryTree = [](const char* folder) {
        std::error_code ec;
        std::filesystem::remove_all(folder, ec);
    };
    s.announceClosed = [](const char*) {};
    s.isOutputRunning = [] { return false; };
    s.stopOutput = [](int32_t) {};
    s.isClipProject = [](ProjektInfo*) { return false; };
    s.closeDocumentWindow = [](ProjektInfo* projekt) { return CloseProjekt(projekt, 1) != 0; };
    s.refreshDockingFrames = [] {};
    s.updateProjectWindowTitle = [] {};
    s.appEnding = [] { return false; };
    s.releaseProjectReferences = [](ProjektInfo*, bool) {};
    s.commitWaveView = [](ProjektInfo*) {};
    s.closeCrossfadeEditor = [](ProjektInfo*) {};
    s.releaseSurroundObject = [](ProjektInfo*) {};
    s.freeProjectParts = [](ProjektInfo*) {};
    s.stopVideoOutput = [](ProjektInfo*) {};
    s.closeQueuedSourceProjekts = [](ProjektInfo*) {};
    s.freeAraDocument = [](ProjektInfo*) {};
    s.freeOwnedRecords = [](ProjektInfo*) {};
    s.freeUndoStepRecords = [](ProjektInfo*) {};
    s.deleteMasterCurveBlock = FreeProjektCurveBlock;
    s.deleteWaveViewFiles = [](ProjektInfo*, ProjektInfo*) {};
    s.deleteSampleFileWithCompanions = [](const char* path) {
        std::error_code ec;
        std::filesystem::remove(path, ec);
    };
    s.freeChannelEngineData = [](SampleInfo*, DWORD) {};
    s.deletePlugin = [](void*) {};
    return s;
}

const ProjectLifeServices& LifeServices() { return g_projectLifeServices; }

ProjectLifeServices InstallLifeServices(const ProjectLifeServices& services)
{
    const ProjectLifeServices previous = g_projectLifeServices;
#define HALMORA_LIFE_TAKE(member)                                                                  \
    if (services.member)                                                                           \
        g_projectLifeServices.member = services.member;
    HALMORA_LIFE_TAKE(runNewProjectCommand)
    HALMORA_LIFE_TAKE(postProjectCreated)
    HALMORA_LIFE_TAKE(checkDiskSpaceForLength)
    HALMORA_LIFE_TAKE(saveProjekt)
    HALMORA_LIFE_TAKE(defaultTimeUnit)
    HALMORA_LIFE_TAKE(copySyncSettings)
    HALMORA_LIFE_TAKE(resetSurroundSpeakers)
    HALMORA_LIFE_TAKE(createProjectManagers)
    HALMORA_LIFE_TAKE(deriveDrawModesFourAndFive)
    HALMORA_LIFE_TAKE(initTrackDisplay)
    HALMORA_LIFE_TAKE(readerIsReadOnly)
    HALMORA_LIFE_TAKE(setTrackPan)
    HALMORA_LIFE_TAKE(makeMasterChannel)
    HALMORA_LIFE_TAKE(makeSeparateMasterChannel)
    HALMORA_LIFE_TAKE(isMasterChannel)
    HALMORA_LIFE_TAKE(buildTrackRecordName)
    HALMORA_LIFE_TAKE(busNumber)
    HALMORA_LIFE_TAKE(auxNumber)
    HALMORA_LIFE_TAKE(surroundBusName)
    HALMORA_LIFE_TAKE(primaryLanguage)
    HALMORA_LIFE_TAKE(setUpVideoObjects)
    HALMORA_LIFE_TAKE(buildBextCodingHistory)
    HALMORA_LIFE_TAKE(initCrossfadeDefaults)
    HALMORA_LIFE_TAKE(setUpDefaultRouting)
    HALMORA_LIFE_TAKE(copyTemplateMaster)
    HALMORA_LIFE_TAKE(setUpProjectMixer)
    HALMORA_LIFE_TAKE(ensureEffectDataFiles)
    HALMORA_LIFE_TAKE(surroundFollowRange)
    HALMORA_LIFE_TAKE(setProjectLength)
    HALMORA_LIFE_TAKE(loadOverviewFromFile)
    HALMORA_LIFE_TAKE(buildSampleOverview)
    HALMORA_LIFE_TAKE(requestCacheRefresh)
    HALMORA_LIFE_TAKE(overviewBuildingDeferred)
    HALMORA_LIFE_TAKE(loadingProjectFile)
    HALMORA_LIFE_TAKE(dockedWindowOf)
    HALMORA_LIFE_TAKE(dockedWindowExists)
    HALMORA_LIFE_TAKE(dropDockedWindow)
    HALMORA_LIFE_TAKE(closeDocument)
    HALMORA_LIFE_TAKE(showFolder)
    HALMORA_LIFE_TAKE(deleteDirectoryTree)
    HALMORA_LIFE_TAKE(announceClosed)
    HALMORA_LIFE_TAKE(isOutputRunning)
    HALMORA_LIFE_TAKE(stopOutput)
    HALMORA_LIFE_TAKE(isClipProject)
    HALMORA_LIFE_TAKE(closeDocumentWindow)
    HALMORA_LIFE_TAKE(refreshDockingFrames)
    HALMORA_LIFE_TAKE(updateProjectWindowTitle)
    HALMORA_LIFE_TAKE(appEnding)
    HALMORA_LIFE_TAKE(releaseProjectReferences)
    HALMORA_LIFE_TAKE(commitWaveView)
    HALMORA_LIFE_TAKE(closeCrossfadeEditor)
    HALMORA_LIFE_TAKE(releaseSurroundObject)
    HALMORA_LIFE_TAKE(freeProjectParts)
    HALMORA_LIFE_TAKE(stopVideoOutput)
    HALMORA_LIFE_TAKE(closeQueuedSourceProjekts)
    HALMORA_LIFE_TAKE(freeAraDocument)
    HALMORA_LIFE_TAKE(freeOwnedRecords)
    HALMORA_LIFE_TAKE(freeUndoStepRecords)
    HALMORA_LIFE_TAKE(deleteMasterCurveBlock)
    HALMORA_LIFE_TAKE(deleteWaveViewFiles)
    HALMORA_LIFE_TAKE(deleteSampleFileWithCompanions)
    HALMORA_LIFE_TAKE(freeChannelEngineData)
    HALMORA_LIFE_TAKE(deletePlugin)
#undef HALMORA_LIFE_TAKE
    return previous;
}
} // namespace halmora::model
