#include "edit/TempFiles.h"

#include "model/program/TempFolder.h"

#include <cctype>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <string>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace halmora::edit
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

std::string TempFilesTrashFolder()
{
    const char* data = std::getenv("XDG_DATA_HOME");
    std::string base;
    if (data && data[0] == '/')
        base = data;
    else if (const char* home = std::getenv("HOME"); home && home[0])
        base = std::string(home) + "/.local/share";
    else
        return {};
    return base + "/Trash/";
}

bool TempFilesMakeDirs(const std::string& path)
{
    for (size_t at = 1; at <= path.size(); ++at)
        if (at == path.size() || path[at] == '/')
            if (::mkdir(path.substr(0, at).c_str(), 0700) != 0 && errno != EEXIST)
                return false;
    return true;
}

std::string TempFilesEncode(const std::string& path)
{
    std::string out;
    for (unsigned char c : path)
    {
        if (std::isalnum(c) || std::strchr("/-_.~", c))
            out += static_cast<char>(c);
        else
        {
            char hex[4];
            std::snprintf(hex, sizeof hex, "%%%02X", c);
            out += hex;
        }
    }
    return out;
}
} // namespace

int32_t MoveFileToTrash(const char* path)
{
    const std::string trash = TempFilesTrashFolder();
    if (!path || !path[0] || trash.empty() || !TempFilesMakeDirs(trash + "files") || !TempFilesMakeDirs(trash + "info"))
        return 0;
    char absolute[PATH_MAX];
    if (!::realpath(path, absolute))
    {
        // A dangling link has no real path: its own name is what goes.
        std::snprintf(absolute, sizeof absolute, "%s", path);
    }
    std::string name = std::strrchr(path, '/') ? std::strrchr(path, '/') + 1 : path;
    // The info file is made exclusively: it reserves the name in the trash.
    for (int32_t n = 0; n < 1000; ++n)
    {
        const std::string candidate = n == 0 ? name : name + "." + std::to_string(n);
        const std::string info = trash + "info/" + candidate + ".trashinfo";
        const int fd = ::open(info.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0600);
        if (fd < 0)
        {
            if (errno == EEXIST)
                continue;
            return 0;
        }
        const std::time_t now = std::time(nullptr);
        std::tm local{};
        localtime_r(&now, &local);
        char when[32];
        std::strftime(when, sizeof when, "%Y-%m-%dT%H:%M:%S", &local);
        const std::string text =
            "[Trash Info]\nPath=" + TempFilesEncode(absolute) + "\nDeletionDate=" + when + "\n";
        const bool written = ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
        ::close(fd);
        if (written && std::rename(path, (trash + "files/" + candidate).c_str()) == 0)
            return 1;
        ::unlink(info.c_str());
        return 0;
    }
    return 0;
}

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
            MoveFileToTrash(path.c_str());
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
} // namespace halmora::edit
