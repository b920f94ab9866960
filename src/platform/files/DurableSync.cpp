#include "platform/files/DurableSync.h"

#include <atomic>
#include <cerrno>
#include <fcntl.h>
#include <string>
#include <unistd.h>

namespace halmora::files
{
namespace
{
int DurableRealSync(int fd, const char*)
{
    while (::fsync(fd) != 0)
        if (errno != EINTR)
            return errno;
    return 0;
}

std::atomic<int (*)(int, const char*)> g_durableSyncFile{DurableRealSync};
std::atomic<int (*)(int, const char*)> g_durableSyncFolder{DurableRealSync};

std::string DurableFolderOf(const char* path)
{
    const std::string p = path ? path : "";
    const size_t slash = p.find_last_of('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : p.substr(0, slash);
}
} // namespace

DurableSyncLayer InstallDurableSyncLayer(const DurableSyncLayer& layer)
{
    DurableSyncLayer previous{g_durableSyncFile.load(), g_durableSyncFolder.load()};
    g_durableSyncFile.store(layer.syncFile ? layer.syncFile : DurableRealSync);
    g_durableSyncFolder.store(layer.syncFolder ? layer.syncFolder : DurableRealSync);
    return previous;
}

int SyncOpenFile(int fd, const char* path) { return g_durableSyncFile.load()(fd, path); }

int SyncFileAt(const char* path)
{
    // O_NONBLOCK: a path that turned into a FIFO must not hold the caller up.
    const int fd = ::open(path, O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (fd < 0)
        return errno;
    const int err = SyncOpenFile(fd, path);
    ::close(fd);
    return err;
}

int SyncFolderOf(const char* path)
{
    const std::string folder = DurableFolderOf(path);
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return errno;
    int err = g_durableSyncFolder.load()(fd, folder.c_str());
    ::close(fd);
    // Some file systems cannot flush a folder; the file's own flush is what keeps it whole.
    if (err == EINVAL || err == EROFS || err == ENOTSUP)
        err = 0;
    return err;
}
} // namespace halmora::files
