#include "model/effectchains/EffectRelocations.h"

#include "model/program/CurrentProject.h"
#include "model/records/ProjektInfo.h"
#include "osal/LogWriter.h"

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <strings.h>
#include <vector>

namespace
{
namespace fs = std::filesystem;

struct RelocationLists
{
    std::vector<std::string> oldPaths;
    std::vector<std::string> newPaths;
    int32_t silent = 0;
    int32_t accepted = 0;
};
RelocationLists g_relocations;
} // namespace

void ClearRelocationLists()
{
    g_relocations = RelocationLists{};
}

void RecordRelocation(const char* oldPath, const char* newPath, bool accepted, bool silent)
{
    g_relocations.oldPaths.emplace_back(oldPath != nullptr ? oldPath : "");
    g_relocations.newPaths.emplace_back(newPath != nullptr ? newPath : "");
    g_relocations.accepted += accepted ? 1 : 0;
    g_relocations.silent += silent ? 1 : 0;
}

bool FindRelocation(const char* oldPath, std::string* newPath)
{
    for (size_t i = 0; oldPath != nullptr && i < g_relocations.oldPaths.size(); ++i)
        if (strcasecmp(g_relocations.oldPaths[i].c_str(), oldPath) == 0)
        {
            *newPath = g_relocations.newPaths[i];
            return true;
        }
    return false;
}

void LogRelocations(ProjektInfo* project)
{
    if (g_relocations.oldPaths.empty() || project == nullptr)
        return;
    const std::string title = fs::path(project->pi_Name).stem().string();
    const std::string reference = std::string(project->pi_Folder) + project->pi_Name;
    std::string text = "Loading information...\r\n";
    bool replaced = false;
    for (size_t i = 0; i < g_relocations.oldPaths.size(); ++i)
    {
        const std::string& to = g_relocations.newPaths[i];
        char line[2 * MAX_PATH + 64];
        std::snprintf(line, sizeof line, "OldPath%02d: %s\r\nNewPath%02d: %s\r\n", static_cast<int>(i + 1),
                      g_relocations.oldPaths[i].c_str(), static_cast<int>(i + 1),
                      to.empty() ? "<no changes>" : to.c_str());
        text += line;
        replaced = replaced || !to.empty();
    }
    WriteLogFile(text.c_str(), 0, title.c_str(), reference.c_str());
    if (replaced && g_relocations.accepted > 0)
        SetProjektModified(project);
}
