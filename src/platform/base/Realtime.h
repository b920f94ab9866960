// Real-time sections and the priorities of the audio threads.
//
// A thread is in a real-time section while it does audio work that a deadline waits for: a
// device's period callback, the "Play" thread's block cycle, a render worker's share of a
// block. Code there must not allocate, block on a lock or sleep. The marks cost one
// thread-local add; a debug check (platform/testing/RealtimeCheck.h) counts what such a
// section allocates or waits for, so tests find those calls without relying on timing.
//
// Threads: every function acts on the calling thread only.
#pragma once

#include <cstdint>

namespace halmora::rt
{
namespace detail
{
extern thread_local constinit int32_t t_sectionDepth;
extern thread_local constinit int32_t t_permittedWaits;
} // namespace detail

// Marks the calling thread as doing real-time work for its lifetime (nests).
class RealtimeSection
{
public:
    RealtimeSection() noexcept { ++detail::t_sectionDepth; }
    ~RealtimeSection() { --detail::t_sectionDepth; }
    RealtimeSection(const RealtimeSection&) = delete;
    RealtimeSection& operator=(const RealtimeSection&) = delete;
};

// A wait the design permits inside a real-time section (the "Play" thread's play-buffer
// lock, whose other holders keep it for a few instructions). Allocation stays forbidden.
class PermittedWait
{
public:
    PermittedWait() noexcept { ++detail::t_permittedWaits; }
    ~PermittedWait() { --detail::t_permittedWaits; }
    PermittedWait(const PermittedWait&) = delete;
    PermittedWait& operator=(const PermittedWait&) = delete;
};

inline bool InRealtimeSection() noexcept { return detail::t_sectionDepth > 0; }
inline bool WaitPermitted() noexcept { return detail::t_permittedWaits > 0; }

// Fixed-priority (SCHED_FIFO) levels. The device's callback thread must never wait for the
// threads it feeds: a JACK server gives its clients' process threads its own level minus five
// (5 under the server's default 10). The "Play" thread and the render workers sit below it,
// and above every thread of normal priority (compilers, the user interface), which then
// cannot take the processor from them.
constexpr int32_t kPlayThreadPriority = 2;
constexpr int32_t kRenderWorkerPriority = 2;

// Gives the calling thread the fixed priority; false when the system refuses it (the thread
// keeps its priority).
bool SetCallingThreadRealtime(int32_t priority);
} // namespace halmora::rt
