// Opening a project file as a document.
#include "projectio/ZezDocument.h"
#include "model/base/UsageStatistics.h"
#include "model/base/ProgramState.h"

#include "devices/AsioEngine.h"
#include "devices/DeviceOptions.h"
#include "devices/LowLatencyMonitor.h"
#include "model/base/ChangeChannel.h"
#include "model/base/ExecListOps.h"
#include "model/base/PostRing.h"
#include "model/base/Prompts.h"
#include "model/base/Settings.h"
#include "model/base/SettingsTable.h"
#include "model/base/seams/MixerServices.h"
#include "model/program/CurrentProject.h"
#include "model/program/Notifications.h"
#include "model/program/ProjectFileLoads.h"
#include "model/program/TempFolder.h"
#include "model/projects/ProjektClose.h"
#include "model/projects/ProjektUsers.h"
#include "model/records/ProjectStore.h"
#include "model/records/SampleInfo.h"
#include "model/records/SiExtension.h"
#include "model/seams/ArrangerServices.h"
#include "model/seams/DocumentServices.h"
#include "model/store/seams/MeteringServices.h"
#include "model/store/seams/RecordingServices.h"
#include "osal/LogWriter.h"
#include "osal/ProgramText.h"
#include "osal/seams/AppServices.h"
#include "platform/files/FileApi.h"
#include "platform/files/Mmio.h"
#include "platform/files/Volumes.h"
#include "projectio/FileTypeCheck.h"
#include "projectio/LegacyProject.h"
#include "projectio/ProjectLock.h"
#include "projectio/ZezFile.h"
#include "projectio/ZezFileLocate.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <strings.h>

namespace
{
constexpr int32_t kZdSettingNetworkFileCaching = 254;
constexpr DWORD kZdFlags6WarnOnLoad = 0x10;
constexpr DWORD kZdFlags6WarnOnSave = 0x20;
constexpr DWORD kZdFlags6NoMovedNotice = 0x80;
constexpr DWORD kZdDrawLockOutsideWarned = 0x800000;
constexpr UINT kZdWmCommand = 0x0111;
constexpr DWORD kZdStructureCheckAfterLoad = 7;
constexpr NotifyType kZdNotifyCurrentTrack = NotifyType::CurrentTrack;

bool g_zdloadAborted = false;
int32_t g_zdloadLogLevel = -1;
int32_t g_zdlastCheckPoint = 0;

// The count of loads in progress goes down exactly once on every way out of the opener.
class ZdLoadCount
{
public:
    ZdLoadCount() { EnterProjectFileLoad(); }
    ~ZdLoadCount() { Leave(); }
    void Leave()
    {
        if (!left_)
            LeaveProjectFileLoad();
        left_ = true;
    }

private:
    bool left_ = false;
};

DWORD ZdFlags6() { return static_cast<DWORD>(halmora::model::ReadSettingsInt("", "Factors", "Flags6", 0)); }
void ZdSetFlags6(DWORD value)
{
    if (value != ZdFlags6())
        halmora::model::WriteSettingsInt("", "Factors", "Flags6", static_cast<int32_t>(value));
}

std::string ZdFolderOf(const std::string& path)
{
    const size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

std::string ZdNameOf(const std::string& path)
{
    const size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

bool ZdIsNetworkPath(const std::string& path)
{
    const std::string folder = ZdFolderOf(path);
    return !folder.empty() && GetDriveTypeA(folder.c_str()) == DRIVE_REMOTE;
}

// The copy of a project on a network share in the temporary folder, read instead of the share.
std::string ZdNetworkCopy(const std::string& path)
{
    if (!IsSettingsTableLoaded() || !GetFactorSetting(kZdSettingNetworkFileCaching) || !ZdIsNetworkPath(path))
        return {};
    const char* temp = GetTempFolder();
    if (!temp || !*temp)
        return {};
    std::string copy = temp;
    if (copy.back() != '/')
        copy += '/';
    copy += "project.zez";
    return CopyFileA(path.c_str(), copy.c_str(), FALSE) ? copy : std::string();
}

void ZdPostCommand(UINT command)
{
    if (halmora::seams::App().mainFrameWindow())
        PostToMainFrame(kZdWmCommand, command, 0);
}

// The project was saved in another folder than the one it is read from: references to wave
// files of the old folder were changed by the reader; tell the user once per run at most.
void ZdTellMovedProject(ProjektInfo* projekt, const char* path, uint64_t options)
{
    if (!(options & LOAD_TELL_MOVED) || (ZdFlags6() & kZdFlags6NoMovedNotice) || IsDemoProject(path) ||
        halmora::model::ProgramStateFlag(30))
        return;
    const std::string saved = ZdFolderOf(projekt->pi_SavedPath);
    if (saved.empty() || strcasecmp(saved.c_str(), projekt->pi_Folder) == 0)
        return;
    char text[MAX_PATH + 256];
    std::snprintf(text, sizeof text,
                  "Attention:  The location of the project\n\"%s\"\nwas changed manually.\n\nAll references to wave "
                  "files in the same folder have been changed to the new location !",
                  projekt->pi_SavedPath);
    int32_t ask = 1;
    const int32_t first = ShowMessageDialogText(text, GetProgramText(1067, "&OK"), "Details", &ask, 0, nullptr);
    if (ask == 0)
        ZdSetFlags6(ZdFlags6() | kZdFlags6NoMovedNotice);
    if (!first)
        ZdPostCommand(kCommandProjectStatus);
}

// The open wave projects stored as files that the project's objects play, outside its folder.
int32_t ZdCountWaveProjectsOutside(ProjektInfo* projekt)
{
    if (!g_ProjectStore)
        return 0;
    const std::string folder = projekt->pi_Folder;
    int32_t count = 0;
    for (ListNode* n = g_ProjectStore->sb_Projekts.cl_List.lh_Head; n && n->ln_Succ; n = n->ln_Succ)
    {
        auto* wave = static_cast<ProjektInfo*>(n);
        auto* track = static_cast<SampleInfo*>(GetHead(&wave->pi_Tracks));
        if (wave->pi_Kind != PI_KIND_WAVE || (wave->pi_Flags & PI_F_RAM) || !track || !track->si_Extension ||
            !*track->si_Extension->ext_FileName)
            continue;
        if (!IsSampleUsedInProjekt(projekt, wave))
            continue;
        std::string waveFolder = ZdFolderOf(track->si_Extension->ext_FileName);
        if (!waveFolder.empty())
            waveFolder.pop_back();
        if (strncasecmp(waveFolder.c_str(), folder.c_str(), folder.size() > 0 ? folder.size() - 1 : 0) != 0 ||
            waveFolder.size() + 1 < folder.size())
            ++count;
    }
    return count;
}

// The driver loop runs before a project is read when the current one is monitored through the
// low-latency path: the open must not leave the monitored inputs silent.
void ZdKeepMonitoringDriver(uint64_t options)
{
    if (options & (LOAD_BACKGROUND | LOAD_NO_DRIVER))
        return;
    if (halmora::GetLowLatencyMonitorMode(GetCurrentProject()))
        halmora::EnsureAsioRunning(0);
}

SampleInfo* ZdTrackAt(ProjektInfo* projekt, int32_t index)
{
    int32_t n = 0;
    for (ListNode* t = GetHead(&projekt->pi_Tracks); t; t = GetSucc(t), ++n)
        if (n == index)
            return static_cast<SampleInfo*>(t);
    return nullptr;
}

// A project just read goes live: the driver and the input monitoring start for it, its records
// are checked, its view is drawn and the mixer shows its current track.
void ZdStartEngineFor(ProjektInfo* projekt, uint64_t options)
{
    const auto& document = halmora::seams::Document();
    if (!(options & LOAD_NO_DRIVER))
    {
        if (halmora::IsAsioDeviceMode() && !(options & LOAD_BACKGROUND))
        {
            document.loadStatus("Start ASIO");
            halmora::EnsureAsioRunning(0);
        }
        document.loadStatus("Start Monitoring");
        halmora::seams::Recording().startInputMonitoring(projekt, projekt->pi_SampleRate, 0);
    }
    document.loadStatus("Check ZEZ");
    halmora::seams::App().checkProjectStructure(projekt, kZdStructureCheckAfterLoad);
    document.loadStatus("Prepare ZEZ");
    halmora::model::PostChange(
        halmora::model::Change::OfView(projekt, halmora::model::kViewWindow, nullptr, 0, 1));
    if (halmora::seams::Mixer().hasMainMixerView(projekt))
        NotifyTrackChanged(projekt, ZdTrackAt(projekt, projekt->pi_CurrentTrack), kZdNotifyCurrentTrack, 0);
}
} // namespace

bool WasLoadAbortedByUser() { return g_zdloadAborted; }
int32_t LastLoadCheckPoint() { return g_zdlastCheckPoint; }
void ResetLoadLogLevel() { g_zdloadLogLevel = -1; }

void WriteLoadLog(int32_t checkPoint, int32_t code, const char* path)
{
    if (g_zdloadLogLevel < 0)
        g_zdloadLogLevel = halmora::model::Settings().loadLogging();
    g_zdlastCheckPoint = checkPoint;
    if (g_zdloadLogLevel <= 0)
        return;
    const char* shown = path ? path : "";
    char line[MAX_PATH + 64];
    if (code < 0)
        std::snprintf(line, sizeof line, "Load start Code %d File %s\n", code, shown);
    else if (code == 0)
        std::snprintf(line, sizeof line, "Load failed Line %d (%s)\n", checkPoint, shown);
    else if (g_zdloadLogLevel > 1 && checkPoint != 0)
        std::snprintf(line, sizeof line, "Load Passed Line %d (%s)\n", checkPoint, shown);
    else if (checkPoint == 0)
        std::snprintf(line, sizeof line, "Load Passed Code %d (%s)\n", code, shown);
    else
        return;
    WriteLogFile(line, 0, "LoadLog");
}

int32_t IsDemoProject(const char* path)
{
    if (!path)
        return 0;
    const std::string name = ZdNameOf(path);
    for (int32_t n = 1; n <= 10; ++n)
    {
        char key[32];
        std::snprintf(key, sizeof key, "ZEZPath_%d", n);
        std::string entry;
        if (!halmora::seams::App().configValue("DemoZEZ", key, entry) || entry.empty())
            continue;
        const DWORD a = GetFileAttributesA(entry.c_str());
        if (a != INVALID_FILE_ATTRIBUTES && !(a & FILE_ATTRIBUTE_DIRECTORY) &&
            strcasecmp(ZdNameOf(entry).c_str(), name.c_str()) == 0)
            return 1;
    }
    return 0;
}

int32_t WarnWaveProjectsOutsideFolder(ProjektInfo* projekt, int32_t oncePerProject, int32_t force)
{
    if (!projekt)
        return 0;
    const DWORD sw = oncePerProject ? kZdFlags6WarnOnSave : kZdFlags6WarnOnLoad;
    if (oncePerProject && (projekt->pi_DrawLock & kZdDrawLockOutsideWarned))
        return 0;
    if (!(ZdFlags6() & sw) && !force)
        return 0;
    const int32_t count = ZdCountWaveProjectsOutside(projekt);
    if (count == 0)
        return 0;
    char text[512];
    if (count == 1)
        std::snprintf(text, sizeof text, "%s",
                      GetProgramText(411, "Attention:  A wave project is stored outside of the project folder.\n\n"
                                          "For optimal data security it is recommended, to collect all audio data "
                                          "in one folder."));
    else
        std::snprintf(text, sizeof text,
                      "Attention:  %d wave projects are stored outside of the project folder.\n\nFor optimal data "
                      "security, collecting all audio data in one folder is recommended.",
                      count);
    if (oncePerProject)
        projekt->pi_DrawLock |= kZdDrawLockOutsideWarned;
    int32_t ask = 1;
    const int32_t first = ShowMessageDialogText(text, GetProgramText(1067, "&OK"), "Details", &ask, 0, nullptr);
    if (ask == 0)
        ZdSetFlags6(ZdFlags6() & ~sw);
    if (first)
        return 0;
    if (!halmora::seams::App().mainFrameWindow())
        return 0;
    ZdPostCommand(kCommandProjectStatus);
    return 1;
}

ProjektInfo* OpenZezFile(const char* path, int32_t legacyMode, int32_t addToRecentFiles, int32_t startEngine,
                         uint64_t options)
{
    if (!path || !*path || std::strlen(path) >= MAX_PATH)
        return nullptr;
    ZdLoadCount loading;
    WriteLoadLog(kLoadCheckStart, 1, path);
    // The files the project names are looked for relative to where it is now, not the copy read.
    BeginZezFileLocate(path);
    g_zdloadAborted = false;
    const std::string given = path;
    ZdKeepMonitoringDriver(options);

    // A project on a network share is read from a local copy; the lock stays on the share.
    const std::string copy = ZdNetworkCopy(given);
    const std::string reading = copy.empty() ? given : copy;
    auto dropCopy = [&copy]() {
        if (!copy.empty())
            DeleteFileA(copy.c_str());
    };
    char name[MAX_PATH];
    std::snprintf(name, sizeof name, "%s", reading.c_str());
    HMMIO file = mmioOpenA(name, nullptr, MMIO_READ | MMIO_DENYNONE);
    if (!file)
    {
        if (!(options & LOAD_QUIET_OPEN))
        {
            char text[MAX_PATH + 64];
            const DWORD a = GetFileAttributesA(given.c_str());
            std::snprintf(text, sizeof text,
                          a == INVALID_FILE_ATTRIBUTES ? "The file:\n%s\ndoesn't exist." : "Can't open File\n %s\n",
                          given.c_str());
            MessageBoxText(text, 0);
        }
        WriteLoadLog(kLoadCheckCannotOpen, 0, path);
        dropCopy();
        return nullptr;
    }
    const int type = CheckFile(file, name, 1, 0, 0);
    if (type != FT_PROJECT && type != FT_LEGACY_PROJECT && type != FT_ZEZ1 && type != FT_ZEZ2 && type != FT_ZEZ3)
    {
        MessageBoxText(GetProgramText(21270, "Wrong file format!"), 0);
        if (file)
            mmioClose(file, 0);
        WriteLoadLog(kLoadCheckWrongFormat, 0, path);
        dropCopy();
        return nullptr;
    }

    HANDLE lock = INVALID_HANDLE_VALUE;
    if (!(options & (LOAD_NO_DRIVER | LOAD_NO_LOCK_FILE)))
    {
        int cancelled = 0;
        std::string lockPath;
        lock = LockProjectFile(given.c_str(), &lockPath, 1, &cancelled, options);
        if (cancelled)
        {
            WriteLoadLog(kLoadCheckCancelledAtLock, 0, path);
            if (file)
                mmioClose(file, 0);
            dropCopy();
            return nullptr;
        }
    }

    ProjektInfo* projekt = nullptr;
    if (type == FT_PROJECT)
    {
        if (file)
            mmioClose(file, 0);
        file = nullptr;
        WriteLoadLog(kLoadCheckRiffProject, 1, path);
        options |= LOAD_OPENED_AS_DOCUMENT;
        ZezLoadResult result{};
        projekt = LoadZez(name, options, &result);
        if (result.status == ZEZ_LOAD_CANCELLED)
        {
            WriteLoadLog(kLoadCheckAborted, 0, path);
            // The half-built project takes the lock and gives it back as it closes.
            if (projekt)
            {
                AdoptProjectLock(projekt, lock);
                lock = nullptr;
                CloseProjekt(projekt, 0);
            }
            g_zdloadAborted = true;
            ReleaseLockHandle(lock);
            dropCopy();
            return nullptr;
        }
        if (projekt && startEngine)
        {
            WriteLoadLog(kLoadCheckEngineStart, 1, path);
            ZdStartEngineFor(projekt, options);
        }
    }
    else if (file)
    {
        projekt = type == FT_LEGACY_PROJECT ? LoadLegacyPlayList(file, name, legacyMode)
                                            : LoadLegacyZez(file, name, legacyMode);
        mmioClose(file, 0);
        file = nullptr;
    }

    if (projekt)
    {
        WriteLoadLog(kLoadCheckFinishing, 1, path);
        AdoptProjectLock(projekt, lock);
        lock = nullptr;
        if (!copy.empty())
        {
            // The project is the one on the share, not its local copy.
            const std::string folder = ZdFolderOf(given);
            std::snprintf(projekt->pi_Folder, sizeof projekt->pi_Folder, "%s", folder.c_str());
            std::snprintf(projekt->pi_Name, sizeof projekt->pi_Name, "%s", ZdNameOf(given).c_str());
        }
        // A project that belongs to a database link is reached through the link, not the list.
        if (addToRecentFiles && !projekt->pi_BroadcastLink)
            halmora::seams::App().addToRecentFiles(given.c_str());
        if (!(options & LOAD_BACKGROUND))
        {
            SetCurrentProject(projekt);
            // The open meters follow the project just opened.
            halmora::seams::Metering().rebindMeteringTrack(projekt, true);
        }
        loading.Leave();
        NotifyProjectChanged(projekt, nullptr, NotifyType::Contents, static_cast<NotifySource>(0));
        ZdTellMovedProject(projekt, given.c_str(), options | (GetZezLocateSummary().options & LOCATE_MOVED_REFERENCES));
        if (options & LOAD_WARN_OUTSIDE_FOLDER)
            WarnWaveProjectsOutsideFolder(projekt, 0, 0);
    }
    else
    {
        // A reader that failed before a project existed: the lock it took belongs to nobody and
        // must not keep the file locked against the next open.
        ReleaseLockHandle(lock);
    }
    dropCopy();

    if (!(options & LOAD_NO_USAGE_EVENT_MASK) && projekt)
        halmora::model::RecordUsageEvent("ZEZ loaded without Comparisonics.fct");
    if (TakeAutoSaveOffer())
        ZdPostCommand(kCommandProjectAutoSave);
    return projekt;
}
