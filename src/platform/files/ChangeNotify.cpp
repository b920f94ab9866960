#include "platform/files/ChangeNotify.h"

#include "platform/files/FileInternal.h"
#include "platform/files/LastError.h"

#include "platform/kernel/Dispatcher.h"

#include <dirent.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <map>
#include <string>
#include <thread>

namespace
{
using halmora::kernel::ObjectKind;
using halmora::kernel::detail::DispatcherLock;

constexpr uint32_t kNameEvents = IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO | IN_DELETE_SELF | IN_MOVE_SELF;

class ChangeWatch final : public halmora::kernel::detail::Waitable
{
public:
    ChangeWatch(int inotifyFd, int stopFd, bool subtree, DWORD filter)
        : fd_(inotifyFd), stop_(stopFd), subtree_(subtree), filter_(filter)
    {
    }
    ~ChangeWatch() override
    {
        Stop();
        close(fd_);
        close(stop_);
    }
    ObjectKind Kind() const override { return ObjectKind::Other; }
    // Signalled while there are changes not yet spent by a re-arm; a wait does not spend them.
    bool IsSignaledFor(DWORD) const override { return changes_ > spent_; }
    bool Acquire(DWORD) override
    {
        satisfiedAt_ = changes_;
        waited_ = true;
        return false;
    }
    void OnHandleClosed() override { Stop(); }

    // The watch mask of the filter, for every folder watched.
    uint32_t Mask() const
    {
        uint32_t mask = IN_ONLYDIR | IN_DELETE_SELF | IN_MOVE_SELF;
        if (filter_ & (FILE_NOTIFY_CHANGE_FILE_NAME | FILE_NOTIFY_CHANGE_DIR_NAME | FILE_NOTIFY_CHANGE_CREATION))
            mask |= kNameEvents;
        if (filter_ & FILE_NOTIFY_CHANGE_ATTRIBUTES)
            mask |= IN_ATTRIB;
        if (filter_ & (FILE_NOTIFY_CHANGE_SIZE | FILE_NOTIFY_CHANGE_LAST_WRITE))
            mask |= IN_MODIFY | IN_CLOSE_WRITE;
        if (subtree_)
            mask |= IN_CREATE | IN_MOVED_TO; // to follow new folders
        return mask;
    }

    // Watches a folder and, for a subtree watch, every folder below it. False when the
    // system refused the top folder.
    bool AddTree(const std::string& folder, bool top)
    {
        const int wd = inotify_add_watch(fd_, folder.c_str(), Mask());
        if (wd < 0)
            return !top;
        folders_[wd] = folder;
        if (!subtree_)
            return true;
        if (DIR* dir = opendir(folder.c_str()))
        {
            while (dirent* e = readdir(dir))
            {
                if (std::strcmp(e->d_name, ".") == 0 || std::strcmp(e->d_name, "..") == 0)
                    continue;
                const std::string child = halmora::files::JoinPathPart(folder, e->d_name);
                struct stat st{};
                if (lstat(child.c_str(), &st) == 0 && S_ISDIR(st.st_mode))
                    AddTree(child, false);
            }
            closedir(dir);
        }
        return true;
    }

    void Start() { thread_ = std::thread([this] { Run(); }); }

    void Rearm()
    {
        std::lock_guard<std::mutex> guard(DispatcherLock());
        // The changes a satisfied wait reported are spent; later ones keep the handle
        // signalled. Without a wait since the last re-arm, every change so far is spent.
        spent_ = waited_ ? satisfiedAt_ : changes_;
        waited_ = false;
    }

private:
    void Stop()
    {
        const uint64_t one = 1;
        if (thread_.joinable())
        {
            if (write(stop_, &one, sizeof one) < 0)
            {
            }
            thread_.join();
        }
    }

    bool Counts(const inotify_event& e) const
    {
        if (e.mask & (IN_DELETE_SELF | IN_MOVE_SELF | IN_IGNORED))
            return (e.mask & IN_IGNORED) == 0;
        if (e.mask & kNameEvents)
        {
            const bool folder = (e.mask & IN_ISDIR) != 0;
            return (filter_ & (folder ? FILE_NOTIFY_CHANGE_DIR_NAME : FILE_NOTIFY_CHANGE_FILE_NAME)) ||
                   (!folder && (e.mask & IN_CREATE) && (filter_ & FILE_NOTIFY_CHANGE_CREATION));
        }
        if (e.mask & IN_ATTRIB)
            return (filter_ & FILE_NOTIFY_CHANGE_ATTRIBUTES) != 0;
        if (e.mask & (IN_MODIFY | IN_CLOSE_WRITE))
            return (filter_ & (FILE_NOTIFY_CHANGE_SIZE | FILE_NOTIFY_CHANGE_LAST_WRITE)) != 0;
        return false;
    }

    void Run()
    {
        alignas(inotify_event) char buffer[16384];
        for (;;)
        {
            pollfd fds[2] = {{fd_, POLLIN, 0}, {stop_, POLLIN, 0}};
            if (poll(fds, 2, -1) < 0)
            {
                if (errno == EINTR)
                    continue;
                return;
            }
            if (fds[1].revents)
                return;
            const ssize_t n = read(fd_, buffer, sizeof buffer);
            if (n <= 0)
                continue;
            bool changed = false;
            for (ssize_t at = 0; at < n;)
            {
                const auto* e = reinterpret_cast<const inotify_event*>(buffer + at);
                at += static_cast<ssize_t>(sizeof(inotify_event) + e->len);
                if (subtree_ && (e->mask & IN_ISDIR) && (e->mask & (IN_CREATE | IN_MOVED_TO)) && e->len > 0)
                {
                    auto it = folders_.find(e->wd);
                    if (it != folders_.end())
                        AddTree(halmora::files::JoinPathPart(it->second, e->name), false);
                }
                if (e->mask & IN_IGNORED)
                    folders_.erase(e->wd);
                changed = changed || Counts(*e);
            }
            if (changed)
            {
                std::lock_guard<std::mutex> guard(DispatcherLock());
                ++changes_;
                WakeWaiters();
            }
        }
    }

    int fd_;
    int stop_;
    bool subtree_;
    DWORD filter_;
    std::map<int, std::string> folders_; // watching thread only, after Start
    std::thread thread_;
    // Guarded by the dispatcher lock.
    uint64_t changes_ = 0;
    uint64_t spent_ = 0;
    uint64_t satisfiedAt_ = 0;
    bool waited_ = false;
};
} // namespace

HANDLE FindFirstChangeNotificationA(LPCSTR lpPathName, BOOL bWatchSubtree, DWORD dwNotifyFilter)
{
    if (!lpPathName || (dwNotifyFilter & 0x17F) == 0)
    {
        SetLastError(ERROR_INVALID_PARAMETER);
        return INVALID_HANDLE_VALUE;
    }
    const halmora::files::ResolvedPath where = halmora::files::ResolvePath(lpPathName);
    struct stat st{};
    if (!where.exists || stat(where.path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
    {
        SetLastError(ERROR_PATH_NOT_FOUND);
        return INVALID_HANDLE_VALUE;
    }
    const int fd = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    const int stop = fd >= 0 ? eventfd(0, EFD_CLOEXEC) : -1;
    if (fd < 0 || stop < 0)
    {
        if (fd >= 0)
            close(fd);
        SetLastError(ERROR_TOO_MANY_OPEN_FILES);
        return INVALID_HANDLE_VALUE;
    }
    auto watch = std::make_shared<ChangeWatch>(fd, stop, bWatchSubtree != 0, dwNotifyFilter);
    if (!watch->AddTree(where.path, true))
    {
        SetLastError(errno == ENOSPC || errno == EMFILE ? ERROR_TOO_MANY_OPEN_FILES : ERROR_ACCESS_DENIED);
        return INVALID_HANDLE_VALUE;
    }
    watch->Start();
    HANDLE h = halmora::kernel::RegisterObject(watch);
    return h ? h : INVALID_HANDLE_VALUE;
}

BOOL FindNextChangeNotification(HANDLE hChangeHandle)
{
    auto object = halmora::kernel::LookupObject(hChangeHandle);
    auto* watch = dynamic_cast<ChangeWatch*>(object.get());
    if (!watch)
    {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    watch->Rearm();
    return TRUE;
}

BOOL FindCloseChangeNotification(HANDLE hChangeHandle)
{
    auto object = halmora::kernel::LookupObject(hChangeHandle);
    if (!dynamic_cast<ChangeWatch*>(object.get()))
    {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    object.reset();
    return CloseHandle(hChangeHandle);
}
