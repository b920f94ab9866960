
#include "model/program/TempFiles.h"
#include "model/program/TempFolder.h"
#include "model/store/FileLayer.h"

#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <string>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace halmora::model
{
namespace
{
std::vector<std::string> TempFilesEntries(const std::string& folder)
{
    std::vector<std::string> names;
    DIR* dir = ::opendir(folder.c_str());
    if (!dir)
        return names;
    while (const dirent* entry = ::readdir(dir))
        if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0)
            names.emplace_back(entry->d_name);
    ::closedir(dir);
    return names;
}

std::string TempFilesSlash(std::string path)
{
    if (!path.empty() && path.back() != '/')
        path += '/';
    return path;
}

// A folder named by a process id whose process is gone.
bool TempFilesInstanceGone(const std::string& name)
{
    if (name.empty() || name.find_first_not_of("0123456789") != std::string::npos || name.size() > 9)
        return false;
    const auto pid = static_cast<pid_t>(std::strtol(name.c_str(), nullptr, 10));
    return pid > 0 && ::kill(pid, 0) != 0 && errno == ESRCH;
}

} // namespace

int32_t DeleteFolderTree(const char* folder, int32_t recycle)
{
    if (!folder || !folder[0])
        return 0;
    const std::string root = TempFilesSlash(folder);
    struct stat st{};
    if (::lstat(folder, &st) != 0)
        return 0;
    // A link to a folder is removed itself; what it points at is never touched.
    if (!S_ISDIR(st.st_mode))
        return ::unlink(folder) == 0 ? 1 : 0;
    char current[PATH_MAX];
    if (::getcwd(current, sizeof current) && strncasecmp(TempFilesSlash(current).c_str(), root.c_str(), root.size()) == 0)
        if (::chdir("/") != 0)
            return 0;
    for (const std::string& name : TempFilesEntries(root))
    {
        const std::string path = root + name;
        if (::lstat(path.c_str(), &st) != 0)
            continue;
        if (S_ISDIR(st.st_mode))
            DeleteFolderTree(path.c_str(), recycle);
        else if (recycle)
            MoveToRecycleBin(path.c_str(), 1);
        else
            ::unlink(path.c_str());
    }
    return ::rmdir(folder) == 0 ? 1 : 0;
}

void DeleteTempFolderFiles()
{
    const std::string folder = GetTempFolder();
    if (!folder.empty())
        for (const std::string& name : TempFilesEntries(folder))
        {
            const std::string path = folder + name;
            struct stat st{};
            if (::lstat(path.c_str(), &st) == 0 && !S_ISDIR(st.st_mode))
                ::unlink(path.c_str());
        }
    // Folders of instances that ended without their clean-up.
    const std::string parent = GetTempFolderParent();
    if (parent.empty())
        return;
    for (const std::string& name : TempFilesEntries(parent))
        if (name != GetTempFolderInstanceName() && TempFilesInstanceGone(name))
            DeleteFolderTree((parent + name).c_str(), 0);
    GetTempFolder();
}
} // namespace halmora::model
