// The real-time check for tests: counts what threads in a real-time section (platform/base/
// Realtime.h) allocate, release, and what they block on (mutex and read-write lock
// acquisitions, condition waits, sleeps), and keeps the call stacks of the first offenders.
// A test program replaces the system's functions once, at namespace scope:
//
//     HALMORA_REALTIME_CHECK_HOOKS()
//
// then runs the path and asserts halmora::rtcheck::Take() is clean. Waits inside a
// PermittedWait are not counted; allocations always are. A lock taken by try-lock is never
// counted (a try-lock does not wait).
//
// What is replaced: without sanitizers malloc and its relatives (the C++ allocation functions
// call them); under AddressSanitizer, which owns malloc, the C++ allocation functions; in both
// the blocking lock, condition, semaphore and sleep functions. Under ThreadSanitizer, which
// owns all of these, nothing is replaced and HALMORA_REALTIME_CHECK_ACTIVE is 0: skip the count.
// The program can use this or platform/testing/CountingAllocator.h, not both.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#if defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define HALMORA_REALTIME_CHECK_ACTIVE 0
#endif
#if __has_feature(address_sanitizer)
#define HALMORA_REALTIME_CHECK_ASAN 1
#endif
#endif
#if defined(__SANITIZE_THREAD__) && !defined(HALMORA_REALTIME_CHECK_ACTIVE)
#define HALMORA_REALTIME_CHECK_ACTIVE 0
#endif
#if defined(__SANITIZE_ADDRESS__) && !defined(HALMORA_REALTIME_CHECK_ASAN)
#define HALMORA_REALTIME_CHECK_ASAN 1
#endif
#ifndef HALMORA_REALTIME_CHECK_ACTIVE
#define HALMORA_REALTIME_CHECK_ACTIVE 1
#endif
#ifndef HALMORA_REALTIME_CHECK_ASAN
#define HALMORA_REALTIME_CHECK_ASAN 0
#endif

namespace halmora::rtcheck
{
enum Kind : int32_t
{
    Allocation = 0,
    Release,
    LockWait,
    ConditionWait,
    Sleep,
    kKindCount
};

struct Counts
{
    int64_t n[kKindCount] = {};
    int64_t Total() const;
    // One line per kind with a count, then the call stacks kept (symbolised where possible).
    std::string Describe() const;
};

// Clears the counts and the kept stacks (call before the path under test).
void Reset();
// The counts since the last Reset (the kept stacks stay for Describe).
Counts Take();
// Besides threads in a real-time section, count on threads for which this answers true (a
// driver thread known by its id); null: none.
void SetExtraThreadPredicate(bool (*predicate)());

// Called by the hooks; counts when the calling thread is checked.
void Note(Kind kind);
inline void NoteAllocation() { Note(Allocation); }
inline void NoteRelease() { Note(Release); }
// The real functions behind the hooks.
namespace real
{
void* Symbol(const char* name, const char* version);
} // namespace real
} // namespace halmora::rtcheck

#if !HALMORA_REALTIME_CHECK_ACTIVE
#define HALMORA_REALTIME_CHECK_HOOKS()
#else

#include "platform/testing/CountingAllocator.h"

#include <atomic>
#include <cstdlib>
#include <new>
#include <pthread.h>
#include <semaphore.h>
#include <time.h>
#include <unistd.h>

// The real function, looked up once; the cache is constant-initialised, so no guard (which
// could itself lock) runs on the first call.
#define HALMORA_RTCHECK_REAL_(ret, name, version, ...)                                              \
    static std::atomic<void*> real_slot{nullptr};                                                   \
    void* real_p = real_slot.load(std::memory_order_acquire);                                       \
    if (!real_p)                                                                                    \
    {                                                                                               \
        real_p = ::halmora::rtcheck::real::Symbol(#name, version);                                  \
        real_slot.store(real_p, std::memory_order_release);                                         \
    }                                                                                               \
    const auto real_fn = reinterpret_cast<ret (*)(__VA_ARGS__)>(real_p)

// Blocking waits, in every build the check runs in.
#define HALMORA_RTCHECK_WAIT_HOOKS_()                                                               \
    extern "C" int pthread_mutex_lock(pthread_mutex_t* m)                                           \
    {                                                                                               \
        HALMORA_RTCHECK_REAL_(int, pthread_mutex_lock, nullptr, pthread_mutex_t*);                  \
        ::halmora::rtcheck::Note(::halmora::rtcheck::LockWait);                                     \
        return real_fn(m);                                                                          \
    }                                                                                               \
    extern "C" int pthread_rwlock_rdlock(pthread_rwlock_t* l)                                       \
    {                                                                                               \
        HALMORA_RTCHECK_REAL_(int, pthread_rwlock_rdlock, nullptr, pthread_rwlock_t*);              \
        ::halmora::rtcheck::Note(::halmora::rtcheck::LockWait);                                     \
        return real_fn(l);                                                                          \
    }                                                                                               \
    extern "C" int pthread_rwlock_wrlock(pthread_rwlock_t* l)                                       \
    {                                                                                               \
        HALMORA_RTCHECK_REAL_(int, pthread_rwlock_wrlock, nullptr, pthread_rwlock_t*);              \
        ::halmora::rtcheck::Note(::halmora::rtcheck::LockWait);                                     \
        return real_fn(l);                                                                          \
    }                                                                                               \
    extern "C" int pthread_cond_wait(pthread_cond_t* c, pthread_mutex_t* m)                         \
    {                                                                                               \
        HALMORA_RTCHECK_REAL_(int, pthread_cond_wait, "GLIBC_2.3.2", pthread_cond_t*, pthread_mutex_t*); \
        ::halmora::rtcheck::Note(::halmora::rtcheck::ConditionWait);                                \
        return real_fn(c, m);                                                                       \
    }                                                                                               \
    extern "C" int pthread_cond_timedwait(pthread_cond_t* c, pthread_mutex_t* m, const timespec* t) \
    {                                                                                               \
        HALMORA_RTCHECK_REAL_(int, pthread_cond_timedwait, "GLIBC_2.3.2", pthread_cond_t*,          \
                              pthread_mutex_t*, const timespec*);                                   \
        ::halmora::rtcheck::Note(::halmora::rtcheck::ConditionWait);                                \
        return real_fn(c, m, t);                                                                    \
    }                                                                                               \
    extern "C" int pthread_cond_clockwait(pthread_cond_t* c, pthread_mutex_t* m, clockid_t k,       \
                                          const timespec* t)                                        \
    {                                                                                               \
        HALMORA_RTCHECK_REAL_(int, pthread_cond_clockwait, "GLIBC_2.30", pthread_cond_t*,           \
                              pthread_mutex_t*, clockid_t, const timespec*);                        \
        ::halmora::rtcheck::Note(::halmora::rtcheck::ConditionWait);                                \
        return real_fn(c, m, k, t);                                                                 \
    }                                                                                               \
    extern "C" int sem_wait(sem_t* s)                                                               \
    {                                                                                               \
        HALMORA_RTCHECK_REAL_(int, sem_wait, nullptr, sem_t*);                                      \
        ::halmora::rtcheck::Note(::halmora::rtcheck::ConditionWait);                                \
        return real_fn(s);                                                                          \
    }                                                                                               \
    extern "C" int sem_timedwait(sem_t* s, const timespec* t)                                       \
    {                                                                                               \
        HALMORA_RTCHECK_REAL_(int, sem_timedwait, nullptr, sem_t*, const timespec*);                \
        ::halmora::rtcheck::Note(::halmora::rtcheck::ConditionWait);                                \
        return real_fn(s, t);                                                                       \
    }                                                                                               \
    extern "C" int nanosleep(const timespec* t, timespec* left)                                     \
    {                                                                                               \
        HALMORA_RTCHECK_REAL_(int, nanosleep, nullptr, const timespec*, timespec*);                 \
        ::halmora::rtcheck::Note(::halmora::rtcheck::Sleep);                                        \
        return real_fn(t, left);                                                                    \
    }                                                                                               \
    extern "C" int clock_nanosleep(clockid_t k, int flags, const timespec* t, timespec* left)       \
    {                                                                                               \
        HALMORA_RTCHECK_REAL_(int, clock_nanosleep, nullptr, clockid_t, int, const timespec*, timespec*); \
        ::halmora::rtcheck::Note(::halmora::rtcheck::Sleep);                                        \
        return real_fn(k, flags, t, left);                                                          \
    }                                                                                               \
    extern "C" int usleep(useconds_t us)                                                            \
    {                                                                                               \
        HALMORA_RTCHECK_REAL_(int, usleep, nullptr, useconds_t);                                    \
        ::halmora::rtcheck::Note(::halmora::rtcheck::Sleep);                                        \
        return real_fn(us);                                                                         \
    }

#if HALMORA_REALTIME_CHECK_ASAN
// AddressSanitizer owns malloc: count the C++ allocation functions (every plain form, so that
// the sanitizer's forms and ours never release each other's memory).
#define HALMORA_RTCHECK_ALLOCATION_HOOKS_()                                                         \
    HALMORA_ALLOCATION_FUNCTIONS_(::halmora::rtcheck::NoteAllocation, ::halmora::rtcheck::NoteRelease)
#else
// glibc's own entry points stay reachable under their __libc_ names; the C++ allocation
// functions of the standard library call malloc and free and so are counted here.
extern "C" void* __libc_malloc(std::size_t);
extern "C" void* __libc_calloc(std::size_t, std::size_t);
extern "C" void* __libc_realloc(void*, std::size_t);
extern "C" void* __libc_memalign(std::size_t, std::size_t);
extern "C" void __libc_free(void*);
#define HALMORA_RTCHECK_ALLOCATION_HOOKS_()                                                         \
    extern "C" void* malloc(std::size_t bytes)                                                      \
    {                                                                                               \
        ::halmora::rtcheck::Note(::halmora::rtcheck::Allocation);                                   \
        return __libc_malloc(bytes);                                                                \
    }                                                                                               \
    extern "C" void* calloc(std::size_t count, std::size_t bytes)                                   \
    {                                                                                               \
        ::halmora::rtcheck::Note(::halmora::rtcheck::Allocation);                                   \
        return __libc_calloc(count, bytes);                                                         \
    }                                                                                               \
    extern "C" void* realloc(void* p, std::size_t bytes)                                            \
    {                                                                                               \
        ::halmora::rtcheck::Note(::halmora::rtcheck::Allocation);                                   \
        return __libc_realloc(p, bytes);                                                            \
    }                                                                                               \
    extern "C" void* memalign(std::size_t alignment, std::size_t bytes)                             \
    {                                                                                               \
        ::halmora::rtcheck::Note(::halmora::rtcheck::Allocation);                                   \
        return __libc_memalign(alignment, bytes);                                                   \
    }                                                                                               \
    extern "C" void* aligned_alloc(std::size_t alignment, std::size_t bytes)                        \
    {                                                                                               \
        ::halmora::rtcheck::Note(::halmora::rtcheck::Allocation);                                   \
        return __libc_memalign(alignment, bytes);                                                   \
    }                                                                                               \
    extern "C" int posix_memalign(void** to, std::size_t alignment, std::size_t bytes)              \
    {                                                                                               \
        ::halmora::rtcheck::Note(::halmora::rtcheck::Allocation);                                   \
        if (alignment < sizeof(void*) || (alignment & (alignment - 1)) != 0)                        \
            return 22; /* EINVAL */                                                                 \
        void* p = __libc_memalign(alignment, bytes);                                                \
        if (!p)                                                                                     \
            return 12; /* ENOMEM */                                                                 \
        *to = p;                                                                                    \
        return 0;                                                                                   \
    }                                                                                               \
    extern "C" void free(void* p)                                                                   \
    {                                                                                               \
        if (p)                                                                                      \
            ::halmora::rtcheck::Note(::halmora::rtcheck::Release);                                  \
        __libc_free(p);                                                                             \
    }
#endif

#define HALMORA_REALTIME_CHECK_HOOKS()                                                              \
    HALMORA_RTCHECK_WAIT_HOOKS_()                                                                   \
    HALMORA_RTCHECK_ALLOCATION_HOOKS_()
#endif
