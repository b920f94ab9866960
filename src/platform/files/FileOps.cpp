// Attributes, deletion, folders, moving and copying, free space.
#include "platform/files/DurableSync.h"
#include "platform/files/FileApi.h"
#include "platform/files/FileInternal.h"
#include "platform/files/LastError.h"

#include "platform/base/Utf.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>
#include <vector>

using namespace halmora::files;

namespace
{
// Sets the last error for a path that does not exist.
void SetMissingPathError(const ResolvedPath& r)
{
    SetLastError(r.parentExists ? ERROR_FILE_NOT_FOUND : ERROR_PATH_NOT_FOUND);
}

// stat through a link, or the link itself when it points nowhere.
bool StatEntry(const std::string& path, struct stat& st, bool& isLink)
{
    if (lstat(path.c_str(), &st) != 0)
        return false;
    isLink = S_ISLNK(st.st_mode);
    if (isLink)
    {
        struct stat target;
        if (stat(path.c_str(), &target) == 0)
            st = target;
    }
    return true;
}

// A copy of a regular file with its permissions and times; a failed copy leaves no target.
bool CopyRegularFileContents(const std::string& from, const std::string& to, bool syncAtEnd, int& err)
{
    const int in = open(from.c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0)
    {
        err = errno;
        return false;
    }
    struct stat st;
    fstat(in, &st);
    const int out = open(to.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, (st.st_mode & 07777) | S_IWUSR);
    if (out < 0)
    {
        err = errno;
        close(in);
        return false;
    }
    err = 0;
    bool plainCopy = false;
    std::vector<char> buffer;
    for (;;)
    {
        ssize_t n = 0;
        if (!plainCopy)
        {
            n = copy_file_range(in, nullptr, out, nullptr, 1 << 30, 0);
            if (n < 0 && (errno == EXDEV || errno == ENOSYS || errno == EINVAL || errno == EOPNOTSUPP))
            {
                plainCopy = true;
                continue;
            }
        }
        else
        {
            buffer.resize(1 << 20);
            n = read(in, buffer.data(), buffer.size());
            for (ssize_t done = 0; n > 0 && done < n;)
            {
                const ssize_t w = write(out, buffer.data() + done, static_cast<size_t>(n - done));
                if (w < 0 && errno == EINTR)
                    continue;
                if (w <= 0)
                {
                    n = -1;
                    if (w == 0)
                        errno = ENOSPC;
                    break;
                }
                done += w;
            }
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
        {
            err = errno;
            break;
        }
        if (n == 0)
            break;
    }
    if (err == 0)
    {
        const timespec times[2] = {st.st_atim, st.st_mtim};
        futimens(out, times);
        fchmod(out, st.st_mode & 07777);
        if (syncAtEnd)
            err = SyncOpenFile(out, to.c_str());
    }
    if (close(out) != 0 && err == 0)
        err = errno;
    close(in);
    if (err != 0)
        unlink(to.c_str());
    return err == 0;
}

// After a write-through move: the target's folder, and the source's when it differs.
void MoveSyncFolders(const std::string& from, const std::string& to)
{
    SyncFolderOf(to.c_str());
    const size_t a = from.find_last_of('/');
    const size_t b = to.find_last_of('/');
    if (from.substr(0, a == std::string::npos ? 0 : a) != to.substr(0, b == std::string::npos ? 0 : b))
        SyncFolderOf(from.c_str());
}

// A name beside `target` that does not exist yet, for a copy that is renamed into place.
std::string SiblingTemporaryName(const std::string& target)
{
    for (int k = 0;; ++k)
    {
        char suffix[32];
        std::snprintf(suffix, sizeof suffix, ".~mv%d-%d", static_cast<int>(getpid()), k);
        std::string name = target + suffix;
        struct stat st;
        if (lstat(name.c_str(), &st) != 0)
            return name;
    }
}
} // namespace

DWORD GetFileAttributesA(LPCSTR lpFileName)
{
    if (!lpFileName)
    {
        SetLastError(ERROR_INVALID_PARAMETER);
        return INVALID_FILE_ATTRIBUTES;
    }
    const ResolvedPath r = ResolvePath(lpFileName);
    struct stat st;
    bool isLink = false;
    if (!r.exists || !StatEntry(r.path, st, isLink))
    {
        SetMissingPathError(r);
        return INVALID_FILE_ATTRIBUTES;
    }
    return AttributesFromStat(st, LastPathComponent(r.path), isLink);
}

BOOL GetFileAttributesExA(LPCSTR lpFileName, GET_FILEEX_INFO_LEVELS fInfoLevelId, LPVOID lpFileInformation)
{
    if (!lpFileName || fInfoLevelId != GetFileExInfoStandard || !lpFileInformation)
    {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    const ResolvedPath r = ResolvePath(lpFileName);
    struct stat st;
    bool isLink = false;
    if (!r.exists || !StatEntry(r.path, st, isLink))
    {
        SetMissingPathError(r);
        return FALSE;
    }
    auto* out = static_cast<WIN32_FILE_ATTRIBUTE_DATA*>(lpFileInformation);
    out->dwFileAttributes = AttributesFromStat(st, LastPathComponent(r.path), isLink);
    out->ftCreationTime = FileTimeFromTimespec(st.st_mtim);
    out->ftLastAccessTime = FileTimeFromTimespec(st.st_atim);
    out->ftLastWriteTime = FileTimeFromTimespec(st.st_mtim);
    const uint64_t size = S_ISDIR(st.st_mode) ? 0 : static_cast<uint64_t>(st.st_size);
    out->nFileSizeHigh = static_cast<DWORD>(size >> 32);
    out->nFileSizeLow = static_cast<DWORD>(size & 0xFFFFFFFFu);
    return TRUE;
}

BOOL SetFileAttributesA(LPCSTR lpFileName, DWORD dwFileAttributes)
{
    if (!lpFileName)
    {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    const ResolvedPath r = ResolvePath(lpFileName);
    struct stat st;
    if (!r.exists || stat(r.path.c_str(), &st) != 0)
    {
        SetMissingPathError(r);
        return FALSE;
    }
    // Read-only means nothing for a folder, as on the original platform.
    if (S_ISDIR(st.st_mode))
        return TRUE;
    mode_t mode = st.st_mode & 07777;
    if (dwFileAttributes & FILE_ATTRIBUTE_READONLY)
        mode &= ~static_cast<mode_t>(S_IWUSR | S_IWGRP | S_IWOTH);
    else
        mode |= S_IWUSR;
    if (mode != (st.st_mode & 07777) && chmod(r.path.c_str(), mode) != 0)
    {
        SetLastErrorFromErrno(errno);
        return FALSE;
    }
    return TRUE;
}

BOOL DeleteFileA(LPCSTR lpFileName)
{
    if (!lpFileName)
    {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    const ResolvedPath r = ResolvePath(lpFileName);
    struct stat st;
    if (!r.exists || lstat(r.path.c_str(), &st) != 0)
    {
        SetMissingPathError(r);
        return FALSE;
    }
    if (S_ISDIR(st.st_mode) || (S_ISREG(st.st_mode) && !(st.st_mode & S_IWUSR)))
    {
        SetLastError(ERROR_ACCESS_DENIED);
        return FALSE;
    }
    if (!OpenHandlesAllowDelete(st.st_dev, st.st_ino))
    {
        SetLastError(ERROR_SHARING_VIOLATION);
        return FALSE;
    }
    if (unlink(r.path.c_str()) != 0)
    {
        SetLastErrorFromErrno(errno);
        return FALSE;
    }
    return TRUE;
}

BOOL CreateDirectoryA(LPCSTR lpPathName, LPSECURITY_ATTRIBUTES)
{
    if (!lpPathName || !*lpPathName)
    {
        SetLastError(ERROR_PATH_NOT_FOUND);
        return FALSE;
    }
    const ResolvedPath r = ResolvePath(lpPathName);
    if (r.exists)
    {
        SetLastError(ERROR_ALREADY_EXISTS);
        return FALSE;
    }
    if (!r.parentExists)
    {
        SetLastError(ERROR_PATH_NOT_FOUND);
        return FALSE;
    }
    if (mkdir(r.path.c_str(), 0777) != 0)
    {
        SetLastErrorFromErrno(errno);
        return FALSE;
    }
    return TRUE;
}

BOOL RemoveDirectoryA(LPCSTR lpPathName)
{
    if (!lpPathName)
    {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    const ResolvedPath r = ResolvePath(lpPathName);
    struct stat st;
    if (!r.exists || lstat(r.path.c_str(), &st) != 0)
    {
        SetMissingPathError(r);
        return FALSE;
    }
    if (!S_ISDIR(st.st_mode))
    {
        SetLastError(ERROR_DIRECTORY);
        return FALSE;
    }
    if (rmdir(r.path.c_str()) != 0)
    {
        SetLastErrorFromErrno(errno == EEXIST ? ENOTEMPTY : errno);
        return FALSE;
    }
    return TRUE;
}

BOOL MoveFileExA(LPCSTR lpExistingFileName, LPCSTR lpNewFileName, DWORD dwFlags)
{
    if (!lpExistingFileName || !lpNewFileName)
    {
        // Moves at the next start of the system do not exist here.
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    const ResolvedPath from = ResolvePath(lpExistingFileName);
    struct stat src;
    if (!from.exists || lstat(from.path.c_str(), &src) != 0)
    {
        SetMissingPathError(from);
        return FALSE;
    }
    if (!OpenHandlesAllowDelete(src.st_dev, src.st_ino))
    {
        SetLastError(ERROR_SHARING_VIOLATION);
        return FALSE;
    }
    const ResolvedPath to = ResolvePath(lpNewFileName);
    std::string target = to.path;
    bool replace = false;
    struct stat dst;
    if (to.exists && lstat(to.path.c_str(), &dst) == 0)
    {
        if (dst.st_dev == src.st_dev && dst.st_ino == src.st_ino)
        {
            // The same file under another spelling: a change of case is a rename.
            if (rename(from.path.c_str(), lpNewFileName) != 0)
            {
                SetLastErrorFromErrno(errno);
                return FALSE;
            }
            if (dwFlags & MOVEFILE_WRITE_THROUGH)
                SyncFolderOf(lpNewFileName);
            return TRUE;
        }
        if (!(dwFlags & MOVEFILE_REPLACE_EXISTING))
        {
            SetLastError(ERROR_ALREADY_EXISTS);
            return FALSE;
        }
        if (S_ISDIR(dst.st_mode) || S_ISDIR(src.st_mode) || (S_ISREG(dst.st_mode) && !(dst.st_mode & S_IWUSR)))
        {
            SetLastError(ERROR_ACCESS_DENIED);
            return FALSE;
        }
        if (!OpenHandlesAllowDelete(dst.st_dev, dst.st_ino))
        {
            SetLastError(ERROR_SHARING_VIOLATION);
            return FALSE;
        }
        replace = true;
    }
    else if (!to.parentExists)
    {
        SetLastError(ERROR_PATH_NOT_FOUND);
        return FALSE;
    }

    // Write-through: the file's data is on the disk before its name can replace another, so
    // a power loss leaves the old or the new file whole.
    const bool writeThrough = (dwFlags & MOVEFILE_WRITE_THROUGH) != 0;
    if (writeThrough && S_ISREG(src.st_mode))
    {
        if (const int err = SyncFileAt(from.path.c_str()))
        {
            SetLastErrorFromErrno(err);
            return FALSE;
        }
    }
    int r = replace ? rename(from.path.c_str(), target.c_str())
                    : renameat2(AT_FDCWD, from.path.c_str(), AT_FDCWD, target.c_str(), RENAME_NOREPLACE);
    if (r != 0 && !replace && errno == EINVAL)
        r = rename(from.path.c_str(), target.c_str()); // the file system lacks the no-replace rename
    if (r == 0)
    {
        // The move has happened: a folder that cannot be flushed leaves at worst the old
        // name after a power loss, never a broken file, so it does not fail the move.
        if (writeThrough)
            MoveSyncFolders(from.path, target);
        return TRUE;
    }
    if (errno == EEXIST)
    {
        SetLastError(ERROR_ALREADY_EXISTS);
        return FALSE;
    }
    if (errno != EXDEV)
    {
        SetLastErrorFromErrno(errno);
        return FALSE;
    }
    if (!(dwFlags & MOVEFILE_COPY_ALLOWED) || !S_ISREG(src.st_mode))
    {
        SetLastError(ERROR_NOT_SAME_DEVICE);
        return FALSE;
    }
    // Across file systems: copy beside the target, put it in place in one step, then remove
    // the source, so that the target is never seen half written.
    const std::string temporary = SiblingTemporaryName(target);
    int err = 0;
    if (!CopyRegularFileContents(from.path, temporary, (dwFlags & MOVEFILE_WRITE_THROUGH) != 0, err))
    {
        SetLastErrorFromErrno(err);
        return FALSE;
    }
    r = replace ? rename(temporary.c_str(), target.c_str())
                : renameat2(AT_FDCWD, temporary.c_str(), AT_FDCWD, target.c_str(), RENAME_NOREPLACE);
    if (r != 0 && !replace && errno == EINVAL)
        r = rename(temporary.c_str(), target.c_str());
    if (r != 0)
    {
        const int renameErr = errno;
        unlink(temporary.c_str());
        if (renameErr == EEXIST)
            SetLastError(ERROR_ALREADY_EXISTS);
        else
            SetLastErrorFromErrno(renameErr);
        return FALSE;
    }
    unlink(from.path.c_str());
    if (dwFlags & MOVEFILE_WRITE_THROUGH)
        MoveSyncFolders(from.path, target);
    return TRUE;
}

BOOL MoveFileA(LPCSTR lpExistingFileName, LPCSTR lpNewFileName)
{
    return MoveFileExA(lpExistingFileName, lpNewFileName, MOVEFILE_COPY_ALLOWED);
}

BOOL MoveFileW(LPCWSTR lpExistingFileName, LPCWSTR lpNewFileName)
{
    if (!lpExistingFileName || !lpNewFileName)
    {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    const std::string from = halmora::Utf16ToUtf8(lpExistingFileName);
    const std::string to = halmora::Utf16ToUtf8(lpNewFileName);
    return MoveFileA(from.c_str(), to.c_str());
}

BOOL CopyFileA(LPCSTR lpExistingFileName, LPCSTR lpNewFileName, BOOL bFailIfExists)
{
    if (!lpExistingFileName || !lpNewFileName)
    {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    // Through our own handles, so that the share modes of open files are honoured.
    HANDLE in = CreateFileA(lpExistingFileName, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    if (in == INVALID_HANDLE_VALUE)
        return FALSE;
    const DWORD attributes = GetFileAttributesA(lpExistingFileName);
    HANDLE out = CreateFileA(lpNewFileName, GENERIC_WRITE, 0, nullptr, bFailIfExists ? CREATE_NEW : CREATE_ALWAYS,
                             0, nullptr);
    if (out == INVALID_HANDLE_VALUE)
    {
        const DWORD e = GetLastError();
        CloseHandle(in);
        SetLastError(e);
        return FALSE;
    }
    std::vector<char> buffer(1 << 20);
    bool ok = true;
    for (;;)
    {
        DWORD got = 0, put = 0;
        if (!ReadFile(in, buffer.data(), static_cast<DWORD>(buffer.size()), &got, nullptr))
        {
            ok = false;
            break;
        }
        if (got == 0)
            break;
        if (!WriteFile(out, buffer.data(), got, &put, nullptr) || put != got)
        {
            ok = false;
            break;
        }
    }
    const DWORD e = GetLastError();
    FILETIME written;
    if (ok && GetFileTime(in, nullptr, nullptr, &written))
        SetFileTime(out, nullptr, nullptr, &written);
    CloseHandle(in);
    CloseHandle(out);
    const ResolvedPath target = ResolvePath(lpNewFileName);
    if (!ok)
    {
        unlink(target.path.c_str());
        SetLastError(e);
        return FALSE;
    }
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY))
        SetFileAttributesA(target.path.c_str(), FILE_ATTRIBUTE_READONLY);
    return TRUE;
}

BOOL GetDiskFreeSpaceExA(LPCSTR lpDirectoryName, ULARGE_INTEGER* lpFreeBytesAvailableToCaller,
                         ULARGE_INTEGER* lpTotalNumberOfBytes, ULARGE_INTEGER* lpTotalNumberOfFreeBytes)
{
    const ResolvedPath r = ResolvePath(lpDirectoryName && *lpDirectoryName ? lpDirectoryName : ".");
    struct statvfs vfs;
    if (!r.exists || statvfs(r.path.c_str(), &vfs) != 0)
    {
        SetLastError(r.exists ? ERROR_ACCESS_DENIED : ERROR_PATH_NOT_FOUND);
        return FALSE;
    }
    const uint64_t unit = vfs.f_frsize ? vfs.f_frsize : vfs.f_bsize;
    if (lpFreeBytesAvailableToCaller)
        lpFreeBytesAvailableToCaller->QuadPart = static_cast<uint64_t>(vfs.f_bavail) * unit;
    if (lpTotalNumberOfBytes)
        lpTotalNumberOfBytes->QuadPart = static_cast<uint64_t>(vfs.f_blocks) * unit;
    if (lpTotalNumberOfFreeBytes)
        lpTotalNumberOfFreeBytes->QuadPart = static_cast<uint64_t>(vfs.f_bfree) * unit;
    return TRUE;
}

BOOL GetDiskFreeSpaceA(LPCSTR lpRootPathName, LPDWORD lpSectorsPerCluster, LPDWORD lpBytesPerSector,
                       LPDWORD lpNumberOfFreeClusters, LPDWORD lpTotalNumberOfClusters)
{
    const ResolvedPath r = ResolvePath(lpRootPathName && *lpRootPathName ? lpRootPathName : ".");
    struct statvfs vfs;
    if (!r.exists || statvfs(r.path.c_str(), &vfs) != 0)
    {
        SetLastError(r.exists ? ERROR_ACCESS_DENIED : ERROR_PATH_NOT_FOUND);
        return FALSE;
    }
    const uint64_t unit = vfs.f_frsize ? vfs.f_frsize : vfs.f_bsize;
    const uint64_t sectorsPerCluster = unit >= 512 ? unit / 512 : 1;
    auto clip = [](uint64_t v) { return static_cast<DWORD>(v > 0xFFFFFFFFu ? 0xFFFFFFFFu : v); };
    if (lpSectorsPerCluster)
        *lpSectorsPerCluster = clip(sectorsPerCluster);
    if (lpBytesPerSector)
        *lpBytesPerSector = 512;
    if (lpNumberOfFreeClusters)
        *lpNumberOfFreeClusters = clip(static_cast<uint64_t>(vfs.f_bavail) * unit / (sectorsPerCluster * 512));
    if (lpTotalNumberOfClusters)
        *lpTotalNumberOfClusters = clip(static_cast<uint64_t>(vfs.f_blocks) * unit / (sectorsPerCluster * 512));
    return TRUE;
}
