// Saving projects in place and under a new name.
#include "projectio/ProjectSave.h"

#include "model/base/ExecListOps.h"
#include "model/base/ModelHooks.h"
#include "model/base/Prompts.h"
#include "model/base/SettingsTable.h"
#include "model/program/Notifications.h"
#include "model/program/TempFolder.h"
#include "model/store/seams/ProjectioServices.h"
#include "osal/seams/CommandsServices.h"
#include "model/records/PlayListEntry.h"
#include "model/records/ProjectStore.h"
#include "model/records/SampleInfo.h"
#include "model/records/SiExtension.h"
#include "model/store/FileNames.h"
#include "model/store/PagedMemory.h"
#include "osal/ProgramText.h"
#include "platform/files/DurableSync.h"
#include "platform/files/FileApi.h"
#include "platform/files/Volumes.h"
#include "projectio/ProjectLock.h"
#include "projectio/WaveExport.h"
#include "projectio/ZezDocument.h"
#include "projectio/ZezFile.h"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <strings.h>
#include <unistd.h>

namespace
{
constexpr int32_t kPsSettingNetworkFileCaching = 254;
constexpr size_t kPsMaxSavePath = 256;
constexpr NotifyType kPsNotifyAboutToSave = 77;
constexpr NotifyType kPsNotifyProjectRenamed = 3;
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
            if (!interactive || !halmora::seams::Projectio().saveProjektCommand(source))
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

void PsCannotCreate(const std::string& path)
{
    char text[MAX_PATH + 96];
    std::snprintf(text, sizeof text, "Can't create the file:\n%s\n\nPlease check write access for this directory.",
                  path.c_str());
    halmora::model::Hooks().writeLog(text, 0);
    halmora::model::Hooks().messageBox(text);
}

// A project on a network share is written in the local temporary folder first; the finished
// file then goes to the share under the "~" name, is flushed there and renamed over the
// project file, so the share never holds a half-copied project file.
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
    const std::string staged = PsWithExtension(path, "") + "~" + path.substr(PsWithExtension(path, "").size());
    const bool copied = CopyFileA(local.c_str(), staged.c_str(), FALSE) &&
                        halmora::files::SyncFileAt(staged.c_str()) == 0 &&
                        MoveProjectLockToNewFile(projekt, staged.c_str(), path.c_str()) &&
                        MoveFileExA(staged.c_str(), path.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH);
    DeleteFileA(local.c_str());
    if (!copied)
    {
        PsCannotCreate(path);
        return 0;
    }
    return 1;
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

// The ZEZ project among the open ones whose file is the path, other than `self`.
ProjektInfo* PsOpenZezByPath(const std::string& path, ProjektInfo* self)
{
    if (!g_ProjectStore)
        return nullptr;
    for (ListNode* n = g_ProjectStore->sb_PLProjekts.cl_List.lh_Head; n && n->ln_Succ; n = n->ln_Succ)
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
    if (PsFileExists(from) && strcasecmp(from.c_str(), to.c_str()) != 0)
        CopyFileA(from.c_str(), to.c_str(), FALSE);
}
} // namespace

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
    HANDLE file = CreateFileA(notes.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return;
    DWORD put = 0;
    WriteFile(file, text, static_cast<DWORD>(std::strlen(text)), &put, nullptr);
    CloseHandle(file);
}

int32_t SavePlayListProjekt(ProjektInfo* projekt, int32_t interactive, int32_t /*writeDescription*/, DWORD flags)
{
    if (!projekt || projekt->pi_Kind != PI_KIND_ZEZ)
    {
        if (interactive)
            MessageBoxText(GetProgramText(21226, "Only with physical projects possible!"), 0);
        return 0;
    }
    if (!PsConfirmEmptyReferences(projekt, interactive) || !PsSaveUnwrittenSources(projekt, interactive))
        return 0;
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

int32_t SaveProjekt(ProjektInfo* projekt, int32_t interactive, int32_t /*addToRecent*/, int32_t automatic, DWORD flags)
{
    if (!projekt)
        return 0;
    if (projekt->pi_Kind == PI_KIND_WAVE)
    {
        // A wave project kept as a plain wave file (project flag 0x100) writes that file;
        // the others are written by the wave-project code.
        char path[MAX_PATH];
        JoinPath(projekt->pi_Folder, projekt->pi_Name, path);
        // Never over a file the project itself reads its samples from: the wave-project code
        // writes such a project in place.
        bool ownChannelFile = false;
        for (ListNode* n = GetHead(&projekt->pi_Tracks); n; n = GetSucc(n))
        {
            const auto* track = static_cast<const SampleInfo*>(n);
            ownChannelFile |= track->si_Extension && strcasecmp(track->si_Extension->ext_FileName, path) == 0;
        }
        if ((projekt->pi_Flags & 0x100) && !ownChannelFile)
        {
            WriteAllPagesForProjekt(projekt);
            const int32_t ok = WriteWaveProjektWave(path, projekt, 0);
            if (ok && !(flags & SAVE_KEEP_CHANGED))
                projekt->pi_Changes = 0;
            return ok;
        }
        return halmora::seams::Projectio().saveWaveProjekt(projekt, nullptr);
    }
    if (projekt->pi_Kind != PI_KIND_ZEZ)
        return 0;
    const int32_t ok = SavePlayListProjekt(projekt, interactive, 1, flags);
    if (ok && !automatic && WarnWaveProjectsOutsideFolder(projekt, 1, 0))
        return 0; // written; the user went to the project status window
    if (!ok)
        return 0;
    if (!(flags & SAVE_KEEP_CHANGED))
        projekt->pi_Changes = 0;
    return 1;
}

int32_t SaveProjektCommand(ProjektInfo* projekt)
{
    if (!projekt)
        return 0;
    NotifyProjectChanged(projekt, nullptr, kPsNotifyAboutToSave, 0);
    if (!projekt->pi_Named || !projekt->pi_Name[0] || !PsFolderWritable(projekt->pi_Folder))
        return SaveProjektAs(projekt, 1, nullptr, nullptr, 0, nullptr, nullptr);
    return SaveProjekt(projekt, 1, 1, 0, 0);
}

int32_t SaveProjektAs(ProjektInfo* projekt, int32_t addToRecent, const char* startPath, const char* suffix,
                      DWORD saveAsFlags, char* outputPath, HWND /*owner*/)
{
    if (!projekt || projekt->pi_Kind != PI_KIND_ZEZ)
        return 0; // wave projects are saved under another name by the wave-project code
    std::string folder = projekt->pi_Folder;
    std::string name = startPath && *startPath ? PsNameOf(startPath) : std::string(projekt->pi_Name);
    if (startPath && *startPath && !PsFolderOf(startPath).empty())
        folder = PsFolderOf(startPath);
    if (!PsFolderWritable(folder))
    {
        folder = halmora::seams::Commands().defaultWritableFolder(folder.c_str());
    }
    if (saveAsFlags & (SAVEAS_COPY | SAVEAS_NO_DIALOG))
    {
        const std::time_t now = std::time(nullptr);
        std::tm local{};
        localtime_r(&now, &local);
        const std::string ext = name.find('.') != std::string::npos ? name.substr(name.find_last_of('.')) : "";
        name = StampedTitle(name.substr(0, name.size() - ext.size()), local) + ext;
    }
    if (name.empty())
        name = "Project";
    if (!(saveAsFlags & SAVEAS_NO_DIALOG))
        name = PsWithExtension(name, ".ZEZ");
    std::string chosen = folder + (folder.empty() || folder.back() == '/' ? "" : "/") + name;
    if (!(saveAsFlags & SAVEAS_NO_DIALOG))
    {
        char dialogFolder[MAX_PATH];
        char dialogName[MAX_PATH];
        char result[MAX_PATH] = {};
        std::snprintf(dialogFolder, sizeof dialogFolder, "%s", folder.c_str());
        std::snprintf(dialogName, sizeof dialogName, "%s", name.c_str());
        if (!FileRequester(21293, dialogFolder, dialogName,
                           GetProgramText(21429, "Virtual Projects (*.zez)|*.zez|All Files (*.*)|*.*||"),
                           kFileRequestSave, nullptr, result, nullptr, nullptr))
            return 0;
        if (*result)
            chosen = result;
    }
    if (!PsFolderWritable(PsFolderOf(chosen)))
        return 0;
    if (suffix && *suffix)
    {
        const std::string title = PsWithExtension(PsNameOf(chosen), "");
        if (title.find(suffix) == std::string::npos)
            chosen = PsFolderOf(chosen) + title + suffix + PsNameOf(chosen).substr(title.size());
    }
    if (PsKnownExtension(PsNameOf(chosen)))
        chosen = PsWithExtension(chosen, ".ZEZ");

    return SaveProjektUnder(projekt, chosen.c_str(), addToRecent, saveAsFlags, outputPath);
}

int32_t SaveProjektUnder(ProjektInfo* projekt, const char* path, int32_t addToRecent, DWORD saveAsFlags,
                         char* outputPath)
{
    if (!projekt || !path || !*path)
        return 0;
    const std::string chosen = path;
    const std::string current = PsProjectPath(projekt);
    if (strcasecmp(chosen.c_str(), current.c_str()) != 0 && PsOpenZezByPath(chosen, projekt))
    {
        char text[MAX_PATH + 128];
        std::snprintf(text, sizeof text, "%s\n\n%s", chosen.c_str(),
                      GetProgramText(21384, "This project is still in use and can't be deleted !"));
        MessageBoxText(text, 0);
        return 0;
    }
    if (PsFileExists(chosen) && strcasecmp(chosen.c_str(), current.c_str()) != 0)
    {
        char text[MAX_PATH + 64];
        std::snprintf(text, sizeof text, "The project\n%s\nalready exists!", chosen.c_str());
        if (!ShowMessageDialogText(text, GetProgramText(333, "Overwrite"), GetProgramText(21368, "&Cancel"), nullptr, 0,
                                   nullptr))
            return 0;
    }
    if (PsFolderOf(chosen).size() >= sizeof projekt->pi_Folder || PsNameOf(chosen).size() >= sizeof projekt->pi_Name)
        return 0;

    const bool copy = (saveAsFlags & SAVEAS_COPY) != 0;
    const std::string oldNotes = PsWithExtension(current, ".ASC");
    const std::string newNotes = PsWithExtension(chosen, ".ASC");
    char oldFolder[MAX_PATH];
    char oldName[MAX_PATH];
    std::memcpy(oldFolder, projekt->pi_Folder, sizeof oldFolder);
    std::memcpy(oldName, projekt->pi_Name, sizeof oldName);
    const LONG oldNamed = projekt->pi_Named;
    std::snprintf(projekt->pi_Folder, sizeof projekt->pi_Folder, "%s", PsFolderOf(chosen).c_str());
    std::snprintf(projekt->pi_Name, sizeof projekt->pi_Name, "%s", PsNameOf(chosen).c_str());
    projekt->pi_Named = 1;
    const int32_t saved = SaveProjekt(projekt, 1, addToRecent, 0, saveAsFlags & ~SAVEAS_NO_DIALOG);
    // A copy keeps referring to the project's own file; a failed save puts the old name back
    // too, so the project is not left named after a file that was never written.
    if (copy || !saved)
    {
        std::memcpy(projekt->pi_Folder, oldFolder, sizeof oldFolder);
        std::memcpy(projekt->pi_Name, oldName, sizeof oldName);
        projekt->pi_Named = oldNamed;
    }
    if (!saved)
        return 0;
    PsCopyNotesFile(oldNotes, newNotes);
    if (outputPath)
        std::snprintf(outputPath, MAX_PATH, "%s", chosen.c_str());
    NotifyProjectChanged(projekt, nullptr, kPsNotifyProjectRenamed, 0);
    return 1;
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
