// Marker for a neighbour's function that is not built yet. The pending body lives once, in
// its owner's pending.cpp, logs its name once per process and returns the neutral value its
// callers rely on:
//
//     int32_t GetSomething(ProjektInfo* pi)
//     {
//         HALMORA_PENDING ("GetSomething");   // written without the space
//         return 0;
//     }
//
// scripts/list-pending.sh lists every marker left in the tree.
#pragma once

#include <atomic>
#include <string>
#include <vector>

namespace halmora::pending
{
// Logs "pending: <name>" on stderr the first time a name is reached. Safe from any thread;
// after the first call for a name it takes no lock and allocates nothing.
void Reached(const char* name, const char* file, int line);

// The names reached so far in this process, in the order they were first reached (the names
// reached on real-time threads are reported first).
std::vector<std::string> ReachedNames();

// The stand-ins that real-time threads call (the "Play" thread, device callbacks, render
// workers) must neither lock, allocate nor write: their first call only notes the name in a
// fixed table (string literals, an atomic claim). The main thread reports what was noted with
// ReportRealTimeReached (the playback stop does, and ReachedNames).
void ReachedOnRealTimeThread(const char* name, const char* file, int line);
// Main thread: logs the names noted on real-time threads since the last report, as Reached does.
void ReportRealTimeReached();
} // namespace halmora::pending

// Two steps, so that the marker's own definition is not counted as a pending neighbour.
#define HALMORA_PENDING HalmoraPendingMarker_
#define HalmoraPendingMarker_(name)                                                            \
    do                                                                                         \
    {                                                                                          \
        static std::atomic<bool> halmoraPendingLogged_{false};                                 \
        if (!halmoraPendingLogged_.exchange(true, std::memory_order_relaxed))                  \
            ::halmora::pending::Reached(name, __FILE__, __LINE__);                             \
    } while (0)

// The marker of a stand-in that real-time threads call (see ReachedOnRealTimeThread).
#define HALMORA_PENDING_RT HalmoraPendingRtMarker_
#define HalmoraPendingRtMarker_(name)                                                          \
    do                                                                                         \
    {                                                                                          \
        static std::atomic<bool> halmoraPendingNoted_{false};                                  \
        if (!halmoraPendingNoted_.load(std::memory_order_relaxed) &&                           \
            !halmoraPendingNoted_.exchange(true, std::memory_order_relaxed))                   \
            ::halmora::pending::ReachedOnRealTimeThread(name, __FILE__, __LINE__);             \
    } while (0)
