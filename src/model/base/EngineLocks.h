// The engine locks: 71 numbered list-access locks and the three engine locks PageAccess,
// PlayLock and PlayBufferLock, all recursive for their owner. A thread blocks on a taken lock
// at once only while no thread waits for another engine lock; otherwise it checks again up to
// ten times (1 ms apart for list access, 5 ms for the others) and counts a deadlock. It then
// waits for the lock: a guard never lets its caller run unprotected. The deadlock counts show
// in the internal-failure report.
//
// Also here: the counted-use claim of projects, samples and plug-in arrays, and critical
// sections with the program's spin count.
//
// Threads: any thread may take any lock. Real-time threads (slot 33 and above) are counted
// while they acquire a list-access lock, so the render dispatcher can see them.
#pragma once

#include "platform/base/WinTypes.h"
#include "platform/kernel/Sync.h"

#include <cstdint>

namespace halmora::model
{
constexpr int32_t kListAccessLockCount = 71;
constexpr int32_t kEngineLockRetries = 10;

struct EngineLockDeadlocks
{
    int32_t listAccess;
    int32_t dspLock; // reported beside the others; nothing raises it
    int32_t pageAccess;
    int32_t playLock;
    int32_t playBufferLock;
};
EngineLockDeadlocks GetEngineLockDeadlocks();

// Render and audio-callback threads inside a list-access acquisition right now.
int32_t GetRealtimeListAccessWaiters();
} // namespace halmora::model

// Scoped list-access lock. With enabled false, or a lock index outside 0..70, nothing is
// taken and IsHeld() is false.
class LockListAccess
{
public:
    LockListAccess(bool enabled, int32_t lockIndex);
    ~LockListAccess() { Unlock(); }
    LockListAccess(const LockListAccess&) = delete;
    LockListAccess& operator=(const LockListAccess&) = delete;

    bool IsHeld() const { return held_; }
    // Releases what this guard acquired (once).
    void Unlock();

private:
    bool enabled_;
    bool held_;
    int32_t lockIndex_;
};

namespace halmora::model::detail
{
enum class EngineLockId : int32_t
{
    PageAccess = 0,
    Play = 1,
    PlayBuffer = 2
};

class EngineLockGuard
{
public:
    EngineLockGuard(EngineLockId id, bool enabled);
    ~EngineLockGuard() { Unlock(); }
    EngineLockGuard(const EngineLockGuard&) = delete;
    EngineLockGuard& operator=(const EngineLockGuard&) = delete;

    bool IsHeld() const { return held_; }
    void Unlock();

private:
    EngineLockId id_;
    bool enabled_;
    bool held_;
};

// Threads blocked on (or about to block on) an engine lock or any list-access lock; lets
// tests know a waiter is in place.
int32_t EngineLockWaiters(EngineLockId id);
int32_t ListAccessWaiters();
} // namespace halmora::model::detail

// Scoped engine locks: the page memory, the play state and the play buffers.
class LockPageAccess : public halmora::model::detail::EngineLockGuard
{
public:
    explicit LockPageAccess(bool enabled)
        : EngineLockGuard(halmora::model::detail::EngineLockId::PageAccess, enabled)
    {
    }
};
class LockPlay : public halmora::model::detail::EngineLockGuard
{
public:
    explicit LockPlay(bool enabled) : EngineLockGuard(halmora::model::detail::EngineLockId::Play, enabled) {}
};
class LockPlayBuffer : public halmora::model::detail::EngineLockGuard
{
public:
    explicit LockPlayBuffer(bool enabled)
        : EngineLockGuard(halmora::model::detail::EngineLockId::PlayBuffer, enabled)
    {
    }
};

// Early release, by the original names.
inline void UnlockListAccess(LockListAccess& guard) { guard.Unlock(); }
inline void UnlockPageAccess(LockPageAccess& guard) { guard.Unlock(); }
inline void UnlockPlay(LockPlay& guard) { guard.Unlock(); }
inline void UnlockPlayBuffer(LockPlayBuffer& guard) { guard.Unlock(); }

// ---- counted use ------------------------------------------------------------------------
constexpr uint32_t kCountedSleepFirst = 0x4;  // sleep once before the first retry
constexpr uint32_t kCountedSleepEvery = 0x8;  // sleep again every 10000 spins
constexpr uint32_t kCountedKeepOnGiveUp = 0x40; // keep the counter raised when giving up

// Claims an object through its use counter: 1 when the caller may proceed, 0 when it gave up.
// tries: -1 without limit, -2 shared use (always 1, counter stays raised), 0 one attempt,
// n > 0 that many spins. Lock-free; never allocates.
int32_t TryEnterCounted(LONG volatile* counter, int32_t tries, uint32_t flags);
void LeaveCounted(LONG volatile* counter);

// flags: 2 the caller already holds the claim; 1 keep the claim on destruction.
class CountedUseGuard
{
public:
    CountedUseGuard(LONG volatile* counter, int32_t tries, uint32_t flags);
    ~CountedUseGuard();
    CountedUseGuard(const CountedUseGuard&) = delete;
    CountedUseGuard& operator=(const CountedUseGuard&) = delete;

    bool IsHeld() const { return held_; }

private:
    LONG volatile* counter_;
    uint32_t flags_;
    bool held_;
};

// ---- spin critical sections ---------------------------------------------------------------
// With wanted > 0 the section gets the spin count of the setting "CriticalSectionSpinCount"
// (when above 0); otherwise a plain section.
void InitSpinCriticalSection(CRITICAL_SECTION* section, int32_t wanted);
void DeleteSpinCriticalSection(CRITICAL_SECTION* section, int32_t wanted);
