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

// The names reached so far in this process, in the order they were first reached.
std::vector<std::string> ReachedNames();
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
