#include "model/program/TempFolder.h"

#include "model/program/ProgramStart.h"
#include "platform/base/WinTypes.h"
#include "platform/files/FileApi.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
constexpr const char* kTempFolderName = "Halmora Temporary Files/";

char g_tempFolder[MAX_PATH];
char g_tempFolderParent[MAX_PATH];
char g_tempFolderInstance[32];
std::string g_tempFolderRoot; // set by SetTempFolderRoot

bool TempFolderIsWritableDir(const std::string& path)
{
    struct stat st{};
    return !path.empty() && ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && ::access(path.c_str(), W_OK | X_OK) == 0;
}

std::string TempFolderWithSlash(std::string path)
{
    if (!path.empty() && path.back() != '/')
        path += '/';
    return path;
}

std::string TempFolderRoot()
{
    if (TempFolderIsWritableDir(g_tempFolderRoot))
        return TempFolderWithSlash(g_tempFolderRoot);
    const char* configured = halmora::model::GetProgramStartPaths().tempFilePath;
    if (TempFolderIsWritableDir(configured))
        return TempFolderWithSlash(configured);
    char system[MAX_PATH] = "";
    GetTempPathA(MAX_PATH, system);
    return TempFolderWithSlash(system[0] ? system : "/tmp/");
}

// mkdir for each missing level; folders of the instance are the user's alone.
bool TempFolderMake(const std::string& path)
{
    for (size_t at = 1; at <= path.size(); ++at)
    {
        if (at != path.size() && path[at] != '/')
            continue;
        const std::string part = path.substr(0, at);
        if (::mkdir(part.c_str(), 0700) != 0 && errno != EEXIST)
            return false;
    }
    struct stat st{};
    return ::lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}
} // namespace

const char* GetTempFolderInstanceName()
{
    std::snprintf(g_tempFolderInstance, sizeof g_tempFolderInstance, "%d", static_cast<int>(::getpid()));
    return g_tempFolderInstance;
}

const char* GetTempFolderParent()
{
    const std::string parent = TempFolderRoot() + kTempFolderName;
    if (parent.size() >= MAX_PATH)
        g_tempFolderParent[0] = '\0';
    else
        std::snprintf(g_tempFolderParent, sizeof g_tempFolderParent, "%s", parent.c_str());
    return g_tempFolderParent;
}

const char* GetTempFolder()
{
    const std::string folder = std::string(GetTempFolderParent()) + GetTempFolderInstanceName() + "/";
    if (!g_tempFolderParent[0] || folder.size() >= MAX_PATH || !TempFolderMake(folder))
    {
        g_tempFolder[0] = '\0';
        return g_tempFolder;
    }
    std::snprintf(g_tempFolder, sizeof g_tempFolder, "%s", folder.c_str());
    return g_tempFolder;
}

void SetTempFolderRoot(const char* root) { g_tempFolderRoot = root ? root : ""; }
