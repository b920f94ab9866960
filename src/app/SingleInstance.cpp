#include "app/SingleInstance.h"

#include <QSocketNotifier>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <sys/socket.h>
#include <sys/time.h>
#include <sys/un.h>
#include <unistd.h>

namespace halmora::app
{
namespace
{
constexpr size_t kHandOverLimit = 1 << 20; // a hand-over is a list of paths, never more

// An abstract socket address (no file to leave behind), per user and settings folder.
socklen_t SingleInstanceAddress(const std::string& key, sockaddr_un& address)
{
    std::memset(&address, 0, sizeof address);
    address.sun_family = AF_UNIX;
    const std::string name =
        "halmora-" + std::to_string(::getuid()) + "-" + std::to_string(std::hash<std::string>{}(key));
    std::memcpy(address.sun_path + 1, name.data(), std::min(name.size(), sizeof address.sun_path - 2));
    return static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + std::min(name.size(), sizeof address.sun_path - 2));
}

std::string AbsolutePath(const std::string& path)
{
    if (!path.empty() && path[0] == '/')
        return path;
    char cwd[PATH_MAX] = {};
    if (!::getcwd(cwd, sizeof cwd))
        return path;
    return std::string(cwd) + "/" + path;
}
} // namespace

SingleInstance::SingleInstance(std::string key, std::function<void(std::vector<std::string>)> onFiles)
    : m_key(std::move(key)), m_onFiles(std::move(onFiles))
{
}

SingleInstance::~SingleInstance()
{
    m_notifier.reset();
    if (m_listenFd >= 0)
        ::close(m_listenFd);
}

bool SingleInstance::Listen()
{
    if (m_listenFd >= 0)
        return true;
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return false;
    sockaddr_un address{};
    const socklen_t length = SingleInstanceAddress(m_key, address);
    if (::bind(fd, reinterpret_cast<sockaddr*>(&address), length) != 0 || ::listen(fd, 4) != 0)
    {
        ::close(fd);
        return false;
    }
    m_listenFd = fd;
    m_notifier = std::make_unique<QSocketNotifier>(fd, QSocketNotifier::Read);
    QObject::connect(m_notifier.get(), &QSocketNotifier::activated, [this](int) { Accept(); });
    return true;
}

void SingleInstance::Accept()
{
    const int client = ::accept4(m_listenFd, nullptr, nullptr, SOCK_CLOEXEC);
    if (client < 0)
        return;
    // Only the same user may hand files over.
    ucred peer{};
    socklen_t peerLength = sizeof peer;
    if (::getsockopt(client, SOL_SOCKET, SO_PEERCRED, &peer, &peerLength) != 0 || peer.uid != ::getuid())
    {
        ::close(client);
        return;
    }
    // The sender writes its list at once and closes; a sender that stalls is given up.
    timeval timeout{1, 0};
    ::setsockopt(client, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
    std::string data;
    char buffer[4096];
    for (;;)
    {
        const ssize_t got = ::read(client, buffer, sizeof buffer);
        if (got > 0)
        {
            data.append(buffer, static_cast<size_t>(got));
            if (data.size() > kHandOverLimit)
                break;
            continue;
        }
        if (got < 0 && errno == EINTR)
            continue;
        break;
    }
    ::close(client);
    std::vector<std::string> files;
    size_t start = 0;
    for (size_t end = data.find('\0'); end != std::string::npos; start = end + 1, end = data.find('\0', start))
        if (end > start)
            files.emplace_back(data.substr(start, end - start));
    if (m_onFiles)
        m_onFiles(std::move(files));
}

bool SingleInstance::HandOver(const std::string& key, const std::vector<std::string>& files)
{
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return false;
    sockaddr_un address{};
    const socklen_t length = SingleInstanceAddress(key, address);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&address), length) != 0)
    {
        ::close(fd);
        return false;
    }
    std::string data;
    for (const std::string& file : files)
        data += AbsolutePath(file) + '\0';
    size_t sent = 0;
    while (sent < data.size())
    {
        const ssize_t n = ::send(fd, data.data() + sent, data.size() - sent, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        sent += static_cast<size_t>(n);
    }
    ::close(fd);
    return sent == data.size();
}
} // namespace halmora::app
