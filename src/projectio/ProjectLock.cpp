// The lock of an open project file and its lock file.
#include "projectio/ProjectLock.h"

#include "model/base/Prompts.h"
#include "model/base/SettingsTable.h"
#include "osal/ProgramText.h"
#include "platform/files/FileApi.h"
#include "platform/kernel/Handles.h"
#include "platform/kernel/SystemInfo.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <strings.h>
#include <unistd.h>

namespace
{
constexpr int32_t kPlSettingZezAccessWarning = 102; // "Setup" / "EnableZEZAccessWarning"
constexpr DWORD kPlFlags9BackupFolder = 0x400;      // bit 10: backups in "Backup/"

bool g_plautoSaveOffer = false;

// What this program holds for one project: the descriptor with the write lock (or -1), the
// path it locks, and the lock file with the bytes written into it (empty path: none written).
class PlProjectLockObject final : public halmora::kernel::KernelObject
{
public:
    ~PlProjectLockObject() override
    {
        if (fd >= 0)
            ::close(fd);
    }
    halmora::kernel::ObjectKind Kind() const override { return halmora::kernel::ObjectKind::Other; }

    int fd = -1;
    std::string lockedPath;
    std::string lockFile;
    bool wroteLockFile = false;
    ProjectLockBytes written{};
};

std::shared_ptr<PlProjectLockObject> PlLockObjectOf(HANDLE handle)
{
    if (!handle || handle == INVALID_HANDLE_VALUE)
        return nullptr;
    auto object = halmora::kernel::LookupObject(handle);
    return std::dynamic_pointer_cast<PlProjectLockObject>(object);
}

// A write lock over the whole file through its own open file description: another process, or
// another open of this one, cannot take it while we hold it. -1 when the file cannot be opened
// for writing or someone holds the lock.
int PlLockFileDescriptor(const char* path)
{
    const int fd = ::open(path, O_RDWR | O_CLOEXEC);
    if (fd < 0)
        return -1;
    struct flock lock{};
    lock.l_type = F_WRLCK;
    lock.l_whence = SEEK_SET;
    if (::fcntl(fd, F_OFD_SETLK, &lock) != 0)
    {
        ::close(fd);
        return -1;
    }
    return fd;
}

bool PlReadLockFileBytes(const std::string& path, BYTE* buffer, size_t capacity, size_t* got)
{
    *got = 0;
    HANDLE file = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                              nullptr, OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return false;
    DWORD n = 0;
    const BOOL ok = ReadFile(file, buffer, static_cast<DWORD>(capacity), &n, nullptr);
    CloseHandle(file);
    *got = n;
    return ok != 0;
}

bool PlFileExists(const std::string& path)
{
    const DWORD a = GetFileAttributesA(path.c_str());
    return a != INVALID_FILE_ATTRIBUTES && !(a & FILE_ATTRIBUTE_DIRECTORY);
}

// A stale lock beside automatic backups of the project: the auto-save dialog is offered after
// the load (not for the template project).
void PlNoteStaleLock(const char* projectPath, uint64_t options)
{
    std::string path = projectPath;
    const size_t slash = path.find_last_of('/');
    std::string folder = slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
    std::string title = slash == std::string::npos ? path : path.substr(slash + 1);
    const size_t dot = title.find_last_of('.');
    if (dot != std::string::npos)
        title.resize(dot);
    if (static_cast<DWORD>(halmora::model::ReadSettingsInt("", "Factors", "Flags9", 0)) & kPlFlags9BackupFolder)
        folder += "Backup/";
    bool backup = (options & LOAD_OFFER_AUTOSAVE_ALWAYS) != 0;
    if (!backup)
    {
        const std::string pattern = folder + title + "_BAK*.zez";
        WIN32_FIND_DATAA found{};
        HANDLE find = FindFirstFileA(pattern.c_str(), &found);
        if (find != INVALID_HANDLE_VALUE)
        {
            do
                backup = !(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY);
            while (!backup && FindNextFileA(find, &found));
            FindClose(find);
        }
    }
    if (backup && !g_plautoSaveOffer && strcasecmp(title.c_str(), "Template") != 0)
        g_plautoSaveOffer = true;
}

// Writes our record into the lock file; false when it cannot be created or written whole.
bool PlWriteLockFile(const std::string& lockPath, const ProjectLockBytes& record)
{
    HANDLE file = CreateFileA(lockPath.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                              CREATE_ALWAYS, FILE_ATTRIBUTE_HIDDEN, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return false;
    DWORD put = 0;
    const BOOL ok = WriteFile(file, record.data(), static_cast<DWORD>(record.size()), &put, nullptr);
    CloseHandle(file);
    if (!ok || put != record.size())
    {
        DeleteFileA(lockPath.c_str());
        return false;
    }
    return true;
}

std::string PlHeldMessage(const char* projectPath, const std::string& lockPath)
{
    BYTE bytes[kProjectLockRecordSize] = {};
    size_t got = 0;
    PlReadLockFileBytes(lockPath, bytes, sizeof bytes, &got);
    std::string computer;
    char text[2 * MAX_PATH + 128];
    if (ReadProjectLockRecord(bytes, got, &computer))
        std::snprintf(text, sizeof text, "The project: %s is already opened by user: %s", projectPath,
                      computer.c_str());
    else
        std::snprintf(text, sizeof text, "The project: %s is already opened.", projectPath);
    return text;
}
} // namespace

ProjectLockBytes MakeProjectLockRecord(const char* computerName, const char* productName)
{
    ProjectLockBytes r{};
    std::memcpy(r.data(), "MVAI", 4);
    const int32_t size = static_cast<int32_t>(kProjectLockRecordSize);
    std::memcpy(r.data() + 4, &size, 4); // little-endian on every target we build for
    std::snprintf(reinterpret_cast<char*>(r.data() + 8), 64, "%s", computerName ? computerName : "");
    std::snprintf(reinterpret_cast<char*>(r.data() + 72), 128, "%s", productName ? productName : "");
    return r;
}

bool ReadProjectLockRecord(const BYTE* bytes, size_t count, std::string* computerName)
{
    if (computerName)
        computerName->clear();
    if (!bytes || count < 8)
        return false;
    int32_t size = 0;
    std::memcpy(&size, bytes + 4, 4);
    if (size <= 0)
        return false;
    if (computerName)
    {
        // The name never reaches past its own 64-byte field, terminated or not.
        const size_t field = count > 8 ? std::min<size_t>(64, count - 8) : 0;
        const char* name = reinterpret_cast<const char*>(bytes + 8);
        computerName->assign(name, strnlen(name, field));
    }
    return true;
}

std::string ProjectLockPath(const char* projectPath)
{
    std::string path = projectPath ? projectPath : "";
    const size_t slash = path.find_last_of('/');
    const size_t dot = path.find_last_of('.');
    if (dot != std::string::npos && (slash == std::string::npos || dot > slash))
        path.resize(dot);
    return path + ".ze~";
}

ProjectLockBytes OwnProjectLockRecord()
{
    char computer[64] = {};
    DWORD size = sizeof computer;
    if (!GetComputerNameA(computer, &size))
        computer[0] = 0;
    return MakeProjectLockRecord(computer, GetProgramText(179, "Halmora"));
}

HANDLE LockProjectFile(const char* projectPath, std::string* lockPathOut, int askUser, int* cancelledOut,
                       uint64_t options)
{
    if (!projectPath || !*projectPath)
        return INVALID_HANDLE_VALUE;
    const std::string lockPath = ProjectLockPath(projectPath);
    if (lockPathOut)
        *lockPathOut = lockPath;
    const bool lockFileExisted = PlFileExists(lockPath);

    auto lock = std::make_shared<PlProjectLockObject>();
    lock->fd = PlLockFileDescriptor(projectPath);
    lock->lockedPath = projectPath;
    if (lock->fd < 0 && lockFileExisted)
    {
        // Someone else holds the project (or it cannot be written and was left locked).
        const bool warn = IsSettingsTableLoaded() ? GetFactorSetting(kPlSettingZezAccessWarning) != 0 : true;
        if (!askUser || !warn)
            return INVALID_HANDLE_VALUE;
        const std::string text = PlHeldMessage(projectPath, lockPath);
        if (!ShowMessageDialogText(text.c_str(), GetProgramText(21247, "C&ontinue"), GetProgramText(21368, "&Cancel"),
                                   nullptr, 0, nullptr))
        {
            if (cancelledOut)
                *cancelledOut = 1;
            return nullptr;
        }
        return INVALID_HANDLE_VALUE; // continue without a lock file of ours
    }
    if (lock->fd >= 0 && lockFileExisted && askUser)
        PlNoteStaleLock(projectPath, options);

    lock->written = OwnProjectLockRecord();
    if (PlWriteLockFile(lockPath, lock->written))
    {
        lock->lockFile = lockPath;
        lock->wroteLockFile = true;
    }
    if (lock->fd < 0 && !lock->wroteLockFile)
        return INVALID_HANDLE_VALUE;
    HANDLE handle = halmora::kernel::RegisterObject(lock);
    if (!handle)
    {
        if (lock->wroteLockFile)
            DeleteFileA(lockPath.c_str());
        return INVALID_HANDLE_VALUE;
    }
    return handle;
}

void AdoptProjectLock(ProjektInfo* projekt, HANDLE lock)
{
    if (!projekt || !lock)
        return;
    ReleaseProjectLock(projekt);
    auto object = PlLockObjectOf(lock);
    if (!object)
        return; // INVALID_HANDLE_VALUE: nothing of ours to hold
    projekt->pi_LockHandle = lock;
    const std::string& path = object->wroteLockFile ? object->lockFile : ProjectLockPath(object->lockedPath.c_str());
    projekt->pi_LockFileName = strdup(path.c_str());
}

void ReleaseLockHandle(HANDLE lock)
{
    auto object = PlLockObjectOf(lock);
    if (!object)
        return;
    if (object->wroteLockFile)
    {
        // Only our own record goes: a lock file another program wrote over ours stays.
        BYTE now[kProjectLockRecordSize + 1] = {};
        size_t got = 0;
        if (PlReadLockFileBytes(object->lockFile, now, sizeof now, &got) && got == kProjectLockRecordSize &&
            std::memcmp(now, object->written.data(), kProjectLockRecordSize) == 0)
            DeleteFileA(object->lockFile.c_str());
    }
    CloseHandle(lock);
}

void ReleaseProjectLock(ProjektInfo* projekt)
{
    if (!projekt)
        return;
    if (projekt->pi_LockHandle)
        ReleaseLockHandle(projekt->pi_LockHandle);
    projekt->pi_LockHandle = nullptr;
    std::free(projekt->pi_LockFileName);
    projekt->pi_LockFileName = nullptr;
}

bool MoveProjectLockToNewFile(ProjektInfo* projekt, const char* temporary, const char* target)
{
    auto object = projekt ? PlLockObjectOf(projekt->pi_LockHandle) : nullptr;
    if (!object || object->fd < 0 || !temporary || !target || object->lockedPath != target)
        return true;
    const int fd = PlLockFileDescriptor(temporary);
    if (fd < 0)
        return false;
    // The new file is locked before the old lock goes; the rename then puts it under the
    // project's name without a moment in which the project is unlocked.
    ::close(object->fd);
    object->fd = fd;
    return true;
}

std::string LockedProjectPath(ProjektInfo* projekt)
{
    auto object = projekt ? PlLockObjectOf(projekt->pi_LockHandle) : nullptr;
    return object && object->fd >= 0 ? object->lockedPath : std::string();
}

bool TakeAutoSaveOffer()
{
    const bool offer = g_plautoSaveOffer;
    g_plautoSaveOffer = false;
    return offer;
}
