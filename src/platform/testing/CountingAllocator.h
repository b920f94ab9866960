// Replaces the program's global allocation functions with ones that call `onAllocate()` before
// every allocation, for tests and benchmarks that show a path allocates nothing. Use it once per
// program, at namespace scope. Every plain form is replaced: with only some of them, memory from
// the sanitizers' own forms would be released by ours (or the other way round).
#pragma once

#include <cstdlib>
#include <new>

// The thread sanitizer brings its own allocation functions, which cannot be replaced: there
// nothing is counted and a test checks HALMORA_COUNTING_ALLOCATOR_ACTIVE to skip its count.
#if defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define HALMORA_COUNTING_ALLOCATOR_ACTIVE 0
#endif
#endif
#ifndef HALMORA_COUNTING_ALLOCATOR_ACTIVE
#define HALMORA_COUNTING_ALLOCATOR_ACTIVE 1
#endif

// Every plain form of the C++ allocation functions over malloc and free, calling `onAllocate()`
// before each allocation and `onRelease()` before each release of memory. Shared with the
// real-time check (platform/testing/RealtimeCheck.h), which also counts releases.
#define HALMORA_ALLOCATION_FUNCTIONS_(onAllocate, onRelease)                                        \
    void* operator new(std::size_t bytes)                                                           \
    {                                                                                               \
        onAllocate();                                                                               \
        if (void* p = std::malloc(bytes ? bytes : 1))                                               \
            return p;                                                                               \
        throw std::bad_alloc();                                                                     \
    }                                                                                               \
    void* operator new(std::size_t bytes, const std::nothrow_t&) noexcept                           \
    {                                                                                               \
        onAllocate();                                                                               \
        return std::malloc(bytes ? bytes : 1);                                                      \
    }                                                                                               \
    void* operator new[](std::size_t bytes) { return ::operator new(bytes); }                       \
    void* operator new[](std::size_t bytes, const std::nothrow_t& tag) noexcept                     \
    {                                                                                               \
        return ::operator new(bytes, tag);                                                          \
    }                                                                                               \
    void operator delete(void* p) noexcept                                                          \
    {                                                                                               \
        if (p)                                                                                      \
            onRelease();                                                                            \
        std::free(p);                                                                               \
    }                                                                                               \
    void operator delete(void* p, std::size_t) noexcept { ::operator delete(p); }                   \
    void operator delete(void* p, const std::nothrow_t&) noexcept { ::operator delete(p); }         \
    void operator delete[](void* p) noexcept { ::operator delete(p); }                              \
    void operator delete[](void* p, std::size_t) noexcept { ::operator delete(p); }                 \
    void operator delete[](void* p, const std::nothrow_t&) noexcept { ::operator delete(p); }

namespace halmora::allocation
{
inline void NothingOnRelease() {}
} // namespace halmora::allocation

#if !HALMORA_COUNTING_ALLOCATOR_ACTIVE
#define HALMORA_COUNTING_ALLOCATOR(onAllocate)
#else
#define HALMORA_COUNTING_ALLOCATOR(onAllocate) \
    HALMORA_ALLOCATION_FUNCTIONS_(onAllocate, ::halmora::allocation::NothingOnRelease)
#endif
