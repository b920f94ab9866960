#include "model/base/EngineLocks.h"

#include "model/base/InternalFailure.h"
#include "model/base/ModelHooks.h"
#include "platform/base/Realtime.h"
#include "platform/base/WinFormat.h"
#include "platform/kernel/Interlocked.h"
#include "platform/kernel/Threads.h"

#include <atomic>
#include <new>
#include <optional>

namespace halmora::model
{
namespace
{
constexpr DWORD kNoOwnerThread = 0xFFFFFFFFu;
constexpr DWORD kRegistrySpinCount = 4000;
constexpr int32_t kFirstRealtimeSlot = 33;

struct EngineLockState
{
    CRITICAL_SECTION section;
    DWORD owner;       // under the registry lock
    int32_t holdCount; // under the registry lock
    int32_t waiters;   // under the registry lock
    std::atomic<int32_t> deadlocks;
};

// The registry lock guards the owners and counts; it is held only for a few instructions and
// never while a thread blocks on an engine lock.
struct LockRegistry
{
    CRITICAL_SECTION registry;
    EngineLockState engine[3];
    CRITICAL_SECTION listAccess[kListAccessLockCount];
    int32_t listWaiters; // under the registry lock
    std::atomic<int32_t> listDeadlocks;
    std::atomic<int32_t> realtimeWaiters;

    LockRegistry()
    {
        InitializeCriticalSectionAndSpinCount(&registry, kRegistrySpinCount);
        for (EngineLockState& lock : engine)
        {
            InitializeCriticalSection(&lock.section);
            lock.owner = kNoOwnerThread;
            lock.holdCount = 0;
            lock.waiters = 0;
            lock.deadlocks = 0;
        }
        for (CRITICAL_SECTION& section : listAccess)
            InitializeCriticalSection(&section);
        listWaiters = 0;
        listDeadlocks = 0;
        realtimeWaiters = 0;
    }
};

// Built on first use and never torn down, so that threads still running at process exit (and
// static objects of other libraries) always find the locks in place.
LockRegistry& Registry()
{
    alignas(LockRegistry) static unsigned char storage[sizeof(LockRegistry)];
    static LockRegistry* registry = new (storage) LockRegistry;
    return *registry;
}

bool NoWaiterForOtherLocks(const LockRegistry& r, int32_t self)
{
    if (r.listWaiters > 0)
        return false;
    for (int32_t i = 0; i < 3; ++i)
        if (i != self && r.engine[i].waiters > 0)
            return false;
    return true;
}

bool EngineWaitersPresent(const LockRegistry& r)
{
    for (const EngineLockState& lock : r.engine)
        if (lock.waiters > 0)
            return true;
    return false;
}

// The play-buffer lock is the one lock the "Play" thread's block cycle waits on (its other
// holders keep it briefly); waits for it are not counted against a real-time section.
constexpr int32_t kPlayBufferLock = 2;

bool AcquireEngineLock(int32_t which)
{
    std::optional<rt::PermittedWait> permitted;
    if (which == kPlayBufferLock)
        permitted.emplace();
    // The block cycle takes the play-buffer lock first and no other engine lock after it, so
    // its wait cannot close a cycle: it waits at once instead of backing off in 5 ms sleeps
    // (ten of them would cost the device dozens of periods).
    const bool waitAtOnce = which == kPlayBufferLock && rt::InRealtimeSection();
    LockRegistry& r = Registry();
    EngineLockState& lock = r.engine[which];
    const DWORD self = GetCurrentThreadId();
    for (int32_t checks = 0;;)
    {
        EnterCriticalSection(&r.registry);
        if (lock.owner == kNoOwnerThread)
        {
            lock.owner = self;
            break;
        }
        if (lock.owner == self || waitAtOnce || NoWaiterForOtherLocks(r, which))
            break;
        LeaveCriticalSection(&r.registry);
        if (++checks >= kEngineLockRetries)
        {
            // The back-off limit: counted as a deadlock, then the thread waits for the lock
            // instead of running without it (that would let two threads change the guarded
            // data at once).
            lock.deadlocks.fetch_add(1, std::memory_order_relaxed);
            EnterCriticalSection(&r.registry);
            break;
        }
        Sleep(5);
    }
    if (lock.waiters < 0)
        lock.waiters = 0;
    ++lock.waiters;
    LeaveCriticalSection(&r.registry);

    EnterCriticalSection(&lock.section);

    EnterCriticalSection(&r.registry);
    --lock.waiters;
    ++lock.holdCount;
    lock.owner = self;
    LeaveCriticalSection(&r.registry);
    return true;
}

void ReleaseEngineLock(int32_t which)
{
    std::optional<rt::PermittedWait> permitted;
    if (which == kPlayBufferLock)
        permitted.emplace();
    LockRegistry& r = Registry();
    EngineLockState& lock = r.engine[which];
    EnterCriticalSection(&r.registry);
    if (--lock.holdCount <= 0)
    {
        lock.owner = kNoOwnerThread;
        lock.holdCount = 0;
    }
    LeaveCriticalSection(&r.registry);
    LeaveCriticalSection(&lock.section);
}

bool AcquireListAccess(int32_t index)
{
    LockRegistry& r = Registry();
    CRITICAL_SECTION& section = r.listAccess[index];
    // A free lock (or one the caller holds) is taken without the registry: the back-off
    // rules only matter when the caller would have to wait.
    if (TryEnterCriticalSection(&section))
        return true;
    const bool realtime = Hooks().threadSlot() >= kFirstRealtimeSlot;
    if (realtime)
        r.realtimeWaiters.fetch_add(1, std::memory_order_relaxed);
    for (int32_t checks = 0;;)
    {
        EnterCriticalSection(&r.registry);
        // Free, or already ours: taken without blocking.
        if (TryEnterCriticalSection(&section))
        {
            LeaveCriticalSection(&r.registry);
            break;
        }
        bool wait = !EngineWaitersPresent(r);
        if (!wait)
        {
            LeaveCriticalSection(&r.registry);
            if (++checks >= kEngineLockRetries)
            {
                // As for the engine locks: counted, then waited for, never skipped.
                r.listDeadlocks.fetch_add(1, std::memory_order_relaxed);
                EnterCriticalSection(&r.registry);
                wait = true;
            }
            else
                Sleep(1);
        }
        if (wait)
        {
            if (r.listWaiters < 0)
                r.listWaiters = 0;
            ++r.listWaiters;
            LeaveCriticalSection(&r.registry);
            EnterCriticalSection(&section);
            EnterCriticalSection(&r.registry);
            --r.listWaiters;
            LeaveCriticalSection(&r.registry);
            break;
        }
    }
    if (realtime)
        r.realtimeWaiters.fetch_sub(1, std::memory_order_relaxed);
    return true;
}
} // namespace

EngineLockDeadlocks GetEngineLockDeadlocks()
{
    LockRegistry& r = Registry();
    return {r.listDeadlocks.load(std::memory_order_relaxed), 0,
            r.engine[0].deadlocks.load(std::memory_order_relaxed),
            r.engine[1].deadlocks.load(std::memory_order_relaxed),
            r.engine[2].deadlocks.load(std::memory_order_relaxed)};
}

int32_t GetRealtimeListAccessWaiters() { return Registry().realtimeWaiters.load(std::memory_order_relaxed); }

namespace detail
{
EngineLockGuard::EngineLockGuard(EngineLockId id, bool enabled) : id_(id), enabled_(enabled), held_(false)
{
    if (enabled_)
        held_ = AcquireEngineLock(static_cast<int32_t>(id_));
}

int32_t EngineLockWaiters(EngineLockId id)
{
    LockRegistry& r = Registry();
    EnterCriticalSection(&r.registry);
    const int32_t waiters = r.engine[static_cast<int32_t>(id)].waiters;
    LeaveCriticalSection(&r.registry);
    return waiters;
}

int32_t ListAccessWaiters()
{
    LockRegistry& r = Registry();
    EnterCriticalSection(&r.registry);
    const int32_t waiters = r.listWaiters;
    LeaveCriticalSection(&r.registry);
    return waiters;
}

void EngineLockGuard::Unlock()
{
    if (enabled_ && held_)
    {
        held_ = false;
        ReleaseEngineLock(static_cast<int32_t>(id_));
    }
}
} // namespace detail
} // namespace halmora::model

LockListAccess::LockListAccess(bool enabled, int32_t lockIndex)
    : enabled_(enabled), held_(false), lockIndex_(lockIndex)
{
    if (enabled_ && lockIndex_ >= 0 && lockIndex_ < halmora::model::kListAccessLockCount)
        held_ = halmora::model::AcquireListAccess(lockIndex_);
}

void LockListAccess::Unlock()
{
    if (enabled_ && held_)
    {
        held_ = false;
        LeaveCriticalSection(&halmora::model::Registry().listAccess[lockIndex_]);
    }
}

// ---- internal failure -------------------------------------------------------------------
void ReportInternalFailure(const char* text, const char* sourceFile, int32_t line, int32_t withLockCounters)
{
    char entry[1024];
    int32_t used = halmora::Format(entry, sizeof entry, "Internal Failure !\n\n%s\n", text ? text : "");
    auto append = [&](const char* fmt, auto... args) {
        if (used >= 0 && static_cast<size_t>(used) < sizeof entry)
            used += halmora::Format(entry + used, sizeof entry - static_cast<size_t>(used), fmt, args...);
    };
    if (sourceFile)
        append("File: %s\nLine: %ld\r\n", sourceFile, line);
    if (withLockCounters)
    {
        const halmora::model::EngineLockDeadlocks d = halmora::model::GetEngineLockDeadlocks();
        append("DeadLocksDetected:  ListAccess %d   DSPLock %d   PageAccess %d   PlayLock %d   PlayBufferLock %d\r\n",
               d.listAccess, d.dspLock, d.pageAccess, d.playLock, d.playBufferLock);
    }
    halmora::model::Hooks().writeLog(entry, 1);
}

// ---- counted use ------------------------------------------------------------------------
int32_t TryEnterCounted(LONG volatile* counter, int32_t tries, uint32_t flags)
{
    if (InterlockedIncrement(counter) == 1)
        return 1;
    bool sleepDue = (flags & kCountedSleepFirst) != 0;
    for (;;)
    {
        if (tries == -2)
            return 1;
        InterlockedDecrement(counter);
        if (tries == 0)
        {
            if (flags & kCountedKeepOnGiveUp)
                InterlockedIncrement(counter);
            return 0;
        }
        if (tries > 0)
            --tries;
        if (sleepDue)
        {
            Sleep(1);
            sleepDue = false;
        }
        else
        {
            while (tries > 0)
            {
                YieldProcessor();
                if (__atomic_load_n(counter, __ATOMIC_ACQUIRE) == 0)
                    break;
                if ((flags & kCountedSleepEvery) && tries % 10000 == 0)
                {
                    sleepDue = true;
                    break;
                }
                --tries;
            }
        }
        if (InterlockedIncrement(counter) == 1)
            return 1;
    }
}

void LeaveCounted(LONG volatile* counter) { InterlockedDecrement(counter); }

CountedUseGuard::CountedUseGuard(LONG volatile* counter, int32_t tries, uint32_t flags)
    : counter_(counter), flags_(flags), held_(false)
{
    if (!counter_)
        return;
    held_ = (flags_ & 2u) ? true : TryEnterCounted(counter_, tries, flags_) != 0;
}

CountedUseGuard::~CountedUseGuard()
{
    if (held_ && !(flags_ & 1u))
        LeaveCounted(counter_);
}

// ---- spin critical sections ---------------------------------------------------------------
// The kernel stand-in always offers spin counts, so there are no entry points to look up.
void InitSpinCriticalSection(CRITICAL_SECTION* section, int32_t wanted)
{
    if (!section)
        return;
    const int32_t spin = wanted > 0
                             ? halmora::model::Hooks().factorSetting(halmora::model::kSettingCriticalSectionSpinCount)
                             : 0;
    if (spin > 0)
        InitializeCriticalSectionAndSpinCount(section, static_cast<DWORD>(spin));
    else
        InitializeCriticalSection(section);
}

void DeleteSpinCriticalSection(CRITICAL_SECTION* section, int32_t /*wanted*/)
{
    if (section)
        DeleteCriticalSection(section);
}
