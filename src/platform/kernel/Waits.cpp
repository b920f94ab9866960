// Events, semaphores, mutexes and the wait functions over the dispatcher.
#include "platform/kernel/Dispatcher.h"
#include "platform/kernel/LastError.h"
#include "platform/kernel/Sync.h"

#include "platform/base/Utf.h"

#include <array>
#include <chrono>
#include <map>
#include <string>

namespace halmora::kernel::detail
{
std::mutex& DispatcherLock()
{
    // Never destroyed: threads that end during program exit still signal their objects.
    static std::mutex* lock = new std::mutex;
    return *lock;
}

void Waitable::Link(WaitLink& link)
{
    link.prev = last_;
    link.next = nullptr;
    (last_ ? last_->next : first_) = &link;
    last_ = &link;
}

size_t Waitable::WaiterCount() const
{
    size_t n = 0;
    for (const WaitLink* link = first_; link != nullptr; link = link->next)
        n += link->waiter->result == Waiter::WAIT_PENDING ? 1 : 0;
    return n;
}

void Waitable::Unlink(WaitLink& link)
{
    (link.prev ? link.prev->next : first_) = link.next;
    (link.next ? link.next->prev : last_) = link.prev;
    link.prev = link.next = nullptr;
}

namespace
{
bool AllSignaled(const Waiter& w)
{
    for (DWORD k = 0; k < w.count; ++k)
        if (!w.links[k].object->IsSignaledFor(w.threadId))
            return false;
    return true;
}

// Takes every object of a satisfied wait-all; the result names the first abandoned mutex.
DWORD AcquireAll(Waitable* const* objects, DWORD count, DWORD threadId)
{
    DWORD result = WAIT_OBJECT_0;
    for (DWORD k = 0; k < count; ++k)
        if (objects[k]->Acquire(threadId) && result == WAIT_OBJECT_0)
            result = WAIT_ABANDONED_0 + k;
    return result;
}
} // namespace

void Waitable::WakeWaiters()
{
    for (WaitLink* link = first_; link != nullptr; link = link->next)
    {
        Waiter& w = *link->waiter;
        if (w.result != Waiter::WAIT_PENDING || !IsSignaledFor(w.threadId))
            continue;
        if (!w.waitAll)
        {
            w.result = (Acquire(w.threadId) ? WAIT_ABANDONED_0 : WAIT_OBJECT_0) + link->index;
        }
        else
        {
            if (!AllSignaled(w))
                continue;
            std::array<Waitable*, MAXIMUM_WAIT_OBJECTS> objects{};
            for (DWORD k = 0; k < w.count; ++k)
                objects[k] = w.links[k].object;
            w.result = AcquireAll(objects.data(), w.count, w.threadId);
        }
        w.wake.notify_one();
    }
}
} // namespace halmora::kernel::detail

namespace
{
using halmora::kernel::KernelObject;
using halmora::kernel::ObjectKind;
using halmora::kernel::detail::DispatcherLock;
using halmora::kernel::detail::Waitable;

class EventObject final : public Waitable
{
public:
    EventObject(bool manualReset, bool signaled) : manualReset_(manualReset), signaled_(signaled) {}
    ObjectKind Kind() const override { return ObjectKind::Event; }
    bool IsSignaledFor(DWORD) const override { return signaled_; }
    bool Acquire(DWORD) override
    {
        if (!manualReset_)
            signaled_ = false;
        return false;
    }
    void Set()
    {
        signaled_ = true;
        WakeWaiters();
    }
    void Reset() { signaled_ = false; }
    void Pulse()
    {
        Set();
        signaled_ = false;
    }

private:
    const bool manualReset_;
    bool signaled_;
};

class SemaphoreObject final : public Waitable
{
public:
    SemaphoreObject(LONG count, LONG maximum) : count_(count), maximum_(maximum) {}
    ObjectKind Kind() const override { return ObjectKind::Semaphore; }
    bool IsSignaledFor(DWORD) const override { return count_ > 0; }
    bool Acquire(DWORD) override
    {
        --count_;
        return false;
    }
    bool Release(LONG n, LONG* previous)
    {
        if (n <= 0 || n > maximum_ - count_)
            return false;
        if (previous)
            *previous = count_;
        count_ += n;
        WakeWaiters();
        return true;
    }

private:
    LONG count_;
    const LONG maximum_;
};

// Every mutex, so that the ones an ending thread still owns can be found and abandoned.
// Guarded by the dispatcher lock.
class MutexObject;
MutexObject* allMutexesFirst = nullptr;

class MutexObject final : public Waitable
{
public:
    MutexObject()
    {
        std::lock_guard<std::mutex> guard(DispatcherLock());
        next_ = allMutexesFirst;
        if (next_)
            next_->prev_ = this;
        allMutexesFirst = this;
    }
    ~MutexObject() override
    {
        std::lock_guard<std::mutex> guard(DispatcherLock());
        (prev_ ? prev_->next_ : allMutexesFirst) = next_;
        if (next_)
            next_->prev_ = prev_;
    }
    ObjectKind Kind() const override { return ObjectKind::Mutex; }
    bool IsSignaledFor(DWORD threadId) const override { return owner_ == 0 || owner_ == threadId; }
    bool Acquire(DWORD threadId) override
    {
        owner_ = threadId;
        ++recursion_;
        const bool abandoned = abandoned_;
        abandoned_ = false;
        return abandoned;
    }
    bool Release(DWORD threadId)
    {
        if (owner_ != threadId || owner_ == 0)
            return false;
        if (--recursion_ == 0)
        {
            owner_ = 0;
            WakeWaiters();
        }
        return true;
    }
    static void AbandonAllOf(DWORD threadId)
    {
        for (MutexObject* m = allMutexesFirst; m != nullptr; m = m->next_)
        {
            if (m->owner_ != threadId)
                continue;
            m->owner_ = 0;
            m->recursion_ = 0;
            m->abandoned_ = true;
            m->WakeWaiters();
        }
    }

private:
    DWORD owner_ = 0;
    LONG recursion_ = 0;
    bool abandoned_ = false;
    MutexObject* prev_ = nullptr;
    MutexObject* next_ = nullptr;
};

// A thread that ends while it owns mutexes abandons them. Armed by every thread that waits
// or creates an owned mutex (a waiter may be handed a mutex by the thread that releases it).
struct MutexExitHook
{
    bool armed = false;
    ~MutexExitHook()
    {
        if (armed)
            halmora::kernel::detail::AbandonMutexesOfCurrentThread();
    }
};
thread_local MutexExitHook mutexExitHookOfThread;

void ArmMutexExitHook()
{
    mutexExitHookOfThread.armed = true;
}

// ---- names: one namespace for the named objects of this process ----------------------
struct NamedObjects
{
    std::mutex lock;
    std::map<std::string, std::weak_ptr<Waitable>> byName;
};

NamedObjects& NamedObjectTable()
{
    static NamedObjects* names = new NamedObjects;
    return *names;
}

// Creates an object, or opens the live object of the same name. Sets the last error as the
// original does: ERROR_ALREADY_EXISTS for an existing object, 0 for a new one.
template <class Make>
HANDLE CreateNamed(LPCSTR name, ObjectKind kind, Make make)
{
    std::shared_ptr<Waitable> object;
    bool existed = false;
    if (name == nullptr || *name == '\0')
    {
        object = make();
    }
    else
    {
        NamedObjects& names = NamedObjectTable();
        std::lock_guard<std::mutex> guard(names.lock);
        auto& slot = names.byName[name];
        object = slot.lock();
        if (object && object->Kind() != kind)
        {
            SetLastError(ERROR_INVALID_HANDLE);
            return nullptr;
        }
        existed = object != nullptr;
        if (!object)
        {
            object = make();
            slot = object;
        }
    }
    HANDLE handle = halmora::kernel::RegisterObject(object);
    if (handle)
        SetLastError(existed ? ERROR_ALREADY_EXISTS : ERROR_SUCCESS);
    return handle;
}

HANDLE OpenNamed(LPCSTR name, ObjectKind kind)
{
    if (name == nullptr || *name == '\0')
    {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    std::shared_ptr<Waitable> object;
    {
        NamedObjects& names = NamedObjectTable();
        std::lock_guard<std::mutex> guard(names.lock);
        auto it = names.byName.find(name);
        if (it != names.byName.end())
        {
            object = it->second.lock();
            if (!object)
                names.byName.erase(it);
        }
    }
    if (!object)
    {
        SetLastError(ERROR_FILE_NOT_FOUND);
        return nullptr;
    }
    if (object->Kind() != kind)
    {
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    return halmora::kernel::RegisterObject(object);
}

template <class T>
std::shared_ptr<T> LookupSyncObject(HANDLE handle, ObjectKind kind)
{
    auto object = halmora::kernel::LookupObjectAs<T>(handle, kind);
    if (!object)
        SetLastError(ERROR_INVALID_HANDLE);
    return object;
}
} // namespace

namespace halmora::kernel::detail
{
void AbandonMutexesOfCurrentThread()
{
    std::lock_guard<std::mutex> guard(DispatcherLock());
    MutexObject::AbandonAllOf(CurrentThreadId());
}
} // namespace halmora::kernel::detail

// ---- events ----------------------------------------------------------------------------------
HANDLE CreateEventA(LPSECURITY_ATTRIBUTES, BOOL bManualReset, BOOL bInitialState, LPCSTR lpName)
{
    return CreateNamed(lpName, ObjectKind::Event,
                       [&] { return std::make_shared<EventObject>(bManualReset != FALSE, bInitialState != FALSE); });
}

HANDLE CreateEventW(LPSECURITY_ATTRIBUTES a, BOOL bManualReset, BOOL bInitialState, LPCWSTR lpName)
{
    if (lpName == nullptr)
        return CreateEventA(a, bManualReset, bInitialState, nullptr);
    const std::string name = halmora::Utf16ToUtf8(std::u16string_view(lpName, halmora::Utf16Length(lpName)));
    return CreateEventA(a, bManualReset, bInitialState, name.c_str());
}

HANDLE OpenEventA(DWORD, BOOL, LPCSTR lpName)
{
    return OpenNamed(lpName, ObjectKind::Event);
}

BOOL SetEvent(HANDLE hEvent)
{
    auto event = LookupSyncObject<EventObject>(hEvent, ObjectKind::Event);
    if (!event)
        return FALSE;
    std::lock_guard<std::mutex> guard(DispatcherLock());
    event->Set();
    return TRUE;
}

BOOL ResetEvent(HANDLE hEvent)
{
    auto event = LookupSyncObject<EventObject>(hEvent, ObjectKind::Event);
    if (!event)
        return FALSE;
    std::lock_guard<std::mutex> guard(DispatcherLock());
    event->Reset();
    return TRUE;
}

BOOL PulseEvent(HANDLE hEvent)
{
    auto event = LookupSyncObject<EventObject>(hEvent, ObjectKind::Event);
    if (!event)
        return FALSE;
    std::lock_guard<std::mutex> guard(DispatcherLock());
    event->Pulse();
    return TRUE;
}

// ---- semaphores ------------------------------------------------------------------------------
HANDLE CreateSemaphoreA(LPSECURITY_ATTRIBUTES, LONG lInitialCount, LONG lMaximumCount, LPCSTR lpName)
{
    if (lMaximumCount <= 0 || lInitialCount < 0 || lInitialCount > lMaximumCount)
    {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    return CreateNamed(lpName, ObjectKind::Semaphore,
                       [&] { return std::make_shared<SemaphoreObject>(lInitialCount, lMaximumCount); });
}

HANDLE OpenSemaphoreA(DWORD, BOOL, LPCSTR lpName)
{
    return OpenNamed(lpName, ObjectKind::Semaphore);
}

BOOL ReleaseSemaphore(HANDLE hSemaphore, LONG lReleaseCount, LPLONG lpPreviousCount)
{
    auto semaphore = LookupSyncObject<SemaphoreObject>(hSemaphore, ObjectKind::Semaphore);
    if (!semaphore)
        return FALSE;
    std::lock_guard<std::mutex> guard(DispatcherLock());
    if (lReleaseCount <= 0)
    {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    if (!semaphore->Release(lReleaseCount, lpPreviousCount))
    {
        SetLastError(ERROR_TOO_MANY_POSTS);
        return FALSE;
    }
    return TRUE;
}

// ---- mutexes ---------------------------------------------------------------------------------
HANDLE CreateMutexA(LPSECURITY_ATTRIBUTES, BOOL bInitialOwner, LPCSTR lpName)
{
    HANDLE handle = CreateNamed(lpName, ObjectKind::Mutex, [] { return std::make_shared<MutexObject>(); });
    // The creator takes a new mutex only; an existing one is merely opened (as documented).
    if (handle && bInitialOwner && GetLastError() != ERROR_ALREADY_EXISTS)
    {
        ArmMutexExitHook();
        auto mutex = halmora::kernel::LookupObjectAs<MutexObject>(handle, ObjectKind::Mutex);
        std::lock_guard<std::mutex> guard(DispatcherLock());
        mutex->Acquire(halmora::kernel::detail::CurrentThreadId());
    }
    return handle;
}

HANDLE OpenMutexA(DWORD, BOOL, LPCSTR lpName)
{
    return OpenNamed(lpName, ObjectKind::Mutex);
}

BOOL ReleaseMutex(HANDLE hMutex)
{
    auto mutex = LookupSyncObject<MutexObject>(hMutex, ObjectKind::Mutex);
    if (!mutex)
        return FALSE;
    std::lock_guard<std::mutex> guard(DispatcherLock());
    if (!mutex->Release(halmora::kernel::detail::CurrentThreadId()))
    {
        SetLastError(ERROR_NOT_OWNER);
        return FALSE;
    }
    return TRUE;
}

size_t halmora::kernel::WaitingThreadCount(HANDLE handle)
{
    auto held = halmora::kernel::LookupObject(handle);
    auto* object = dynamic_cast<Waitable*>(held.get());
    if (!object)
        return 0;
    std::lock_guard<std::mutex> guard(DispatcherLock());
    return object->WaiterCount();
}

// ---- waits -----------------------------------------------------------------------------------
DWORD WaitForSingleObject(HANDLE hHandle, DWORD dwMilliseconds)
{
    return WaitForMultipleObjects(1, &hHandle, FALSE, dwMilliseconds);
}

DWORD WaitForMultipleObjects(DWORD nCount, const HANDLE* lpHandles, BOOL bWaitAll, DWORD dwMilliseconds)
{
    using namespace halmora::kernel::detail;
    if (nCount == 0 || nCount > MAXIMUM_WAIT_OBJECTS || lpHandles == nullptr)
    {
        SetLastError(ERROR_INVALID_PARAMETER);
        return WAIT_FAILED;
    }
    // The looked-up references keep the objects alive while this call waits, even when
    // another thread closes their handles meanwhile.
    std::array<std::shared_ptr<KernelObject>, MAXIMUM_WAIT_OBJECTS> held;
    std::array<Waitable*, MAXIMUM_WAIT_OBJECTS> objects{};
    for (DWORD i = 0; i < nCount; ++i)
    {
        held[i] = halmora::kernel::LookupObject(lpHandles[i]);
        objects[i] = dynamic_cast<Waitable*>(held[i].get());
        if (objects[i] == nullptr)
        {
            SetLastError(ERROR_INVALID_HANDLE);
            return WAIT_FAILED;
        }
        if (bWaitAll)
            for (DWORD k = 0; k < i; ++k)
                if (objects[k] == objects[i])
                {
                    SetLastError(ERROR_INVALID_PARAMETER);
                    return WAIT_FAILED;
                }
    }
    ArmMutexExitHook();
    const DWORD threadId = CurrentThreadId();

    std::unique_lock<std::mutex> lock(DispatcherLock());
    if (bWaitAll)
    {
        bool all = true;
        for (DWORD i = 0; i < nCount && all; ++i)
            all = objects[i]->IsSignaledFor(threadId);
        if (all)
            return AcquireAll(objects.data(), nCount, threadId);
    }
    else
    {
        for (DWORD i = 0; i < nCount; ++i)
            if (objects[i]->IsSignaledFor(threadId))
                return (objects[i]->Acquire(threadId) ? WAIT_ABANDONED_0 : WAIT_OBJECT_0) + i;
    }
    if (dwMilliseconds == 0)
        return WAIT_TIMEOUT;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(dwMilliseconds);

    Waiter waiter;
    std::array<WaitLink, MAXIMUM_WAIT_OBJECTS> links;
    waiter.threadId = threadId;
    waiter.waitAll = bWaitAll != FALSE;
    waiter.count = nCount;
    waiter.links = links.data();
    for (DWORD i = 0; i < nCount; ++i)
    {
        links[i].waiter = &waiter;
        links[i].object = objects[i];
        links[i].index = i;
        objects[i]->Link(links[i]);
    }
    while (waiter.result == Waiter::WAIT_PENDING)
    {
        if (dwMilliseconds == INFINITE)
            waiter.wake.wait(lock);
        else if (waiter.wake.wait_until(lock, deadline) == std::cv_status::timeout)
            break;
    }
    for (DWORD i = 0; i < nCount; ++i)
        objects[i]->Unlink(links[i]);
    return waiter.result == Waiter::WAIT_PENDING ? WAIT_TIMEOUT : waiter.result;
}
