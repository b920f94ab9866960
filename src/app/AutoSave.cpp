#include "app/AutoSave.h"

#include "app/AppProfile.h"
#include "app/ProjectDocument.h"

#include "model/base/ModelHooks.h"
#include "model/base/Prompts.h"
#include "model/base/Settings.h"
#include "model/records/ProjectStore.h"
#include "model/records/ProjektInfo.h"
#include "platform/files/FileApi.h"
#include "projectio/ZezFile.h"

#include <cstdio>
#include <cstring>
#include <map>
#include <sys/stat.h>

namespace halmora::app
{
namespace
{
constexpr DWORD kFlags9BackupFolder = 1u << 10;
constexpr DWORD kSaveNoUsage = 0x8; // the save of a backup counts no usage

struct AutoSaveState
{
    std::map<const ProjektInfo*, LONG> backedUpAt; // the change counter at the last backup
    DWORD lastRun = 0;
    int32_t minutes = 10;
    bool started = false;
};

AutoSaveState& AutoSaves()
{
    static AutoSaveState state;
    return state;
}

bool AutoSaveExists(const std::string& path)
{
    struct stat st
    {
    };
    return ::stat(path.c_str(), &st) == 0;
}

std::string AutoSaveTitle(const ProjektInfo* projekt)
{
    std::string title = projekt->pi_Name;
    const size_t dot = title.find_last_of('.');
    return dot == std::string::npos ? title : title.substr(0, dot);
}

std::string AutoSaveFolder(const ProjektInfo* projekt)
{
    std::string folder = projekt->pi_Folder;
    if (!folder.empty() && folder.back() != '/')
        folder += '/';
    if (FactorsWord(9) & kFlags9BackupFolder)
    {
        folder += "Backup/";
        ::mkdir(folder.c_str(), 0777);
    }
    return folder;
}

// The numbered name in folder: the first free number, else the oldest goes and the rest move down.
std::string AutoSaveNumbered(const std::string& folder, const std::string& title, int32_t maxFiles)
{
    auto name = [&](int32_t n) {
        char text[MAX_PATH];
        std::snprintf(text, sizeof text, "%s%s_BAK%d.ZEZ", folder.c_str(), title.c_str(), static_cast<int>(n));
        return std::string(text);
    };
    for (int32_t n = 0; n < maxFiles; ++n)
        if (!AutoSaveExists(name(n)))
            return name(n);
    std::remove(name(0).c_str());
    for (int32_t n = 1; n < maxFiles; ++n)
        MoveFileExA(name(n).c_str(), name(n - 1).c_str(), MOVEFILE_REPLACE_EXISTING);
    return name(maxFiles - 1);
}

std::string AutoSaveTarget(const std::string& folder, const ProjektInfo* projekt)
{
    const std::string title = AutoSaveTitle(projekt);
    const int32_t maxFiles = model::Settings().autoSaveMaxFiles();
    if (maxFiles <= 1)
        return folder + title + "_BAK.ZEZ";
    return AutoSaveNumbered(folder, title, maxFiles);
}
} // namespace

std::string NextBackupPath(const ProjektInfo* projekt)
{
    return projekt ? AutoSaveTarget(AutoSaveFolder(projekt), projekt) : std::string();
}

int32_t RunAutoSave()
{
    if (!g_ProjectStore)
        return 0;
    AutoSaveState& state = AutoSaves();
    int32_t written = 0;
    // Backups never ask: a failure is logged, not shown over the user's work.
    const bool wasSilent = (GetProgramState() & kStateSilent) != 0;
    if (!wasSilent)
        ChangeProgramState(kStateSilent, 0);
    const CountedList& zezs = g_ProjectStore->sb_PLProjekts;
    const ListNode* node = zezs.cl_List.lh_Head;
    for (int32_t i = 0; i < zezs.cl_Count && node && node->ln_Succ; ++i, node = node->ln_Succ)
    {
        auto* projekt = const_cast<ProjektInfo*>(static_cast<const ProjektInfo*>(node));
        CProjectDocument* doc = FindProjectDocument(projekt);
        if (projekt->pi_Kind != PI_KIND_ZEZ || (projekt->pi_Flags & PI_F_WAVE_VIEW) || !doc || !doc->IsModified())
            continue;
        const auto last = state.backedUpAt.find(projekt);
        if (last != state.backedUpAt.end() && last->second == projekt->pi_Changes)
            continue; // no change since the last backup
        std::string target = NextBackupPath(projekt);
        bool saved = SaveZezFile(projekt, target.c_str(), kSaveNoUsage) == 1;
        if (!saved)
        {
            std::string temp = FolderSetting("TempFilePath");
            if (!temp.empty())
            {
                if (temp.back() != '/')
                    temp += '/';
                const std::string second = AutoSaveTarget(temp, projekt);
                saved = SaveZezFile(projekt, second.c_str(), kSaveNoUsage) == 1;
                if (!saved)
                    target = second;
            }
        }
        if (!saved)
        {
            char line[MAX_PATH + 64];
            std::snprintf(line, sizeof line, "Save Backup failed  %s", target.c_str());
            model::Hooks().writeLog(line, 0);
            continue;
        }
        state.backedUpAt[projekt] = projekt->pi_Changes;
        ++written;
    }
    if (!wasSilent)
        ChangeProgramState(0, kStateSilent);
    return written;
}

void AutoSaveTick(DWORD nowMs)
{
    AutoSaveState& state = AutoSaves();
    if (!state.started)
    {
        state.started = true;
        state.lastRun = nowMs;
        state.minutes = model::Settings().autoSaveTime();
        return;
    }
    if (state.minutes <= 0 || nowMs - state.lastRun < static_cast<DWORD>(state.minutes) * 60000u)
        return;
    state.lastRun = nowMs;
    RunAutoSave();
    state.minutes = model::Settings().autoSaveTime();
}

void ForgetAutoSave(const ProjektInfo* projekt)
{
    AutoSaves().backedUpAt.erase(projekt);
}
} // namespace halmora::app
