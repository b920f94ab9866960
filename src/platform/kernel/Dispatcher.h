// Inside the kernel stand-in: the dispatcher that every waitable object (event, semaphore,
// mutex, thread, process) uses. One lock guards the state of all waitable objects and their
// waiter lists, so that a wait-all can test and take several objects at one instant. Waiters
// live on the waiting thread's stack; nothing here allocates.
#pragma once

#include "platform/base/WinTypes.h"
#include "platform/kernel/Handles.h"

#include <condition_variable>
#include <mutex>

namespace halmora::kernel::detail
{
struct Waiter;
class Waitable;

// One entry of a waitable object's list of waiters (a waiter has one per object).
struct WaitLink
{
    Waiter* waiter = nullptr;
    Waitable* object = nullptr;
    DWORD index = 0;
    WaitLink* prev = nullptr;
    WaitLink* next = nullptr;
};

struct Waiter
{
    std::condition_variable wake;
    DWORD threadId = 0;
    bool waitAll = false;
    DWORD count = 0;
    WaitLink* links = nullptr; // count entries
    DWORD result = WAIT_PENDING;

    static constexpr DWORD WAIT_PENDING = 0xFFFFFFFEu;
};

std::mutex& DispatcherLock();

class Waitable : public KernelObject
{
public:
    // Both are called with the dispatcher lock held.
    virtual bool IsSignaledFor(DWORD threadId) const = 0;
    // Takes the object for a satisfied wait (resets an auto-reset event, counts a semaphore
    // down, takes a mutex). Returns true when the wait is to report WAIT_ABANDONED.
    virtual bool Acquire(DWORD threadId) = 0;

    // With the dispatcher lock held, after the object became signalled: satisfies the
    // waiters that can now run, in the order they began to wait.
    void WakeWaiters();

    size_t WaiterCount() const;
    void Link(WaitLink& link);
    void Unlink(WaitLink& link);

private:
    WaitLink* first_ = nullptr;
    WaitLink* last_ = nullptr;
};

// The calling thread's id, cached (GetCurrentThreadId without the system call).
DWORD CurrentThreadId();

// Abandons the mutexes the calling thread still owns; called as a thread ends.
void AbandonMutexesOfCurrentThread();
} // namespace halmora::kernel::detail
