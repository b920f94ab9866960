#include "model/projectfiles/ProjectFileCalls.h"

#include "model/base/ExecListOps.h"
#include "model/projects/ProjektClose.h"
#include "model/projects/ProjektNames.h"
#include "model/records/ProjektInfo.h"
#include "model/records/SampleInfo.h"
#include "model/records/SiExtension.h"
#include "model/store/FileNames.h"
#include "model/store/seams/RecordingServices.h"
#include "osal/ProgramPaths.h"
#include "platform/base/Pending.h"
#include "platform/base/WinFormat.h"

#include <cstring>
#include <utility>

namespace halmora::model
{
namespace
{
ProjectFileServices g_projectFileServices;
} // namespace

ProjectFileServices& FileServices() { return g_projectFileServices; }

ProjectFileServices RegisterProjectFileServices(ProjectFileServices services)
{
    std::swap(services, g_projectFileServices);
    return services;
}
} // namespace halmora::model

namespace halmora::model::filecalls
{
VelocityDynamics* CreateVelocityDynamics()
{
    if (FileServices().createVelocityDynamics)
        return FileServices().createVelocityDynamics();
    HALMORA_PENDING("CreateVelocityDynamics");
    return nullptr;
}

MIDI::QuantInfo* CreateScoreQuantInfo()
{
    if (FileServices().createScoreQuantInfo)
        return FileServices().createScoreQuantInfo();
    HALMORA_PENDING("CreateScoreQuantInfo");
    return nullptr;
}

void InitTrackSettingsBlock(TrackSettingsBlock* b)
{
    if (FileServices().initTrackSettingsBlock)
        return FileServices().initTrackSettingsBlock(b);
    HALMORA_PENDING("InitTrackSettingsBlock");
}

bool NeedsSpectralData(ProjektInfo* p)
{
    if (FileServices().needsSpectralData)
        return FileServices().needsSpectralData(p);
    HALMORA_PENDING("NeedsSpectralData");
    return false;
}

bool HasComparisonData(SampleInfo* t)
{
    if (FileServices().hasComparisonData)
        return FileServices().hasComparisonData(t);
    HALMORA_PENDING("HasComparisonData");
    return true;
}

void RequestCacheRefresh(SampleInfo* t, int32_t mode)
{
    if (FileServices().requestCacheRefresh)
        return FileServices().requestCacheRefresh(t, mode);
    HALMORA_PENDING("RequestCacheRefresh");
}

int32_t CurveValueAt(ProjektInfo* p, SampleInfo* t, int64_t position, int32_t id)
{
    if (FileServices().curveValueAt)
        return FileServices().curveValueAt(p, t, position, id);
    HALMORA_PENDING("CurveValueAt");
    return 0;
}

AutomationCurve* FindTrackCurve(SampleInfo* t, int32_t id, int32_t create)
{
    if (FileServices().findTrackCurve)
        return FileServices().findTrackCurve(t, id, create);
    HALMORA_PENDING("FindTrackCurve");
    return nullptr;
}

void ClearCurveRange(ProjektInfo* p, SampleInfo* t, int64_t from, int64_t to, int32_t id, AutomationCurve* c)
{
    if (FileServices().clearCurveRange)
        return FileServices().clearCurveRange(p, t, from, to, id, c);
    HALMORA_PENDING("ClearCurveRange");
}

void InsertCurvePoint(SampleInfo* t, int64_t position, int32_t value, int32_t id, AutomationCurve* c)
{
    if (FileServices().insertCurvePoint)
        return FileServices().insertCurvePoint(t, position, value, id, c);
    HALMORA_PENDING("InsertCurvePoint");
}

int32_t MeasureText(HWND w, const char* text)
{
    if (FileServices().measureText)
        return FileServices().measureText(w, text);
    HALMORA_PENDING("MeasureText");
    return int32_t(8 * std::strlen(text ? text : ""));
}

int32_t ClientWidth(HWND w)
{
    if (FileServices().clientWidth)
        return FileServices().clientWidth(w);
    HALMORA_PENDING("ClientWidth");
    return 0;
}

int32_t SaveProjekt(ProjektInfo* p)
{
    if (FileServices().saveProjekt)
        return FileServices().saveProjekt(p);
    HALMORA_PENDING("SaveProjekt");
    return 0;
}

int32_t SavePlayListProjekt(ProjektInfo* p, DWORD flags)
{
    if (FileServices().savePlayListProjekt)
        return FileServices().savePlayListProjekt(p, flags);
    HALMORA_PENDING("SavePlayListProjekt");
    return 0;
}

int32_t SaveWaveProjekt(ProjektInfo* p)
{
    if (FileServices().saveWaveProjekt)
        return FileServices().saveWaveProjekt(p);
    HALMORA_PENDING("SaveWaveProjekt");
    return 0;
}

void SaveProjektCommand(ProjektInfo* p)
{
    if (FileServices().saveProjektCommand)
        return FileServices().saveProjektCommand(p);
    HALMORA_PENDING("SaveProjektCommand");
}

bool IsSampleUsedInProjekt(ProjektInfo* zez, ProjektInfo* wave)
{
    if (FileServices().isSampleUsedInProjekt)
        return FileServices().isSampleUsedInProjekt(zez, wave);
    HALMORA_PENDING("IsSampleUsedInProjekt");
    return false;
}

ProjektInfo* OpenZezFile(const char* path)
{
    if (FileServices().openZezFile)
        return FileServices().openZezFile(path);
    HALMORA_PENDING("OpenZezFile");
    return nullptr;
}

void RefreshZezsUsingSample(ProjektInfo* p)
{
    if (FileServices().refreshZezsUsingSample)
        return FileServices().refreshZezsUsingSample(p);
    HALMORA_PENDING("RefreshZezsUsingSample");
}

void ReleaseSampleReadAhead(SampleInfo* t)
{
    if (FileServices().releaseSampleReadAhead)
        return FileServices().releaseSampleReadAhead(t);
    HALMORA_PENDING("ReleaseSampleReadAhead");
}

void CloseSampleReader(SampleInfo* t)
{
    if (FileServices().closeSampleReader)
        return FileServices().closeSampleReader(t);
    HALMORA_PENDING("CloseSampleReader");
}

int32_t ReopenSampleReader(SampleInfo* t)
{
    if (FileServices().reopenSampleReader)
        return FileServices().reopenSampleReader(t);
    HALMORA_PENDING("ReopenSampleReader");
    return 1;
}

bool IsFirstTrackReaderUncompressed(ProjektInfo* p)
{
    if (FileServices().isFirstTrackReaderUncompressed)
        return FileServices().isFirstTrackReaderUncompressed(p);
    HALMORA_PENDING("IsFirstTrackReaderUncompressed");
    return false;
}

void UpdateTakeEntries(const char* o, const char* n)
{
    if (FileServices().updateTakeEntries)
        return FileServices().updateTakeEntries(o, n);
    HALMORA_PENDING("UpdateTakeEntries");
}

bool BrowseForFolder(UINT titleId, const char* caption, const char* start, std::string& chosen)
{
    if (FileServices().browseForFolder)
        return FileServices().browseForFolder(titleId, caption, start, chosen);
    HALMORA_PENDING("BrowseForFolder");
    return false;
}

void StopOutput(int32_t mode)
{
    if (FileServices().stopOutput)
        return FileServices().stopOutput(mode);
    HALMORA_PENDING("StopOutput");
}

bool RunCompleteSaveDialog(int64_t needed)
{
    if (FileServices().runCompleteSaveDialog)
        return FileServices().runCompleteSaveDialog(needed);
    HALMORA_PENDING("RunCompleteSaveDialog");
    return false;
}

int64_t CalculateProjectDataSize(ProjektInfo* p, int32_t used)
{
    if (FileServices().calculateProjectDataSize)
        return FileServices().calculateProjectDataSize(p, used);
    HALMORA_PENDING("CalculateProjectDataSize");
    return 0;
}

void PleaseWait(bool show)
{
    if (FileServices().pleaseWait)
        return FileServices().pleaseWait(show);
    HALMORA_PENDING("PleaseWait");
}

void AbortWindow(bool open)
{
    if (FileServices().abortWindow)
        return FileServices().abortWindow(open);
    HALMORA_PENDING("AbortWindow");
}

void AbortProgress(const char* name, int32_t done, int32_t count)
{
    if (FileServices().abortProgress)
        return FileServices().abortProgress(name, done, count);
    HALMORA_PENDING("AbortProgress");
}

void ChangeBusyCount(int32_t delta)
{
    if (FileServices().changeBusyCount)
        return FileServices().changeBusyCount(delta);
    HALMORA_PENDING("ChangeBusyCount");
}

void RecordUsageEvent(const char* e)
{
    if (FileServices().recordUsageEvent)
        return FileServices().recordUsageEvent(e);
    HALMORA_PENDING("RecordUsageEvent");
}

void ActivateProjekt(ProjektInfo* p)
{
    if (FileServices().activateProjekt)
        return FileServices().activateProjekt(p);
    ::ActivateProjekt(p, 0);
}

void DeleteUndoSteps(ProjektInfo* p)
{
    if (FileServices().deleteUndoSteps)
        return FileServices().deleteUndoSteps(p);
    ::DeleteUndoSteps(p, 1, 0);
}

void CloseProjekt(ProjektInfo* p)
{
    if (FileServices().closeProjekt)
        return FileServices().closeProjekt(p);
    ::CloseProjekt(p, 1);
}

ProjektInfo* WriteWaveProjektCopy(ProjektInfo* user, ProjektInfo* wave, const char* path, bool decode)
{
    if (FileServices().writeWaveProjektCopy)
        return FileServices().writeWaveProjektCopy(user, wave, path, decode);
    HALMORA_PENDING("WriteWaveProjektCopy");
    return nullptr;
}

void RelinkObjectsToProjekt(ProjektInfo* zez, ProjektInfo* from, ProjektInfo* to)
{
    if (FileServices().relinkObjectsToProjekt)
        return FileServices().relinkObjectsToProjekt(zez, from, to);
    HALMORA_PENDING("RelinkObjectsToProjekt");
}

int32_t ExportMidiFile(ProjektInfo* p, const char* path)
{
    if (FileServices().exportMidiFile)
        return FileServices().exportMidiFile(p, path);
    HALMORA_PENDING("ExportMidiFile");
    return 0;
}

bool IsVideoProjekt(ProjektInfo* p)
{
    if (FileServices().isVideoProjekt)
        return FileServices().isVideoProjekt(p);
    HALMORA_PENDING("IsVideoProjekt");
    return false;
}

void OpenFrozenProjects(ProjektInfo* zez)
{
    if (FileServices().openFrozenProjects)
        return FileServices().openFrozenProjects(zez);
    HALMORA_PENDING("OpenFrozenProjects");
}

std::vector<FrozenZezRef> FrozenZezs(ProjektInfo* zez)
{
    if (FileServices().frozenZezs)
        return FileServices().frozenZezs(zez);
    HALMORA_PENDING("FrozenZezs");
    return std::vector<FrozenZezRef>{};
}

void PrepareAlternativeTracks(ProjektInfo* zez)
{
    if (FileServices().prepareAlternativeTracks)
        return FileServices().prepareAlternativeTracks(zez);
    HALMORA_PENDING("PrepareAlternativeTracks");
}

void CopyAlternativeTracks(ProjektInfo* zez, const char* target)
{
    if (FileServices().copyAlternativeTracks)
        return FileServices().copyAlternativeTracks(zez, target);
    HALMORA_PENDING("CopyAlternativeTracks");
}

int64_t EffectFilesBytes(ProjektInfo* zez)
{
    if (FileServices().effectFilesBytes)
        return FileServices().effectFilesBytes(zez);
    HALMORA_PENDING("EffectFilesBytes");
    return 0;
}

int64_t CopyEffectFiles(ProjektInfo* zez, const char* target)
{
    if (FileServices().copyEffectFiles)
        return FileServices().copyEffectFiles(zez, target);
    HALMORA_PENDING("CopyEffectFiles");
    return 0;
}

void PrepareClipStoreAndTakes(ProjektInfo* zez)
{
    if (FileServices().prepareClipStoreAndTakes)
        return FileServices().prepareClipStoreAndTakes(zez);
    HALMORA_PENDING("PrepareClipStoreAndTakes");
}

bool ClipStoreHoldsWaveProjekt(ProjektInfo* zez, ProjektInfo* wave)
{
    if (FileServices().clipStoreHoldsWaveProjekt)
        return FileServices().clipStoreHoldsWaveProjekt(zez, wave);
    HALMORA_PENDING("ClipStoreHoldsWaveProjekt");
    return false;
}

ProjektInfo* FindClipStoreZezPlaying(ProjektInfo* zez, ProjektInfo* wave)
{
    if (FileServices().findClipStoreZezPlaying)
        return FileServices().findClipStoreZezPlaying(zez, wave);
    HALMORA_PENDING("FindClipStoreZezPlaying");
    return nullptr;
}

bool TakeTableUsesWaveProjekt(ProjektInfo* zez, ProjektInfo* wave)
{
    if (FileServices().takeTableUsesWaveProjekt)
        return FileServices().takeTableUsesWaveProjekt(zez, wave);
    HALMORA_PENDING("TakeTableUsesWaveProjekt");
    return false;
}

void RetargetClipStore(ProjektInfo* zez, const char* o, const char* n, ProjektInfo* ow, ProjektInfo* nw)
{
    if (FileServices().retargetClipStore)
        return FileServices().retargetClipStore(zez, o, n, ow, nw);
    HALMORA_PENDING("RetargetClipStore");
}

int32_t RetargetTakes(ProjektInfo* zez, const char* o, const char* t)
{
    if (FileServices().retargetTakes)
        return FileServices().retargetTakes(zez, o, t);
    HALMORA_PENDING("RetargetTakes");
    return 0;
}

void SaveClipStoreZezs(ProjektInfo* zez, const char* folder)
{
    if (FileServices().saveClipStoreZezs)
        return FileServices().saveClipStoreZezs(zez, folder);
    HALMORA_PENDING("SaveClipStoreZezs");
}
void SetTrackRecordName(SampleInfo* track, const char* name)
{
    if (FileServices().setTrackRecordName)
        return FileServices().setTrackRecordName(track, name);
    // The record engine stores a track's record name (interleaved folder recordings included).
    halmora::seams::Recording().setTrackRecordName(track, name);
}

std::string WritableDefaultFolder(const char* folder)
{
    if (FileServices().writableDefaultFolder)
        return FileServices().writableDefaultFolder(folder);
    HALMORA_PENDING("WritableDefaultFolder");
    return folder ? folder : "";
}

std::string LastCompleteSaveFolder()
{
    if (FileServices().lastCompleteSaveFolder)
        return FileServices().lastCompleteSaveFolder();
    char path[MAX_PATH] = {};
    GetProgramPath(42, path, MAX_PATH);
    return path;
}

void StoreLastCompleteSaveFolder(const char* folder)
{
    if (FileServices().storeLastCompleteSaveFolder)
        return FileServices().storeLastCompleteSaveFolder(folder);
    HALMORA_PENDING("StoreLastCompleteSaveFolder");
}

void DropBroadcastLink(ProjektInfo* projekt)
{
    if (FileServices().dropBroadcastLink)
        return FileServices().dropBroadcastLink(projekt);
    HALMORA_PENDING("DropBroadcastLink");
}
bool LinkedViewFilePath(ProjektInfo* zez, char* path)
{
    if (FileServices().linkedViewFilePath)
        return FileServices().linkedViewFilePath(zez, path);
    return path && GetLinkedViewFilePath(zez, path) != 0;
}
} // namespace halmora::model::filecalls
