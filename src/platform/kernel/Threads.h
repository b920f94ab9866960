// Threads: creation, exit codes, suspension, priorities, processor affinity, names, sleeps,
// and the ids of the calling thread and process.
//
// Thread ids are the system's thread ids (as shown in /proc and by debuggers); a thread
// handle is signalled when its thread has ended, so it can be waited on.
// Threads: every function may be called from any thread unless its comment says otherwise.
#pragma once

#include "platform/base/WinTypes.h"
#include "platform/kernel/Handles.h"

#include <string>

using LPTHREAD_START_ROUTINE = DWORD (*)(LPVOID lpThreadParameter);
using PTHREAD_START_ROUTINE = LPTHREAD_START_ROUTINE;

constexpr DWORD CREATE_SUSPENDED = 0x00000004u;
constexpr DWORD STACK_SIZE_PARAM_IS_A_RESERVATION = 0x00010000u;
constexpr DWORD STILL_ACTIVE = 259;

// Starts a thread at normal priority (whatever the creator's priority is). With
// CREATE_SUSPENDED it waits before its first instruction until ResumeThread. dwStackSize 0
// takes the default size. The thread id is known when the call returns.
HANDLE CreateThread(LPSECURITY_ATTRIBUTES lpThreadAttributes, SIZE_T dwStackSize, LPTHREAD_START_ROUTINE lpStartAddress,
                    LPVOID lpParameter, DWORD dwCreationFlags, LPDWORD lpThreadId);
// The run-time library's form: the handle as an integer, 0 on failure.
uintptr_t _beginthreadex(void* security, unsigned stack_size, unsigned (*start_address)(void*), void* arglist,
                         unsigned initflag, unsigned* thrdaddr);

// STILL_ACTIVE while the thread runs, then the value its start routine returned.
BOOL GetExitCodeThread(HANDLE hThread, LPDWORD lpExitCode);
DWORD GetThreadId(HANDLE Thread);

// Suspension is cooperative: a thread may suspend itself (SuspendThread on its own handle
// or on GetCurrentThread()) and sleeps until another thread resumes it. Suspending another
// thread is refused ((DWORD)-1, ERROR_NOT_SUPPORTED): Linux cannot stop one thread at an
// arbitrary instruction safely. Both return the previous suspend count; resuming a thread
// that is not suspended returns 0 and does nothing (a resume does not carry over).
DWORD SuspendThread(HANDLE hThread);
DWORD ResumeThread(HANDLE hThread);

// Priorities. TIME_CRITICAL and HIGHEST become the real-time policy (SCHED_FIFO 80 and 70)
// where the system permits it, else the strongest nice value it permits; the others are nice
// values (ABOVE_NORMAL -5, NORMAL 0, BELOW_NORMAL 5, LOWEST 10) and IDLE is SCHED_IDLE. A
// refusal by the system is not an error: the call still returns TRUE, and GetThreadPriority
// returns what was asked. FALSE with ERROR_INVALID_PARAMETER for any other value.
// An unprivileged process may always lower a thread's priority but may be refused the way
// back up (RLIMIT_NICE, RLIMIT_RTPRIO); the thread then keeps the lower priority.
constexpr int THREAD_PRIORITY_IDLE = -15;
constexpr int THREAD_PRIORITY_LOWEST = -2;
constexpr int THREAD_PRIORITY_BELOW_NORMAL = -1;
constexpr int THREAD_PRIORITY_NORMAL = 0;
constexpr int THREAD_PRIORITY_ABOVE_NORMAL = 1;
constexpr int THREAD_PRIORITY_HIGHEST = 2;
constexpr int THREAD_PRIORITY_TIME_CRITICAL = 15;
constexpr int THREAD_PRIORITY_ERROR_RETURN = 0x7FFFFFFF;
BOOL SetThreadPriority(HANDLE hThread, int nPriority);
int GetThreadPriority(HANDLE hThread);

// Affinity masks name processors 0..63. A mask is clamped to the processors this process
// may run on; a mask that names none of them fails (0, ERROR_INVALID_PARAMETER). Returns
// the previous mask.
DWORD_PTR SetThreadAffinityMask(HANDLE hThread, DWORD_PTR dwThreadAffinityMask);
// The system mask is the set of processors the program was started on (those present to it);
// the process mask is that set until SetProcessAffinityMask changes it, which also gives
// every thread of the process the new mask (Linux keeps masks per thread only).
BOOL GetProcessAffinityMask(HANDLE hProcess, DWORD_PTR* lpProcessAffinityMask, DWORD_PTR* lpSystemAffinityMask);
BOOL SetProcessAffinityMask(HANDLE hProcess, DWORD_PTR dwProcessAffinityMask);

struct SYSTEM_INFO
{
    union
    {
        DWORD dwOemId;
        struct
        {
            WORD wProcessorArchitecture;
            WORD wReserved;
        } s;
    } u;
    DWORD dwPageSize;
    LPVOID lpMinimumApplicationAddress;
    LPVOID lpMaximumApplicationAddress;
    DWORD_PTR dwActiveProcessorMask;
    DWORD dwNumberOfProcessors;
    DWORD dwProcessorType;
    DWORD dwAllocationGranularity;
    WORD wProcessorLevel;
    WORD wProcessorRevision;
};
using LPSYSTEM_INFO = SYSTEM_INFO*;
constexpr WORD PROCESSOR_ARCHITECTURE_AMD64 = 9;
constexpr WORD PROCESSOR_ARCHITECTURE_ARM64 = 12;
// Processors are those this process may run on (at most 64).
void GetSystemInfo(LPSYSTEM_INFO lpSystemInfo);

DWORD GetCurrentThreadId();
DWORD GetCurrentProcessId();

// Sleep(0) gives up the rest of the time slice; INFINITE never returns.
void Sleep(DWORD dwMilliseconds);
// TRUE (the system does not say whether another thread ran).
BOOL SwitchToThread();

// Names the thread (UTF-16 text). Linux keeps 15 bytes of a thread name: longer names are
// cut on a character boundary. S_OK, or E_HANDLE for a handle that is not a running thread.
HRESULT SetThreadDescription(HANDLE hThread, LPCWSTR lpThreadDescription);

namespace halmora::kernel
{
// Names a thread of this process by its id (UTF-8, cut to 15 bytes as above); false when
// no such thread runs.
bool SetThreadName(DWORD threadId, const char* name);
// The thread's name as the system holds it; empty when no such thread runs.
std::string GetThreadName(DWORD threadId);
} // namespace halmora::kernel
