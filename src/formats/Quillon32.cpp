#include "formats/Quillon32.h"

#include "formats/modules/CompanionProtocol.h"
#include "model/base/Prompts.h"
#include "osal/LogWriter.h"
#include "osal/ProgramText.h"
#include "osal/ThreadSlots.h"
#include "platform/base/WinFormat.h"
#include "platform/com/Com.h"
#include "platform/kernel/Threads.h"
#include "platform/msg/MessageQueue.h"
#include "platform/msg/WinMessages.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <string>
#include <sys/mman.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace quillon32_detail
{
namespace hc = halmora::companion;
constexpr int32_t kWaitCycles = 10;
constexpr int kPlainWaitMs = 2000;
constexpr int kPumpWaitMs = 50;
constexpr int kPumpWaits = 40;
std::atomic<uint32_t> g_instanceCounter{0};

void ShowStartFailure(const std::string& path, unsigned textId, const char* fallback)
{
    char text[1200];
    halmora::Format(text, sizeof text, "%s\n\n%s", path.c_str(), GetProgramText(textId, fallback));
    MessageBoxText(text, 0x10);
}

// A new shared area of `size` bytes under `name` (0600, exclusive; a stale object of the same
// name from an ended program is removed first).
uint8_t* CreateArea(const std::string& name, int32_t size)
{
    int fd = shm_open(name.c_str(), O_RDWR | O_CREAT | O_EXCL, 0600);
    if (fd < 0 && errno == EEXIST)
    {
        shm_unlink(name.c_str());
        fd = shm_open(name.c_str(), O_RDWR | O_CREAT | O_EXCL, 0600);
    }
    if (fd < 0)
        return nullptr;
    void* view = MAP_FAILED;
    if (ftruncate(fd, size) == 0)
        view = mmap(nullptr, static_cast<size_t>(size), PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    close(fd);
    if (view == MAP_FAILED)
    {
        shm_unlink(name.c_str());
        return nullptr;
    }
    return static_cast<uint8_t*>(view);
}

void InitHeader(uint8_t* area, int32_t size, uint8_t state)
{
    std::memset(area, 0, hc::kHeaderBytes);
    area[hc::kState] = state;
    hc::Put32(area, hc::kSize, static_cast<uint32_t>(size));
}
} // namespace quillon32_detail

namespace q32 = quillon32_detail;
namespace hcp = halmora::companion;

struct Quillon32Channel
{
    Quillon32Process* owner = nullptr;
    uint8_t* view = nullptr;
    std::atomic<int32_t> busy{0};
    int32_t size = 0;
    uint32_t id = 0;
    std::string base;
    std::string linkedName; // an area name not yet unlinked (until the companion mapped it)
    int fd = -1;            // our end of the event pair
    int childFd = -1;       // the companion's end, until it is started
    std::recursive_mutex ownLock;
    std::recursive_mutex* lock = &ownLock;

    void Release();
    bool Create(Quillon32Process* process, uint32_t channelId);
    bool Exchange(uint32_t request, Quillon32Client::Callback callback, void* context, bool pump);
    bool Grow(int32_t needed);

private:
    int WaitAnswer(bool pump);
    bool FollowSwitch();
    bool SignalCompanion()
    {
        const char byte = 's';
        return fd >= 0 && send(fd, &byte, 1, MSG_NOSIGNAL) == 1;
    }
};

class Quillon32Process
{
public:
    ~Quillon32Process() { Stop(); }
    bool Start();
    void Stop();
    // True (and the process reaped and marked dead) when the companion has ended.
    bool Ended();

    std::atomic<bool> connected{false};
    std::atomic<bool> dead{false};
    uint32_t instance = 0;
    pid_t pid = 0;
    Quillon32Channel channels[hcp::kChannels];
    std::recursive_mutex lock;
    std::mutex startLock;
};

namespace quillon32_detail
{
Quillon32Process& SharedProcess()
{
    static Quillon32Process shared;
    return shared;
}
} // namespace quillon32_detail

// ---- channels ---------------------------------------------------------------------------------

void Quillon32Channel::Release()
{
    if (view)
        munmap(view, static_cast<size_t>(size));
    view = nullptr;
    size = 0;
    if (!linkedName.empty())
        shm_unlink(linkedName.c_str());
    linkedName.clear();
    if (fd >= 0)
        close(fd);
    if (childFd >= 0)
        close(childFd);
    fd = childFd = -1;
    busy = 0;
    lock = &ownLock;
}

bool Quillon32Channel::Create(Quillon32Process* process, uint32_t channelId)
{
    Release();
    owner = process;
    id = channelId;
    base = hcp::ChannelBase(static_cast<int32_t>(getpid()), channelId);
    linkedName = hcp::AreaName(base);
    view = q32::CreateArea(linkedName, hcp::kFirstAreaBytes);
    if (!view)
    {
        linkedName.clear();
        return false;
    }
    size = hcp::kFirstAreaBytes;
    q32::InitHeader(view, size, 0);
    int pair[2];
    if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair) != 0)
        return false;
    fd = pair[0];
    // Kept above the descriptors the companion gets, so that moving it there always clears
    // close-on-exec.
    childFd = fcntl(pair[1], F_DUPFD_CLOEXEC, 64);
    close(pair[1]);
    if (childFd < 0)
        return false;
    view[hcp::kState] = hcp::kStateReady;
    return true;
}

int Quillon32Channel::WaitAnswer(bool pump)
{
    const int slices = pump ? q32::kPumpWaits : 1;
    for (int i = 0; i < slices; ++i)
    {
        pollfd p{fd, POLLIN, 0};
        const int rc = poll(&p, 1, pump ? q32::kPumpWaitMs : q32::kPlainWaitMs);
        if (rc > 0)
        {
            char byte = 0;
            const ssize_t n = recv(fd, &byte, 1, 0);
            if (n == 1)
                return 1;
            if (n < 0 && errno == EINTR)
            {
                --i;
                continue;
            }
            owner->dead = true; // hang-up: the companion is gone
            return -1;
        }
        if (rc < 0 && errno != EINTR)
            return -1;
        if (pump)
        {
            MSG m{};
            while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE))
            {
                if (m.message == WM_CLOSE || m.message == WM_ACTIVATEAPP || m.message == WM_TIMER
                    || m.message == WM_MOUSEMOVE)
                    continue;
                TranslateMessage(&m);
                DispatchMessageA(&m);
            }
        }
    }
    return 0;
}

bool Quillon32Channel::FollowSwitch()
{
    // The companion names the new area; only this channel's names and sane sizes are taken.
    uint8_t* payload = view + hcp::kHeaderBytes;
    const int32_t newSize = static_cast<int32_t>(hcp::Get32(payload, 0));
    char name[256] = {};
    const int32_t room = std::min<int32_t>(size - hcp::kHeaderBytes - 4, static_cast<int32_t>(sizeof name) - 1);
    std::memcpy(name, payload + 4, static_cast<size_t>(room));
    view[hcp::kState] = hcp::kStateReady;
    hcp::Put32(view, hcp::kResult, 0);
    const std::string prefix = hcp::AreaName(base);
    if (std::strncmp(name, prefix.c_str(), prefix.size()) != 0 || newSize < hcp::kFirstAreaBytes
        || newSize >= hcp::kAreaLimit || newSize % 4096 != 0)
        return false;
    const int shm = shm_open(name, O_RDWR, 0);
    if (shm < 0)
        return false;
    struct stat st{};
    void* mapped = MAP_FAILED;
    if (fstat(shm, &st) == 0 && st.st_size == newSize)
        mapped = mmap(nullptr, static_cast<size_t>(newSize), PROT_READ | PROT_WRITE, MAP_SHARED, shm, 0);
    close(shm);
    shm_unlink(name); // both sides have it now
    if (mapped == MAP_FAILED)
        return false;
    auto* next = static_cast<uint8_t*>(mapped);
    next[hcp::kState] = hcp::kStateWaiting;
    hcp::Put32(next, hcp::kResult, 1);
    hcp::Put32(view, hcp::kResult, 1);
    munmap(view, static_cast<size_t>(size));
    view = next;
    size = newSize;
    return SignalCompanion();
}

bool Quillon32Channel::Exchange(uint32_t request, Quillon32Client::Callback callback, void* context, bool pump)
{
    std::lock_guard<std::recursive_mutex> hold(*lock);
    if (busy.load() != 0 || !view || owner->dead)
        return false;
    hcp::Put32(view, hcp::kRequest, request);
    hcp::Put32(view, hcp::kAnswer, 0);
    hcp::Put32(view, hcp::kResult, 0);
    if (!SignalCompanion())
    {
        owner->dead = true;
        return false;
    }
    if (request == hcp::kQuit)
        return true;
    ++busy;
    view[hcp::kState] = hcp::kStateWaiting;
    int32_t cycles = 0;
    bool ok = false, timedOut = false;
    for (;;)
    {
        const int waited = WaitAnswer(pump);
        if (waited == 0)
        {
            timedOut = true;
            if (owner->Ended() || cycles >= q32::kWaitCycles)
                break;
            ++cycles;
            continue;
        }
        if (waited < 0)
        {
            timedOut = true;
            break;
        }
        timedOut = false;
        view[hcp::kState] = hcp::kStateReady;
        const uint32_t answer = hcp::Get32(view, hcp::kAnswer);
        if (answer == request)
        {
            ok = true;
            break;
        }
        if (answer == hcp::kCallback)
        {
            view[hcp::kState] = hcp::kStateCallback;
            hcp::Put32(view, hcp::kResult, 0);
            if (callback)
                hcp::Put32(view, hcp::kResult, callback(view, context, view));
            view[hcp::kState] = hcp::kStateWaiting;
            if (!SignalCompanion())
                break;
            continue;
        }
        if (answer == hcp::kSwitchArea)
        {
            if (!FollowSwitch() || cycles >= q32::kWaitCycles)
                break;
            ++cycles;
            continue;
        }
        break;
    }
    if (view)
        view[hcp::kState] = static_cast<uint8_t>(hcp::kStateReady | (timedOut ? hcp::kStateTimedOut : 0));
    --busy;
    return ok;
}

bool Quillon32Channel::Grow(int32_t needed)
{
    std::lock_guard<std::recursive_mutex> hold(*lock);
    const int64_t rounded = (int64_t{needed} + 4095) / 4096 * 4096;
    if (rounded <= size)
        return true;
    if (rounded >= hcp::kAreaLimit || !view)
        return false;
    const int32_t newSize = static_cast<int32_t>(rounded);
    const std::string name = hcp::AreaName(base, newSize / 1024);
    uint8_t* next = q32::CreateArea(name, newSize);
    if (!next)
        return false;
    q32::InitHeader(next, newSize, hcp::kStateReady);
    uint8_t* payload = view + hcp::kHeaderBytes;
    hcp::Put32(payload, 0, static_cast<uint32_t>(newSize));
    std::snprintf(reinterpret_cast<char*>(payload + 4), static_cast<size_t>(size - hcp::kHeaderBytes - 4), "%s", name.c_str());
    const bool switched = Exchange(hcp::kSwitchArea, nullptr, nullptr, false) && hcp::Get32(view, hcp::kResult) != 0;
    shm_unlink(name.c_str());
    if (!switched)
    {
        munmap(next, static_cast<size_t>(newSize));
        return false;
    }
    munmap(view, static_cast<size_t>(size));
    view = next;
    size = newSize;
    return true;
}

// ---- the process ------------------------------------------------------------------------------

bool Quillon32Process::Ended()
{
    if (pid <= 0)
        return true;
    int status = 0;
    const pid_t r = waitpid(pid, &status, WNOHANG);
    if (r == 0)
        return false;
    pid = 0;
    dead = true;
    return true;
}

bool Quillon32Process::Start()
{
    Stop();
    std::string path;
    for (const std::string& folder : halmora::com::ProgramModuleFolders())
    {
        const std::string candidate = folder + "/" + hcp::kExecutableName;
        if (halmora::com::IsProgramModulePath(candidate.c_str()))
        {
            path = candidate;
            break;
        }
    }
    if (path.empty())
    {
        q32::ShowStartFailure(hcp::kExecutableName, 151, "Could not run external program !\nFile was not found.");
        return false;
    }
    instance = ++q32::g_instanceCounter;
    auto failed = [&] {
        q32::ShowStartFailure(path, 155,
                              "Could not run external program !\nThere was insufficient memory to start the application.");
        Stop();
        return false;
    };
    for (int32_t ch = 0; ch < hcp::kChannels; ++ch)
        if (!channels[ch].Create(this, instance * 10 + static_cast<uint32_t>(ch)))
            return failed();
    char argument[64];
    halmora::Format(argument, sizeof argument, "/TavBridge%d-%u", static_cast<int32_t>(getpid()), instance);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    for (int32_t ch = 0; ch < hcp::kChannels; ++ch)
        posix_spawn_file_actions_adddup2(&actions, channels[ch].childFd, hcp::kCompanionFirstFd + ch);
    // Only the channels' ends go to the companion: every other descriptor is closed.
    posix_spawn_file_actions_addclosefrom_np(&actions, hcp::kCompanionFirstFd + hcp::kChannels);
    char* argv[] = {path.data(), argument, nullptr};
    pid_t child = 0;
    const int spawned = posix_spawn(&child, path.c_str(), &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    for (auto& c : channels)
    {
        close(c.childFd);
        c.childFd = -1;
    }
    if (spawned != 0)
        return failed();
    pid = child;
    dead = false;
    uint8_t* payload = channels[0].view + hcp::kHeaderBytes;
    hcp::Put32(payload, 0, hcp::kVersion);
    hcp::Put32(payload, 4, 0);
    if (!channels[0].Exchange(hcp::kHandshake, nullptr, nullptr, false))
        return failed();
    // The companion mapped every channel's area before it answered: the names can go.
    for (auto& c : channels)
    {
        shm_unlink(c.linkedName.c_str());
        c.linkedName.clear();
    }
    const uint32_t version = hcp::Get32(payload, 4);
    if (version != hcp::kVersion)
    {
        char text[200];
        halmora::Format(text, sizeof text, "Wrong Quillon32.exe version %08x  (need V%08x) !\nPlease reinstall the program.",
                        version, hcp::kVersion);
        MessageBoxText(text, 0x10);
        return failed();
    }
    channels[1].lock = &lock;
    connected = true;
    return true;
}

void Quillon32Process::Stop()
{
    if (connected && !dead)
        channels[0].Exchange(hcp::kQuit, nullptr, nullptr, false);
    if (pid > 0)
    {
        bool ended = false;
        for (int i = 0; i < 100 && !(ended = Ended()); ++i)
            usleep(10000);
        if (!ended)
        {
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
        }
    }
    pid = 0;
    for (auto& c : channels)
        c.Release();
    connected = false;
}

// ---- the handle -------------------------------------------------------------------------------

Quillon32Client::Quillon32Client() = default;

Quillon32Client::~Quillon32Client()
{
    if (connection_)
        Close();
    if (owned_)
    {
        std::lock_guard<std::mutex> hold(owned_->startLock);
        owned_->Stop();
    }
}

int32_t Quillon32Client::Create(int32_t privateProcess)
{
    Quillon32Process* process = nullptr;
    if (privateProcess)
    {
        if (!owned_)
            owned_ = std::make_unique<Quillon32Process>();
        process = owned_.get();
    }
    else
        process = &q32::SharedProcess();
    std::lock_guard<std::mutex> hold(process->startLock);
    if (process->connected && !process->dead && !process->Ended())
    {
        process_ = process;
        return 1;
    }
    process_ = nullptr;
    connection_ = 0;
    if (!process->Start())
        return 0;
    process_ = process;
    return 1;
}

int32_t Quillon32Client::Open(uint32_t module)
{
    if (!process_)
        return 0;
    if (connection_)
        return 1;
    Quillon32Channel& c = process_->channels[0];
    std::lock_guard<std::recursive_mutex> hold(*c.lock);
    if (!c.view)
        return 0;
    hcp::Put32(c.view, hcp::kConnection, 0);
    hcp::Put32(c.view, hcp::kModule, module);
    if (!c.Exchange(hcp::kOpenConnection, nullptr, nullptr, false))
        return 0;
    const uint32_t id = hcp::Get32(c.view, hcp::kResult);
    if (!id)
        return 0;
    connection_ = id;
    module_ = module;
    return 1;
}

uint32_t Quillon32Client::Close()
{
    const uint32_t id = connection_;
    connection_ = 0;
    if (!process_)
        return 0;
    Quillon32Channel& c = process_->channels[0];
    std::lock_guard<std::recursive_mutex> hold(*c.lock);
    if (!c.view)
        return 0;
    hcp::Put32(c.view, hcp::kConnection, id);
    hcp::Put32(c.view, hcp::kModule, module_);
    if (!c.Exchange(hcp::kCloseConnection, nullptr, nullptr, false))
        return 0;
    return hcp::Get32(c.view, hcp::kResult);
}

namespace quillon32_detail
{
std::atomic<Quillon32Client::AnswerHook> g_answerHook{nullptr};
} // namespace quillon32_detail

void Quillon32Client::SetAnswerHookForTests(AnswerHook hook) { quillon32_detail::g_answerHook = hook; }

uint8_t* Quillon32Client::Call(uint32_t request, uint32_t* result, Callback callback, void* context, bool pump)
{
    if (result)
        *result = 0;
    if (!process_)
        return nullptr;
    Quillon32Channel& c = process_->channels[ChannelForThread()];
    std::lock_guard<std::recursive_mutex> hold(*c.lock);
    if (!c.view)
        return nullptr;
    hcp::Put32(c.view, hcp::kConnection, connection_);
    hcp::Put32(c.view, hcp::kModule, connection_ ? module_ : 0);
    if (!c.Exchange(request, callback, context, pump))
        return nullptr;
    if (const AnswerHook hook = quillon32_detail::g_answerHook.load())
        hook(request, c.view, c.size);
    if (result)
        *result = hcp::Get32(c.view, hcp::kResult);
    return c.view;
}

uint8_t* Quillon32Client::GetRequestBuffer(int32_t size, int32_t* capacity)
{
    if (capacity)
        *capacity = 0;
    if (!process_ || size < 0)
        return nullptr;
    Quillon32Channel& c = process_->channels[ChannelForThread()];
    std::lock_guard<std::recursive_mutex> hold(*c.lock);
    if (!c.view || (c.size - hcp::kHeaderBytes < size && !c.Grow(size + hcp::kHeaderBytes)))
        return nullptr;
    if (capacity)
        *capacity = c.size - hcp::kHeaderBytes;
    return c.view + hcp::kHeaderBytes;
}

uint8_t* Quillon32Client::GetResponseBuffer()
{
    return process_ ? process_->channels[ChannelForThread()].view : nullptr;
}

std::recursive_mutex* Quillon32Client::GetLock()
{
    // The lock of the calling thread's channel: the process lock on channel 1, the channel's
    // own elsewhere, so that threads sharing a channel never read each other's answers.
    return process_ ? process_->channels[ChannelForThread()].lock : nullptr;
}

int32_t Quillon32Client::TakeNotifyFlag()
{
    uint8_t* area = GetResponseBuffer();
    if (!area)
        return 0;
    const int32_t flag = area[hcp::kNotify] & 1;
    area[hcp::kNotify] = static_cast<uint8_t>(area[hcp::kNotify] & ~1);
    return flag;
}

int32_t Quillon32Client::ChannelForThread()
{
    thread_local int32_t named = -1; // 3, 1, 2 for the named threads, 0 for the others
    if (named < 0)
    {
        const std::string name = halmora::kernel::GetThreadName(GetCurrentThreadId());
        named = name == "Overview" ? 3 : name == "Play" ? 1 : name == "Cache" ? 2 : 0;
    }
    if (named > 0)
        return named;
    if (halmora::model::IsPromptMainThread())
        return 0;
    return GetCurrentThreadSlot() > 0 ? 1 : 0;
}

int32_t Quillon32Client::ProcessId() const
{
    return process_ && !process_->dead ? static_cast<int32_t>(process_->pid) : 0;
}

// ---- block compression ------------------------------------------------------------------------

namespace quillon32_detail
{
int32_t ZlibViaCompanion(uint32_t request, uint8_t* destination, uint32_t* length, const uint8_t* source,
                         uint32_t sourceLength)
{
    if (!length || (!source && sourceLength))
        return -6;
    Quillon32Client client;
    if (!client.Create(0))
        return -6;
    const int64_t room = request == hcp::kCompress
                             ? 2 * int64_t{sourceLength} + 268
                             : int64_t{sourceLength} + (*length ? *length : 4 * int64_t{sourceLength}) + 12;
    if (room >= hcp::kAreaLimit)
        return -6;
    std::lock_guard<std::recursive_mutex> hold(*client.GetLock());
    int32_t capacity = 0;
    uint8_t* payload = client.GetRequestBuffer(static_cast<int32_t>(room), &capacity);
    if (!payload)
        return -6;
    hcp::Put32(payload, 0, sourceLength);
    hcp::Put32(payload, 4, request == hcp::kCompress ? sourceLength + 256 : static_cast<uint32_t>(room - sourceLength - 12));
    hcp::Put32(payload, 8, 0);
    if (sourceLength)
        std::memcpy(payload + 12, source, sourceLength);
    uint32_t result = 0;
    uint8_t* area = client.Call(request, &result);
    if (!area || !result)
        return -6;
    payload = area + hcp::kHeaderBytes;
    const uint32_t produced = hcp::Get32(payload, 4);
    const auto code = static_cast<int32_t>(hcp::Get32(payload, 8));
    const int64_t available = int64_t{capacity} - 12 - sourceLength;
    const uint32_t copy = static_cast<uint32_t>(std::clamp<int64_t>(std::min<int64_t>(produced, *length), 0, available));
    if (destination && copy)
        std::memcpy(destination, payload + 12 + sourceLength, copy);
    *length = produced;
    return code;
}
} // namespace quillon32_detail

int32_t CompressViaCompanion(uint8_t* destination, uint32_t* length, const uint8_t* source, uint32_t sourceLength)
{
    return q32::ZlibViaCompanion(hcp::kCompress, destination, length, source, sourceLength);
}

int32_t DecompressViaCompanion(uint8_t* destination, uint32_t* length, const uint8_t* source, uint32_t sourceLength)
{
    return q32::ZlibViaCompanion(hcp::kExpand, destination, length, source, sourceLength);
}
