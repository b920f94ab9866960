// The companion process `Quillon32_V200`: serves the requests of the program's four channels
// (formats/Quillon32.h) in one thread per channel, so that a decoder crashing on a hostile file
// takes this process down and not the program. Started by the program with one argument,
// "/TavBridge<pid>-<instance>", and the companion's ends of the channels' socket pairs as file
// descriptors 3 to 6. Everything in a request is checked against its area before use. Modules
// of the table that are not built here refuse Open (result 0).
#include "formats/modules/CompanionProtocol.h"
#include "formats/modules/companion/AiffModule.h"
#include "formats/modules/companion/MediaProbe.h"
#include "formats/modules/companion/Mp2Module.h"
#include "formats/modules/companion/MpegModule.h"
#include "formats/modules/companion/Mp3Module.h"
#include "formats/modules/companion/Sd2Query.h"
#include "formats/modules/companion/ZipModule.h"

#include <zlib.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <string>
#include <sys/mman.h>
#include <sys/stat.h>
#include <thread>
#include <vector>

namespace
{
namespace hc = halmora::companion;

std::atomic<uint32_t> g_nextConnection{1};
std::mutex g_connectionsLock;
std::vector<std::pair<uint32_t, uint32_t>> g_connections; // id, module
bool g_testModule = false;

struct Area
{
    uint8_t* view = nullptr;
    int32_t size = 0;
};

// Maps an area the client named; the name must be this channel's and the object as large as said.
bool MapArea(const std::string& base, const char* name, int32_t size, Area& area)
{
    const std::string expected = hc::AreaName(base);
    if (std::strncmp(name, expected.c_str(), expected.size()) != 0 || size < hc::kFirstAreaBytes
        || size >= hc::kAreaLimit || size % 4096 != 0)
        return false;
    const int fd = shm_open(name, O_RDWR, 0);
    if (fd < 0)
        return false;
    struct stat st{};
    void* view = MAP_FAILED;
    if (fstat(fd, &st) == 0 && st.st_size == size)
        view = mmap(nullptr, static_cast<size_t>(size), PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    close(fd);
    if (view == MAP_FAILED)
        return false;
    area.view = static_cast<uint8_t*>(view);
    area.size = size;
    return true;
}

bool Signal(int fd)
{
    const char byte = 'w';
    return write(fd, &byte, 1) == 1;
}
// Waits for the client's byte; false when the client is gone.
bool Wait(int fd)
{
    char byte = 0;
    for (;;)
    {
        const ssize_t n = read(fd, &byte, 1);
        if (n == 1)
            return true;
        if (n < 0 && errno == EINTR)
            continue;
        return false;
    }
}

bool ModuleBuilt(uint32_t module)
{
    return module == companion_aiff::kModule || module == companion_mp2::kModule || module == companion_mpeg::kModule
           || module == companion_mp3::kModule
           || module == companion_zip::kModule || (module == hc::kTestModule && g_testModule);
}

uint32_t ModuleOf(uint32_t connection)
{
    std::lock_guard<std::mutex> hold(g_connectionsLock);
    for (const auto& [id, module] : g_connections)
        if (id == connection)
            return module;
    return 0;
}

// zlib through requests 13 (compress) and 14 (expand): {n, capacity, 0, n bytes}; answer the
// output length at 4, the status at 8 and the output behind the source.
void Zlib(uint8_t* area, int32_t size, bool compress)
{
    uint8_t* p = area + hc::kHeaderBytes;
    const int64_t room = size - hc::kHeaderBytes;
    const int64_t n = hc::Get32(p, 0), capacity = hc::Get32(p, 4);
    if (n < 0 || 12 + n + capacity > room)
    {
        hc::Put32(area, hc::kResult, 0);
        return;
    }
    uLongf out = static_cast<uLongf>(capacity);
    const int rc = compress ? compress2(p + 12 + n, &out, p + 12, static_cast<uLong>(n), Z_BEST_COMPRESSION)
                            : uncompress(p + 12 + n, &out, p + 12, static_cast<uLong>(n));
    hc::Put32(p, 4, rc == Z_OK ? static_cast<uint32_t>(out) : 0);
    hc::Put32(p, 8, static_cast<uint32_t>(rc == Z_OK ? 0 : rc));
    hc::Put32(area, hc::kResult, 1);
}

void Serve(const std::string base, Area area, int fd)
{
    while (Wait(fd))
    {
        uint8_t* a = area.view;
        const uint32_t request = hc::Get32(a, hc::kRequest);
        uint8_t* p = a + hc::kHeaderBytes;
        hc::Put32(a, hc::kResult, 0);
        switch (request)
        {
        case hc::kHandshake: hc::Put32(p, 4, hc::kVersion); break;
        case hc::kOpenConnection:
        {
            const uint32_t module = hc::Get32(a, hc::kModule);
            if (ModuleBuilt(module))
            {
                const uint32_t id = g_nextConnection++;
                std::lock_guard<std::mutex> hold(g_connectionsLock);
                g_connections.emplace_back(id, module);
                hc::Put32(a, hc::kResult, id);
            }
            break;
        }
        case hc::kCloseConnection:
        {
            std::lock_guard<std::mutex> hold(g_connectionsLock);
            const uint32_t id = hc::Get32(a, hc::kConnection);
            const auto it = std::find_if(g_connections.begin(), g_connections.end(), [id](const auto& c) { return c.first == id; });
            if (it != g_connections.end())
            {
                if (it->second == companion_aiff::kModule)
                    companion_aiff::Forget(id);
                if (it->second == companion_mp2::kModule)
                    companion_mp2::Forget(id);
                if (it->second == companion_mpeg::kModule)
                    companion_mpeg::Forget(id);
                g_connections.erase(it);
                hc::Put32(a, hc::kResult, 1);
            }
            break;
        }
        case hc::kSwitchArea:
        {
            char name[256] = {};
            const int32_t room = std::min<int32_t>(area.size - hc::kHeaderBytes - 4, sizeof name - 1);
            std::memcpy(name, p + 4, static_cast<size_t>(std::max(room, 0)));
            Area next;
            if (MapArea(base, name, static_cast<int32_t>(hc::Get32(p, 0)), next))
            {
                hc::Put32(a, hc::kResult, 1);
                hc::Put32(a, hc::kAnswer, request);
                munmap(area.view, static_cast<size_t>(area.size));
                area = next;
                if (!Signal(fd))
                    return;
                continue;
            }
            break;
        }
        case hc::kQuit: std::_Exit(0);
        case hc::kCompress:
        case hc::kExpand: Zlib(a, area.size, request == hc::kCompress); break;
        case companion_sd2::kQuery:
        case companion_sd2::kReady: companion_sd2::Serve(request, a, area.size); break;
        case companion_probe::kAdtsInfo:
        case companion_probe::kMediaStreams: companion_probe::Serve(request, a, area.size); break;
        default:
            if (const uint32_t connection = hc::Get32(a, hc::kConnection);
                connection && request >= companion_aiff::kOpen && request <= companion_aiff::kReady
                && ModuleOf(connection) == companion_aiff::kModule)
                companion_aiff::Serve(connection, request, a, area.size);
            else if (connection && request >= companion_mp2::kOpen && request <= companion_mp2::kClose
                     && ModuleOf(connection) == companion_mp2::kModule)
                companion_mp2::Serve(connection, request, a, area.size);
            else if (connection && request >= companion_mpeg::kOpen && request <= companion_mpeg::kRead
                     && ModuleOf(connection) == companion_mpeg::kModule)
                companion_mpeg::Serve(connection, request, a, area.size);
            else if (connection && request >= companion_mp3::kScan && request <= companion_mp3::kDecode
                     && ModuleOf(connection) == companion_mp3::kModule)
                companion_mp3::Serve(request, a, area.size);
            else if (connection && request >= companion_zip::kUnzipAll && request <= companion_zip::kAddFiles
                     && ModuleOf(connection) == companion_zip::kModule)
                companion_zip::Serve(connection, request, a, area.size);
            else if (g_testModule && hc::Get32(a, hc::kModule) == hc::kTestModule && hc::Get32(a, hc::kConnection) != 0)
            {
                if (request == hc::kTestCrash)
                    std::abort();
                if (request == hc::kTestSilence)
                    usleep(std::min<uint32_t>(hc::Get32(p, 0), 60000) * 1000);
                if (request == hc::kTestCallbacks)
                {
                    uint32_t sum = 0;
                    for (int i = 0; i < 3; ++i)
                    {
                        hc::Put32(a, hc::kAnswer, hc::kCallback);
                        if (!Signal(fd) || !Wait(fd))
                            return;
                        sum += hc::Get32(a, hc::kResult);
                    }
                    hc::Put32(a, hc::kResult, sum);
                }
                if (request == hc::kTestNewArea)
                {
                    const int32_t size = static_cast<int32_t>(hc::Get32(p, 0));
                    const std::string name = hc::AreaName(base, size / 1024) + "c";
                    const int shm = shm_open(name.c_str(), O_RDWR | O_CREAT | O_EXCL, 0600);
                    if (shm < 0 || ftruncate(shm, size) != 0)
                        std::_Exit(4);
                    void* view = mmap(nullptr, static_cast<size_t>(size), PROT_READ | PROT_WRITE, MAP_SHARED, shm, 0);
                    close(shm);
                    if (view == MAP_FAILED)
                        std::_Exit(4);
                    hc::Put32(p, 0, static_cast<uint32_t>(size));
                    std::snprintf(reinterpret_cast<char*>(p + 4), 200, "%s", name.c_str());
                    hc::Put32(a, hc::kAnswer, hc::kSwitchArea);
                    if (!Signal(fd) || !Wait(fd))
                        return;
                    auto* fresh = static_cast<uint8_t*>(view);
                    if (hc::Get32(a, hc::kResult) != 1)
                    {
                        munmap(view, static_cast<size_t>(size));
                        shm_unlink(name.c_str());
                        break;
                    }
                    munmap(area.view, static_cast<size_t>(area.size));
                    area.view = fresh;
                    area.size = size;
                    a = fresh;
                    hc::Put32(a, hc::kSize, static_cast<uint32_t>(size));
                    hc::Put32(a, hc::kResult, static_cast<uint32_t>(size));
                }
                else if (request != hc::kTestCallbacks)
                    hc::Put32(a, hc::kResult, 1);
            }
            break;
        }
        hc::Put32(a, hc::kAnswer, request);
        if (!Signal(fd))
            return;
    }
    // The client hung up: the program is gone or let the channel go.
    std::_Exit(0);
}
} // namespace

int main(int argc, char** argv)
{
    int32_t pid = 0, instance = 0;
    if (argc < 2 || std::sscanf(argv[1], "/TavBridge%d-%d", &pid, &instance) != 2 || pid <= 0 || instance <= 0)
        return 2;
    std::signal(SIGPIPE, SIG_IGN);
    companion_aiff::QuietLogs();
    const char* test = std::getenv("HALMORA_COMPANION_TEST_MODULE");
    g_testModule = test && std::strcmp(test, "1") == 0;
    // Every channel's area is mapped before the hand-shake is answered: the client then removes
    // their names.
    std::string bases[hc::kChannels];
    Area areas[hc::kChannels];
    for (int32_t ch = 0; ch < hc::kChannels; ++ch)
    {
        bases[ch] = hc::ChannelBase(pid, static_cast<uint32_t>(instance * 10 + ch));
        if (!MapArea(bases[ch], hc::AreaName(bases[ch]).c_str(), hc::kFirstAreaBytes, areas[ch]))
            return 3;
    }
    std::vector<std::thread> threads;
    for (int32_t ch = 1; ch < hc::kChannels; ++ch)
        threads.emplace_back(Serve, bases[ch], areas[ch], hc::kCompanionFirstFd + ch);
    Serve(bases[0], areas[0], hc::kCompanionFirstFd);
    return 0;
}
