// Saving projects in place and under a new name.
#include "projectio/ProjectSave.h"

#include "model/base/ChangeChannel.h"
#include "model/base/ExecListOps.h"
#include "model/base/ModelHooks.h"
#include "model/base/Prompts.h"
#include "model/base/SettingsTable.h"
#include "model/program/Notifications.h"
#include "model/program/TempFolder.h"
#include "model/projectfiles/ProjectRename.h"
#include "model/projects/ProjektNames.h"
#include "model/records/PlayListEntry.h"
#include "model/records/ProjectStore.h"
#include "model/records/SampleInfo.h"
#include "model/records/SiExtension.h"
#include "model/seams/ArrangerServices.h"
#include "model/seams/BatchServices.h"
#include "model/seams/EditServices.h"
#include "model/seams/MidiServices.h"
#include "model/seams/TracksServices.h"
#include "model/store/FileLayer.h"
#include "model/store/FileNames.h"
#include "model/store/PagedMemory.h"
#include "model/store/SafeSave.h"
#include "model/waveviews/WaveView.h"
#include "osal/LogWriter.h"
#include "osal/ProgramText.h"
#include "osal/seams/AppServices.h"
#include "osal/seams/CommandsServices.h"
#include "platform/files/DurableSync.h"
#include "platform/files/FileApi.h"
#include "platform/files/Mmio.h"
#include "platform/files/Volumes.h"
#include "projectio/ProjectLock.h"
#include "projectio/ProjectLookup.h"
#include "projectio/WaveExport.h"
#include "projectio/WaveProjectFile.h"
#include "projectio/ZezDocument.h"
#include "projectio/ZezFile.h"

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <strings.h>
#include <vector>
#include <unistd.h>

namespace
{
constexpr int32_t kPsSettingNetworkFileCaching = 254;
constexpr size_t kPsMaxSavePath = 256;
constexpr NotifyType kPsNotifyAboutToSave = NotifyType::AboutToSave;
constexpr NotifyType kPsNotifyProjectRenamed = NotifyType::Name;
bool g_pspathSizeShown = false;

std::string PsProjectPath(const ProjektInfo* projekt)
{
    std::string path = projekt->pi_Folder;
    if (!path.empty() && path.back() != '/')
        path += '/';
    return path + projekt->pi_Name;
}

std::string PsFolderOf(const std::string& path)
{
    const size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

std::string PsNameOf(const std::string& path)
{
    const size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string PsWithExtension(const std::string& path, const char* extension)
{
    const size_t slash = path.find_last_of('/');
    const size_t dot = path.find_last_of('.');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash))
        return path + extension;
    return path.substr(0, dot) + extension;
}

bool PsFolderWritable(const std::string& folder) { return !folder.empty() && ::access(folder.c_str(), W_OK) == 0; }

bool PsFileExists(const std::string& path)
{
    const DWORD a = GetFileAttributesA(path.c_str());
    return a != INVALID_FILE_ATTRIBUTES && !(a & FILE_ATTRIBUTE_DIRECTORY);
}

// Objects play a project never written that must be saved first; false when that fails.
bool PsSaveUnwrittenSources(ProjektInfo* projekt, int32_t interactive)
{
    for (ListNode* t = GetHead(&projekt->pi_Tracks); t; t = GetSucc(t))
        for (ListNode* o = GetHead(&static_cast<SampleInfo*>(t)->si_Objects); o; o = GetSucc(o))
        {
            auto* object = static_cast<PlayListEntry*>(o);
            ProjektInfo* source = object->ple_SI ? object->ple_SI->si_Projekt : nullptr;
            if (!source || source->pi_Named || source->pi_Kind != PI_KIND_WAVE || !(source->pi_Flags & PI_F_RAM) ||
                object->ple_MidiProjekt)
                continue;
            if (!interactive || !SaveProjektCommand(source))
                return false;
        }
    return true;
}

// No wave project open and objects without any source: in an interactive save the user
// confirms a save whose file references would all be empty. A save without a user (closing,
// auto-save, complete save) goes on: the references of files that were missing at load time
// are kept with the project, so refusing here could only lose the user's work.
bool PsConfirmEmptyReferences(ProjektInfo* projekt, int32_t interactive)
{
    if (!interactive || !g_ProjectStore || g_ProjectStore->sb_Projekts.cl_Count > 0)
        return true;
    bool objects = false;
    for (ListNode* t = GetHead(&projekt->pi_Tracks); t && !objects; t = GetSucc(t))
        for (ListNode* o = GetHead(&static_cast<SampleInfo*>(t)->si_Objects); o; o = GetSucc(o))
        {
            if (static_cast<PlayListEntry*>(o)->ple_MidiProjekt)
                return true;
            objects = true;
        }
    if (!objects)
        return true;
    return ShowMessageDialogText("No physical project is loaded in ZEZ !\nAll file references are empty !\n\nWould you "
                                 "continue saving?",
                                 GetProgramText(21247, "C&ontinue"), GetProgramText(21368, "&Cancel"), nullptr, 0,
                                 nullptr) != 0;
}

// The user is told the file cannot be created (and the log keeps it); reason: the system's
// word for it, or none.
void PsCannotCreate(const std::string& path, const char* reason = nullptr)
{
    char text[MAX_PATH + 160];
    std::snprintf(text, sizeof text, "Can't create the file:\n%s\n\nPlease check write access for this directory.%s%s%s",
                  path.c_str(), reason ? "\n(" : "", reason ? reason : "", reason ? ")" : "");
    halmora::model::Hooks().writeLog(text, 0);
    halmora::model::Hooks().messageBox(text);
}

// The folder a save as chose takes the new file; otherwise the user is told why (a missing
// folder, no permission, a read-only disk) and nothing is written.
bool PsChosenFolderWritable(const std::string& path)
{
    const std::string folder = PsFolderOf(path);
    if (PsFolderWritable(folder))
        return true;
    PsCannotCreate(path, std::strerror(folder.empty() ? ENOENT : errno));
    return false;
}

// A project on a network share is written in the local temporary folder first; the finished
// file then goes to the share through the safe save (its "~" file flushed there and renamed
// over the project file), so the share never holds a half-copied project file.
int32_t PsSaveThroughLocalCopy(ProjektInfo* projekt, const std::string& path, DWORD flags)
{
    std::string local = GetTempFolder() ? GetTempFolder() : "";
    if (local.empty())
        return SaveZezFile(projekt, path.c_str(), flags);
    if (local.back() != '/')
        local += '/';
    local += PsNameOf(path);
    if (!SaveZezFile(projekt, local.c_str(), flags))
        return 0;
    SafeSaveSteps steps;
    steps.write = [&](const char* temporary) { return CopyFileA(local.c_str(), temporary, FALSE) != FALSE; };
    steps.beforeReplace = [&](const char* temporary)
    { return MoveProjectLockToNewFile(projekt, temporary, path.c_str()); };
    const int32_t saved = SaveFileSafely(path.c_str(), steps);
    DeleteFileA(local.c_str());
    return saved ? 1 : 0;
}

// The name a save as writes differs from the one chosen (a RAM wave project is a ".rap", a
// virtual project a ".ZEZ"): the user is shown it first. True to go on.
bool PsAskSaveUnderProjectName(const std::string& path)
{
    char text[MAX_PATH + 96];
    std::snprintf(text, sizeof text, "The project is saved as\n%s", path.c_str());
    return ShowMessageDialogText(text, GetProgramText(1067, "&OK"), GetProgramText(21368, "&Cancel"), nullptr, 0,
                                 nullptr)
           == 1;
}

// After a save under the project's own name the project holds the lock of that file: a lock of
// another file (the name before a save as) is let go only once the new one is taken.
void PsHoldLockOf(ProjektInfo* projekt, const std::string& path)
{
    if (LockedProjectPath(projekt) == path)
        return;
    HANDLE lock = LockProjectFile(path.c_str(), nullptr, 0, nullptr, 0);
    if (lock && lock != INVALID_HANDLE_VALUE)
        AdoptProjectLock(projekt, lock);
}

// The open project (multitrack or wave) whose file is the path, other than `self`.
ProjektInfo* PsOpenProjektByPath(const std::string& path, ProjektInfo* self)
{
    if (!g_ProjectStore)
        return nullptr;
    for (CountedList* list : {&g_ProjectStore->sb_PLProjekts, &g_ProjectStore->sb_Projekts})
        for (ListNode* n = GetHead(&list->cl_List); n; n = GetSucc(n))
        {
            auto* p = static_cast<ProjektInfo*>(n);
            if (p != self && p->pi_Name[0] && strcasecmp(PsProjectPath(p).c_str(), path.c_str()) == 0)
                return p;
        }
    return nullptr;
}

bool PsKnownExtension(const std::string& name)
{
    static const char* const known[] = {".zez", ".wav", ".mix", ".trk", ".mtrk", ".obj", ".edl", ".hdp",
                                        ".rap", ".mp3", ".aif", ".aiff", ".flac", ".ogg", ".mid", ".m3u",
                                        ".cue", ".tav", ".tavx", ".wma", ".mp4", ".m4a", ".bwf"};
    const size_t dot = name.find_last_of('.');
    if (dot == std::string::npos)
        return true;
    for (const char* e : known)
        if (strcasecmp(name.c_str() + dot, e) == 0)
            return true;
    return false;
}

void PsCopyNotesFile(const std::string& from, const std::string& to)
{
    if (!PsFileExists(from) || strcasecmp(from.c_str(), to.c_str()) == 0)
        return;
    SafeSaveSteps steps;
    steps.write = [&](const char* temporary) { return CopyFileA(from.c_str(), temporary, FALSE) != FALSE; };
    SaveFileSafely(to.c_str(), steps);
}

constexpr DWORD kPsStorageNoSaveAs = 0x10 | 0x8000; // wave projects that cannot take another name
constexpr DWORD kPsSaveNoDatabaseNotice = SAVE_TEMPLATE | SAVE_ASK_REPLACE | 0x40 | 0x100;

std::string PsTitleOf(const std::string& path) { return PsWithExtension(PsNameOf(path), ""); }

// A multitrack project that stands for a wave file being edited (or a save asked to go that way).
bool PsIsWaveEditing(const ProjektInfo* projekt, DWORD flags)
{
    return projekt->pi_Kind == PI_KIND_ZEZ && ((projekt->pi_Flags & PI_F_WAVE_VIEW) || (flags & SAVE_WAVE_EDITING));
}

// The project's link belongs to a database; its linked path in `path` when asked.
bool PsBelongsToDatabase(const ProjektInfo* projekt, std::string* path)
{
    if (!projekt->pi_BroadcastLink)
        return false;
    std::string linked;
    if (!halmora::seams::Batch().databaseLinkPath(projekt, linked))
        return false;
    if (path)
        *path = linked;
    return true;
}

void PsDissolveDatabaseLink(ProjektInfo* projekt)
{
    if (!projekt->pi_BroadcastLink)
        return;
    halmora::seams::Batch().dropBroadcastLink(projekt);
    projekt->pi_BroadcastLink = nullptr;
}

// A project of a database saved outside the database's folder leaves the database: the user
// agrees first. False when the user refused (the save does not happen).
bool PsLeaveDatabaseOutsideItsFolder(ProjektInfo* projekt, int32_t automatic)
{
    std::string linked;
    if (automatic || !PsBelongsToDatabase(projekt, &linked))
        return true;
    const std::string linkFolder = PsFolderOf(linked);
    if (strncasecmp(projekt->pi_Folder, linkFolder.c_str(), linkFolder.size()) == 0)
        return true;
    if (!ShowMessageDialogText(GetProgramText(2455, "Attention, this action will dissolve the database link of this "
                                                    "project.\nWould you like to proceed ?"),
                               GetProgramText(1067, "&OK"), GetProgramText(21368, "&Cancel"), nullptr, 0, nullptr))
        return false;
    char line[2 * MAX_PATH + 96];
    std::snprintf(line, sizeof line, "SaveZEZ in extern path - remove diralink - SaveZEZ: %s  DiraProject: %s",
                  projekt->pi_Folder, linked.c_str());
    WriteLogFile(line, 0, "dira");
    PsDissolveDatabaseLink(projekt);
    return true;
}

// Writes a wave project's own file through the safe save: the ".HDP" of a disk project (its
// pages first), the ".rap" of a RAM project with its audio. The old file stays until the new
// one is complete and flushed.
int32_t PsWriteWaveProjektFile(ProjektInfo* wave, const std::string& path, int32_t forced)
{
    const bool disk = (wave->pi_SampleFlags & NPS_HARD_DISK) != 0;
    // An unchanged read-only disk project counts as written: its file is not touched.
    if (disk && !forced && WriteHdpFile(wave, path.c_str(), nullptr, 0) == 1)
        return 1;
    if (disk)
        WriteAllPagesForProjekt(wave);
    SafeSaveSteps steps;
    steps.write = [&](const char* temporary)
    {
        char name[MAX_PATH + 1];
        std::snprintf(name, sizeof name, "%s", temporary);
        HMMIO file = mmioOpenA(name, nullptr, MMIO_CREATE | MMIO_READWRITE | MMIO_EXCLUSIVE);
        if (!file)
            return false;
        const int written = disk ? WriteHdpFile(wave, path.c_str(), file, forced) : WriteRapFile(wave, path.c_str(), file);
        const DWORD error = GetLastError();
        const bool closed = mmioClose(file, 0) == MMSYSERR_NOERROR;
        if (!written && closed)
            SetLastError(error);
        return written && closed;
    };
    return SaveFileSafely(path.c_str(), steps) ? 1 : 0;
}

// The wave projects recorded for a multitrack project never written: those its objects play
// whose names begin with its title.
std::vector<ProjektInfo*> PsRecordedWaves(ProjektInfo* zez)
{
    std::vector<ProjektInfo*> waves;
    const std::string title = PsTitleOf(zez->pi_Name);
    if (!g_ProjectStore || title.empty())
        return waves;
    for (ListNode* n = GetHead(&g_ProjectStore->sb_Projekts.cl_List); n; n = GetSucc(n))
    {
        auto* wave = static_cast<ProjektInfo*>(n);
        if (strncasecmp(wave->pi_Name, title.c_str(), title.size()) == 0 && IsSampleUsedInProjekt(zez, wave))
            waves.push_back(wave);
    }
    return waves;
}

std::string PsRecordedWaveTarget(const ProjektInfo* wave, size_t oldTitleLength, const std::string& newTitle)
{
    std::string target = wave->pi_Folder;
    if (!target.empty() && target.back() != '/')
        target += '/';
    return target + newTitle + (wave->pi_Name + oldTitleLength);
}

bool PsAskOverwrite(UINT textId, const char* fallback, const char* oldPath, const char* newPath)
{
    char text[3 * MAX_PATH];
    std::snprintf(text, sizeof text, GetProgramText(textId, fallback), oldPath, newPath);
    return ShowMessageDialogText(text, GetProgramText(333, "Overwrite"), GetProgramText(21368, "&Cancel"), nullptr, 0,
                                 nullptr) != 0;
}
} // namespace

int32_t RemoveProjectSaveLeftover(const char* projectPath)
{
    if (!projectPath || !*projectPath || std::strlen(projectPath) >= MAX_PATH)
        return 0;
    const std::string path(projectPath);
    const std::string leftover = SafeSaveTemporaryName(path);
    const DWORD attributes = GetFileAttributesA(leftover.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY))
        return 0;
    // A save in progress in another program holds the project's lock file; a project open here
    // may be saving right now.
    if (PsOpenProjektByPath(path, nullptr) || PsFileExists(ProjectLockPath(projectPath)))
        return 0;
    return DeleteFileA(leftover.c_str()) ? 1 : 0;
}

bool HasCopyTimeStamp(const std::string& title)
{
    const size_t n = title.size();
    return n > 20 && title[n - 20] == '_' && std::isdigit(static_cast<unsigned char>(title[n - 19])) &&
           title[n - 3] == '-';
}

std::string StampedTitle(const std::string& title, const std::tm& when)
{
    std::string base = HasCopyTimeStamp(title) ? title.substr(0, title.size() - 20) : title;
    char stamp[32];
    std::snprintf(stamp, sizeof stamp, "_%04d-%02d-%02d_%02d-%02d-%02d", when.tm_year + 1900, when.tm_mon + 1,
                  when.tm_mday, when.tm_hour, when.tm_min, when.tm_sec);
    return base + stamp;
}

void WriteProjektNotesFile(ProjektInfo* projekt)
{
    if (!projekt || !projekt->pi_Name[0])
        return;
    const std::string folder = projekt->pi_Folder;
    if (!folder.empty() && GetDriveTypeA(folder.c_str()) == DRIVE_CDROM)
        return;
    const std::string notes = PsWithExtension(PsProjectPath(projekt), ".ASC");
    const char* text = projekt->pi_Comment;
    if (!text || !*text)
    {
        if (PsFileExists(notes))
            DeleteFileA(notes.c_str());
        return;
    }
    SaveBytesSafely(notes.c_str(), text, std::strlen(text));
}

int32_t SavePlayListProjekt(ProjektInfo* projekt, int32_t interactive, int32_t writeDescription, DWORD flags)
{
    if (!projekt || projekt->pi_Kind != PI_KIND_ZEZ)
    {
        if (interactive)
            MessageBoxText(GetProgramText(21226, "Only with physical projects possible!"), 0);
        return 0;
    }
    if (!PsConfirmEmptyReferences(projekt, interactive) || !PsSaveUnwrittenSources(projekt, interactive))
        return 0;
    if (writeDescription && projekt->pi_BroadcastLink)
        halmora::seams::Batch().writeProjectDescription(projekt);
    WriteProjektNotesFile(projekt);
    const std::string path = PsProjectPath(projekt);
    if (!projekt->pi_Name[0] || path.size() > kPsMaxSavePath)
    {
        char line[MAX_PATH + 64];
        std::snprintf(line, sizeof line, "PathSizeError-SavePlayListProjekt  %s", path.c_str());
        halmora::model::Hooks().writeLog(line, 0);
        if (!g_pspathSizeShown)
            MessageBoxText(line, 0);
        g_pspathSizeShown = true;
        return 0;
    }
    if (!PsFolderWritable(PsFolderOf(path)))
    {
        char line[MAX_PATH + 64];
        std::snprintf(line, sizeof line, "Save Project - Admin WriteAccess failed  %s", path.c_str());
        halmora::model::Hooks().writeLog(line, 0);
        return 0;
    }
    const bool viaLocal = IsSettingsTableLoaded() && GetFactorSetting(kPsSettingNetworkFileCaching) &&
                          GetDriveTypeA(PsFolderOf(path).c_str()) == DRIVE_REMOTE;
    const int32_t ok = viaLocal ? PsSaveThroughLocalCopy(projekt, path, flags) : SaveZezFile(projekt, path.c_str(), flags);
    if (ok)
    {
        projekt->pi_Named = 1;
        if (!(flags & (SAVE_KEEP_CHANGED | SAVE_TEMPLATE)))
            PsHoldLockOf(projekt, path);
    }
    return ok;
}

int32_t SaveProjekt(ProjektInfo* projekt, int32_t interactive, int32_t addToRecent, int32_t automatic, DWORD flags)
{
    if (!projekt)
        return 0;
    int32_t ok = 0;
    if (projekt->pi_Kind == PI_KIND_WAVE)
    {
        // A wave project opened read-only never writes its files (closing it saves otherwise).
        if (projekt->pi_Flags & PI_F_READ_ONLY)
            return 0;
        // A wave project kept as a plain wave file (project flag 0x100) writes that file;
        // the others write their wave-project file.
        char path[MAX_PATH];
        JoinPath(projekt->pi_Folder, projekt->pi_Name, path);
        // Never over a file the project itself reads its samples from: its pages are written
        // in place instead.
        bool ownChannelFile = false;
        for (ListNode* n = GetHead(&projekt->pi_Tracks); n; n = GetSucc(n))
        {
            const auto* track = static_cast<const SampleInfo*>(n);
            ownChannelFile |= track->si_Extension && strcasecmp(track->si_Extension->ext_FileName, path) == 0;
        }
        if ((projekt->pi_Flags & PI_F_PLAIN_WAVE) && !ownChannelFile)
        {
            WriteAllPagesForProjekt(projekt);
            ok = WriteWaveProjektWave(path, projekt, 0);
        }
        else if (projekt->pi_Flags & PI_F_PLAIN_WAVE)
        {
            WriteAllPagesForProjekt(projekt);
            ok = 1;
        }
        else
            ok = SaveWaveProjekt(projekt, flags);
    }
    else if (PsIsWaveEditing(projekt, flags))
    {
        // A changed edit is rendered into the wave file it stands for; an unchanged one hands
        // its markers, ranges and disc data to the wave project, which is committed.
        if (projekt->pi_Changes)
            ok = ApplyWaveView(projekt, nullptr, 0);
        else
        {
            SyncWaveViewProjekt(projekt);
            ok = GetLinkedProjekt(projekt) ? 1 : 0;
        }
    }
    else if (projekt->pi_Kind == PI_KIND_ZEZ)
    {
        if (!PsLeaveDatabaseOutsideItsFolder(projekt, automatic))
            return 0;
        ok = SavePlayListProjekt(projekt, interactive, 1, flags);
        if (ok && !automatic && WarnWaveProjectsOutsideFolder(projekt, 1, 0))
            return 0; // written; the user went to the project status window
    }
    if (!ok)
        return 0;

    bool recent = addToRecent != 0;
    if (projekt->pi_BroadcastLink)
    {
        if (projekt->pi_Kind == PI_KIND_WAVE || PsIsWaveEditing(projekt, flags))
            recent = false;
        if (PsBelongsToDatabase(projekt, nullptr))
        {
            recent = false;
            if (!automatic && !(flags & kPsSaveNoDatabaseNotice) && !(projekt->pi_PathFlags & PI_P_CLOSING))
                halmora::seams::Batch().databaseProjectSaved(projekt);
        }
    }
    if (recent)
        halmora::seams::App().addToRecentFiles(PsProjectPath(projekt).c_str());
    if (!(flags & SAVE_KEEP_CHANGED))
        projekt->pi_Changes = 0;
    return 1;
}

int32_t SaveProjektCommand(ProjektInfo* projekt)
{
    if (!projekt)
        return 0;
    NotifyProjectChanged(projekt, nullptr, kPsNotifyAboutToSave, 0);
    bool readOnlyWave = false;
    if (PsIsWaveEditing(projekt, 0))
    {
        const DWORD a = GetFileAttributesA(PsProjectPath(projekt).c_str());
        readOnlyWave = a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_READONLY);
    }
    if (!projekt->pi_Named || !projekt->pi_Name[0] || !PsFolderWritable(projekt->pi_Folder) || readOnlyWave)
        return SaveProjektAs(projekt, 1, nullptr, nullptr, 0, nullptr, nullptr);
    return SaveProjekt(projekt, 1, 1, 0, 0);
}

int32_t SaveProjektAs(ProjektInfo* projekt, int32_t addToRecent, const char* startPath, const char* suffix,
                      DWORD saveAsFlags, char* outputPath, HWND /*owner*/)
{
    if (!projekt || (projekt->pi_Kind != PI_KIND_WAVE && projekt->pi_Kind != PI_KIND_ZEZ))
        return 0;
    const bool wave = projekt->pi_Kind == PI_KIND_WAVE;
    if (wave && (projekt->pi_SampleFlags & kPsStorageNoSaveAs))
        return 0;
    const bool waveEditing = PsIsWaveEditing(projekt, saveAsFlags);
    std::string folder = projekt->pi_Folder;
    std::string name = startPath && *startPath ? PsNameOf(startPath) : std::string(projekt->pi_Name);
    if (startPath && *startPath && !PsFolderOf(startPath).empty())
        folder = PsFolderOf(startPath);
    if (!PsFolderWritable(folder))
    {
        folder = halmora::seams::Commands().defaultWritableFolder(folder.c_str());
    }

    // The dialog's filter and the name it starts with, by the kind of project.
    std::string filter = GetProgramText(21429, "Virtual Projects (*.zez)|*.zez|All Files (*.*)|*.*||");
    bool dialog = !(saveAsFlags & SAVEAS_NO_DIALOG);
    if (wave)
    {
        dialog = true;
        if (projekt->pi_SampleFlags & NPS_HARD_DISK)
        {
            const std::string extension = PsNameOf(name).find('.') != std::string::npos
                                              ? name.substr(name.find_last_of('.') + 1)
                                              : std::string("wav");
            filter = extension + " files (*." + extension + ")|*." + extension + "|All Files (*.*)|*.*||";
        }
        else if (projekt->pi_Flags & PI_F_PLAIN_WAVE)
            filter = GetProgramText(21265, "Wave files (*.wav)|*.wav|All Files (*.*)|*.*||");
        else if (projekt->pi_SampleFlags & NPS_MIDI)
            filter = GetProgramText(361, "MIDI Files (*.mid)|*.mid|All Files (*.*)|*.*||");
        else
        {
            filter = GetProgramText(21263, "RAM-Wave-Projects (*.rap)|*.rap|All Files (*.*)|*.*||");
            name = PsWithExtension(name, ".rap");
        }
    }
    else
    {
        if (saveAsFlags & (SAVEAS_COPY | SAVEAS_NO_DIALOG))
        {
            const std::time_t now = std::time(nullptr);
            std::tm local{};
            localtime_r(&now, &local);
            const std::string ext = name.find('.') != std::string::npos ? name.substr(name.find_last_of('.')) : "";
            name = StampedTitle(name.substr(0, name.size() - ext.size()), local) + ext;
        }
        if (waveEditing)
        {
            dialog = true;
            filter = GetProgramText(21265, "Wave files (*.wav)|*.wav|All Files (*.*)|*.*||");
        }
        else if (dialog)
            name = PsWithExtension(name.empty() ? std::string("Project") : name, ".ZEZ");
    }
    if (name.empty())
        name = "Project";
    std::string chosen = folder + (folder.empty() || folder.back() == '/' ? "" : "/") + name;
    if (dialog)
    {
        char dialogFolder[MAX_PATH];
        char dialogName[MAX_PATH];
        char result[MAX_PATH] = {};
        std::snprintf(dialogFolder, sizeof dialogFolder, "%s", folder.c_str());
        std::snprintf(dialogName, sizeof dialogName, "%s", name.c_str());
        if (!FileRequester(21293, dialogFolder, dialogName, filter.c_str(), kFileRequestSave, nullptr, result, nullptr,
                           nullptr))
            return 0;
        if (*result)
            chosen = result;
    }
    if (!PsChosenFolderWritable(chosen))
        return 0;
    if (suffix && *suffix)
    {
        const std::string title = PsWithExtension(PsNameOf(chosen), "");
        if (title.find(suffix) == std::string::npos)
            chosen = PsFolderOf(chosen) + title + suffix + PsNameOf(chosen).substr(title.size());
    }
    std::string renamed;
    if (wave)
    {
        if (projekt->pi_SampleFlags & NPS_MIDI)
        {
            // A MIDI file project is written at once as the MIDI file under the new name.
            if (projekt->pi_Tempo <= 0.0)
                projekt->pi_Tempo = 120.0;
            return halmora::seams::Midi().exportMidiFile(projekt, chosen.c_str()) ? 1 : 0;
        }
        // A plain wave file keeps the wave extension the user chose: it is a file other
        // programs read.
        if (projekt->pi_SampleFlags & NPS_HARD_DISK)
            chosen = PsWithExtension(chosen, ".HDP");
        else if (!(projekt->pi_Flags & PI_F_PLAIN_WAVE))
            renamed = PsWithExtension(chosen, ".rap");
    }
    else if (waveEditing)
        chosen = PsWithExtension(chosen, PsNameOf(projekt->pi_Name).find('.') != std::string::npos
                                             ? std::string(projekt->pi_Name).substr(std::string(projekt->pi_Name).find_last_of('.')).c_str()
                                             : ".wav");
    else if (PsKnownExtension(PsNameOf(chosen)))
        renamed = PsWithExtension(chosen, ".ZEZ");
    if (!renamed.empty())
    {
        // The project's own kind of file is written, not the one named in the dialog: a name
        // typed with another extension is shown as it will be written before anything is.
        const bool otherExtension = PsNameOf(chosen).find('.') != std::string::npos
                                    && strcasecmp(renamed.c_str(), chosen.c_str()) != 0;
        if (dialog && otherExtension && !PsAskSaveUnderProjectName(renamed))
            return 0;
        chosen = renamed;
    }

    return SaveProjektUnder(projekt, chosen.c_str(), addToRecent, saveAsFlags, outputPath);
}

int32_t SaveProjektUnder(ProjektInfo* projekt, const char* path, int32_t addToRecent, DWORD saveAsFlags,
                         char* outputPath)
{
    if (!projekt || !path || !*path)
        return 0;
    const std::string chosen = path;
    const std::string current = PsProjectPath(projekt);
    if (strcasecmp(chosen.c_str(), current.c_str()) != 0 && PsOpenProjektByPath(chosen, projekt))
    {
        char text[MAX_PATH + 128];
        std::snprintf(text, sizeof text, "%s\n\n%s", chosen.c_str(),
                      GetProgramText(21384, "This project is still in use and can't be deleted !"));
        MessageBoxText(text, 0);
        return 0;
    }
    // A disk wave project is written as its wave file beside the new name's project file: an
    // existing wave file of that name is asked about too.
    std::string existing = chosen;
    if (projekt->pi_Kind == PI_KIND_WAVE && (projekt->pi_SampleFlags & NPS_HARD_DISK) && !PsFileExists(existing))
    {
        const std::string own = GetProjektFileName(projekt, 0, 0);
        const size_t dot = PsNameOf(own).find_last_of('.');
        if (dot != std::string::npos)
            existing = PsWithExtension(chosen, PsNameOf(own).substr(dot).c_str());
    }
    if (PsFileExists(existing) && strcasecmp(chosen.c_str(), current.c_str()) != 0)
    {
        char text[MAX_PATH + 64];
        std::snprintf(text, sizeof text, "The project\n%s\nalready exists!", existing.c_str());
        if (!ShowMessageDialogText(text, GetProgramText(333, "Overwrite"), GetProgramText(21368, "&Cancel"), nullptr, 0,
                                   nullptr))
            return 0;
    }
    if (PsFolderOf(chosen).size() >= sizeof projekt->pi_Folder || PsNameOf(chosen).size() >= sizeof projekt->pi_Name)
        return 0;
    const bool copy = (saveAsFlags & SAVEAS_COPY) != 0;

    // A wave-editing project writes the wave file it stands for under the new name.
    if (PsIsWaveEditing(projekt, saveAsFlags))
    {
        const LONG named = projekt->pi_Named;
        projekt->pi_Named = 1;
        const int32_t ok = ApplyWaveView(projekt, chosen.c_str(), copy ? 1 : 0);
        if (!ok)
            projekt->pi_Named = named;
        if (ok && outputPath)
            std::snprintf(outputPath, MAX_PATH, "%s", chosen.c_str());
        return ok;
    }
    // A disk wave project is copied into a new wave project at the new path.
    if (projekt->pi_Kind == PI_KIND_WAVE && (projekt->pi_SampleFlags & NPS_HARD_DISK))
    {
        ProjektInfo* written = halmora::seams::Edit().writeWaveProjektCopy(nullptr, projekt, chosen.c_str());
        if (!written)
            return 0;
        if (outputPath)
            std::snprintf(outputPath, MAX_PATH, "%s", GetProjektFileName(written, 0, 0));
        RefreshZezsUsingSample(projekt, 1);
        NotifyProjectChanged(projekt, nullptr, kPsNotifyProjectRenamed, 0);
        return 1;
    }

    // The companions of the project take the new name first (not for a copy or a template).
    const bool renameCompanions = !(saveAsFlags & (SAVEAS_TEMPLATE | SAVEAS_COPY));
    if (renameCompanions)
    {
        if (!RenameProjektCompanionFiles(projekt, chosen.c_str()))
            return 0;
        halmora::model::PostChange(
            halmora::model::Change::OfView(projekt, halmora::model::kViewWindow, nullptr, 0, 1));
    }
    // Track record names follow the project's title in the naming modes that use it; a copy
    // (and a failed save) puts the project's own names back afterwards.
    const int32_t naming = projekt->pi_Kind == PI_KIND_ZEZ ? halmora::seams::Tracks().trackFileNamingMode() : -1;
    const bool rebuildNames = naming == 0 || naming == 5 || naming == 6;
    std::vector<std::string> recordNames;
    for (ListNode* t = GetHead(&projekt->pi_Tracks); t && rebuildNames; t = GetSucc(t))
        recordNames.emplace_back(static_cast<SampleInfo*>(t)->si_RecordName);

    const std::string oldNotes = PsWithExtension(current, ".ASC");
    const std::string newNotes = PsWithExtension(chosen, ".ASC");
    char oldFolder[MAX_PATH];
    char oldName[MAX_PATH];
    std::memcpy(oldFolder, projekt->pi_Folder, sizeof oldFolder);
    std::memcpy(oldName, projekt->pi_Name, sizeof oldName);
    const LONG oldNamed = projekt->pi_Named;
    std::snprintf(projekt->pi_Folder, sizeof projekt->pi_Folder, "%s", PsFolderOf(chosen).c_str());
    std::snprintf(projekt->pi_Name, sizeof projekt->pi_Name, "%s", PsNameOf(chosen).c_str());
    if (rebuildNames)
        halmora::seams::Tracks().buildTrackFileName(projekt, nullptr);
    // A project that takes a new name leaves its database (a copy stays in it).
    if (!copy && !(saveAsFlags & SAVEAS_TEMPLATE))
        PsDissolveDatabaseLink(projekt);
    projekt->pi_Named = 1;
    const int32_t saved = SaveProjekt(projekt, 1, addToRecent, 0, saveAsFlags & ~SAVEAS_NO_DIALOG);
    // A copy keeps referring to the project's own file; a failed save puts the old name back
    // too (and the companions that took the new one), so the project is not left named after a
    // file that was never written.
    if (!saved && renameCompanions)
    {
        projekt->pi_Named = oldNamed;
        RenameProjektCompanionFiles(projekt, current.c_str());
    }
    if (copy || !saved)
    {
        std::memcpy(projekt->pi_Folder, oldFolder, sizeof oldFolder);
        std::memcpy(projekt->pi_Name, oldName, sizeof oldName);
        projekt->pi_Named = oldNamed;
        size_t i = 0;
        for (ListNode* t = GetHead(&projekt->pi_Tracks); t && i < recordNames.size(); t = GetSucc(t), ++i)
            std::snprintf(static_cast<SampleInfo*>(t)->si_RecordName, sizeof static_cast<SampleInfo*>(t)->si_RecordName,
                          "%s", recordNames[i].c_str());
    }
    if (!saved)
        return 0;
    PsCopyNotesFile(oldNotes, newNotes);
    if (outputPath)
        std::snprintf(outputPath, MAX_PATH, "%s", chosen.c_str());
    if (projekt->pi_Kind == PI_KIND_WAVE)
        RefreshZezsUsingSample(projekt, 1);
    NotifyProjectChanged(projekt, nullptr, kPsNotifyProjectRenamed, 0);
    return 1;
}

int32_t RenameProjektCompanionFiles(ProjektInfo* projekt, const char* newPath)
{
    if (!projekt || !newPath || !*newPath)
        return 0;
    const std::string current = PsProjectPath(projekt);
    const std::string target = newPath;
    const std::string oldMcp = PsWithExtension(current, ".mcp");
    const std::string newMcp = PsWithExtension(target, ".mcp");
    if (strcasecmp(oldMcp.c_str(), newMcp.c_str()) != 0 && PsFileExists(oldMcp))
        MyRenameFile(oldMcp.c_str(), newMcp.c_str(), 0, 1);
    if (projekt->pi_Named || projekt->pi_Kind != PI_KIND_ZEZ)
        return 1;

    // The recorded waves take the new title in their own folders; clashes with existing files
    // are asked about once, before anything is renamed.
    const size_t oldTitleLength = PsTitleOf(current).size();
    const std::string newTitle = PsTitleOf(target);
    const std::vector<ProjektInfo*> waves = PsRecordedWaves(projekt);
    char oldOut[MAX_PATH] = {};
    char newOut[MAX_PATH] = {};
    const auto clashes = [&](int32_t deleteClashes) {
        bool any = false;
        for (ProjektInfo* wave : waves)
        {
            const std::string to = PsRecordedWaveTarget(wave, oldTitleLength, newTitle);
            if (!CheckProjectRenameClashes(wave, to.c_str(), deleteClashes, oldOut, newOut))
            {
                any = true;
                if (!deleteClashes)
                    break;
            }
        }
        return any;
    };
    if (clashes(0))
    {
        if (!PsAskOverwrite(kTextRenameZezWavesExist,
                            "Error while renaming HD-Wave's for ZEZ. Can't rename:\n%s in\n%s\nReason:File exist", oldOut,
                            newOut))
            return 0;
        clashes(1);
        if (clashes(0))
        {
            char text[3 * MAX_PATH];
            std::snprintf(text, sizeof text,
                          GetProgramText(kTextRenameCantDelete,
                                         "Can't rename:\n%s in\n%s\nReason:File exist and can't be  deleted.  "),
                          oldOut, newOut);
            MessageBoxText(text, 0);
            return 0;
        }
    }
    for (ProjektInfo* wave : waves)
    {
        const std::string to = PsRecordedWaveTarget(wave, oldTitleLength, newTitle);
        if (!RenameProjectFiles(wave, to.c_str()))
            return 0;
        NotifyProjectChanged(wave, nullptr, kPsNotifyProjectRenamed, 0);
    }
    return 1;
}

int32_t WriteWaveProjektFile(ProjektInfo* wave, const char* path)
{
    if (!wave || wave->pi_Kind != PI_KIND_WAVE || !path || !*path || std::strlen(path) >= MAX_PATH)
        return 0;
    return PsWriteWaveProjektFile(wave, path, 1);
}

int32_t SaveWaveProjekt(ProjektInfo* wave, DWORD flags)
{
    if (!wave || wave->pi_Kind != PI_KIND_WAVE || !wave->pi_Name[0])
        return 0;
    std::string path = PsProjectPath(wave);
    if (!(flags & SAVE_KEEP_NAME_EXTENSION))
    {
        char hidden[MAX_PATH];
        std::snprintf(hidden, sizeof hidden, "%s", path.c_str());
        SetFileExtensionHxP(hidden, wave->pi_SampleFlags);
        path = hidden;
    }
    if (path.size() >= MAX_PATH || !PsFolderWritable(PsFolderOf(path)))
        return 0;
    if (wave->pi_SampleFlags & NPS_MIDI)
    {
        // A MIDI file project is written as the MIDI file itself.
        if (wave->pi_Tempo <= 0.0)
            wave->pi_Tempo = 120.0;
        return halmora::seams::Midi().exportMidiFile(wave, path.c_str()) ? 1 : 0;
    }
    const int32_t ok = PsWriteWaveProjektFile(wave, path, 0);
    if (ok)
        wave->pi_Named = 1;
    return ok;
}

int32_t SaveProjektAsTemplate(ProjektInfo* projekt, const char* templatesFolder)
{
    if (!projekt || !templatesFolder || !*templatesFolder)
        return 0;
    char oldFolder[MAX_PATH];
    char oldName[MAX_PATH];
    std::memcpy(oldFolder, projekt->pi_Folder, sizeof oldFolder);
    std::memcpy(oldName, projekt->pi_Name, sizeof oldName);
    const LONG named = projekt->pi_Named;
    const LONG changes = projekt->pi_Changes;
    std::string start = templatesFolder;
    if (start.back() != '/')
        start += '/';
    start += projekt->pi_Name[0] ? projekt->pi_Name : "Template.ZEZ";
    const int32_t saved = SaveProjektAs(projekt, 0, start.c_str(), nullptr, SAVEAS_TEMPLATE, nullptr, nullptr);
    std::memcpy(projekt->pi_Folder, oldFolder, sizeof oldFolder);
    std::memcpy(projekt->pi_Name, oldName, sizeof oldName);
    projekt->pi_Named = named;
    projekt->pi_Changes = changes;
    return saved;
}
