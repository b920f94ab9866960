#include "platform/kernel/Threads.h"

#include "platform/kernel/Dispatcher.h"
#include "platform/kernel/KernelLog.h"
#include "platform/kernel/LastError.h"

#include "platform/base/Utf.h"

#include <dirent.h>
#include <fcntl.h>
#include <pthread.h>
#include <sched.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <atomic>
#include <climits>
#include <cstdlib>
#include <string>
#include <cstring>
#include <memory>

namespace halmora::kernel::detail
{
DWORD CurrentThreadId()
{
    thread_local const DWORD id = static_cast<DWORD>(syscall(SYS_gettid));
    return id;
}
} // namespace halmora::kernel::detail

namespace
{
using halmora::kernel::ObjectKind;
using halmora::kernel::detail::CurrentThreadId;
using halmora::kernel::detail::DispatcherLock;

class ThreadObject final : public halmora::kernel::detail::Waitable
{
public:
    ObjectKind Kind() const override { return ObjectKind::Thread; }
    bool IsSignaledFor(DWORD) const override { return exited; }
    bool Acquire(DWORD) override { return false; }

    // Guarded by the dispatcher lock.
    DWORD threadId = 0;
    bool exited = false;
    DWORD exitCode = STILL_ACTIVE;
    DWORD suspendCount = 0;
    std::condition_variable stateChanged; // started, resumed
    // Written by any thread that changes the priority; read for GetThreadPriority.
    std::atomic<int> priority{THREAD_PRIORITY_NORMAL};
};

// The object of a thread we started, while it runs; null on other threads.
thread_local ThreadObject* threadObjectOfThread = nullptr;
// The priority asked for a thread we did not start (the main thread, library threads).
thread_local int priorityOfForeignThread = THREAD_PRIORITY_NORMAL;

struct ThreadStart
{
    std::shared_ptr<ThreadObject> self;
    LPTHREAD_START_ROUTINE routine;
    LPVOID parameter;
};

// ---- processors ------------------------------------------------------------------------------
uint64_t ReadAffinity(pid_t tid)
{
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(tid, sizeof(set), &set) != 0)
        return 0;
    uint64_t mask = 0;
    for (int cpu = 0; cpu < 64; ++cpu)
        if (CPU_ISSET(cpu, &set))
            mask |= uint64_t{1} << cpu;
    return mask;
}

bool WriteAffinity(pid_t tid, uint64_t mask)
{
    cpu_set_t set;
    CPU_ZERO(&set);
    for (int cpu = 0; cpu < 64; ++cpu)
        if (mask & (uint64_t{1} << cpu))
            CPU_SET(cpu, &set);
    return sched_setaffinity(tid, sizeof(set), &set) == 0;
}

// The processors the program was started on, read before main() runs, i.e. before any
// caller narrowed the main thread's mask.
uint64_t StartupProcessorMask()
{
    static const uint64_t mask = [] {
        const uint64_t m = ReadAffinity(0);
        return m != 0 ? m : uint64_t{1};
    }();
    return mask;
}
const bool startupProcessorMaskRead = (StartupProcessorMask(), true);

// The mask last given to the whole process; 0 until SetProcessAffinityMask is called.
std::atomic<uint64_t> processMaskSet{0};

// ---- priorities ------------------------------------------------------------------------------
bool IsValidPriority(int p)
{
    return p == THREAD_PRIORITY_IDLE || p == THREAD_PRIORITY_TIME_CRITICAL ||
           (p >= THREAD_PRIORITY_LOWEST && p <= THREAD_PRIORITY_HIGHEST);
}

void SetNice(pid_t tid, int nice)
{
    // On Linux the nice value of a thread id is that thread's own.
    if (setpriority(PRIO_PROCESS, static_cast<id_t>(tid), nice) == 0)
        return;
    // Not permitted to go that far: take the strongest value the limit allows.
    struct rlimit limit{};
    if (nice < 0 && getrlimit(RLIMIT_NICE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY)
    {
        const int allowed = 20 - static_cast<int>(limit.rlim_cur);
        if (allowed > nice && allowed < 0)
            setpriority(PRIO_PROCESS, static_cast<id_t>(tid), allowed);
    }
}

void ApplyPriority(pid_t tid, int priority)
{
    sched_param param{};
    if (priority == THREAD_PRIORITY_TIME_CRITICAL || priority == THREAD_PRIORITY_HIGHEST)
    {
        param.sched_priority = priority == THREAD_PRIORITY_TIME_CRITICAL ? 80 : 70;
        if (sched_setscheduler(tid, SCHED_FIFO, &param) == 0)
            return;
        param.sched_priority = 0;
        sched_setscheduler(tid, SCHED_OTHER, &param);
        SetNice(tid, priority == THREAD_PRIORITY_TIME_CRITICAL ? -20 : -10);
        return;
    }
    if (priority == THREAD_PRIORITY_IDLE)
    {
        sched_setscheduler(tid, SCHED_IDLE, &param);
        return;
    }
    sched_setscheduler(tid, SCHED_OTHER, &param);
    SetNice(tid, -5 * priority);
}

// ---- handles to threads ----------------------------------------------------------------------
// What a thread handle names: the pseudo-handle names the caller.
struct ThreadTarget
{
    std::shared_ptr<halmora::kernel::KernelObject> hold;
    ThreadObject* object = nullptr; // null for a thread we did not start
    pid_t threadId = 0;
    bool exited = false;
};

bool ResolveThread(HANDLE handle, ThreadTarget& target)
{
    if (handle == GetCurrentThread())
    {
        target.object = threadObjectOfThread;
        target.threadId = static_cast<pid_t>(CurrentThreadId());
        return true;
    }
    auto object = halmora::kernel::LookupObjectAs<ThreadObject>(handle, ObjectKind::Thread);
    if (!object)
    {
        SetLastError(ERROR_INVALID_HANDLE);
        return false;
    }
    target.object = object.get();
    target.hold = std::move(object);
    std::lock_guard<std::mutex> guard(DispatcherLock());
    target.threadId = static_cast<pid_t>(target.object->threadId);
    target.exited = target.object->exited;
    return true;
}

void* ThreadTrampoline(void* argument)
{
    std::unique_ptr<ThreadStart> start(static_cast<ThreadStart*>(argument));
    ThreadObject& self = *start->self;
    threadObjectOfThread = &self;
    // A new thread starts at normal priority, as on the original, not at its creator's.
    ApplyPriority(static_cast<pid_t>(CurrentThreadId()), THREAD_PRIORITY_NORMAL);
    {
        std::unique_lock<std::mutex> lock(DispatcherLock());
        self.threadId = CurrentThreadId();
        self.stateChanged.notify_all();
        self.stateChanged.wait(lock, [&] { return self.suspendCount == 0; });
    }
    const DWORD exitCode = start->routine(start->parameter);
    halmora::kernel::detail::AbandonMutexesOfCurrentThread();
    {
        std::lock_guard<std::mutex> guard(DispatcherLock());
        self.exitCode = exitCode;
        self.exited = true;
        self.WakeWaiters();
    }
    threadObjectOfThread = nullptr;
    return nullptr;
}

size_t StackSizeFor(SIZE_T requested)
{
    const size_t page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
    const size_t minimum = static_cast<size_t>(PTHREAD_STACK_MIN);
    const size_t size = requested < minimum ? minimum : requested;
    return (size + page - 1) / page * page;
}
} // namespace

HANDLE CreateThread(LPSECURITY_ATTRIBUTES, SIZE_T dwStackSize, LPTHREAD_START_ROUTINE lpStartAddress, LPVOID lpParameter,
                    DWORD dwCreationFlags, LPDWORD lpThreadId)
{
    if (lpStartAddress == nullptr)
    {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    auto self = std::make_shared<ThreadObject>();
    self->suspendCount = (dwCreationFlags & CREATE_SUSPENDED) ? 1 : 0;
    HANDLE handle = halmora::kernel::RegisterObject(self);
    if (!handle)
        return nullptr;

    pthread_attr_t attr;
    pthread_attr_init(&attr);
    pthread_attr_setdetachstate(&attr, PTHREAD_CREATE_DETACHED);
    if (dwStackSize != 0)
        pthread_attr_setstacksize(&attr, StackSizeFor(dwStackSize));
    auto* start = new ThreadStart{self, lpStartAddress, lpParameter};
    pthread_t thread;
    const int rc = pthread_create(&thread, &attr, ThreadTrampoline, start);
    pthread_attr_destroy(&attr);
    if (rc != 0)
    {
        delete start;
        CloseHandle(handle);
        SetLastError(rc == EAGAIN ? ERROR_NOT_ENOUGH_MEMORY : ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    DWORD threadId = 0;
    {
        std::unique_lock<std::mutex> lock(DispatcherLock());
        self->stateChanged.wait(lock, [&] { return self->threadId != 0; });
        threadId = self->threadId;
    }
    if (lpThreadId)
        *lpThreadId = threadId;
    return handle;
}

uintptr_t _beginthreadex(void* security, unsigned stack_size, unsigned (*start_address)(void*), void* arglist,
                         unsigned initflag, unsigned* thrdaddr)
{
    static_assert(sizeof(unsigned) == sizeof(DWORD));
    DWORD threadId = 0;
    HANDLE handle = CreateThread(static_cast<LPSECURITY_ATTRIBUTES>(security), stack_size,
                                 reinterpret_cast<LPTHREAD_START_ROUTINE>(start_address), arglist, initflag, &threadId);
    if (handle && thrdaddr)
        *thrdaddr = threadId;
    return reinterpret_cast<uintptr_t>(handle);
}

BOOL GetExitCodeThread(HANDLE hThread, LPDWORD lpExitCode)
{
    if (lpExitCode == nullptr)
    {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    if (hThread == GetCurrentThread())
    {
        *lpExitCode = STILL_ACTIVE;
        return TRUE;
    }
    auto object = halmora::kernel::LookupObjectAs<ThreadObject>(hThread, ObjectKind::Thread);
    if (!object)
    {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    std::lock_guard<std::mutex> guard(DispatcherLock());
    *lpExitCode = object->exitCode;
    return TRUE;
}

DWORD GetThreadId(HANDLE Thread)
{
    ThreadTarget target;
    if (!ResolveThread(Thread, target))
        return 0;
    return static_cast<DWORD>(target.threadId);
}

DWORD SuspendThread(HANDLE hThread)
{
    ThreadTarget target;
    if (!ResolveThread(hThread, target))
        return static_cast<DWORD>(-1);
    if (target.object == nullptr || target.object != threadObjectOfThread)
    {
        HALMORA_KERNEL_UNSUPPORTED_ONCE("SuspendThread of another thread or of a thread not made by CreateThread");
        SetLastError(ERROR_NOT_SUPPORTED);
        return static_cast<DWORD>(-1);
    }
    ThreadObject& self = *target.object;
    std::unique_lock<std::mutex> lock(DispatcherLock());
    const DWORD previous = self.suspendCount++;
    self.stateChanged.wait(lock, [&] { return self.suspendCount == 0; });
    return previous;
}

DWORD ResumeThread(HANDLE hThread)
{
    ThreadTarget target;
    if (!ResolveThread(hThread, target))
        return static_cast<DWORD>(-1);
    if (target.object == nullptr)
        return 0;
    std::lock_guard<std::mutex> guard(DispatcherLock());
    const DWORD previous = target.object->suspendCount;
    if (previous > 0 && --target.object->suspendCount == 0)
        target.object->stateChanged.notify_all();
    return previous;
}

BOOL SetThreadPriority(HANDLE hThread, int nPriority)
{
    if (!IsValidPriority(nPriority))
    {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    ThreadTarget target;
    if (!ResolveThread(hThread, target))
        return FALSE;
    if (target.object)
        target.object->priority.store(nPriority, std::memory_order_relaxed);
    else
        priorityOfForeignThread = nPriority;
    if (!target.exited)
        ApplyPriority(target.threadId, nPriority);
    return TRUE;
}

int GetThreadPriority(HANDLE hThread)
{
    ThreadTarget target;
    if (!ResolveThread(hThread, target))
        return THREAD_PRIORITY_ERROR_RETURN;
    return target.object ? target.object->priority.load(std::memory_order_relaxed) : priorityOfForeignThread;
}

DWORD_PTR SetThreadAffinityMask(HANDLE hThread, DWORD_PTR dwThreadAffinityMask)
{
    ThreadTarget target;
    if (!ResolveThread(hThread, target))
        return 0;
    // An ended thread's id may belong to another thread by now: never touch it.
    if (target.exited)
    {
        SetLastError(ERROR_INVALID_HANDLE);
        return 0;
    }
    const uint64_t clamped = dwThreadAffinityMask & StartupProcessorMask();
    if (clamped == 0)
    {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    const uint64_t previous = ReadAffinity(target.threadId);
    if (previous == 0 || !WriteAffinity(target.threadId, clamped))
    {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    return static_cast<DWORD_PTR>(previous);
}

BOOL GetProcessAffinityMask(HANDLE hProcess, DWORD_PTR* lpProcessAffinityMask, DWORD_PTR* lpSystemAffinityMask)
{
    if (hProcess != GetCurrentProcess() || !lpProcessAffinityMask || !lpSystemAffinityMask)
    {
        SetLastError(hProcess != GetCurrentProcess() ? ERROR_INVALID_HANDLE : ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    const uint64_t set = processMaskSet.load(std::memory_order_relaxed);
    *lpProcessAffinityMask = set != 0 ? set : StartupProcessorMask();
    *lpSystemAffinityMask = StartupProcessorMask();
    return TRUE;
}

BOOL SetProcessAffinityMask(HANDLE hProcess, DWORD_PTR dwProcessAffinityMask)
{
    if (hProcess != GetCurrentProcess())
    {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    const uint64_t clamped = dwProcessAffinityMask & StartupProcessorMask();
    if (clamped == 0)
    {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    // Linux keeps a mask per thread only: give every thread of the process the mask.
    DIR* tasks = opendir("/proc/self/task");
    if (!tasks)
    {
        SetLastError(ERROR_ACCESS_DENIED);
        return FALSE;
    }
    while (dirent* entry = readdir(tasks))
    {
        const int64_t tid = std::strtoll(entry->d_name, nullptr, 10);
        if (tid > 0)
            WriteAffinity(static_cast<pid_t>(tid), clamped);
    }
    closedir(tasks);
    processMaskSet.store(clamped, std::memory_order_relaxed);
    return TRUE;
}

void GetSystemInfo(LPSYSTEM_INFO lpSystemInfo)
{
    if (lpSystemInfo == nullptr)
        return;
    SYSTEM_INFO info{};
#if defined(__aarch64__)
    info.u.s.wProcessorArchitecture = PROCESSOR_ARCHITECTURE_ARM64;
#else
    info.u.s.wProcessorArchitecture = PROCESSOR_ARCHITECTURE_AMD64;
#endif
    info.dwPageSize = static_cast<DWORD>(sysconf(_SC_PAGESIZE));
    info.lpMinimumApplicationAddress = reinterpret_cast<LPVOID>(uintptr_t{0x10000});
    info.lpMaximumApplicationAddress = reinterpret_cast<LPVOID>(uintptr_t{0x7FFFFFFEFFFF});
    info.dwActiveProcessorMask = StartupProcessorMask();
    info.dwNumberOfProcessors = static_cast<DWORD>(__builtin_popcountll(StartupProcessorMask()));
    info.dwProcessorType = 8664; // the documented value for x64 processors
    info.dwAllocationGranularity = 65536;
    *lpSystemInfo = info;
}

DWORD GetCurrentThreadId()
{
    return CurrentThreadId();
}

DWORD GetCurrentProcessId()
{
    return static_cast<DWORD>(getpid());
}

void Sleep(DWORD dwMilliseconds)
{
    if (dwMilliseconds == 0)
    {
        sched_yield();
        return;
    }
    if (dwMilliseconds == INFINITE)
    {
        for (;;)
            pause();
    }
    // An absolute deadline, so that interruptions by signals do not lengthen the sleep.
    timespec deadline{};
    clock_gettime(CLOCK_MONOTONIC, &deadline);
    deadline.tv_sec += dwMilliseconds / 1000;
    deadline.tv_nsec += static_cast<decltype(deadline.tv_nsec)>(dwMilliseconds % 1000) * 1000000;
    if (deadline.tv_nsec >= 1000000000)
    {
        deadline.tv_sec += 1;
        deadline.tv_nsec -= 1000000000;
    }
    while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &deadline, nullptr) == EINTR)
    {
    }
}

BOOL SwitchToThread()
{
    sched_yield();
    return TRUE;
}

namespace halmora::kernel
{
bool SetThreadName(DWORD threadId, const char* name)
{
    if (name == nullptr || threadId == 0)
        return false;
    char cut[16] = {};
    const size_t length = halmora::Utf8CutPoint(name, strnlen(name, 15));
    std::memcpy(cut, name, length);
    if (threadId == CurrentThreadId())
        return prctl(PR_SET_NAME, cut, 0, 0, 0) == 0;
    char path[64];
    std::snprintf(path, sizeof(path), "/proc/self/task/%u/comm", threadId);
    const int fd = open(path, O_WRONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool ok = write(fd, cut, length) == static_cast<ssize_t>(length);
    close(fd);
    return ok;
}

std::string GetThreadName(DWORD threadId)
{
    char path[64];
    std::snprintf(path, sizeof(path), "/proc/self/task/%u/comm", threadId);
    const int fd = open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return {};
    char buffer[64];
    const ssize_t n = read(fd, buffer, sizeof(buffer));
    close(fd);
    if (n <= 0)
        return {};
    std::string name(buffer, static_cast<size_t>(n));
    while (!name.empty() && name.back() == '\n')
        name.pop_back();
    return name;
}
} // namespace halmora::kernel

HRESULT SetThreadDescription(HANDLE hThread, LPCWSTR lpThreadDescription)
{
    ThreadTarget target;
    if (!ResolveThread(hThread, target) || target.exited)
        return E_HANDLE;
    if (lpThreadDescription == nullptr)
        return E_INVALIDARG;
    const std::string name =
        halmora::Utf16ToUtf8(std::u16string_view(lpThreadDescription, halmora::Utf16Length(lpThreadDescription)));
    return halmora::kernel::SetThreadName(static_cast<DWORD>(target.threadId), name.c_str()) ? S_OK : E_HANDLE;
}
