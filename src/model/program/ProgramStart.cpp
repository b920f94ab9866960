#include "model/program/ProgramStart.h"

#include "model/base/ExecListOps.h"
#include "model/base/Memory.h"
#include "model/base/SettingsTable.h"
#include "model/program/DisplayDefaults.h"
#include "model/records/ProjectStore.h"
#include "model/records/StorePools.h"
#include "model/store/PagedMemory.h"
#include "model/store/seams/DevicesServices.h"
#include "model/store/seams/RecordingServices.h"
#include "osal/seams/AppServices.h"
#include "osal/ProgramPaths.h"
#include "platform/files/FileApi.h"
#include "platform/profile/Registry.h"

#include <cstring>
#include <strings.h>

namespace
{
using halmora::model::ProgramStartValue;

constexpr ProgramStartValue kProgramStartValues[] = {
    {"Factors", "FadeStartFaktor", 100},
    {"Factors", "FadeEndFaktor", 100},
    {"Factors", "HallAnteil", 80},
    {"Factors", "HallDecay", 100},
    {"Factors", "HallRaum", 100},
    {"Factors", "EchoDelay", 300},
    {"Factors", "EchoDecay", 80},
    {"Factors", "UndoLevels", 20},
    {"Factors", "PhysicalUndoLevels", 10},
    {"Factors", "RecordLengthTime", 3600000},
    {"Factors", "RecordStartTime", 43200},
    {"Factors", "NewZezFlags", 0x1C080},
    {"Factors", "Spurenzahl", 2},
    {"Factors", "HarmonyPrerollBeats", 1000},
    {"Factors", "DefaultZEZLength", 74},
    {"Factors", "ResaAlgorithmus", 1},
    {"Factors", "CDPauseInSamples", 88200},
    {"Factors", "CacheReadPageReserve", 40},
    {"Factors", "LowPassCenter", 4000},
    {"Factors", "BandPassCenter", 2000},
    {"Factors", "BandPassWidth", 1000},
    {"Factors", "HighPassCenter", 1000},
    {"Factors", "PassSelect", 0},
    {"Factors", "VisualizerFlags", 35},
    {"Factors", "VisualizerTimeOutMuteSendingMillis", 200},
    {"Factors", "VisualizerTimeForReturnMillis", 1000},
    {"Factors", "VisualizerRefreshTimeMillis", 100},
    {"Factors", "VisualizerRefreshTimeMillis2", 500},
    {"Factors", "ObjectReplaceFlags", 1024},
    {"Special", "MouseMode", 0x806},
    {"Special", "MouseModeP", 1},
    {"Special", "MoveThresholdMillis1", 200},
    {"Special", "MoveThresholdMillis2", 200},
    {"Special", "RangeThresholdMillis", 100},
    {"Special", "MetronomChannel", 9},
    {"Special", "MetronomNote1", 37},
    {"Special", "MetronomNote2", 37},
    {"Special", "MetronomVelocity1", 127},
    {"Special", "MetronomVelocity2", 64},
    {"Sync", "DitherBits", 0.5},
    {"Sync", "DitherFlags", 3},
    {"Sync", "SyncSMPTEType", 4},
    {"Record", "8Bit", 0},
    {"Record", "HD", 0},
    {"Record", "RecordSampleRate", 44100},
    {"Record", "Mono", 2},
    // A stored 0 also gives these two values.
    {"Video", "DynamicFrameCacheSize", 2},
    {"Video", "VideoCacheHeight", 60},
    {nullptr, nullptr, 0},
};

halmora::model::ProgramStartPaths g_StartPaths;
DWORD g_ProgramFlags4 = 0;


void StartCopyPath(char* target, const char* source)
{
    std::strncpy(target, source ? source : "", MAX_PATH - 1);
    target[MAX_PATH - 1] = '\0';
}

// One text value of a local-machine key (32-bit view, read only); empty when missing.
bool StartReadMachineText(const char* subKey, const char* valueName, char* out, DWORD size)
{
    out[0] = '\0';
    HKEY key = nullptr;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, subKey, 0, KEY_READ | KEY_WOW64_32KEY, &key) != ERROR_SUCCESS)
        return false;
    DWORD type = 0;
    DWORD bytes = size - 1;
    const LSTATUS status = RegQueryValueExA(key, valueName, nullptr, &type, reinterpret_cast<BYTE*>(out), &bytes);
    RegCloseKey(key);
    if (status != ERROR_SUCCESS || type != REG_SZ)
    {
        out[0] = '\0';
        return true; // the key exists
    }
    out[bytes < size ? bytes : size - 1] = '\0';
    return true;
}

bool StartFileExists(const char* path)
{
    if (!*path)
        return false;
    const DWORD attributes = GetFileAttributesA(path);
    return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

// Joins two texts into a MAX_PATH buffer; a join that does not fit gives an empty text.
void StartJoin(char* out, const char* first, const char* second)
{
    out[0] = '\0';
    if (std::strlen(first) + std::strlen(second) >= MAX_PATH)
        return;
    std::strcpy(out, first);
    std::strcat(out, second);
}

// The video editor of the maker: the shared program-path key first, then the products'
// own keys, newest first. Only the current product is listed.
constexpr const char* kVideoEditorProductKeys[] = {"Veltrano"};

void StartFindVideoEditor(char* out)
{
    StartReadMachineText("SOFTWARE\\Onyra\\ProgramPathes", "Veltrano", out, MAX_PATH);
    if (StartFileExists(out))
        return;
    out[0] = '\0';
    for (const char* product : kVideoEditorProductKeys)
    {
        char subKey[MAX_PATH];
        StartJoin(subKey, "SOFTWARE\\Onyra\\", product);
        char folder[MAX_PATH];
        char exe[MAX_PATH];
        if (!StartReadMachineText(subKey, "ProgramPath", folder, MAX_PATH))
            continue;
        StartReadMachineText(subKey, "ProgramEXE", exe, MAX_PATH);
        char candidate[MAX_PATH];
        StartJoin(candidate, folder, exe);
        if (StartFileExists(candidate))
        {
            StartCopyPath(out, candidate);
            return;
        }
    }
}

void StartFindEncoders(halmora::model::ProgramStartPaths& paths)
{
    char folder[MAX_PATH];
    paths.ac3EncoderPath[0] = '\0';
    if (StartReadMachineText("Software\\ASTARTE\\A.Pack", "InstallDir", folder, MAX_PATH))
        StartJoin(paths.ac3EncoderPath, folder, "bin\\APack.exe");
    else if (StartReadMachineText("Software\\DIGIGRAM\\DIGI_MC_CODEC", "Path", folder, MAX_PATH))
        StartJoin(paths.ac3EncoderPath, folder, "DIGI_MC_ENCOD.exe");

    paths.mp3EncoderPath[0] = '\0';
    if (StartReadMachineText("Software\\Xing Technology Corp.\\XingMP3 Encoder", "Path", folder, MAX_PATH))
        StartJoin(paths.mp3EncoderPath, folder, "x3enc.exe");
}

void StartSetFolders(halmora::model::ProgramStartPaths& paths)
{
    char buffer[MAX_PATH];
    GetTempPathA(MAX_PATH, buffer);
    StartCopyPath(paths.tempFilePath, buffer);
    GetProgramPath(69, buffer, MAX_PATH);
    StartCopyPath(paths.newZezBaseDirectory, buffer);
    GetProgramPath(82, buffer, MAX_PATH);
    StartCopyPath(paths.projectFilesDirectory, buffer);
    GetProgramPath(83, buffer, MAX_PATH);
    StartCopyPath(paths.ftpDirectory, buffer);
    GetProgramPath(84, buffer, MAX_PATH);
    StartCopyPath(paths.ramDirectory, buffer);
}
} // namespace

namespace halmora::model
{
const ProgramStartValue* ProgramStartValues() { return kProgramStartValues; }

double GetProgramStartValue(const char* section, const char* key, double fallback)
{
    if (!section || !key)
        return fallback;
    for (const ProgramStartValue* row = kProgramStartValues; row->key; ++row)
    {
        if (std::strcmp(row->section, section) == 0 && strcasecmp(row->key, key) == 0)
            return row->value;
    }
    return fallback;
}

const ProgramStartPaths& GetProgramStartPaths() { return g_StartPaths; }

DWORD GetProgramFlags4() { return g_ProgramFlags4; }
} // namespace halmora::model

int32_t InitProgramData()
{
    using namespace halmora::model;
    // The store. The allocation mode decides where its memory comes from, so it is read first.
    g_ProjectStore = nullptr;
    LoadAllocationMode(SettingsProgramProfile());
    auto* store = static_cast<ProjectStore*>(MyGlobalAllocMemPtr(sizeof(ProjectStore), 0));
    if (!store)
        return 0;
    InitStorePools(&store->sb_Pools);
    InitListLocked(&store->sb_Projekts.cl_List, &store->sb_Projekts.cl_Count, 0);
    InitListLocked(&store->sb_PLProjekts.cl_List, &store->sb_PLProjekts.cl_Count, 0);
    InitList(&store->sb_InsertSources.cl_List, &store->sb_InsertSources.cl_Count);
    InitList(&store->sb_Pages.cl_List, &store->sb_Pages.cl_Count);
    InitList(&store->sb_FrameCache.cl_List, &store->sb_FrameCache.cl_Count);
    InitList(&store->sb_FreeFrameCache.cl_List, &store->sb_FreeFrameCache.cl_Count);
    InitList(&store->sb_Thumbnails.cl_List, &store->sb_Thumbnails.cl_Count);
    for (CountedList& queue : store->sb_PeakQueues)
        InitList(&queue.cl_List, &queue.cl_Count);
    store->sb_PageLimit = 8;
    store->sb_Listeners = halmora::seams::App().createProgramListeners();
    g_ProjectStore = store;
    SetStorePools(&store->sb_Pools);

    // Folders and outside programs.
    ProgramStartPaths& paths = g_StartPaths;
    std::memset(&paths, 0, sizeof paths);
    StartSetFolders(paths);
    StartFindVideoEditor(paths.videoEditorPath);
    char buffer[MAX_PATH];
    GetProgramPath(85, buffer, MAX_PATH);
    StartCopyPath(paths.dvdAudioPath, buffer);
    GetProgramPath(86, buffer, MAX_PATH);
    StartCopyPath(paths.metronomWave1, buffer);
    GetProgramPath(87, buffer, MAX_PATH);
    StartCopyPath(paths.metronomWave2, buffer);

    // The first two pages of sample memory stay reserved for the whole run.
    if (!CreatePage(false) || !CreatePage(false))
        return 0;

    // Display colours and mouse-wheel presets ("Default (Vertical Scrolling)").
    ResetColoursToDefaults(&g_DisplaySettings, 1);
    ResetMouseWheelActions(&g_DisplaySettings, 0);

    // Devices.
    halmora::seams::Devices().countWaveDevices(&store->sb_WaveInDevCount, &store->sb_WaveOutDevCount);
    halmora::seams::Devices().initDeviceUnits();
    halmora::seams::Recording().initRecordUnits();

    // The program's flag word.
    g_ProgramFlags4 = static_cast<DWORD>(ReadSettingsInt(nullptr, "Factors", "Flags4", 0x40000));

    // The encoders are looked for before the engine starts; the display defaults come last.
    StartFindEncoders(paths);
    halmora::seams::Devices().startEngine();
    return halmora::seams::App().initDisplayDefaults();
}
