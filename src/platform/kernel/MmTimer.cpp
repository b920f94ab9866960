#include "platform/kernel/MmTimer.h"

#include "platform/kernel/Sync.h"
#include "platform/kernel/Threads.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <sys/prctl.h>
#include <sys/timerfd.h>
#include <unistd.h>

#include <atomic>
#include <map>
#include <memory>
#include <mutex>
#include <thread>

namespace
{
constexpr UINT kMaxDelayMs = 1000000;
constexpr uint64_t kMaxCatchUpTicks = 100;
constexpr MMRESULT kInvalidParameter = 11; // MMSYSERR_INVALPARAM

struct MmTimerState
{
    UINT id = 0;
    UINT flags = 0;
    LPTIMECALLBACK callback = nullptr;
    DWORD_PTR user = 0;
    int timerFd = -1;
    int stopFd = -1;
    std::atomic<bool> killed{false};
    std::atomic<DWORD> threadId{0};

    ~MmTimerState()
    {
        if (timerFd >= 0)
            close(timerFd);
        if (stopFd >= 0)
            close(stopFd);
    }
};

struct MmTimerEntry
{
    std::shared_ptr<MmTimerState> state;
    std::thread thread;
};

struct MmTimerTable
{
    std::mutex lock;
    std::map<UINT, MmTimerEntry> timers;
    UINT lastId = 0;
};

MmTimerTable& Timers()
{
    // Never destroyed: timers may still run while the program exits.
    static MmTimerTable* table = new MmTimerTable;
    return *table;
}

void FireTimer(const MmTimerState& timer)
{
    if (timer.flags & TIME_CALLBACK_EVENT_SET)
        SetEvent(reinterpret_cast<HANDLE>(timer.callback));
    else if (timer.flags & TIME_CALLBACK_EVENT_PULSE)
        PulseEvent(reinterpret_cast<HANDLE>(timer.callback));
    else
        timer.callback(timer.id, 0, timer.user, 0, 0);
}

// A one-shot timer takes itself out of the table after its tick (unless a kill did first).
void RetireOneShot(UINT id)
{
    MmTimerTable& table = Timers();
    std::lock_guard<std::mutex> guard(table.lock);
    auto it = table.timers.find(id);
    if (it == table.timers.end())
        return;
    it->second.thread.detach();
    table.timers.erase(it);
}

void RunTimer(std::shared_ptr<MmTimerState> timer)
{
    timer->threadId.store(GetCurrentThreadId());
    prctl(PR_SET_NAME, "MmTimer", 0, 0, 0);
    SetThreadPriority(GetCurrentThread(), THREAD_PRIORITY_TIME_CRITICAL);
    const bool periodic = (timer->flags & TIME_PERIODIC) != 0;
    pollfd fds[2] = {{timer->timerFd, POLLIN, 0}, {timer->stopFd, POLLIN, 0}};
    while (!timer->killed.load(std::memory_order_acquire))
    {
        if (poll(fds, 2, -1) < 0)
            continue; // interrupted by a signal
        if (fds[1].revents != 0)
            break;
        uint64_t expirations = 0;
        if (read(timer->timerFd, &expirations, sizeof(expirations)) != static_cast<ssize_t>(sizeof(expirations)))
            continue;
        if (!periodic)
            expirations = 1;
        for (uint64_t i = 0; i < expirations && i < kMaxCatchUpTicks; ++i)
        {
            if (timer->killed.load(std::memory_order_acquire))
                break;
            FireTimer(*timer);
        }
        if (!periodic)
        {
            RetireOneShot(timer->id);
            break;
        }
    }
}

UINT NextTimerId(MmTimerTable& table)
{
    do
        ++table.lastId;
    while (table.lastId == 0 || table.timers.count(table.lastId) != 0);
    return table.lastId;
}
} // namespace

MMRESULT timeSetEvent(UINT uDelay, UINT /*uResolution*/, LPTIMECALLBACK lpTimeProc, DWORD_PTR dwUser, UINT fuEvent)
{
    if (uDelay == 0 || uDelay > kMaxDelayMs || lpTimeProc == nullptr)
        return 0;
    auto timer = std::make_shared<MmTimerState>();
    timer->flags = fuEvent;
    timer->callback = lpTimeProc;
    timer->user = dwUser;
    timer->timerFd = timerfd_create(CLOCK_MONOTONIC, TFD_CLOEXEC);
    timer->stopFd = eventfd(0, EFD_CLOEXEC);
    if (timer->timerFd < 0 || timer->stopFd < 0)
        return 0;

    // Absolute deadlines: the first at now + delay, the next ones a period apart from it.
    itimerspec spec{};
    clock_gettime(CLOCK_MONOTONIC, &spec.it_value);
    spec.it_value.tv_sec += uDelay / 1000;
    spec.it_value.tv_nsec += static_cast<decltype(spec.it_value.tv_nsec)>(uDelay % 1000) * 1000000;
    if (spec.it_value.tv_nsec >= 1000000000)
    {
        spec.it_value.tv_sec += 1;
        spec.it_value.tv_nsec -= 1000000000;
    }
    if (fuEvent & TIME_PERIODIC)
    {
        spec.it_interval.tv_sec = uDelay / 1000;
        spec.it_interval.tv_nsec = static_cast<decltype(spec.it_interval.tv_nsec)>(uDelay % 1000) * 1000000;
    }

    MmTimerTable& table = Timers();
    std::lock_guard<std::mutex> guard(table.lock);
    timer->id = NextTimerId(table);
    if (timerfd_settime(timer->timerFd, TFD_TIMER_ABSTIME, &spec, nullptr) != 0)
        return 0;
    MmTimerEntry& entry = table.timers[timer->id];
    entry.state = timer;
    try
    {
        entry.thread = std::thread(RunTimer, timer);
    }
    catch (const std::system_error&)
    {
        table.timers.erase(timer->id);
        return 0;
    }
    return timer->id;
}

MMRESULT timeKillEvent(UINT uTimerID)
{
    MmTimerEntry entry;
    {
        MmTimerTable& table = Timers();
        std::lock_guard<std::mutex> guard(table.lock);
        auto it = table.timers.find(uTimerID);
        if (it == table.timers.end())
            return kInvalidParameter;
        entry = std::move(it->second);
        table.timers.erase(it);
    }
    entry.state->killed.store(true, std::memory_order_release);
    const uint64_t one = 1;
    [[maybe_unused]] const ssize_t written = write(entry.state->stopFd, &one, sizeof(one));
    if (entry.state->threadId.load() == GetCurrentThreadId())
        entry.thread.detach(); // called from the callback: the thread ends when it returns
    else
        entry.thread.join();
    return TIMERR_NOERROR;
}

MMRESULT timeBeginPeriod(UINT uPeriod)
{
    return uPeriod >= 1 && uPeriod <= kMaxDelayMs ? TIMERR_NOERROR : TIMERR_NOCANDO;
}

MMRESULT timeEndPeriod(UINT uPeriod)
{
    return uPeriod >= 1 && uPeriod <= kMaxDelayMs ? TIMERR_NOERROR : TIMERR_NOCANDO;
}

MMRESULT timeGetDevCaps(LPTIMECAPS ptc, UINT cbtc)
{
    if (ptc == nullptr || cbtc < sizeof(TIMECAPS))
        return TIMERR_STRUCT;
    ptc->wPeriodMin = 1;
    ptc->wPeriodMax = kMaxDelayMs;
    return TIMERR_NOERROR;
}
