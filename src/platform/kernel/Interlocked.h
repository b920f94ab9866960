// Interlocked operations on plain 32-bit, 64-bit and pointer-sized variables, as the original
// records hold them (a LONG field, not a std::atomic). Every operation is a full barrier and
// returns what the original returns: Increment/Decrement the new value, Exchange/ExchangeAdd/
// CompareExchange the old one. Lock-free; safe on real-time threads.
#pragma once

#include "platform/base/WinTypes.h"

namespace halmora::kernel::detail
{
template <class T>
inline T AtomicAddFetch(T volatile* p, T v)
{
    return __atomic_add_fetch(p, v, __ATOMIC_SEQ_CST);
}
template <class T>
inline T AtomicFetchAdd(T volatile* p, T v)
{
    return __atomic_fetch_add(p, v, __ATOMIC_SEQ_CST);
}
template <class T>
inline T AtomicExchange(T volatile* p, T v)
{
    return __atomic_exchange_n(p, v, __ATOMIC_SEQ_CST);
}
template <class T>
inline T AtomicCompareExchange(T volatile* p, T exchange, T comparand)
{
    __atomic_compare_exchange_n(p, &comparand, exchange, false, __ATOMIC_SEQ_CST, __ATOMIC_SEQ_CST);
    return comparand; // the value found, whether or not it was replaced
}
} // namespace halmora::kernel::detail

// ---- 32-bit ------------------------------------------------------------------------------
inline LONG InterlockedIncrement(LONG volatile* addend) { return halmora::kernel::detail::AtomicAddFetch<LONG>(addend, 1); }
inline LONG InterlockedDecrement(LONG volatile* addend) { return halmora::kernel::detail::AtomicAddFetch<LONG>(addend, -1); }
inline LONG InterlockedExchange(LONG volatile* target, LONG value) { return halmora::kernel::detail::AtomicExchange<LONG>(target, value); }
inline LONG InterlockedExchangeAdd(LONG volatile* addend, LONG value) { return halmora::kernel::detail::AtomicFetchAdd<LONG>(addend, value); }
inline LONG InterlockedCompareExchange(LONG volatile* destination, LONG exchange, LONG comparand)
{
    return halmora::kernel::detail::AtomicCompareExchange<LONG>(destination, exchange, comparand);
}
inline LONG InterlockedOr(LONG volatile* target, LONG value) { return __atomic_fetch_or(target, value, __ATOMIC_SEQ_CST); }
inline LONG InterlockedAnd(LONG volatile* target, LONG value) { return __atomic_fetch_and(target, value, __ATOMIC_SEQ_CST); }

// Unsigned overloads, as the original offers them to C++ callers with DWORD counters.
inline DWORD InterlockedIncrement(DWORD volatile* addend) { return halmora::kernel::detail::AtomicAddFetch<DWORD>(addend, 1u); }
inline DWORD InterlockedDecrement(DWORD volatile* addend) { return halmora::kernel::detail::AtomicAddFetch<DWORD>(addend, ~0u); }
inline DWORD InterlockedExchange(DWORD volatile* target, DWORD value) { return halmora::kernel::detail::AtomicExchange<DWORD>(target, value); }
inline DWORD InterlockedExchangeAdd(DWORD volatile* addend, DWORD value) { return halmora::kernel::detail::AtomicFetchAdd<DWORD>(addend, value); }
inline DWORD InterlockedCompareExchange(DWORD volatile* destination, DWORD exchange, DWORD comparand)
{
    return halmora::kernel::detail::AtomicCompareExchange<DWORD>(destination, exchange, comparand);
}

// ---- 64-bit ------------------------------------------------------------------------------
inline LONG64 InterlockedIncrement64(LONG64 volatile* addend) { return halmora::kernel::detail::AtomicAddFetch<LONG64>(addend, 1); }
inline LONG64 InterlockedDecrement64(LONG64 volatile* addend) { return halmora::kernel::detail::AtomicAddFetch<LONG64>(addend, -1); }
inline LONG64 InterlockedExchange64(LONG64 volatile* target, LONG64 value) { return halmora::kernel::detail::AtomicExchange<LONG64>(target, value); }
inline LONG64 InterlockedExchangeAdd64(LONG64 volatile* addend, LONG64 value) { return halmora::kernel::detail::AtomicFetchAdd<LONG64>(addend, value); }
inline LONG64 InterlockedCompareExchange64(LONG64 volatile* destination, LONG64 exchange, LONG64 comparand)
{
    return halmora::kernel::detail::AtomicCompareExchange<LONG64>(destination, exchange, comparand);
}

// ---- pointers ----------------------------------------------------------------------------
inline PVOID InterlockedExchangePointer(PVOID volatile* target, PVOID value)
{
    return halmora::kernel::detail::AtomicExchange<PVOID>(target, value);
}
inline PVOID InterlockedCompareExchangePointer(PVOID volatile* destination, PVOID exchange, PVOID comparand)
{
    return halmora::kernel::detail::AtomicCompareExchange<PVOID>(destination, exchange, comparand);
}

// A full memory barrier, and the processor's spin-wait hint for busy loops.
inline void MemoryBarrier() { __atomic_thread_fence(__ATOMIC_SEQ_CST); }
inline void YieldProcessor()
{
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#elif defined(__aarch64__)
    asm volatile("yield");
#endif
}
