#include "platform/files/Volumes.h"

#include "platform/files/FileInternal.h"
#include "platform/files/LastError.h"

#include "platform/base/Utf.h"

#include <dirent.h>
#include <limits.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace
{
struct Mount
{
    std::string point;
    std::string type;
    std::string source;
    dev_t device = 0;
    bool readOnly = false;
};

// Mount-point fields escape blanks and backslashes as octal.
std::string Unescape(const std::string& s)
{
    std::string out;
    for (size_t i = 0; i < s.size(); ++i)
    {
        if (s[i] == '\\' && i + 3 < s.size() + 0 && std::isdigit(static_cast<unsigned char>(s[i + 1])))
        {
            out += static_cast<char>(std::strtol(s.substr(i + 1, 3).c_str(), nullptr, 8));
            i += 3;
        }
        else
            out += s[i];
    }
    return out;
}

std::vector<Mount> Mounts()
{
    std::vector<Mount> mounts;
    std::ifstream in("/proc/self/mountinfo");
    std::string line;
    while (std::getline(in, line))
    {
        // id parent major:minor root point options [optional...] - type source super-options
        std::istringstream fields(line);
        std::string id, parent, majmin, root, point, options;
        fields >> id >> parent >> majmin >> root >> point >> options;
        std::string word;
        while (fields >> word && word != "-")
        {
        }
        Mount m;
        fields >> m.type >> m.source;
        m.point = Unescape(point);
        unsigned major = 0, minor = 0;
        if (std::sscanf(majmin.c_str(), "%u:%u", &major, &minor) == 2)
            m.device = makedev(major, minor);
        m.readOnly = options == "ro" || options.rfind("ro,", 0) == 0;
        mounts.push_back(std::move(m));
    }
    return mounts;
}

// The mount that holds a path: the longest mount point that is a prefix of its real path.
bool MountOf(const std::string& path, Mount* out, std::string* real)
{
    char resolved[PATH_MAX];
    if (!realpath(path.c_str(), resolved))
        return false;
    *real = resolved;
    const std::vector<Mount> mounts = Mounts();
    size_t best = 0;
    bool found = false;
    for (const Mount& m : mounts)
    {
        const bool prefix = real->rfind(m.point, 0) == 0 &&
                            (m.point == "/" || real->size() == m.point.size() || (*real)[m.point.size()] == '/');
        if (prefix && m.point.size() >= best)
        {
            best = m.point.size();
            *out = m;
            found = true;
        }
    }
    return found;
}

bool IsRemoteType(const std::string& type)
{
    static const char* const kRemote[] = {"nfs", "nfs4", "cifs", "smb3", "smbfs", "ncpfs", "afs", "9p", "davfs", "ceph"};
    if (type.rfind("fuse.sshfs", 0) == 0 || type.rfind("fuse.rclone", 0) == 0)
        return true;
    return std::any_of(std::begin(kRemote), std::end(kRemote), [&](const char* r) { return type == r; });
}

bool IsRemovableDevice(dev_t device)
{
    if (major(device) == 0)
        return false;
    char link[64];
    std::snprintf(link, sizeof link, "/sys/dev/block/%u:%u", major(device), minor(device));
    char target[PATH_MAX];
    if (!realpath(link, target))
        return false;
    // A partition's flag lives with its disk, one folder up.
    for (std::string folder = target; folder.size() > 1; folder = folder.substr(0, folder.rfind('/')))
    {
        std::ifstream flag(folder + "/removable");
        int removable = 0;
        if (flag >> removable)
            return removable == 1;
    }
    return false;
}

UINT KindOf(const Mount& m)
{
    if (IsRemoteType(m.type))
        return DRIVE_REMOTE;
    if (m.type == "iso9660" || m.type == "udf")
        return DRIVE_CDROM;
    if (m.type == "tmpfs" || m.type == "ramfs")
        return DRIVE_RAMDISK;
    if (IsRemovableDevice(m.device))
        return DRIVE_REMOVABLE;
    return DRIVE_FIXED;
}

std::string LabelOf(const Mount& m)
{
    DIR* dir = opendir("/dev/disk/by-label");
    if (!dir)
        return {};
    std::string label;
    while (dirent* e = readdir(dir))
    {
        if (e->d_name[0] == '.')
            continue;
        struct stat st{};
        const std::string entry = std::string("/dev/disk/by-label/") + e->d_name;
        if (stat(entry.c_str(), &st) == 0 && S_ISBLK(st.st_mode) && st.st_rdev == m.device)
        {
            label = Unescape(std::string(e->d_name)); // labels escape blanks as \x20
            for (size_t p; (p = label.find("\\x20")) != std::string::npos;)
                label.replace(p, 4, " ");
            break;
        }
    }
    closedir(dir);
    return label;
}

void CopyText(LPSTR out, DWORD size, const std::string& text)
{
    if (!out || size == 0)
        return;
    const size_t n = halmora::Utf8CutPoint(text.data(), std::min<size_t>(text.size(), size - 1));
    std::memcpy(out, text.data(), n);
    out[n] = '\0';
}

std::string FolderOf(LPCSTR root)
{
    if (!root || !*root)
        return "/";
    return halmora::files::ResolvePath(root).path;
}
} // namespace

UINT GetDriveTypeA(LPCSTR lpRootPathName)
{
    Mount m;
    std::string real;
    if (!MountOf(FolderOf(lpRootPathName), &m, &real))
        return DRIVE_NO_ROOT_DIR;
    return KindOf(m);
}

DWORD GetLogicalDriveStringsA(DWORD nBufferLength, LPSTR lpBuffer)
{
    std::vector<std::string> drives{"/"};
    for (const Mount& m : Mounts())
    {
        if (m.point == "/")
            continue;
        const UINT kind = KindOf(m);
        const bool mediaFolder = m.point.rfind("/media/", 0) == 0 || m.point.rfind("/run/media/", 0) == 0 ||
                                 m.point.rfind("/mnt/", 0) == 0;
        if (kind == DRIVE_REMOVABLE || kind == DRIVE_CDROM || kind == DRIVE_REMOTE || mediaFolder)
        {
            const std::string point = m.point + "/";
            if (std::find(drives.begin(), drives.end(), point) == drives.end())
                drives.push_back(point);
        }
    }
    std::string list;
    for (const std::string& d : drives)
        list.append(d).push_back('\0');
    if (!lpBuffer || nBufferLength < list.size() + 1)
        return static_cast<DWORD>(list.size() + 1);
    std::memcpy(lpBuffer, list.data(), list.size());
    lpBuffer[list.size()] = '\0';
    return static_cast<DWORD>(list.size());
}

BOOL GetVolumeInformationA(LPCSTR lpRootPathName, LPSTR lpVolumeNameBuffer, DWORD nVolumeNameSize,
                           LPDWORD lpVolumeSerialNumber, LPDWORD lpMaximumComponentLength, LPDWORD lpFileSystemFlags,
                           LPSTR lpFileSystemNameBuffer, DWORD nFileSystemNameSize)
{
    const std::string folder = FolderOf(lpRootPathName);
    Mount m;
    std::string real;
    struct statfs fs{};
    if (!MountOf(folder, &m, &real) || statfs(real.c_str(), &fs) != 0)
    {
        SetLastError(ERROR_PATH_NOT_FOUND);
        return FALSE;
    }
    CopyText(lpVolumeNameBuffer, nVolumeNameSize, LabelOf(m));
    if (lpVolumeSerialNumber)
    {
        uint32_t words[2];
        std::memcpy(words, &fs.f_fsid, sizeof words);
        *lpVolumeSerialNumber = words[0] ^ words[1];
    }
    if (lpMaximumComponentLength)
        *lpMaximumComponentLength = static_cast<DWORD>(fs.f_namelen);
    if (lpFileSystemFlags)
        *lpFileSystemFlags = FILE_CASE_SENSITIVE_SEARCH | FILE_CASE_PRESERVED_NAMES | FILE_UNICODE_ON_DISK |
                             (m.readOnly ? FILE_READ_ONLY_VOLUME : 0);
    CopyText(lpFileSystemNameBuffer, nFileSystemNameSize, m.type);
    return TRUE;
}
