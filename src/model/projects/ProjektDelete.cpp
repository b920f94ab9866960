// Deleting a project, its tracks and its undo steps; the page trim after the last project; the
// deferred plug-in deletion list of the undo restore.
#include "model/projects/ProjektClose.h"
#include "model/projects/WaveUndo.h"
#include "model/base/ProgramState.h"

#include "model/base/EngineLocks.h"
#include "model/base/ExecListOps.h"
#include "model/base/InternalFailure.h"
#include "model/base/Memory.h"
#include "model/base/seams/MixerServices.h"
#include "model/base/seams/PlaybackServices.h"
#include "model/effectchains/EffectChainRelease.h"
#include "model/effectchains/EffectDataFiles.h"
#include "model/program/CurrentProject.h"
#include "model/program/Notifications.h"
#include "model/projects/ClipProjects.h"
#include "model/projects/ProjectFileNames.h"
#include "model/projects/ProjektLists.h"
#include "model/projects/ProjektNames.h"
#include "model/projects/UndoProjekt.h"
#include "model/projects/WaveViewLinks.h"
#include "model/records/NewProjekt.h"
#include "model/records/PoolRecords.h"
#include "model/records/ProjectStore.h"
#include "model/records/ProjektInfo.h"
#include "model/records/SampleInfo.h"
#include "model/records/SiExtension.h"
#include "model/seams/BatchServices.h"
#include "model/seams/DockingServices.h"
#include "model/seams/DxPluginsServices.h"
#include "model/seams/EditServices.h"
#include "model/seams/ManagerServices.h"
#include "model/seams/MidiEditorServices.h"
#include "model/seams/MidiServices.h"
#include "model/seams/ObjectEditorServices.h"
#include "model/seams/PluginsServices.h"
#include "model/seams/RoutingServices.h"
#include "model/seams/SurroundServices.h"
#include "model/seams/TracksServices.h"
#include "model/seams/VideoServices.h"
#include "model/store/FileNames.h"
#include "model/store/PagedMemory.h"
#include "model/store/SampleRecords.h"
#include "model/store/SampleStoreSeams.h"
#include "model/store/seams/DevicesServices.h"
#include "model/store/seams/FormatsServices.h"
#include "model/store/seams/MeteringServices.h"
#include "model/store/seams/ProjectioServices.h"
#include "model/store/seams/RecordingServices.h"
#include "model/tempo/TempoMap.h"
#include "model/tracks/SampleLife.h"
#include "osal/seams/AppServices.h"
#include "platform/files/FileApi.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace
{

constexpr const char* kDeleteSource = "Intern";
constexpr int32_t kDeleteRecordMemType = 7;
constexpr DWORD kSipDeleting = 0x10;          // second flag word of a track: being deleted
constexpr DWORD kDeleteTrackFlags = 0x40000000;
constexpr DWORD kUndoTrackFlags = 0x1000;
constexpr NotifyType kNotifyProjectDeleted = NotifyType::Removed;
constexpr int32_t kPagesKept = 2;

// The files a deleted project takes along: only those it made itself.
struct DeleteFiles
{
    std::vector<std::string> own;   // deleted with their companions
    std::string folder;             // removed only when empty
    std::string overview;           // the overview file of a project that lost its overviews
    std::string wavCompanion;
};

std::string DeleteProjectPath(const ProjektInfo* pi)
{
    char path[MAX_PATH];
    JoinPath(pi->pi_Folder, pi->pi_Name, path);
    return path;
}

// The channel files and overview files of a wave project.
void DeleteCollectTrackFiles(const ProjektInfo* pi, std::vector<std::string>& files)
{
    const ListNode* node = pi->pi_Tracks.lh_Head;
    for (int32_t i = 0; i < pi->pi_Mode && node && node->ln_Succ; ++i, node = node->ln_Succ)
    {
        for (const auto* s = static_cast<const SampleInfo*>(node); s; s = s->si_Linked)
            if (s->si_Extension && s->si_Extension->ext_FileName[0])
                files.emplace_back(s->si_Extension->ext_FileName);
    }
}

// What goes at the end. A project made over existing files keeps them.
DeleteFiles DeleteRememberFiles(ProjektInfo* pi)
{
    DeleteFiles files;
    if (pi->pi_Kind != PI_KIND_WAVE || (pi->pi_PathFlags & PI_P_FOREIGN_FILES))
        return files;
    auto* first = static_cast<SampleInfo*>(GetHead(&pi->pi_Tracks));
    const bool hardDisk = first && first->si_Extension && !(first->si_Flags & SI_MEM_RAM);
    if ((pi->pi_DrawLock & PI_DL_DELETE_ZEZ) && pi->pi_Name[0])
    {
        char zez[MAX_PATH];
        std::snprintf(zez, sizeof zez, "%s", DeleteProjectPath(pi).c_str());
        SetFileExtensionZez(zez, 1);
        if (zez[0])
            DeleteFileA(zez);
        files.own.push_back(DeleteProjectPath(pi));
        files.folder = pi->pi_Folder;
    }
    if ((pi->pi_DrawLock & PI_DL_UNDO_STEP) && hardDisk)
    {
        files.own.push_back(DeleteProjectPath(pi));
        DeleteCollectTrackFiles(pi, files.own);
    }
    if ((pi->pi_DrawLock & PI_DL_DELETE_WAV) && hardDisk)
    {
        char wav[MAX_PATH];
        std::snprintf(wav, sizeof wav, "%s", DeleteProjectPath(pi).c_str());
        SetFileExtensionWav(wav, 1);
        files.wavCompanion = wav;
    }
    if ((pi->pi_Flags & PI_F_OVERVIEWS_MISSING) && hardDisk)
    {
        char overview[MAX_PATH];
        std::snprintf(overview, sizeof overview, "%s", first->si_Extension->ext_FileName);
        SetOverviewFileExtension(overview, pi->pi_SampleFlags, pi);
        files.overview = overview;
    }
    return files;
}

void DeleteRemoveFiles(const DeleteFiles& files)
{
    std::vector<std::string> own = files.own;
    std::sort(own.begin(), own.end());
    own.erase(std::unique(own.begin(), own.end()), own.end());
    for (const std::string& path : own)
        if (!path.empty())
            halmora::seams::Projectio().deleteSampleFileWithCompanions(path.c_str());
    if (!files.folder.empty())
        RemoveDirectoryA(files.folder.c_str()); // fails, and keeps the folder, unless it is empty
    if (!files.overview.empty())
        DeleteFileA(files.overview.c_str());
    if (!files.wavCompanion.empty())
        DeleteFileA(files.wavCompanion.c_str());
}

// The wave projects that no object plays any more close with the virtual project.
void DeleteCloseUnusedWaveProjekts()
{
    CountedList& waves = g_ProjectStore->sb_Projekts;
    ListNode* node = waves.cl_List.lh_Head;
    for (int32_t i = 0, n = waves.cl_Count; i < n && node && node->ln_Succ; ++i)
    {
        auto* p = static_cast<ProjektInfo*>(node);
        node = node->ln_Succ;
        if (!IsProjekt(p))
            break;
        // A wave project shown in a window of its own stays open with it.
        if (IsWaveProjektInUse(p) || (p->pi_DrawLock & PI_DL_KEEP_OPEN) || (p->pi_Doc && halmora::seams::Docking().dockedWindowOf(p)) ||
            halmora::seams::App().docViewWindowFor(p))
            continue;
        std::atomic_ref<DWORD>(p->pi_DrawLock).fetch_or(PI_DL_DELETING); // read by the overview builder
        CloseProjekt(p, 1);
        // The next one may have gone with it: compare the pointer before reading through it.
        if (!IsProjekt(static_cast<ProjektInfo*>(node)))
            break;
    }
}

void DeleteUndoList(ProjektInfo* pi, int32_t list)
{
    while (auto* step = static_cast<ProjektInfo*>(GetHead(&pi->pi_Undo[list])))
        DeleteUndoProjekt(step, pi, list);
}

// Deferred plug-in deletion (user-interface thread only).
bool g_DeferPlugins = false;
std::vector<void*>& DeferredPlugins()
{
    static std::vector<void*> plugins;
    return plugins;
}
} // namespace

void DeleteOneSample(ProjektInfo* pi, SampleInfo* track, int32_t /*index*/, DWORD flags)
{
    if (!track)
    {
        ReportInternalFailure("List Error in DeleteOneSample", kDeleteSource, __LINE__, 0);
        return;
    }
    track->si_ProcFlags |= kSipDeleting;
    track->si_Projekt = nullptr;
    CountedUseGuard claim(&track->si_Access, 2000, 17);
    if (pi && pi->pi_MasterChannel && pi->pi_MasterChannel == track->si_MixerChannel)
        pi->pi_MasterChannel = nullptr;
    SampleInfo* level1 = track->si_Linked;
    SampleInfo* level2 = level1 ? level1->si_Linked : nullptr;
    if (level2)
    {
        level1->si_Linked = nullptr;
        DeleteSample(pi, level2, flags);
    }
    if (level1)
    {
        track->si_Linked = nullptr;
        DeleteSample(pi, level1, flags);
    }
    DeleteSample(pi, track, flags);
}

void DeleteProjekt(ProjektInfo* pi)
{
    if (!pi)
    {
        ReportInternalFailure("No PI in DeleteProjekt", kDeleteSource, __LINE__, 0);
        return;
    }
    // The overview builder walks the listed projects on its own thread: marked as going, the
    // project is never entered again, and nothing is freed before the builder has left it.
    std::atomic_ref<DWORD>(pi->pi_DrawLock).fetch_or(PI_DL_DELETING);
    halmora::seams::Devices().waitForProjectDrawing(pi);

    // A child of a virtual project outside sb_Projekts leaves no list and trims no pages.
    const bool unlistedChild = (pi->pi_Flags & PI_F_CHILD) && !IsListedWaveProjekt(pi);

    const bool clip = IsClipProjekt(pi);
    halmora::seams::Manager().releaseManagerProject(pi);
    halmora::seams::Recording().cancelRecordDialogFor(pi);
    halmora::seams::Video().releaseVideoViews(pi, clip);
    halmora::seams::Playback().releaseOutputReferences(pi);
    halmora::seams::Metering().releaseMeteringProject(pi);
    if (GetCurrentProject() == pi)
        SetCurrentProject(nullptr);
    // The active project is read by the mixer and the control surfaces; never leave it on a
    // freed record.
    if (GetActiveProject() == pi)
        SetActiveProject(nullptr);
    const bool spareWaveProjekts = clip || (pi->pi_Flags2 & PI_F2_KEEP_WAVE_PROJEKTS);

    if (pi->pi_Flags & PI_F_WAVE_VIEW)
        CommitWaveViewProjekt(pi);
    if (pi->pi_Flags & PI_F_XFADE_EDITOR)
        halmora::seams::ObjectEditor().closeCrossfadeEditor(pi);
    halmora::seams::Surround().releaseSurroundObject(pi);

    // From here on the engine never gets the project back.
    std::atomic_ref<DWORD>(pi->pi_DrawLock).fetch_or(PI_DL_DELETING);
    CountedUseGuard claim(&pi->pi_Access, 999999, 17);
    if (halmora::model::ProgramStateFlag(1))
    {
        pi->pi_DrawLock |= PI_DL_CLOSED_BY_USER;
        pi->pi_Flags |= PI_F_OVERVIEWS_MISSING;
    }
    {
        ListNode* node = pi->pi_Tracks.lh_Head;
        for (int32_t i = 0; i < pi->pi_Mode && node && node->ln_Succ; ++i, node = node->ln_Succ)
            static_cast<SampleInfo*>(node)->si_ProcFlags |= kSipDeleting;
    }
    const DeleteFiles files = DeleteRememberFiles(pi);

    // The other subsystems' per-project parts, in this order; the engine's channel data goes last
    // (the mixer windows and the master chain still read it).
    const bool zez = pi->pi_Kind == PI_KIND_ZEZ;
    halmora::seams::Surround().freeSurroundProjectData(pi);
    halmora::seams::Projectio().deleteLockFile(pi);
    halmora::seams::DxPlugins().closeDirectXGraphs(pi);
    if (zez)
        halmora::seams::Routing().resetProjectRouting(pi);
    halmora::seams::Video().freeVideoObjects(pi);
    halmora::seams::Plugins().removeRackPlugins(pi);
    halmora::seams::Mixer().closeProjectMixer(pi);
    if (zez)
        FreeMasterChains(pi);
    halmora::seams::Playback().freeProjectChannels(pi);
    NotifyProjectChanged(pi, nullptr, kNotifyProjectDeleted, 0);

    for (int32_t index = 0; ListNode* node = RemHeadLocked(&pi->pi_Tracks, &pi->pi_Mode, 0); ++index)
        DeleteOneSample(pi, static_cast<SampleInfo*>(node), index, kDeleteTrackFlags);
    halmora::seams::Video().stopVideoOutput(pi);

    FreeBlockList(&pi->pi_BlockList);
    pi->pi_BlockCount = 0;
    FreeMarkerList(&pi->pi_Markers[0], &pi->pi_MarkerCount[0]);
    FreeMarkerList(&pi->pi_Markers[1], &pi->pi_MarkerCount[1]);
    // Both undo lists: steps of the crossfade editor's list would otherwise outlive the project.
    DeleteUndoList(pi, 0);
    // A wave project's own history: entries whose undo projects hold audio, not snapshots.
    if (pi->pi_Kind == PI_KIND_WAVE && GetHead(&pi->pi_WaveUndo))
        halmora::model::FreeUndoList(pi);
    DeleteUndoList(pi, 1);
    FreeTempoMapCopies(pi);

    if (pi->pi_Kind == PI_KIND_ZEZ)
    {
        if (IsPLProjekt(pi))
            RemoveLocked(pi, &g_ProjectStore->sb_PLProjekts.cl_Count, 0);
    }
    else if (!unlistedChild)
    {
        if (IsListedWaveProjekt(pi))
            RemoveLocked(pi, &g_ProjectStore->sb_Projekts.cl_Count, 0);
        halmora::seams::Edit().closeQueuedSourceProjekts(pi);
    }
    halmora::seams::Plugins().freeAraDocument(pi);

    if (pi->pi_Flags & PI_F_WAVE_VIEW)
        ReleaseLinkedWaveProjekt(pi);
    else if (pi->pi_Kind == PI_KIND_ZEZ && !spareWaveProjekts && !halmora::seams::IsRecording())
        DeleteCloseUnusedWaveProjekts();

    halmora::seams::Projectio().freeKeptRecords(pi);
    halmora::seams::Midi().freeMidiList(pi);
    halmora::seams::MidiEditor().freeScoreInfo(pi);
    halmora::seams::Batch().dropBroadcastLink(pi);
    halmora::seams::Manager().freeTables(pi);
    halmora::seams::Formats().freeReaderStrings(pi);
    FreeEffectFileManagers(pi);
    while (ListNode* node = RemHeadLocked(&pi->pi_Children, &pi->pi_ChildCount, 0))
        if (node != pi)
            DeleteProjekt(static_cast<ProjektInfo*>(node));

    DeleteMasterCurveBlock(pi);
    MyGlobalFreeMemPtr(pi, sizeof(ProjektInfo), kDeleteRecordMemType);

    if (!unlistedChild)
        TrimSamplePages();
    DeleteRemoveFiles(files);
}

// ---- undo steps --------------------------------------------------------------------------------
void DeleteUndoProjekt(ProjektInfo* step, ProjektInfo* pi, int32_t listIndex)
{
    if (!step)
    {
        ReportInternalFailure("No ProjektInfo in DeleteUndoProjekt", kDeleteSource, __LINE__, 0);
        return;
    }
    // The step's copies of other subsystems' data go whichever road deletes the step: trimming,
    // merging, dropped redo steps, or the deletion of its project.
    FreeEffectFileManagers(step);
    for (int32_t index = 0; ListNode* node = RemHeadLocked(&step->pi_Tracks, &step->pi_Mode, 0); ++index)
    {
        auto* track = static_cast<SampleInfo*>(node);
        track->si_ProcFlags |= kSipDeleting;
        track->si_Projekt = nullptr;
        halmora::seams::Playback().freeChannelEngineData(track, 0x10001000);
        DeleteOneSample(step, track, index, kUndoTrackFlags);
    }
    FreeBlockList(&step->pi_BlockList);
    step->pi_BlockCount = 0;
    FreeMarkerList(&step->pi_Markers[0], &step->pi_MarkerCount[0]);
    FreeMarkerList(&step->pi_Markers[1], &step->pi_MarkerCount[1]);
    if (pi && (listIndex == 0 || listIndex == 1))
        RemoveLocked(step, &pi->pi_UndoCount[listIndex], 0);
    halmora::seams::Manager().freeTables(step);
    DeleteMasterCurveBlock(step);
    MyGlobalFreeMemPtr(step, sizeof(ProjektInfo), kDeleteRecordMemType);
}

ProjektInfo* GetOldestUndoStep(ProjektInfo* pi, int32_t listIndex)
{
    if (!pi || listIndex < 0 || listIndex > 1 || IsListEmpty(&pi->pi_Undo[listIndex]))
        return nullptr;
    return static_cast<ProjektInfo*>(GetTail(&pi->pi_Undo[listIndex]));
}

void DeleteUndoSteps(ProjektInfo* pi, int32_t all, int32_t listIndex)
{
    if (!pi || listIndex < 0 || listIndex > 1)
        return;
    const LONG keep = all ? 0 : 1;
    while (pi->pi_UndoCount[listIndex] > keep)
    {
        ProjektInfo* oldest = GetOldestUndoStep(pi, listIndex);
        if (!oldest)
            break;
        DeleteUndoProjekt(oldest, pi, listIndex);
    }
    pi->pi_UndoPosition[listIndex] = 0;
}

void DeleteAllUndoSteps(ProjektInfo* pi)
{
    if (pi)
        DeleteUndoList(pi, 0);
}

void DeleteMasterCurveBlock(ProjektInfo* pi)
{
    if (!pi || !pi->pi_CurveBlock)
        return;
    halmora::seams::Tracks().freeMasterCurveSets(pi);
    FreeProjektCurveBlock(pi);
}

// ---- wave views, pages -------------------------------------------------------------------------
void ReleaseLinkedWaveProjekt(ProjektInfo* zez)
{
    ProjektInfo* wave = GetLinkedProjekt(zez);
    if (!wave)
        return;
    if (wave->pi_SampleFlags & NPS_COMPRESSED)
        wave->pi_Flags &= ~(PI_F_READ_ONLY | PI_F_READ_ONLY2);
    DeleteWaveViewFiles(zez, wave);
    if (!IsWaveProjektInUse(wave) && !wave->pi_Doc)
        CloseProjekt(wave, 1);
}

void TrimSamplePages()
{
    if (!g_ProjectStore || g_ProjectStore->sb_Projekts.cl_Count > 0 || g_ProjectStore->sb_PLProjekts.cl_Count > 0)
        return;
    LockPageAccess lock(true); // the pool is shared with the threads that page
    CountedList& pool = g_ProjectStore->sb_Pages;
    ListNode* node = pool.cl_List.lh_Head;
    while (pool.cl_Count > kPagesKept && node && node->ln_Succ)
    {
        auto* page = static_cast<PageEntry*>(node);
        node = node->ln_Succ;
        if (page->pe_Users != 0 || page->pe_Owner)
            continue;
        RemoveLocked(page, &pool.cl_Count, 0);
        if (page->pe_Memory)
            MyGlobalFreeMemPtr(page->pe_Memory, page->pe_Size, PAGE_MEMORY_MEM_TYPE);
        MyGlobalFreeMemPtr(page, sizeof(PageEntry), PAGE_RECORD_MEM_TYPE);
    }
}

// ---- deferred plug-in deletion --------------------------------------------------------------------
int32_t DeferPluginDeletion(void* plugin)
{
    if (!g_DeferPlugins)
        return 0;
    DeferredPlugins().push_back(plugin);
    return 1;
}

int32_t CancelDeferredPluginDeletion(void* plugin)
{
    if (!g_DeferPlugins)
        return 0;
    auto& plugins = DeferredPlugins();
    plugins.erase(std::remove(plugins.begin(), plugins.end(), plugin), plugins.end());
    return 1;
}

void BeginDeferredPluginDeletion()
{
    DeferredPlugins().clear();
    g_DeferPlugins = true;
}

void FlushDeferredPluginDeletion()
{
    g_DeferPlugins = false;
    std::vector<void*> plugins;
    plugins.swap(DeferredPlugins());
    for (void* plugin : plugins)
        halmora::seams::Plugins().deletePlugin(plugin);
}
