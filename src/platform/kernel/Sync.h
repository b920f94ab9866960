// Critical sections, events, semaphores, mutexes and the wait functions.
//
// Threads: every function may be called from any thread. The wait functions block without
// spinning (a condition variable per waiter) and honour their time-out in milliseconds.
// SetEvent, ResetEvent, PulseEvent, ReleaseSemaphore and ReleaseMutex neither allocate nor
// block beyond two short internal locks (handle table, dispatcher), so a device callback may
// wake a worker with them.
// Critical sections are recursive; the spin count is honoured by trying the lock that many
// times before the caller sleeps (no spinning on a single processor).
//
// Named objects (a name given to CreateEvent, CreateSemaphore or CreateMutex) are shared
// within this process only: a second create of the same name returns a new handle to the
// same object with ERROR_ALREADY_EXISTS, and the Open functions find it. Names of different
// kinds share one namespace, as on the original (ERROR_INVALID_HANDLE on a kind clash).
// Another process does not see them (named file mappings it does, see FileMapping.h).
#pragma once

#include "platform/base/WinTypes.h"
#include "platform/kernel/Handles.h"

#include <pthread.h>

// ---- critical sections ----------------------------------------------------------------------
struct CRITICAL_SECTION
{
    pthread_mutex_t Mutex;     // recursive
    DWORD SpinCount;           // tries before sleeping
    DWORD OwningThread;        // thread id of the owner, 0 when free (for diagnostics)
    LONG RecursionCount;       // entries of the owner
};
using LPCRITICAL_SECTION = CRITICAL_SECTION*;
using PCRITICAL_SECTION = CRITICAL_SECTION*;

void InitializeCriticalSection(LPCRITICAL_SECTION lpCriticalSection);
BOOL InitializeCriticalSectionAndSpinCount(LPCRITICAL_SECTION lpCriticalSection, DWORD dwSpinCount);
BOOL InitializeCriticalSectionEx(LPCRITICAL_SECTION lpCriticalSection, DWORD dwSpinCount, DWORD Flags);
// Returns the previous spin count.
DWORD SetCriticalSectionSpinCount(LPCRITICAL_SECTION lpCriticalSection, DWORD dwSpinCount);
void EnterCriticalSection(LPCRITICAL_SECTION lpCriticalSection);
// TRUE when the caller now owns the section (also when it already did); never blocks.
BOOL TryEnterCriticalSection(LPCRITICAL_SECTION lpCriticalSection);
void LeaveCriticalSection(LPCRITICAL_SECTION lpCriticalSection);
void DeleteCriticalSection(LPCRITICAL_SECTION lpCriticalSection);

// ---- events, semaphores, mutexes ------------------------------------------------------------
HANDLE CreateEventA(LPSECURITY_ATTRIBUTES lpEventAttributes, BOOL bManualReset, BOOL bInitialState, LPCSTR lpName);
HANDLE CreateEventW(LPSECURITY_ATTRIBUTES lpEventAttributes, BOOL bManualReset, BOOL bInitialState, LPCWSTR lpName);
HANDLE OpenEventA(DWORD dwDesiredAccess, BOOL bInheritHandle, LPCSTR lpName);
BOOL SetEvent(HANDLE hEvent);
BOOL ResetEvent(HANDLE hEvent);
// Releases the threads waiting now (all of them for a manual-reset event, one for an
// auto-reset event) and leaves the event non-signalled.
BOOL PulseEvent(HANDLE hEvent);

HANDLE CreateSemaphoreA(LPSECURITY_ATTRIBUTES lpSemaphoreAttributes, LONG lInitialCount, LONG lMaximumCount, LPCSTR lpName);
HANDLE OpenSemaphoreA(DWORD dwDesiredAccess, BOOL bInheritHandle, LPCSTR lpName);
// FALSE with ERROR_TOO_MANY_POSTS when the count would pass the maximum (count unchanged).
BOOL ReleaseSemaphore(HANDLE hSemaphore, LONG lReleaseCount, LPLONG lpPreviousCount);

// A mutex is owned by a thread and recursive; when its owner ends without releasing it the
// next waiter gets it with WAIT_ABANDONED.
HANDLE CreateMutexA(LPSECURITY_ATTRIBUTES lpMutexAttributes, BOOL bInitialOwner, LPCSTR lpName);
HANDLE OpenMutexA(DWORD dwDesiredAccess, BOOL bInheritHandle, LPCSTR lpName);
// FALSE with ERROR_NOT_OWNER when the caller does not own the mutex.
BOOL ReleaseMutex(HANDLE hMutex);

// The narrow forms are the program's own (TCHAR is char).
inline HANDLE CreateEvent(LPSECURITY_ATTRIBUTES a, BOOL manualReset, BOOL initialState, LPCSTR name)
{
    return CreateEventA(a, manualReset, initialState, name);
}
inline HANDLE OpenEvent(DWORD access, BOOL inherit, LPCSTR name) { return OpenEventA(access, inherit, name); }
inline HANDLE CreateSemaphore(LPSECURITY_ATTRIBUTES a, LONG initialCount, LONG maximumCount, LPCSTR name)
{
    return CreateSemaphoreA(a, initialCount, maximumCount, name);
}
inline HANDLE CreateMutex(LPSECURITY_ATTRIBUTES a, BOOL initialOwner, LPCSTR name) { return CreateMutexA(a, initialOwner, name); }

constexpr DWORD SYNCHRONIZE = 0x00100000u;
constexpr DWORD EVENT_MODIFY_STATE = 0x0002u;
constexpr DWORD EVENT_ALL_ACCESS = 0x001F0003u;
constexpr DWORD SEMAPHORE_MODIFY_STATE = 0x0002u;
constexpr DWORD SEMAPHORE_ALL_ACCESS = 0x001F0003u;
constexpr DWORD MUTEX_ALL_ACCESS = 0x001F0001u;

// ---- waits ------------------------------------------------------------------------------------
constexpr DWORD WAIT_OBJECT_0 = 0x00000000u;
constexpr DWORD WAIT_ABANDONED = 0x00000080u;
constexpr DWORD WAIT_ABANDONED_0 = 0x00000080u;
constexpr DWORD WAIT_TIMEOUT = 0x00000102u;
constexpr DWORD WAIT_FAILED = 0xFFFFFFFFu;
constexpr DWORD MAXIMUM_WAIT_OBJECTS = 64;

// Waits for an event, semaphore, mutex, thread or process. WAIT_OBJECT_0 when it was
// signalled (an auto-reset event is reset, a semaphore counted down, a mutex taken),
// WAIT_ABANDONED for a mutex whose owner ended, WAIT_TIMEOUT after dwMilliseconds
// (INFINITE: never), WAIT_FAILED with ERROR_INVALID_HANDLE for a handle that cannot be waited on.
DWORD WaitForSingleObject(HANDLE hHandle, DWORD dwMilliseconds);

// Wait-any (bWaitAll FALSE): WAIT_OBJECT_0 + the lowest index of a signalled object, which
// alone is acquired. Wait-all: WAIT_OBJECT_0 once every object is signalled at the same
// time; then all are acquired together, none before. WAIT_ABANDONED_0 + index as above.
// WAIT_FAILED with ERROR_INVALID_PARAMETER for 0 or more than 64 handles, or for one object
// named twice in a wait-all.
DWORD WaitForMultipleObjects(DWORD nCount, const HANDLE* lpHandles, BOOL bWaitAll, DWORD dwMilliseconds);

namespace halmora::kernel
{
// The number of threads waiting on the object now (0 for a handle that is not waitable);
// lets tests know that a waiter is really blocked before they signal.
size_t WaitingThreadCount(HANDLE handle);
} // namespace halmora::kernel
