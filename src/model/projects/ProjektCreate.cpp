// Creation of projects: the request's checks, the record's start values and the lists. The
// tracks and their overview levels are made in ProjektCreateTracks.cpp.
#include "model/projects/ProjektCreate.h"
#include "model/projects/ProjektMaking.h"

#include "model/base/ExecListOps.h"
#include "model/base/InternalFailure.h"
#include "model/base/Memory.h"
#include "model/base/PostRing.h"
#include "model/base/Prompts.h"
#include "model/base/Settings.h"
#include "model/base/seams/MixerServices.h"
#include "model/base/seams/PlaybackServices.h"
#include "model/effectchains/EffectDataFiles.h"
#include "model/projects/DiskSpace.h"
#include "model/projects/ProjectFileNames.h"
#include "model/projects/ProjektClose.h"
#include "model/projects/ProjektCreateSteps.h"
#include "model/records/NewProjekt.h"
#include "model/records/ProjectStore.h"
#include "model/records/ProjektInfo.h"
#include "model/seams/DocumentServices.h"
#include "model/seams/ObjectEditorServices.h"
#include "model/seams/RoutingServices.h"
#include "model/seams/SurroundServices.h"
#include "model/seams/TracksServices.h"
#include "model/store/FileNames.h"
#include "model/store/SampleRecords.h"
#include "model/store/SampleStoreSeams.h"
#include "formats/Broadcast.h"
#include "formats/ReaderDispatch.h"
#include "model/store/seams/FormatsServices.h"
#include "model/store/seams/ProjectLength.h"
#include "model/store/seams/ProjectioServices.h"
#include "model/store/seams/RecordingServices.h"
#include "osal/seams/AppServices.h"
#include "platform/base/WinFormat.h"
#include "platform/files/CodePage.h"
#include "platform/files/FileApi.h"

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>
#include <strings.h>

namespace
{
std::atomic<bool> g_CreatePathErrorShown{false};
std::atomic<bool> g_CreatePathWarningShown{false};

constexpr int32_t kProjektRecordMemType = 7;
constexpr UINT kTitleChooseWaveProjectName = 21271;
constexpr UINT kFilterWaveFiles = 21265;
constexpr int kLogLevelError = 4; // trace 0, debug 1, info 2, warning 3, error 4

// Restores the caller's name pointer when the file requester gave this creation another name.
class CreateNameScope
{
public:
    explicit CreateNameScope(NewProjekt& request) : request_(request), name_(request.np_Name) {}
    ~CreateNameScope() { request_.np_Name = name_; }
    CreateNameScope(const CreateNameScope&) = delete;
    CreateNameScope& operator=(const CreateNameScope&) = delete;

private:
    NewProjekt& request_;
    char* name_;
};

// Logs the path-length message every time and shows it the first time in the run.
void CreatePathMessage(const char* word, const NewProjekt* request, std::atomic<bool>& shown)
{
    char text[600];
    halmora::Format(text, sizeof text, "%s-CreateNewProject  %s%s", word,
                    request->np_ProjektDir ? request->np_ProjektDir : "", request->np_Name ? request->np_Name : "");
    halmora::model::Seams().writeProgramLog(text);
    if (!shown.exchange(true))
        MessageBoxText(text, 0); // OK button only
}

// The wide form of a path's long name through the ANSI and the wide interface; they differ when
// the path does not survive the ANSI code page.
bool CreatePathChangesUnderAnsi(const char* path)
{
    WCHAR wide[MAX_PATH];
    if (MultiByteToWideChar(CP_ACP, MB_ERR_INVALID_CHARS, path, -1, wide, MAX_PATH) <= 0)
        return true;
    char longAnsi[MAX_PATH] = "";
    WCHAR longWide[MAX_PATH] = {};
    const DWORD a = GetLongPathNameA(path, longAnsi, MAX_PATH);
    const DWORD w = GetLongPathNameW(wide, longWide, MAX_PATH);
    if ((a == 0) != (w == 0))
        return true;
    if (a == 0)
        return false;
    WCHAR fromAnsi[MAX_PATH];
    if (MultiByteToWideChar(CP_ACP, 0, longAnsi, -1, fromAnsi, MAX_PATH) <= 0)
        return true;
    for (int32_t i = 0; i < MAX_PATH; ++i)
    {
        if (fromAnsi[i] != longWide[i])
            return true;
        if (!fromAnsi[i])
            break;
    }
    return false;
}

// The hidden-sample extension of a name stands for the source format's own extension.
void CreateUnhideExtension(char* name)
{
    static const struct
    {
        const char* hidden;
        const char* plain;
    } kCreateHidden[] = {{".HMP", ".mp3"}, {".HAP", ".aif"}, {".HGP", ".ogg"}, {".HPP", ".MPG"}, {".HFP", ".flac"}};
    const char* dot = std::strrchr(name, '.');
    if (!dot || std::strchr(dot, '/'))
        return;
    for (const auto& e : kCreateHidden)
        if (strcasecmp(dot, e.hidden) == 0)
        {
            SetFileExtension(name, e.plain, 1);
            return;
        }
}

const char* CreateExtensionOf(const char* path)
{
    const char* slash = std::strrchr(path, '/');
    const char* dot = std::strrchr(path, '.');
    return dot && (!slash || dot > slash) ? dot : nullptr;
}

// Asks for room on the drive; 2 lets the user choose another place.
bool CreateHasDiskSpace(NewProjekt* request, char* nameBuffer)
{
    for (;;)
    {
        const int32_t answer = halmora::model::CheckDiskSpaceForLength(nullptr, request, 1, 1);
        if (answer == 0)
            return false;
        if (answer != 2)
            return true;
        char folder[MAX_PATH];
        char name[MAX_PATH];
        std::snprintf(folder, sizeof folder, "%s", request->np_ProjektDir ? request->np_ProjektDir : "");
        std::snprintf(name, sizeof name, "%s", request->np_Name ? request->np_Name : "");
        char chosen[MAX_PATH] = "";
        if (!FileRequester(kTitleChooseWaveProjectName, folder, name, reinterpret_cast<const char*>(static_cast<uintptr_t>(kFilterWaveFiles)),
                           kFileRequestSave, nullptr, chosen, nullptr, nullptr))
            return false;
        if (!chosen[0])
            return false;
        // The choice replaces the folder copy and, for this creation, the name.
        char chosenFolder[MAX_PATH];
        char chosenName[MAX_PATH];
        SplitPath(chosen, chosenFolder, chosenName);
        std::snprintf(request->np_ProjektDir, MAX_PATH, "%s", chosenFolder);
        std::snprintf(nameBuffer, MAX_PATH, "%s", chosenName);
        request->np_Name = nameBuffer;
    }
}

// The record with its lists and start values.
ProjektInfo* CreateProjektRecord(NewProjekt* request)
{
    auto* pi = static_cast<ProjektInfo*>(MyGlobalAllocMemPtr(sizeof(ProjektInfo), kProjektRecordMemType));
    if (!pi)
        return nullptr;
    std::memset(static_cast<void*>(pi), 0, sizeof(ProjektInfo));
    InitListLocked(&pi->pi_Tracks, &pi->pi_Mode, 0);
    InitListLocked(&pi->pi_BlockList, &pi->pi_BlockCount, 0);
    for (int32_t i = 0; i < 2; ++i)
    {
        InitListLocked(&pi->pi_Markers[i], &pi->pi_MarkerCount[i], 0);
        InitListLocked(&pi->pi_Undo[i], &pi->pi_UndoCount[i], 0);
    }
    InitList(&pi->pi_MidiList, nullptr);
    InitList(&pi->pi_Children, &pi->pi_ChildCount);
    InitList(&pi->pi_MidiSources, &pi->pi_MidiSourceCount);
    InitList(&pi->pi_RangeList, &pi->pi_RangeCount);
    InitList(&pi->pi_WaveUndo, &pi->pi_WaveUndoCount);
    InitList(&pi->pi_DrumMaps, &pi->pi_DrumMapCount);

    auto& seams = halmora::model::Seams();
    pi->pi_SampleRate = request->np_SampleRate;
    pi->pi_TimeUnit = halmora::seams::Tracks().defaultTimeUnit();
    for (float& value : pi->pi_PaneValues)
        value = 32767.0f;
    pi->pi_Kind = request->np_Kind;
    pi->pi_Numerator = 4;
    pi->pi_Denominator = 4;
    pi->pi_Tempo = request->np_Tempo < 1.0 ? 120.0 : request->np_Tempo;
    pi->pi_TicksPerBeat = request->np_TicksPerBeat == 0 ? 384 : request->np_TicksPerBeat;
    pi->pi_StandardPitch = static_cast<float>(seams.getSetting("StandardPitch", 440));
    pi->pi_VideoSpeedFactor = 1.0;
    pi->pi_LinkedVideoFlags = 24;
    const int32_t rate = request->np_SampleRate > 0 ? request->np_SampleRate : 44100;
    pi->pi_VideoPlayOffset = static_cast<int64_t>(halmora::model::Settings().videoPlayOffsetMillis()) * rate / 1000;
    if (request->np_Kind == PI_KIND_ZEZ)
    {
        halmora::seams::Surround().resetSurroundSpeakers(pi);
        CreateEffectFileManagers(pi);
    }
    for (int32_t pane = 0; pane < PANE_COUNT; ++pane)
    {
        pi->pi_VisibleStartChannels[pane] = 0;
        pi->pi_VisibleEndChannels[pane] = request->np_Tracks;
    }
    halmora::seams::Recording().copySyncSettings(&pi->pi_SyncSettings);
    pi->pi_BytesPerSample = BitsToValueSize(request->np_Bits);
    pi->pi_Created = static_cast<int64_t>(std::time(nullptr));
    pi->pi_Stamp2 = pi->pi_Created;
    request->np_SampleFlags |= GetFormatFlagsByExtension(request->np_SourcePath);
    pi->pi_WritePending = (request->np_SampleFlags & NPS_FILES_EXIST) ? 0 : 1;
    pi->pi_SampleFlags = request->np_SampleFlags & ~NPS_FILES_EXIST;
    pi->pi_Displays = 1;
    pi->pi_Flags = (request->np_Options & NPO_WRITE_PROTECTED) ? (PI_F_READ_ONLY | PI_F_READ_ONLY2) : 0;
    pi->pi_ViewWord1 = -1;
    pi->pi_ViewWord2 = 150;
    pi->pi_GridResolution = 1;
    pi->pi_PlayFlags = 8;
    pi->pi_SavedPlayFlags = -1;
    pi->pi_CurveMode = 1;
    pi->pi_LoadIndex = -1;
    pi->pi_FirstDiscTrack = 1;
    pi->pi_RestartPosition = -1;
    pi->pi_PlayPosition = -1;
    // A project made over files that exist already does not own them: deleting it never takes
    // them along.
    if (request->np_SampleFlags & NPS_FILES_EXIST)
        pi->pi_PathFlags |= PI_P_FOREIGN_FILES;
    return pi;
}

// Folder, name and the path check.
void CreateSetNames(ProjektInfo* pi, const NewProjekt* request)
{
    std::snprintf(pi->pi_Folder, sizeof pi->pi_Folder, "%s", request->np_ProjektDir ? request->np_ProjektDir : "");
    std::snprintf(pi->pi_Name, sizeof pi->pi_Name, "%s", request->np_Name ? request->np_Name : "");
    if (pi->pi_Folder[0])
        SetTrailingSeparator(pi->pi_Folder, FALSE);
    CreateUnhideExtension(pi->pi_Name);

    char joined[MAX_PATH];
    JoinPath(pi->pi_Folder, pi->pi_Name, joined);
    if ((joined[0] && CreatePathChangesUnderAnsi(joined))
        || (request->np_SourcePath[0] && CreatePathChangesUnderAnsi(request->np_SourcePath)))
        pi->pi_PathFlags |= PI_P_ANSI_CHANGES;
}

// What the kind adds, and the listing.
void CreateByKind(ProjektInfo* pi, NewProjekt* request)
{
    if (pi->pi_Kind == PI_KIND_ZEZ)
    {
        if (request->np_Options & NPO_WAVE_VIEW)
        {
            pi->pi_Flags |= PI_F_WAVE_VIEW;
            DeriveDrawModesFourAndFive();
            pi->pi_DrawMode = 4;
        }
        pi->pi_Flags |= PI_F_ZEZ;
        pi->pi_GridFlags = 0;
        pi->pi_SnapMode = 1;
        AddTailLocked(&g_ProjectStore->sb_PLProjekts.cl_List, pi, &g_ProjectStore->sb_PLProjekts.cl_Count, 0);
        pi->pi_TrackLayout = request->np_TrackLayout;
        pi->pi_FixVertically = 1;
        std::strcpy(pi->pi_DataExtension, ".ZEZ");
        return;
    }
    if (pi->pi_Tempo == 0.0)
        pi->pi_Tempo = 120.0;
    pi->pi_GridFlags = 0;
    pi->pi_SnapMode = 3;
    pi->pi_SamplesPerBeat = pi->pi_SampleRate * 60.0 / pi->pi_Tempo;
    if (!(request->np_Options & NPO_NOT_LISTED))
        AddTailLocked(&g_ProjectStore->sb_Projekts.cl_List, pi, &g_ProjectStore->sb_Projekts.cl_Count, 0);
    const size_t nameLength = std::strlen(pi->pi_Name);
    if ((request->np_SampleFlags & NPS_HARD_DISK) && nameLength >= 3
        && strcasecmp(pi->pi_Name + nameLength - 3, "wav") == 0)
        SetFileExtensionHdp(pi->pi_Name, 1);
    const char* sourceExtension = CreateExtensionOf(request->np_SourcePath);
    const char* data = (request->np_SampleFlags & NPS_RAM)    ? ".RAP"
                       : (request->np_SampleFlags & NPS_MIDI) ? ".MID"
                       : request->np_SourcePath[0] && sourceExtension ? sourceExtension
                                                                      : ".wav";
    std::snprintf(pi->pi_DataExtension, sizeof pi->pi_DataExtension, "%s", data);
    if ((request->np_SampleFlags & NPS_COMPRESSED)
        && (!request->np_Reader || (GetReaderFormatFlags(request->np_Reader) & halmora::seams::kReaderReadOnly)))
        pi->pi_Flags |= PI_F_READ_ONLY | PI_F_READ_ONLY2;
    if (pi->pi_Flags & PI_F_READ_ONLY)
        request->np_ExtraFlags |= NS_OPT_READ_ONLY;
}

// What follows the tracks.
void CreateFinish(ProjektInfo* pi, NewProjekt* request, int64_t zezLength)
{
    if (pi->pi_Kind != PI_KIND_ZEZ)
    {
        pi->pi_Length = request->np_Length;
        if (pi->pi_SampleFlags & NPS_REUSE_MATCH)
            halmora::seams::Projectio().setUpVideoObjects(pi);
        pi->pi_Origin = request->np_Origin;
        if (!(request->np_SampleFlags & NPS_FILES_EXIST) && !(request->np_ExtraFlags & NS_OPT_NO_CODING_HISTORY))
            BuildBextCodingHistory(pi, nullptr);
        for (int32_t i = 0; i < 3; ++i)
            pi->pi_Extra[i] = request->np_Extra[i];
    }
    else
    {
        pi->pi_VideoAspect = 4.0 / 3.0;
        pi->pi_VideoFrameRate = 25.0;
        static std::atomic<bool> crossfadeDefaultsDone{false};
        if (!crossfadeDefaultsDone.exchange(true))
            halmora::seams::ObjectEditor().initCrossfadeDefaults();
        const bool useTemplate = !(pi->pi_Flags & PI_F_WAVE_VIEW) && !(request->np_Options & NPO_NO_DEFAULT_ROUTING);
        halmora::seams::Routing().setUpDefaultRouting(pi, useTemplate);
        if (useTemplate)
        {
            if (ProjektInfo* templateProjekt = halmora::seams::Tracks().templateProjekt())
                halmora::seams::Playback().copyMasterChannelSettings(pi, templateProjekt);
        }
        halmora::seams::SetProjectLength(pi, zezLength);
    }
    if (!(request->np_Options & NPO_NO_MIXER))
        halmora::seams::Mixer().setUpProjectMixer(pi, (request->np_Options & (NPO_MIXER_MODE2 | NPO_MIXER_MINUS2)) ? -2 : -1);
    if (request->np_Options & NPO_DRAW_LOCK_400)
        pi->pi_DrawLock |= 0x400;
    if ((request->np_SampleFlags & NPS_HARD_DISK) && !(request->np_SampleFlags & NPS_FILES_EXIST))
        halmora::seams::Projectio().saveProjekt(pi, 1);
    if (pi->pi_Kind == PI_KIND_ZEZ && !(pi->pi_Flags & PI_F_WAVE_VIEW))
        UpdateStoredProjectNames(pi);
}
} // namespace

// ---- the mutator -----------------------------------------------------------------------------
NewProjectMutator::NewProjectMutator(NewProjekt& request) : request_(request)
{
    folder_[0] = '\0';
    if (!request_.np_ProjektDir)
    {
        halmora::model::Seams().logLine(
            "dorvix.core.NewProjectMutator", kLogLevelError,
            "tav4: __cdecl NewProjectMutator::NewProjectMutator(struct NewProjekt &): np_ProjektDir is NULL. "
            "Mutator may be applied a second time.");
    }
    else
        std::snprintf(folder_, sizeof folder_, "%s", request_.np_ProjektDir);
    request_.np_ProjektDir = folder_;
}

NewProjectMutator::~NewProjectMutator() { request_.np_ProjektDir = nullptr; }

// ---- creation --------------------------------------------------------------------------------
ProjektInfo* CreateProjekt(NewProjekt* request)
{
    if (!request)
        return nullptr;
    NewProjectMutator mutator(*request);
    if (!g_ProjectStore)
        return nullptr;
    CreateNameScope nameScope(*request);
    char chosenName[MAX_PATH];
    if (request->np_Tracks > kMaxRequestTracks)
        request->np_Tracks = kMaxRequestTracks;

    if ((request->np_SampleFlags & NPS_HARD_DISK) && !(request->np_Options & NPO_NEVER_REUSE))
    {
        ProjektInfo* open = FindOpenWaveProjekt(request);
        if (open && (open->pi_SampleFlags & NPS_REUSE_MATCH) == (request->np_SampleFlags & NPS_REUSE_MATCH))
            return open;
    }
    if (request->np_Kind != PI_KIND_ZEZ && (request->np_SampleFlags & NPS_HARD_DISK)
        && !(request->np_SampleFlags & (NPS_FILES_EXIST | NPS_NO_SPACE_CHECK))
        && !(request->np_Options & NPO_NO_SPACE_CHECK) && !CreateHasDiskSpace(request, chosenName))
        return nullptr;

    ProjektInfo* pi = CreateProjektRecord(request);
    if (!pi)
        return nullptr;
    // Listed from CreateByKind on, complete only after CreateFinish: the overview builder keeps
    // out until then and builds what was asked for meanwhile in a later pass.
    halmora::model::ProjektMakingScope making(pi);
    CreateSetNames(pi, request);
    CreateByKind(pi, request);

    int64_t zezLength = 0;
    if (pi->pi_Kind == PI_KIND_ZEZ)
    {
        zezLength = request->np_Length;
        request->np_Length = 10;
    }
    const bool made = halmora::model::detail::CreateProjektTracks(pi, request);
    if (pi->pi_Kind == PI_KIND_ZEZ)
        request->np_Length = zezLength;
    if (!made)
    {
        DeleteProjekt(pi);
        return nullptr;
    }
    CreateFinish(pi, request, zezLength);
    return pi;
}

// Tells the main frame that the new-project command made a project with a document.
constexpr UINT kNewProjectCreatedMessage = 2195;

ProjektInfo* CreateNewProject(NewProjekt* request)
{
    if (request)
    {
        const size_t folder = request->np_ProjektDir ? std::strlen(request->np_ProjektDir) : 0;
        const size_t name = request->np_Name ? std::strlen(request->np_Name) : 0;
        if (folder + name + 2 > MAX_PATH)
        {
            CreatePathMessage("PathSizeError", request, g_CreatePathErrorShown);
            return nullptr;
        }
        if (folder + name + 34 > MAX_PATH)
            CreatePathMessage("PathSizeWarning", request, g_CreatePathWarningShown);
    }
    ProjektInfo* pi = halmora::seams::Document().runNewProjectCommand(request);
    if (pi && pi->pi_Doc)
        PostToMainFrame(kNewProjectCreatedMessage, 0, 0);
    return pi;
}

namespace halmora::model::detail
{
void ResetCreateNewProjectMessages()
{
    g_CreatePathErrorShown = false;
    g_CreatePathWarningShown = false;
}
} // namespace halmora::model::detail
