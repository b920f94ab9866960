#include "model/base/PathRoutines.h"

#include "platform/files/CodePage.h"
#include "platform/files/FileApi.h"
#include "platform/kernel/LastError.h"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace
{
char g_StaticFolderOfPath[MAX_PATH];

bool RoutinePathSep(char c) { return c == '/' || c == '\\'; }

// The C runtime's split over both separators: drive, directory (up to the last separator),
// title and extension.
void RoutinePathSplit(const char* path, std::string* drive, std::string* dir, std::string* title, std::string* ext)
{
    const size_t d = PathDriveLength(path);
    const std::string rest = path + d;
    const size_t sep = rest.find_last_of("/\\");
    const size_t nameStart = sep == std::string::npos ? 0 : sep + 1;
    const std::string name = rest.substr(nameStart);
    const size_t dot = name.find_last_of('.');
    if (drive)
        *drive = std::string(path, d);
    if (dir)
        *dir = rest.substr(0, nameStart);
    if (title)
        *title = dot == std::string::npos ? name : name.substr(0, dot);
    if (ext)
        *ext = dot == std::string::npos ? std::string() : name.substr(dot);
}

void RoutinePathCopyOut(char* out, size_t capacity, const std::string& text)
{
    if (out)
        std::snprintf(out, capacity, "%s", text.c_str());
}
} // namespace

char PathSeparatorOf(const char* path) { return std::strchr(path, '\\') && !std::strchr(path, '/') ? '\\' : '/'; }

size_t PathDriveLength(const char* path)
{
    return std::isalpha(static_cast<unsigned char>(path[0])) && path[1] == ':' ? 2 : 0;
}

int32_t StripTrailingSeparator(char* path, int32_t remove)
{
    if (!path)
        return 0;
    const size_t length = std::strlen(path);
    if (remove)
    {
        if (length && RoutinePathSep(path[length - 1]))
            path[length - 1] = '\0';
        return static_cast<int32_t>(length);
    }
    if (!length || RoutinePathSep(path[length - 1]))
        return static_cast<int32_t>(length);
    const char sep = PathSeparatorOf(path);
    path[length] = sep;
    path[length + 1] = '\0';
    return sep;
}

int32_t IsDriveRoot(const char* path)
{
    if (!path)
        return 0;
    if (std::strcmp(path, "/") == 0)
        return 1;
    const size_t length = std::strlen(path);
    if (length < 2 || length > 3 || path[1] != ':' || !std::isalpha(static_cast<unsigned char>(path[0])))
        return 0;
    return length == 2 || RoutinePathSep(path[2]) ? 1 : 0;
}

int32_t CreateDirectoryPath(const char* path, int32_t* existed)
{
    if (!path)
        return 0;
    if (IsDriveRoot(path))
        return 1;
    std::string folder = path;
    while (folder.size() > 1 && RoutinePathSep(folder.back()))
        folder.pop_back();
    if (folder.empty())
        return 0;
    if (CreateDirectoryA(folder.c_str(), nullptr))
        return 1;
    if (GetLastError() == ERROR_ALREADY_EXISTS)
    {
        if (existed)
            *existed = 1;
        return 1;
    }
    const size_t sep = folder.find_last_of("/\\");
    if (sep == std::string::npos)
        return 0;
    // The parent first, then this folder again; a folder made meanwhile counts as made.
    const std::string parent = sep == 0 ? folder.substr(0, 1) : folder.substr(0, sep);
    if (parent == folder || !CreateDirectoryPath(parent.c_str(), nullptr))
        return 0;
    if (CreateDirectoryA(folder.c_str(), nullptr) || GetLastError() == ERROR_ALREADY_EXISTS)
        return 1;
    return 0;
}

int32_t IsDirectoryPath(const char* path)
{
    if (!path || !*path)
        return 0;
    if (std::strlen(path) == 3 && path[1] == ':')
        return 1;
    std::string folder = path;
    while (folder.size() > 1 && RoutinePathSep(folder.back()))
        folder.pop_back();
    const DWORD attributes = GetFileAttributesA(folder.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) ? 1 : 0;
}

void TrimTrailingBlanks(char* text)
{
    if (!text)
        return;
    size_t length = std::strlen(text);
    while (length && text[length - 1] == ' ')
        text[--length] = '\0';
}

const char* GetStaticFolderOfPath(const char* path)
{
    std::string drive, dir;
    RoutinePathSplit(path ? path : "", &drive, &dir, nullptr, nullptr);
    RoutinePathCopyOut(g_StaticFolderOfPath, sizeof g_StaticFolderOfPath, drive + dir);
    return g_StaticFolderOfPath;
}

void SplitFolderPath(const char* path, char* drive, char* directory, char* name, char* extension)
{
    std::string work = path ? path : "";
    // The working text holds 256 characters with the appended separator; longer folders are
    // cut rather than overrun.
    if (work.size() > 254)
        work.resize(254);
    if (!work.empty() && work.back() != ':' && !RoutinePathSep(work.back()))
        work += PathSeparatorOf(work.c_str());
    std::string d, dir, title, ext;
    RoutinePathSplit(work.c_str(), &d, &dir, &title, &ext);
    RoutinePathCopyOut(drive, 3, d);
    RoutinePathCopyOut(directory, MAX_PATH, dir);
    RoutinePathCopyOut(name, MAX_PATH, title);
    RoutinePathCopyOut(extension, MAX_PATH, ext);
}

int32_t WideToAnsiPath(const WCHAR* widePath, char* ansiPath)
{
    if (!ansiPath)
        return 1;
    ansiPath[0] = '\0';
    if (!widePath)
        return 0;
    if (WideCharToMultiByte(CP_ACP, 0, widePath, -1, ansiPath, MAX_PATH, nullptr, nullptr) == 0)
        ansiPath[0] = '\0';
    WCHAR back[MAX_PATH];
    if (MultiByteToWideChar(CP_ACP, 0, ansiPath, -1, back, MAX_PATH) == 0)
        back[0] = 0;
    size_t i = 0;
    while (widePath[i] && widePath[i] == back[i])
        ++i;
    if (widePath[i] == back[i])
        return 0;
    WCHAR shortPath[MAX_PATH];
    const DWORD n = GetShortPathNameW(widePath, shortPath, MAX_PATH);
    if (n > 0 && n < MAX_PATH)
    {
        if (WideCharToMultiByte(CP_ACP, 0, shortPath, -1, ansiPath, MAX_PATH, nullptr, nullptr) == 0)
            ansiPath[0] = '\0';
    }
    // Without a short form the lossy conversion stays: the caller works with what it has.
    return 1;
}
