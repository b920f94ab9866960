#include "platform/kernel/Dispatcher.h"
#include "platform/kernel/Interlocked.h"
#include "platform/kernel/Sync.h"

#include <unistd.h>

namespace
{
// Bits of the spin count that carry flags on the original (pre-allocation of its event).
constexpr DWORD kSpinCountMask = 0x00FFFFFFu;

DWORD EffectiveSpinCount(DWORD requested)
{
    // Spinning only helps when the owner can run at the same time on another processor.
    static const bool singleProcessor = sysconf(_SC_NPROCESSORS_ONLN) <= 1;
    return singleProcessor ? 0 : (requested & kSpinCountMask);
}

void InitSection(LPCRITICAL_SECTION cs, DWORD spinCount)
{
    pthread_mutexattr_t attr;
    pthread_mutexattr_init(&attr);
    pthread_mutexattr_settype(&attr, PTHREAD_MUTEX_RECURSIVE);
    pthread_mutex_init(&cs->Mutex, &attr);
    pthread_mutexattr_destroy(&attr);
    __atomic_store_n(&cs->SpinCount, EffectiveSpinCount(spinCount), __ATOMIC_RELAXED);
    cs->OwningThread = 0;
    cs->RecursionCount = 0;
}

void NoteEntered(LPCRITICAL_SECTION cs)
{
    // Only the owner writes these; others may read them for diagnostics.
    if (cs->RecursionCount++ == 0)
        __atomic_store_n(&cs->OwningThread, halmora::kernel::detail::CurrentThreadId(), __ATOMIC_RELAXED);
}
} // namespace

void InitializeCriticalSection(LPCRITICAL_SECTION lpCriticalSection)
{
    InitSection(lpCriticalSection, 0);
}

BOOL InitializeCriticalSectionAndSpinCount(LPCRITICAL_SECTION lpCriticalSection, DWORD dwSpinCount)
{
    InitSection(lpCriticalSection, dwSpinCount);
    return TRUE;
}

BOOL InitializeCriticalSectionEx(LPCRITICAL_SECTION lpCriticalSection, DWORD dwSpinCount, DWORD /*Flags*/)
{
    InitSection(lpCriticalSection, dwSpinCount);
    return TRUE;
}

DWORD SetCriticalSectionSpinCount(LPCRITICAL_SECTION lpCriticalSection, DWORD dwSpinCount)
{
    return __atomic_exchange_n(&lpCriticalSection->SpinCount, EffectiveSpinCount(dwSpinCount), __ATOMIC_RELAXED);
}

void EnterCriticalSection(LPCRITICAL_SECTION lpCriticalSection)
{
    const DWORD spins = __atomic_load_n(&lpCriticalSection->SpinCount, __ATOMIC_RELAXED);
    for (DWORD i = 0; i < spins; ++i)
    {
        if (pthread_mutex_trylock(&lpCriticalSection->Mutex) == 0)
        {
            NoteEntered(lpCriticalSection);
            return;
        }
        YieldProcessor();
    }
    pthread_mutex_lock(&lpCriticalSection->Mutex);
    NoteEntered(lpCriticalSection);
}

BOOL TryEnterCriticalSection(LPCRITICAL_SECTION lpCriticalSection)
{
    if (pthread_mutex_trylock(&lpCriticalSection->Mutex) != 0)
        return FALSE;
    NoteEntered(lpCriticalSection);
    return TRUE;
}

void LeaveCriticalSection(LPCRITICAL_SECTION lpCriticalSection)
{
    // Leaving a section the caller does not own is a fault of the caller; the recursive
    // mutex refuses it, and the bookkeeping must not be touched then.
    if (__atomic_load_n(&lpCriticalSection->OwningThread, __ATOMIC_RELAXED) != halmora::kernel::detail::CurrentThreadId())
        return;
    if (--lpCriticalSection->RecursionCount == 0)
        __atomic_store_n(&lpCriticalSection->OwningThread, DWORD{0}, __ATOMIC_RELAXED);
    pthread_mutex_unlock(&lpCriticalSection->Mutex);
}

void DeleteCriticalSection(LPCRITICAL_SECTION lpCriticalSection)
{
    pthread_mutex_destroy(&lpCriticalSection->Mutex);
    lpCriticalSection->OwningThread = 0;
    lpCriticalSection->RecursionCount = 0;
}
