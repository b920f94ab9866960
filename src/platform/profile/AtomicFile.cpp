#include "platform/profile/AtomicFile.h"

#include "platform/files/DurableSync.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <strings.h>

namespace halmora::profile
{
namespace
{
std::string FolderOfPath(const std::string& path)
{
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

int WriteAllBytes(int fd, std::string_view bytes)
{
    size_t done = 0;
    while (done < bytes.size())
    {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0)
        {
            if (errno == EINTR) continue;
            return errno;
        }
        done += static_cast<size_t>(n);
    }
    return 0;
}

constexpr const char kTempPrefix[] = ".halmora-";
constexpr const char kTempSuffix[] = ".tmp";

// The process id in a temporary name ".halmora-<pid>-<n>.tmp"; 0 when the name is not one.
pid_t TempFileOwner(const char* name)
{
    const size_t n = std::strlen(name);
    const size_t prefix = sizeof kTempPrefix - 1;
    const size_t suffix = sizeof kTempSuffix - 1;
    if (n <= prefix + suffix || std::strncmp(name, kTempPrefix, prefix) != 0 ||
        std::strcmp(name + n - suffix, kTempSuffix) != 0)
        return 0;
    const char* p = name + prefix;
    const char* end = name + n - suffix;
    int64_t pid = 0;
    for (; p < end && *p >= '0' && *p <= '9'; ++p)
        if ((pid = pid * 10 + (*p - '0')) > INT32_MAX) return 0;
    if (p == name + prefix || p >= end || *p != '-' || ++p == end) return 0;
    for (; p < end; ++p)
        if (*p < '0' || *p > '9') return 0;
    return static_cast<pid_t>(pid);
}

// Temporary files of writers that were killed before their rename: nothing else removes them.
// Only files of processes that no longer exist go; a live writer's file is left alone.
void RemoveStaleTempFiles(const std::string& folder)
{
    DIR* dir = ::opendir(folder.c_str());
    if (!dir) return;
    const int dirFd = ::dirfd(dir);
    while (const struct dirent* e = ::readdir(dir))
    {
        const pid_t owner = TempFileOwner(e->d_name);
        if (owner <= 0 || owner == ::getpid()) continue;
        if (::kill(owner, 0) == 0 || errno != ESRCH) continue;
        struct stat st{};
        if (::fstatat(dirFd, e->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(st.st_mode))
            ::unlinkat(dirFd, e->d_name, 0);
    }
    ::closedir(dir);
}
} // namespace

FileSignature SignatureOf(const std::string& path)
{
    FileSignature sig;
    struct stat st{};
    if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return sig;
    sig.exists = true;
    sig.device = static_cast<uint64_t>(st.st_dev);
    sig.inode = static_cast<uint64_t>(st.st_ino);
    sig.size = static_cast<int64_t>(st.st_size);
    sig.mtimeNs = static_cast<int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
    sig.ctimeNs = static_cast<int64_t>(st.st_ctim.tv_sec) * 1000000000 + st.st_ctim.tv_nsec;
    return sig;
}

bool ReadWholeFile(const std::string& path, std::string& out)
{
    out.clear();
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    struct stat st{};
    if (::fstat(fd, &st) == 0 && st.st_size > 0) out.reserve(static_cast<size_t>(st.st_size));
    char buf[65536];
    for (;;)
    {
        const ssize_t n = ::read(fd, buf, sizeof buf);
        if (n < 0)
        {
            if (errno == EINTR) continue;
            const int err = errno;
            ::close(fd);
            errno = err;
            return false;
        }
        if (n == 0) break;
        out.append(buf, static_cast<size_t>(n));
    }
    ::close(fd);
    return true;
}

int WriteFileAtomically(const std::string& requested, std::string_view bytes)
{
    std::string path = requested;
    struct stat lst{};
    if (::lstat(path.c_str(), &lst) == 0 && S_ISLNK(lst.st_mode))
    {
        char resolved[PATH_MAX];
        if (::realpath(path.c_str(), resolved)) path = resolved;
    }
    const std::string folder = FolderOfPath(path);
    struct stat old{};
    const bool hadFile = ::stat(path.c_str(), &old) == 0;
    // The rename would replace a file the user made read-only; refuse as a write would.
    if (hadFile && ::access(path.c_str(), W_OK) != 0) return errno;

    RemoveStaleTempFiles(folder);
    // A unique name in the same folder (rename must not cross file systems); O_EXCL with
    // mode 0666 lets the umask decide the permissions of a new file.
    static std::atomic<uint32_t> counter{0};
    std::string temp;
    int fd = -1;
    for (int attempt = 0; attempt < 100 && fd < 0; ++attempt)
    {
        temp = folder + "/" + kTempPrefix + std::to_string(::getpid()) + "-" +
               std::to_string(counter.fetch_add(1, std::memory_order_relaxed)) + kTempSuffix;
        fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0 && errno != EEXIST) return errno;
    }
    if (fd < 0) return EEXIST;

    int err = WriteAllBytes(fd, bytes);
    if (!err && hadFile && ::fchmod(fd, old.st_mode & 07777) != 0) err = errno;
    if (!err) err = halmora::files::SyncOpenFile(fd, temp.c_str());
    if (::close(fd) != 0 && !err) err = errno;
    if (!err && ::rename(temp.c_str(), path.c_str()) != 0) err = errno;
    if (err)
    {
        ::unlink(temp.c_str());
        return err;
    }
    // The rename itself is made durable; the file is whole either way.
    halmora::files::SyncFolderOf(path.c_str());
    return 0;
}

std::string MatchFileNameCase(const std::string& path)
{
    struct stat st{};
    if (::stat(path.c_str(), &st) == 0) return path;
    const size_t slash = path.rfind('/');
    const std::string folder = FolderOfPath(path);
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    DIR* dir = ::opendir(folder.c_str());
    if (!dir) return path;
    std::string found;
    while (const struct dirent* e = ::readdir(dir))
    {
        if (::strcasecmp(e->d_name, name.c_str()) == 0)
        {
            found = e->d_name;
            break;
        }
    }
    ::closedir(dir);
    if (found.empty()) return path;
    return slash == std::string::npos ? found : path.substr(0, slash + 1) + found;
}
} // namespace halmora::profile
