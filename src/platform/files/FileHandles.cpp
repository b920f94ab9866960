// File handles: CreateFile and the calls on an open handle, with the process-wide table of
// open files that enforces share modes between our own handles.
#include "platform/files/FileApi.h"
#include "platform/files/FileInternal.h"
#include "platform/files/LastError.h"
#include "platform/files/WriteFaults.h"
#include "platform/kernel/Handles.h"

#include <atomic>
#include <cerrno>
#include <fcntl.h>
#include <map>
#include <memory>
#include <mutex>
#include <new>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
using halmora::kernel::KernelObject;
using halmora::kernel::ObjectKind;

class FileObject;

// The share-mode claims of this process's open file handles, by device and inode.
struct OpenFileTable
{
    std::mutex mutex;
    std::multimap<std::pair<dev_t, ino_t>, FileObject*> byFile;
};

OpenFileTable& TheOpenFileTable()
{
    static OpenFileTable* table = new OpenFileTable; // lives until the process ends
    return *table;
}

// An open file in the kernel's handle table. The descriptor lives as long as the object, so
// that a call on another thread that still holds it never reads a reused descriptor; the
// share-mode claim and delete-on-close end with the handle (CloseHandle), so that the file
// can be opened again at once.
class FileObject final : public KernelObject
{
public:
    FileObject() = default;
    ~FileObject() override
    {
        GiveUpClaim();
        if (fd >= 0)
            close(fd);
    }
    ObjectKind Kind() const override { return ObjectKind::File; }
    void OnHandleClosed() override { GiveUpClaim(); }

    // Leaves the open-file table and deletes a delete-on-close file; only the first call
    // after a claim does anything.
    void GiveUpClaim()
    {
        {
            OpenFileTable& t = TheOpenFileTable();
            std::lock_guard lock(t.mutex);
            if (!claimed)
                return;
            claimed = false;
            auto [first, last] = t.byFile.equal_range({dev, ino});
            for (auto it = first; it != last; ++it)
                if (it->second == this)
                {
                    t.byFile.erase(it);
                    break;
                }
        }
        if (deleteOnClose)
            unlink(path.c_str());
    }

    // Lets CreateFileMapping map an open file.
    int Descriptor() const override { return fd; }

    int fd = -1;
    dev_t dev = 0;
    ino_t ino = 0;
    bool canRead = false;
    bool canWrite = false;
    bool wantsDelete = false;
    DWORD share = 0;
    bool deleteOnClose = false;
    bool claimed = false; // in the open-file table; guarded by its mutex
    std::string path;
};

bool SharingConflicts(bool read, bool write, bool del, DWORD share, const FileObject& other)
{
    // Handles that only look at attributes take no part in sharing.
    if ((!read && !write && !del) || (!other.canRead && !other.canWrite && !other.wantsDelete))
        return false;
    return (read && !(other.share & FILE_SHARE_READ)) || (write && !(other.share & FILE_SHARE_WRITE)) ||
           (del && !(other.share & FILE_SHARE_DELETE)) || (other.canRead && !(share & FILE_SHARE_READ)) ||
           (other.canWrite && !(share & FILE_SHARE_WRITE)) || (other.wantsDelete && !(share & FILE_SHARE_DELETE));
}

// The object behind an open file handle, or empty with ERROR_INVALID_HANDLE. The caller keeps
// it for its whole call, so a CloseHandle on another thread cannot free it underneath.
std::shared_ptr<FileObject> FileObjectOf(HANDLE h)
{
    std::shared_ptr<FileObject> f = halmora::kernel::LookupObjectAs<FileObject>(h, ObjectKind::File);
    if (!f)
        SetLastError(ERROR_INVALID_HANDLE);
    return f;
}

ssize_t ReadFully(int fd, void* buffer, size_t count, const int64_t* offset)
{
    size_t done = 0;
    while (done < count)
    {
        char* p = static_cast<char*>(buffer) + done;
        const ssize_t n = offset ? pread(fd, p, count - done, static_cast<off_t>(*offset + static_cast<int64_t>(done)))
                                 : read(fd, p, count - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return done > 0 ? static_cast<ssize_t>(done) : -1;
        if (n == 0)
            break;
        done += static_cast<size_t>(n);
    }
    return static_cast<ssize_t>(done);
}

ssize_t WriteFully(int fd, const void* buffer, size_t count, const int64_t* offset, int& err)
{
    size_t done = 0;
    err = 0;
    while (done < count)
    {
        const char* p = static_cast<const char*>(buffer) + done;
        const ssize_t n = offset ? pwrite(fd, p, count - done, static_cast<off_t>(*offset + static_cast<int64_t>(done)))
                                 : write(fd, p, count - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
        {
            err = n < 0 ? errno : ENOSPC;
            break;
        }
        done += static_cast<size_t>(n);
    }
    return static_cast<ssize_t>(done);
}
} // namespace

namespace halmora::files
{
namespace
{
std::atomic<WriteFaultHook> g_writeFaultHook{nullptr};
}

WriteFaultHook InstallWriteFaultHook(WriteFaultHook hook) { return g_writeFaultHook.exchange(hook); }

bool OpenHandlesAllowDelete(dev_t dev, ino_t ino)
{
    OpenFileTable& t = TheOpenFileTable();
    std::lock_guard lock(t.mutex);
    auto [first, last] = t.byFile.equal_range({dev, ino});
    for (auto it = first; it != last; ++it)
        if (!(it->second->share & FILE_SHARE_DELETE))
            return false;
    return true;
}
} // namespace halmora::files

using namespace halmora::files;

HANDLE CreateFileA(LPCSTR lpFileName, DWORD dwDesiredAccess, DWORD dwShareMode, LPSECURITY_ATTRIBUTES,
                   DWORD dwCreationDisposition, DWORD dwFlagsAndAttributes, HANDLE)
{
    if (!lpFileName || dwCreationDisposition < CREATE_NEW || dwCreationDisposition > TRUNCATE_EXISTING)
    {
        SetLastError(ERROR_INVALID_PARAMETER);
        return INVALID_HANDLE_VALUE;
    }
    if (!*lpFileName)
    {
        SetLastError(ERROR_PATH_NOT_FOUND);
        return INVALID_HANDLE_VALUE;
    }
    const bool read = dwDesiredAccess & (GENERIC_READ | GENERIC_ALL | GENERIC_EXECUTE | FILE_READ_DATA);
    const bool write = dwDesiredAccess & (GENERIC_WRITE | GENERIC_ALL | FILE_WRITE_DATA | FILE_APPEND_DATA);
    const bool appendOnly = (dwDesiredAccess & FILE_APPEND_DATA) &&
                            !(dwDesiredAccess & (GENERIC_WRITE | GENERIC_ALL | FILE_WRITE_DATA));
    const bool del = (dwDesiredAccess & (DELETE | GENERIC_ALL)) || (dwFlagsAndAttributes & FILE_FLAG_DELETE_ON_CLOSE);
    const DWORD disposition = dwCreationDisposition;
    if (disposition == TRUNCATE_EXISTING && !write)
    {
        SetLastError(ERROR_INVALID_PARAMETER);
        return INVALID_HANDLE_VALUE;
    }

    const ResolvedPath where = ResolvePath(lpFileName);
    struct stat st;
    // FILE_FLAG_OPEN_REPARSE_POINT opens a symbolic link itself, for looking at it only.
    const bool openLink = (dwFlagsAndAttributes & FILE_FLAG_OPEN_REPARSE_POINT) && where.exists &&
                          lstat(where.path.c_str(), &st) == 0 && S_ISLNK(st.st_mode);
    if (openLink && (write || disposition != OPEN_EXISTING))
    {
        SetLastError(ERROR_ACCESS_DENIED);
        return INVALID_HANDLE_VALUE;
    }
    const bool exists = openLink || (where.exists && stat(where.path.c_str(), &st) == 0);
    if (exists)
    {
        if (disposition == CREATE_NEW)
        {
            SetLastError(ERROR_FILE_EXISTS);
            return INVALID_HANDLE_VALUE;
        }
        if (S_ISDIR(st.st_mode) && (!(dwFlagsAndAttributes & FILE_FLAG_BACKUP_SEMANTICS) || write))
        {
            SetLastError(ERROR_ACCESS_DENIED);
            return INVALID_HANDLE_VALUE;
        }
        // The read-only attribute holds for everyone, the superuser included.
        if ((write || disposition == CREATE_ALWAYS) && !(st.st_mode & S_IWUSR))
        {
            SetLastError(ERROR_ACCESS_DENIED);
            return INVALID_HANDLE_VALUE;
        }
    }
    else if (disposition == OPEN_EXISTING || disposition == TRUNCATE_EXISTING)
    {
        SetLastError(where.parentExists ? ERROR_FILE_NOT_FOUND : ERROR_PATH_NOT_FOUND);
        return INVALID_HANDLE_VALUE;
    }
    else if (!where.parentExists)
    {
        SetLastError(ERROR_PATH_NOT_FOUND);
        return INVALID_HANDLE_VALUE;
    }

    int flags = O_CLOEXEC | (read && write ? O_RDWR : write ? O_WRONLY : O_RDONLY);
    if (appendOnly)
        flags |= O_APPEND;
    if (dwFlagsAndAttributes & FILE_FLAG_WRITE_THROUGH)
        flags |= O_DSYNC;
    if (!exists)
        flags |= O_CREAT | O_EXCL;
    const mode_t mode = (dwFlagsAndAttributes & FILE_ATTRIBUTE_READONLY) ? 0444 : 0666;
    int fd = openLink ? open(where.path.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC) : open(where.path.c_str(), flags, mode);
    if (fd < 0 && !read && !write && errno == EACCES)
        fd = open(where.path.c_str(), O_PATH | O_CLOEXEC);
    if (fd < 0)
    {
        const int err = errno;
        if (err == EEXIST)
            SetLastError(ERROR_FILE_EXISTS);
        else
            SetLastErrorFromErrno(err);
        return INVALID_HANDLE_VALUE;
    }
    struct stat opened;
    fstat(fd, &opened);

    std::shared_ptr<FileObject> f;
    try
    {
        f = std::make_shared<FileObject>();
    }
    catch (const std::bad_alloc&)
    {
        close(fd);
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return INVALID_HANDLE_VALUE;
    }
    f->fd = fd; // from here the object closes it
    f->dev = opened.st_dev;
    f->ino = opened.st_ino;
    f->canRead = read && !openLink;
    f->canWrite = write;
    f->wantsDelete = del;
    f->share = dwShareMode;
    f->deleteOnClose = (dwFlagsAndAttributes & FILE_FLAG_DELETE_ON_CLOSE) != 0;
    f->path = where.path;
    {
        OpenFileTable& t = TheOpenFileTable();
        std::lock_guard lock(t.mutex);
        auto [first, last] = t.byFile.equal_range({f->dev, f->ino});
        for (auto it = first; it != last; ++it)
            if (SharingConflicts(read, write, del, dwShareMode, *it->second))
            {
                SetLastError(ERROR_SHARING_VIOLATION);
                return INVALID_HANDLE_VALUE;
            }
        t.byFile.emplace(std::make_pair(f->dev, f->ino), f.get());
        f->claimed = true;
    }
    // CREATE_ALWAYS empties the file even for a handle that may only read.
    if (exists && (disposition == CREATE_ALWAYS || disposition == TRUNCATE_EXISTING) &&
        (write ? ftruncate(fd, 0) : truncate(where.path.c_str(), 0)) != 0)
    {
        const int err = errno;
        f->GiveUpClaim();
        SetLastErrorFromErrno(err);
        return INVALID_HANDLE_VALUE;
    }
    if (dwFlagsAndAttributes & FILE_FLAG_SEQUENTIAL_SCAN)
        posix_fadvise(fd, 0, 0, POSIX_FADV_SEQUENTIAL);
    else if (dwFlagsAndAttributes & FILE_FLAG_RANDOM_ACCESS)
        posix_fadvise(fd, 0, 0, POSIX_FADV_RANDOM);
    HANDLE handle = halmora::kernel::RegisterObject(std::move(f));
    if (!handle)
        return INVALID_HANDLE_VALUE; // the table set the last error; the object let go of the file
    SetLastError(exists && (disposition == CREATE_ALWAYS || disposition == OPEN_ALWAYS) ? ERROR_ALREADY_EXISTS
                                                                                         : ERROR_SUCCESS);
    return handle;
}

BOOL ReadFile(HANDLE hFile, LPVOID lpBuffer, DWORD nNumberOfBytesToRead, LPDWORD lpNumberOfBytesRead,
              LPOVERLAPPED lpOverlapped)
{
    if (lpNumberOfBytesRead)
        *lpNumberOfBytesRead = 0;
    const std::shared_ptr<FileObject> f = FileObjectOf(hFile);
    if (!f)
        return FALSE;
    if (!f->canRead)
    {
        SetLastError(ERROR_ACCESS_DENIED);
        return FALSE;
    }
    if (!lpBuffer && nNumberOfBytesToRead)
    {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    int64_t offset = 0;
    if (lpOverlapped)
        offset = static_cast<int64_t>((static_cast<uint64_t>(lpOverlapped->OffsetHigh) << 32) | lpOverlapped->Offset);
    const ssize_t n = ReadFully(f->fd, lpBuffer, nNumberOfBytesToRead, lpOverlapped ? &offset : nullptr);
    if (n < 0)
    {
        SetLastErrorFromErrno(errno == EISDIR ? EACCES : errno);
        return FALSE;
    }
    if (lpNumberOfBytesRead)
        *lpNumberOfBytesRead = static_cast<DWORD>(n);
    if (lpOverlapped)
        lpOverlapped->Internal = 0, lpOverlapped->InternalHigh = static_cast<ULONG_PTR>(n);
    return TRUE;
}

BOOL WriteFile(HANDLE hFile, LPCVOID lpBuffer, DWORD nNumberOfBytesToWrite, LPDWORD lpNumberOfBytesWritten,
               LPOVERLAPPED lpOverlapped)
{
    if (lpNumberOfBytesWritten)
        *lpNumberOfBytesWritten = 0;
    const std::shared_ptr<FileObject> f = FileObjectOf(hFile);
    if (!f)
        return FALSE;
    if (!f->canWrite)
    {
        SetLastError(ERROR_ACCESS_DENIED);
        return FALSE;
    }
    if (!lpBuffer && nNumberOfBytesToWrite)
    {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    int64_t offset = 0;
    if (lpOverlapped)
        offset = static_cast<int64_t>((static_cast<uint64_t>(lpOverlapped->OffsetHigh) << 32) | lpOverlapped->Offset);
    int err = 0;
    if (const WriteFaultHook fault = halmora::files::g_writeFaultHook.load(std::memory_order_relaxed))
        err = fault(f->path.c_str(), nNumberOfBytesToWrite);
    const ssize_t n = err ? 0 : WriteFully(f->fd, lpBuffer, nNumberOfBytesToWrite, lpOverlapped ? &offset : nullptr, err);
    if (lpNumberOfBytesWritten)
        *lpNumberOfBytesWritten = static_cast<DWORD>(n);
    if (lpOverlapped)
        lpOverlapped->Internal = 0, lpOverlapped->InternalHigh = static_cast<ULONG_PTR>(n);
    if (err != 0)
    {
        SetLastErrorFromErrno(err);
        return FALSE;
    }
    return TRUE;
}

BOOL SetFilePointerEx(HANDLE hFile, LARGE_INTEGER liDistanceToMove, LARGE_INTEGER* lpNewFilePointer, DWORD dwMoveMethod)
{
    const std::shared_ptr<FileObject> f = FileObjectOf(hFile);
    if (!f)
        return FALSE;
    if (dwMoveMethod > FILE_END)
    {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    int64_t base = 0;
    if (dwMoveMethod == FILE_CURRENT)
        base = lseek(f->fd, 0, SEEK_CUR);
    else if (dwMoveMethod == FILE_END)
    {
        struct stat st;
        base = fstat(f->fd, &st) == 0 ? st.st_size : -1;
    }
    if (base < 0)
    {
        SetLastErrorFromErrno(errno);
        return FALSE;
    }
    const int64_t distance = liDistanceToMove.QuadPart;
    if ((distance < 0 && base + distance < 0) || (distance > 0 && base > INT64_MAX - distance))
    {
        SetLastError(ERROR_NEGATIVE_SEEK);
        return FALSE;
    }
    const off_t pos = lseek(f->fd, static_cast<off_t>(base + distance), SEEK_SET);
    if (pos < 0)
    {
        SetLastErrorFromErrno(errno);
        return FALSE;
    }
    if (lpNewFilePointer)
        lpNewFilePointer->QuadPart = pos;
    return TRUE;
}

DWORD SetFilePointer(HANDLE hFile, LONG lDistanceToMove, PLONG lpDistanceToMoveHigh, DWORD dwMoveMethod)
{
    LARGE_INTEGER distance;
    if (lpDistanceToMoveHigh)
        distance.QuadPart = static_cast<int64_t>((static_cast<uint64_t>(static_cast<DWORD>(*lpDistanceToMoveHigh)) << 32) |
                                                 static_cast<DWORD>(lDistanceToMove));
    else
        distance.QuadPart = lDistanceToMove;
    const std::shared_ptr<FileObject> f = FileObjectOf(hFile);
    if (!f)
        return INVALID_SET_FILE_POINTER;
    const off_t before = lseek(f->fd, 0, SEEK_CUR);
    LARGE_INTEGER now;
    if (!SetFilePointerEx(hFile, distance, &now, dwMoveMethod))
        return INVALID_SET_FILE_POINTER;
    if (!lpDistanceToMoveHigh && now.QuadPart > 0xFFFFFFFFLL)
    {
        // The position cannot be told in 32 bits: stay where the file was.
        lseek(f->fd, before, SEEK_SET);
        SetLastError(ERROR_INVALID_PARAMETER);
        return INVALID_SET_FILE_POINTER;
    }
    if (lpDistanceToMoveHigh)
        *lpDistanceToMoveHigh = static_cast<LONG>(static_cast<uint64_t>(now.QuadPart) >> 32);
    SetLastError(NO_ERROR);
    return static_cast<DWORD>(static_cast<uint64_t>(now.QuadPart) & 0xFFFFFFFFu);
}

BOOL SetEndOfFile(HANDLE hFile)
{
    const std::shared_ptr<FileObject> f = FileObjectOf(hFile);
    if (!f)
        return FALSE;
    if (!f->canWrite)
    {
        SetLastError(ERROR_ACCESS_DENIED);
        return FALSE;
    }
    const off_t pos = lseek(f->fd, 0, SEEK_CUR);
    if (pos < 0 || ftruncate(f->fd, pos) != 0)
    {
        SetLastErrorFromErrno(errno);
        return FALSE;
    }
    return TRUE;
}

BOOL GetFileSizeEx(HANDLE hFile, LARGE_INTEGER* lpFileSize)
{
    const std::shared_ptr<FileObject> f = FileObjectOf(hFile);
    if (!f)
        return FALSE;
    struct stat st;
    if (!lpFileSize || fstat(f->fd, &st) != 0)
    {
        SetLastError(lpFileSize ? ERROR_INVALID_HANDLE : ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    lpFileSize->QuadPart = st.st_size;
    return TRUE;
}

DWORD GetFileSize(HANDLE hFile, LPDWORD lpFileSizeHigh)
{
    LARGE_INTEGER size;
    if (!GetFileSizeEx(hFile, &size))
        return INVALID_FILE_SIZE;
    if (lpFileSizeHigh)
        *lpFileSizeHigh = static_cast<DWORD>(static_cast<uint64_t>(size.QuadPart) >> 32);
    SetLastError(NO_ERROR);
    return static_cast<DWORD>(static_cast<uint64_t>(size.QuadPart) & 0xFFFFFFFFu);
}

BOOL FlushFileBuffers(HANDLE hFile)
{
    const std::shared_ptr<FileObject> f = FileObjectOf(hFile);
    if (!f)
        return FALSE;
    if (!f->canWrite)
    {
        SetLastError(ERROR_ACCESS_DENIED);
        return FALSE;
    }
    if (fsync(f->fd) != 0)
    {
        SetLastErrorFromErrno(errno);
        return FALSE;
    }
    return TRUE;
}

BOOL GetFileTime(HANDLE hFile, FILETIME* lpCreationTime, FILETIME* lpLastAccessTime, FILETIME* lpLastWriteTime)
{
    const std::shared_ptr<FileObject> f = FileObjectOf(hFile);
    if (!f)
        return FALSE;
    struct statx stx;
    if (statx(f->fd, "", AT_EMPTY_PATH, STATX_BASIC_STATS | STATX_BTIME, &stx) != 0)
    {
        SetLastErrorFromErrno(errno);
        return FALSE;
    }
    auto toTimespec = [](const statx_timestamp& t) {
        timespec ts{};
        ts.tv_sec = static_cast<time_t>(t.tv_sec);
        ts.tv_nsec = t.tv_nsec;
        return ts;
    };
    if (lpCreationTime)
        *lpCreationTime = FileTimeFromTimespec(toTimespec((stx.stx_mask & STATX_BTIME) ? stx.stx_btime : stx.stx_mtime));
    if (lpLastAccessTime)
        *lpLastAccessTime = FileTimeFromTimespec(toTimespec(stx.stx_atime));
    if (lpLastWriteTime)
        *lpLastWriteTime = FileTimeFromTimespec(toTimespec(stx.stx_mtime));
    return TRUE;
}

BOOL SetFileTime(HANDLE hFile, const FILETIME*, const FILETIME* lpLastAccessTime, const FILETIME* lpLastWriteTime)
{
    const std::shared_ptr<FileObject> f = FileObjectOf(hFile);
    if (!f)
        return FALSE;
    timespec times[2];
    times[0].tv_sec = times[1].tv_sec = 0;
    times[0].tv_nsec = times[1].tv_nsec = UTIME_OMIT;
    if (lpLastAccessTime)
        times[0] = TimespecFromFileTime(*lpLastAccessTime);
    if (lpLastWriteTime)
        times[1] = TimespecFromFileTime(*lpLastWriteTime);
    if (futimens(f->fd, times) != 0)
    {
        SetLastErrorFromErrno(errno);
        return FALSE;
    }
    return TRUE;
}
