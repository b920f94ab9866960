#include "platform/com/Com.h"

#include <climits>
#include <cstdlib>
#include <sys/stat.h>
#include <unistd.h>

#ifndef HALMORA_MODULE_DIR_DEFAULT
#define HALMORA_MODULE_DIR_DEFAULT ""
#endif

namespace
{
std::string ModuleFoldersRealPath(const std::string& path)
{
    char resolved[PATH_MAX];
    if (path.empty() || !::realpath(path.c_str(), resolved))
        return std::string();
    return resolved;
}

bool ModuleFoldersWritableByAll(const std::string& path)
{
    struct stat st{};
    return ::stat(path.c_str(), &st) != 0 || (st.st_mode & S_IWOTH) != 0;
}
} // namespace

namespace halmora::com
{
std::vector<std::string> ProgramModuleFolders()
{
    std::vector<std::string> folders;
    char exe[PATH_MAX];
    const ssize_t n = ::readlink("/proc/self/exe", exe, sizeof exe - 1);
    if (n > 0)
    {
        exe[n] = '\0';
        std::string dir(exe);
        dir.erase(dir.rfind('/'));
        for (const std::string& candidate : {dir, dir + "/../lib/halmora"})
        {
            const std::string real = ModuleFoldersRealPath(candidate);
            if (!real.empty())
                folders.push_back(real);
        }
    }
    const std::string build = ModuleFoldersRealPath(HALMORA_MODULE_DIR_DEFAULT);
    if (!build.empty())
        folders.push_back(build);
    return folders;
}

bool IsProgramModulePath(const char* path)
{
    if (!path || path[0] != '/')
        return false;
    const std::string real = ModuleFoldersRealPath(path);
    struct stat st{};
    if (real.empty() || ::stat(real.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || (st.st_mode & S_IWOTH) != 0)
        return false;
    const std::string folder = real.substr(0, real.rfind('/'));
    if (ModuleFoldersWritableByAll(folder))
        return false;
    for (const std::string& allowed : ProgramModuleFolders())
    {
        if (folder == allowed || folder.compare(0, allowed.size() + 1, allowed + "/") == 0)
            return true;
    }
    return false;
}
} // namespace halmora::com
